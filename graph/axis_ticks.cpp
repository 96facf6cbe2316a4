/*
 * Picks tick steps for axis ranges and turns axis limits into text and back. ShownTickStep keeps a
 * set interval while it suits the range and otherwise falls back on ComputeAxisTicks.
 * StepLimitText sends each moved limit through the text and number conversions, so it judges the
 * move by what the box will show.
 */
#include "graph/axis_ticks.h"

#include <cmath>

#include "core/numeric.h"
#include "core/settings_access.h"

namespace graph {

namespace {

double PowerOfTen(double exponent) {
  return std::pow(10.0, exponent);
}

// Number of ticks that the step gives over the span (1e-7: tolerance of the division).
double TickCount(double span, double step) {
  return std::floor(span / step + 1e-7) + 1;
}

}  // namespace

double ComputeAxisTicks(double& max, double& min, bool /*logAxis*/) {
  if (!std::isfinite(max) || !std::isfinite(min)) return 0;
  const double span = max - min;
  if (!std::isfinite(span)) return 0;
  const double size = std::fmax(std::fabs(max), std::fabs(min));
  if (size <= 1e-300 || span <= 1e-300) {
    min = min - 1;
    // Uses the min already lowered above: 5..5 becomes 4..6.
    max = min + 10 * 0.2;
    return 0.2;
  }
  // The base step is a power of ten sized from the span relative to the larger limit. For 0..25, g
  // is 1 and the base is 1.
  const double g = std::floor(std::fabs(std::log10(span / size))) + 1;
  const double base = PowerOfTen(std::floor(std::log10(size)) - g);
  if (!std::isfinite(base) || base <= 0) return 0;

  const double count = TickCount(span, base);
  if (count > 11) {
    // Multipliers rise, so the finest step with at most 11 ticks wins: 0..25 gives 13 ticks at 2
    // and 9 at 3, so 3.
    for (double m : {2.0, 3.0, 5.0, 10.0}) {
      if (TickCount(span, base * m) <= 11) return base * m;
    }
    return base * 10;
  }
  if (count < 5) {
    // Multipliers fall, so the coarsest step with at least 5 ticks wins: 0.98..1 has base 0.01 and
    // 3 ticks, and 0.005 gives 5.
    for (double m : {0.5, 0.3, 0.2, 0.1}) {
      if (TickCount(span, base * m) >= 5) return base * m;
    }
    return base * 0.1;
  }
  return base;
}

double ShownTickStep(double lower, double upper, double interval) {
  const auto ruled = [&] {
    // Copies, because ComputeAxisTicks may widen the limits it is given.
    double hi = upper, lo = lower;
    const double step = ComputeAxisTicks(hi, lo, false);
    return step > 0 && std::isfinite(step) ? step : 0.0;
  };
  if (!(interval > 0) || !std::isfinite(interval)) return ruled();
  const double ticks = (upper - lower) / interval;
  // For 0..1001 at interval 1, 1001 / 200 rounds up to 6; a whole factor keeps the ticks on
  // multiples of the set interval.
  if (ticks > 200) return interval * std::ceil(ticks / 200);
  const double multiples =
      std::floor(upper / interval + 1e-9) - std::ceil(lower / interval - 1e-9) + 1;
  // 0.2..0.9 at interval 0.5 holds only the multiple 0.5, so the rule's step of 0.1 is used.
  if (multiples < 2) {
    const double step = ruled();
    if (step > 0) return step;
  }
  return interval;
}

double RoundToDecimals(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  const double scale = PowerOfTen(decimals);
  const double scaled = value * scale;
  // Beyond 2^52 every double is already whole: nothing to round at this many decimals.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return value;
  return std::nearbyint(scaled) / scale;
}

double RoundToStepDecimals(double value, double step) {
  int decimals = 100;
  for (int d = 0; d <= 99; ++d) {
    if (std::fabs(RoundToDecimals(step, d) - step) <= 1e-10) {
      decimals = d;
      break;
    }
  }
  return RoundToDecimals(value, decimals);
}

std::string AxisLimitText(double value) {
  return core::FormatSignificant(value, 4, true);
}

double AxisLimitValue(std::string_view text) {
  return core::TypedValue(text);
}

std::string StepLimitText(int direction, double value, double increment) {
  auto moved = [](double v) {
    return AxisLimitText(RoundToDecimals(AxisLimitValue(AxisLimitText(v)), 3));
  };
  const double d = direction != 0 ? increment : -increment;
  std::string text = moved(value + d);
  // Each nudge starts again from the original value. Moving 100000 up by 1 is lost in 4 digits,
  // and so are nudges up to 10; 100 gives 100100.
  double nudge = direction != 0 ? 0.001 : -0.001;
  // Bounded: the nudge grows tenfold each turn, so even 1e300 moves within a few hundred turns.
  for (int turn = 0; turn < 700 && std::fabs(value - AxisLimitValue(text)) < 1e-4; ++turn) {
    text = moved(value + nudge);
    nudge *= 10;
  }
  return text;
}

bool IsAxisLimitKey(int keyAscii) {
  // Capital E and "+" are refused, so exponents are typed as 1e5 or 1e-5.
  return (keyAscii >= '0' && keyAscii <= '9') || core::IsDecimalMark(keyAscii) || keyAscii == '-' ||
         keyAscii == 'e' || keyAscii == 8;
}

}  // namespace graph
