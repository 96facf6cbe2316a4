#pragma once
// Window tests: the menu bars a user can see in a window, and the widgets drawn over them.

#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

namespace fxtest {

// Every visible menu bar of the window and of the windows inside it.
inline std::vector<QMenuBar*> VisibleMenuBars(QWidget& root) {
  std::vector<QMenuBar*> out;
  for (QMenuBar* bar : root.findChildren<QMenuBar*>()) {
    if (bar->isVisible()) out.push_back(bar);
  }
  return out;
}

// Captions of the entries a menu bar shows, in order.
inline std::vector<std::string> MenuCaptions(const QMenuBar& bar) {
  std::vector<std::string> out;
  for (QAction* a : bar.actions()) {
    if (a->isVisible() && !a->isSeparator()) out.push_back(a->text().toStdString());
  }
  return out;
}

// The visible widgets of root whose rectangle meets that of a visible menu bar, as
// "name (x,y w x h) over <window of the bar>". The bar's own children and the windows holding the
// bar do not count.
inline std::vector<std::string> WidgetsOverMenuBars(QWidget& root) {
  std::vector<std::string> out;
  for (QMenuBar* bar : VisibleMenuBars(root)) {
    const QRect barRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    for (QWidget* w : root.findChildren<QWidget*>()) {
      if (!w->isVisible() || w == bar || bar->isAncestorOf(w) || w->isAncestorOf(bar)) continue;
      if (w->isWindow() || qobject_cast<QMenu*>(w)) continue;
      const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
      if (!r.intersects(barRect)) continue;
      const QString name = w->objectName().isEmpty()
                               ? QString::fromLatin1(w->metaObject()->className())
                               : w->objectName();
      out.push_back(QStringLiteral("%1 (%2,%3 %4 x %5) over %6")
                        .arg(name)
                        .arg(r.x())
                        .arg(r.y())
                        .arg(r.width())
                        .arg(r.height())
                        .arg(bar->parentWidget()->objectName())
                        .toStdString());
    }
  }
  return out;
}

}  // namespace fxtest
