#pragma once
// What the graph windows ask of the main window itself: the window to parent their dialogs to,
// its MDI area, and showing a new graph window in it. Its ribbons, read-outs and caption are
// state in graph::Controls() (graph/main_controls.h).

#include <cstdint>
#include <functional>

#include "graph/window_registry.h"

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace graph {

// The main window (the window that holds the MDI area), the parent of the windows' dialogs;
// null while there is none.
QWidget* MainWindow();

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
