#pragma once
// The main window's controls that the graph routines reach by name: its ribbon buttons (Zoom,
// ScaleX ... bMouseCursor, bSavePlus), its read-out panels (CoordX, CoordY, ZoomCoordX,
// ZoomCoordY) and its caption. The main window is the top-level widget named "startMDI"; a
// button may be a QAbstractButton or a QAction of that name. Where the main window or the
// control does not exist, setters do nothing and getters give false or the empty text.

#include <QString>
#include <cstdint>
#include <functional>

#include "graph/window_registry.h"

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace graph {

QWidget* MainWindow();
QString MainWindowCaption();

void SetMainButtonEnabled(const char* name, bool enabled);
void SetMainButtonChecked(const char* name, bool checked);
bool MainButtonChecked(const char* name);

// The measuring-cursor mode: the main window's bMouseCursor ribbon is pressed.
bool MeasuringCursorMode();

void SetMainPanelVisible(const char* name, bool visible);

// --- Read-outs and buttons that follow the active graph window ------------------------------
// Caption of a read-out panel or label (a widget with a "text" property).
void SetMainPanelText(const char* name, const QString& text);
QString MainPanelText(const char* name);
// Back colour of a panel, as a 24-bit value R + 256 G + 65536 B; -1 gives the system
// button-face colour back.
void SetMainPanelBackColor(const char* name, std::int32_t color);
// The scale ribbons in three groups: ScaleX and ScaleAllX, ScaleY and ScaleAllY, ScaleXY and
// ScaleAllXY.
void EnableScaleButtons(bool x, bool y, bool xy);

// --- What the windows ask of the main window itself ------------------------------------------
// The main window installs these when it is created and clears them when it goes; while there is
// none, an entry does nothing and gives null.
struct MainWindowHooks {
  std::function<QMdiArea*()> mdiArea;
  // Shows a graph window as a child window of the frame.
  std::function<QMdiSubWindow*(QWidget*)> addGraphWindow;
  std::function<void()> activateVoltmeter;    // the voltmeter timer runs
  std::function<void()> deactivateVoltmeter;  // the voltmeter timer stops
  std::function<void()> updateWaveLengths;
  std::function<void()> focusMainWindow;
  std::function<void(std::int16_t physicalUnits)> setMillivoltCheck;
  std::function<void()> updateDeviceButton;
  std::function<void(QWidget* owner)> showAboutBox;
};
inline MainWindowHooks gMainWindowHooks;

// The entries of gMainWindowHooks, doing nothing where none is installed.
QMdiArea* MainMdiArea();
QMdiSubWindow* AddToMainWindow(QWidget* window);
// Shows a new graph window: inside the main window in a frame that takes the window's maximised
// state, or on its own (deleted when closed) where there is no main window.
void ShowNewGraphWindow(QWidget* window);

// Registers the factory of a graph window kind whose windows are made new and shown so.
template <class Window>
void RegisterShownGraphWindow(std::int16_t kind) {
  RegisterWindowFactory(kind, [](std::int16_t) -> GraphWindow* {
    auto* window = new Window;
    ShowNewGraphWindow(window);
    return window;
  });
}
void CallMainWindow(const std::function<void()>& hook);

}  // namespace graph
