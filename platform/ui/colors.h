#pragma once
#include <QColor>
#include <cstdint>

#include "platform/units.h"

namespace platform {

inline QColor BgrToQColor(std::int32_t v) {
  Rgb c = BgrToRgb(v);
  return QColor(c.r, c.g, c.b);
}
inline std::int32_t QColorToBgr(const QColor& c) {
  return RgbToBgr(c.red(), c.green(), c.blue());
}

}  // namespace platform
