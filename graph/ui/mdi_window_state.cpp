#include "graph/ui/mdi_window_state.h"

#include <QMdiSubWindow>
#include <QWidget>

#include "graph/ui/main_window_link.h"

namespace graph {

namespace {

Qt::WindowStates StateOf(const QWidget* window) {
  if (!window) return Qt::WindowNoState;
  if (auto* sub = qobject_cast<const QMdiSubWindow*>(window->parentWidget())) {
    return sub->windowState();
  }
  return window->windowState();
}

}  // namespace

bool IsWindowMaximised(const QWidget* window) {
  return StateOf(window) & Qt::WindowMaximized;
}

bool IsWindowMinimised(const QWidget* window) {
  return StateOf(window) & Qt::WindowMinimized;
}

bool ShowsFullLayout(const QWidget* window) {
  const QWidget* main = MainWindow();
  return IsWindowMaximised(window) && (!main || main->isMaximized());
}

}  // namespace graph
