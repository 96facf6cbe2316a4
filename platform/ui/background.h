#pragma once
// A widget's background in one colour, as the user sees it.

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace platform {

// Fills the widget's background with c. The widget paints its background with its background
// role, which a widget inherits from its parent unless it has its own: inside a toolbar that is
// the toolbar's Button role, so a colour given to the Window role alone never shows. The widget
// therefore takes the Window role itself, and its children with it.
inline void FillBackground(QWidget* w, const QColor& c) {
  w->setAutoFillBackground(true);
  w->setBackgroundRole(QPalette::Window);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
}

}  // namespace platform
