#include "graph/ui/main_window_link.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include "graph/ui/graph_print.h"
#include "graph/ui/mdi_window_state.h"
#include "platform/process_reset.h"
#include "platform/ui/deleted_when_closed.h"

namespace graph {

QWidget* MainWindow() {
  QMdiArea* area = MainMdiArea();
  return area ? area->window() : nullptr;
}

QMdiArea* MainMdiArea() {
  return gMainWindowHooks.mdiArea ? gMainWindowHooks.mdiArea() : nullptr;
}

QMdiSubWindow* AddToMainWindow(QWidget* window) {
  return gMainWindowHooks.addGraphWindow ? gMainWindowHooks.addGraphWindow(window) : nullptr;
}

void ShowNewGraphWindow(QWidget* window) {
  if (gMainWindowHooks.addGraphWindow) {
    // The load may have maximised the window; its frame in the main window takes that state.
    const bool maximized = window->windowState() & Qt::WindowMaximized;
    QMdiSubWindow* sub = AddToMainWindow(window);
    if (maximized && sub) ShowMaximisedInArea(sub);
  } else {
    platform::DeleteWhenClosed(*window);
    window->show();
  }
}

}  // namespace graph

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_graph_ui = [] {
  platform::RegisterHooks<graph::gMainWindowHooks>("graph::gMainWindowHooks",
                                                   platform::kResetGraph);
  platform::RegisterHooks<graph::gAskPdfPath>("graph::gAskPdfPath", platform::kResetGraph);
  return true;
}();
