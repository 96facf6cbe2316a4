/*
 * Sets and reads a control's back colour through its palette, converting between BGR longs and
 * QColor on the way. One helper picks the palette role from the control's class, so that setting
 * and reading address the same entry; the two system colours come from the application's palette
 * instead.
 */
#include "core/ui/control_colors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPalette>

#include "platform/ui/colors.h"

namespace core {
namespace {

QPalette::ColorRole roleOf(const QWidget* control) {
  if (qobject_cast<const QLineEdit*>(control)) return QPalette::Base;
  if (qobject_cast<const QAbstractButton*>(control)) return QPalette::Button;
  return QPalette::Window;
}

}  // namespace

void SetBackColor(QWidget* control, std::int32_t bgr) {
  if (!control) return;
  const QPalette::ColorRole role = roleOf(control);
  QPalette palette = control->palette();
  palette.setColor(QPalette::All, role, platform::BgrToQColor(bgr));
  control->setPalette(palette);
  // A plain child widget lets its parent show through unless it fills its own background, so the
  // colour alone could stay invisible.
  if (role == QPalette::Window) control->setAutoFillBackground(true);
}

std::int32_t BackColorOf(const QWidget* control) {
  if (!control) return 0;
  return platform::QColorToBgr(control->palette().color(QPalette::Active, roleOf(control)));
}

std::int32_t WindowBackgroundColor() {
  return platform::QColorToBgr(QApplication::palette().color(QPalette::Active, QPalette::Base));
}

std::int32_t ButtonFaceColor() {
  return platform::QColorToBgr(QApplication::palette().color(QPalette::Active, QPalette::Button));
}

}  // namespace core
