#include "graph/ui/mdi_window_state.h"

#include <QMdiSubWindow>
#include <QWidget>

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

}  // namespace graph
