/*
 * Reads a graph window's state through its parent sub-window when it has one, arranges the visible
 * sub-windows in columns, and maximises one after giving it a workable size to restore to.
 */
#include "graph/ui/mdi_window_state.h"

#include <QMdiArea>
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

void TileSubWindowsSideBySide(QMdiArea* area) {
  if (!area) return;
  QList<QMdiSubWindow*> shown;
  for (QMdiSubWindow* sub : area->subWindowList()) {
    if (sub->isVisible() && !sub->isMinimized()) shown.append(sub);
  }
  if (shown.isEmpty()) return;
  const QRect r = area->viewport()->rect();
  const int n = static_cast<int>(shown.size());
  const int width = r.width() / n;
  // The last window takes what the integer division leaves over: three windows in 1000 pixels get
  // 333, 333 and 334.
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* sub = shown[i];
    if (sub->isMaximized()) sub->showNormal();
    const int w = i == n - 1 ? r.width() - width * i : width;
    sub->setGeometry(r.x() + width * i, r.y(), w, r.height());
  }
}

void ShowMaximisedInArea(QMdiSubWindow* sub) {
  if (!sub) return;
  // The resize must come before showMaximized, because the size held at that moment is the one
  // restored later. An area of 1200 by 900 gives at least 800 by 600. The bound by the area is
  // applied last, so it wins over the minimum size hint.
  if (const QMdiArea* area = sub->mdiArea(); area && !sub->isMaximized()) {
    const QSize room = area->viewport()->size();
    if (!room.isEmpty())
      sub->resize(sub->size()
                      .expandedTo(QSize(room.width() * 2 / 3, room.height() * 2 / 3))
                      .expandedTo(sub->minimumSizeHint())
                      .boundedTo(room));
  }
  sub->showMaximized();
}

}  // namespace graph
