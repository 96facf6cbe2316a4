#pragma once
// What the graph windows ask of the main window itself: the window to parent their dialogs to,
// its MDI area, and showing a new graph window in it. Its ribbons, read-outs and caption are
// state in graph::Controls() (graph/main_controls.h).

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include "graph/window_registry.h"
#include "platform/missing_seam.h"

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace graph {

// The main window (the window that holds the MDI area), the parent of the windows' dialogs;
// null while there is none.
QWidget* MainWindow();

// --- What the windows ask of the main window itself ------------------------------------------
// The main window installs these when it is created and clears them when it goes; while there is
// none (no MDI area installed), an entry does nothing and gives null.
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

// The main window's MDI area and a frame in it for a window; null while there is no main window.
QMdiArea* MainMdiArea();
QMdiSubWindow* AddToMainWindow(QWidget* window);
// Shows a new graph window: inside the main window in a frame that takes the window's maximised
// state, or on its own (deleted when closed) where there is no main window.
void ShowNewGraphWindow(QWidget* window);

// Registers the factory of a graph window kind whose windows are made new, over what they are
// handed (which outlives the factory) and, for a kind that takes it, what their opener handed,
// and shown so.
template <class Window, class... Handed>
void RegisterShownGraphWindow(std::int16_t kind, Handed&... handed) {
  RegisterWindowFactory(kind, [&handed...](std::int16_t, const WindowSource& source) -> GraphWindow* {
    Window* window = nullptr;
    if constexpr (std::is_constructible_v<Window, Handed&..., const WindowSource&>) {
      window = new Window(handed..., source);
    } else {
      window = new Window(handed...);
    }
    ShowNewGraphWindow(window);
    return window;
  });
}

// Calls the entry hook of gMainWindowHooks, named entry: nothing while there is no main window
// (before it is made, once it has gone, for a window shown on its own); an entry that the main
// window left empty is a wiring fault, reported (a test fails).
template <class... P, class... A>
void CallMainWindow(const char* entry, const std::function<void(P...)>& hook, A&&... args) {
  if (!gMainWindowHooks.mdiArea) return;
  platform::CallSeam(entry, hook, std::forward<A>(args)...);
}

}  // namespace graph
