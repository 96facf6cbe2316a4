#pragma once
#include <QColor>
#include <algorithm>
#include <cmath>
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

// Relative luminance of a colour on screen, 0 (black) to 1 (white).
inline double Luminance(const QColor& c) {
  auto channel = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Contrast of two colours, 1 (the same) to 21 (black on white); text reads well from 4.5.
inline double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The text colour nearest to `text` that reads on `back` (contrast at least `minimum`): the
// colour itself when it does, else the colour mixed, a tenth at a time, towards black or white,
// whichever of the two stands out more on the background.
inline QColor ReadableTextColor(const QColor& text, const QColor& back, double minimum = 4.5) {
  if (ContrastRatio(text, back) >= minimum) return text;
  const QColor target = ContrastRatio(Qt::black, back) >= ContrastRatio(Qt::white, back)
                            ? QColor(Qt::black)
                            : QColor(Qt::white);
  QColor mixed = text;
  for (int tenth = 1; tenth <= 10; ++tenth) {
    const double f = tenth / 10.0;
    mixed = QColor::fromRgbF(static_cast<float>(text.redF() + (target.redF() - text.redF()) * f),
                             static_cast<float>(text.greenF() + (target.greenF() - text.greenF()) * f),
                             static_cast<float>(text.blueF() + (target.blueF() - text.blueF()) * f));
    if (ContrastRatio(mixed, back) >= minimum) break;
  }
  return mixed;
}

}  // namespace platform
