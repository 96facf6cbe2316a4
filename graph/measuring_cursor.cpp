/*
 * Pure helpers for the cursor and keys of a graph: they format read-outs, find samples, step
 * through the legend and work out a marker's X range. They keep no state, and samples, legend
 * positions and markers count from 1.
 */
#include "graph/measuring_cursor.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/numeric.h"
#include "core/vb_text.h"

namespace graph {

std::string PointerReadoutText(char axis, double value) {
  return std::string(1, axis) + "= " + core::FormatSignificant(value, 3, true);
}

std::string CursorReadoutText(char axis, double value) {
  return std::string(1, axis) + " = " + core::FormatSignificant(value, 4, true) + " ";
}

std::string DeltaReadoutText(char axis, double value) {
  return "D" + std::string(1, axis) + "= " + core::FormatSignificant(value, 3, true);
}

std::int32_t NearestCursorSample(const std::vector<double>& X, std::int32_t n, double x) {
  // Element 0 is not a sample, so at most size - 1 samples can be read, whatever n says.
  n = std::min<std::int32_t>(n, static_cast<std::int32_t>(X.size()) - 1);
  if (n < 1) return 0;
  const auto at = [&](std::int32_t i) { return X[static_cast<std::size_t>(i)]; };
  std::int32_t l = 1;
  while (l < n && !(at(l) >= x)) ++l;
  // With samples 1, 2, 4 and x = 2.5 the search stops at 4; 1.5 is more than 0.5, so the sample at
  // 2 is taken.
  if (l > 1 && std::fabs(at(l) - x) > std::fabs(x - at(l - 1))) --l;
  return l;
}

std::int32_t MiddleSample(std::int32_t n) {
  const std::int32_t half = n / 2;
  if (n % 2 == 0) return half;
  return half % 2 == 0 ? half : half + 1;
}

std::int16_t PlotKeyPosition(bool up, bool shift, std::int16_t active, std::int16_t second,
                             std::int16_t plotCount) {
  const auto step = [&](std::int16_t p) -> std::int16_t {
    if (up) return p <= 1 ? plotCount : static_cast<std::int16_t>(p - 1);
    return p >= plotCount ? std::int16_t{1} : static_cast<std::int16_t>(p + 1);
  };
  if (!shift) return step(active);
  if (second != 0) {
    std::int16_t p = step(second);
    // With three plots, active 2 and second 1, Down first gives 2 and then steps on to 3.
    if (p == active && plotCount > 1) p = step(p);
    return p;
  }
  if (plotCount == 1) return 1;
  return active == 1 ? 2 : 1;
}

bool MarkerRangeTexts(int n, int count, std::int16_t milli, const std::vector<float>& markers,
                      const data::AxisRange& range, std::string& minText, std::string& maxText) {
  if (n <= 0 || n > count || static_cast<std::size_t>(n) >= markers.size()) return false;
  const float f = milli ? 1000.0f : 1.0f;
  // A marker is a single: its value as the single shows it, not its binary expansion.
  const std::string single = core::VbSingleTextDot(markers[static_cast<std::size_t>(n)] * f);
  // Stands only if the text cannot be parsed, since std::from_chars then leaves it unchanged.
  // Otherwise a marker shown as 0.1 starts at 0.1, not at the widened 0.10000000149.
  double start = markers[static_cast<std::size_t>(n)] * f;
  std::from_chars(single.data(), single.data() + single.size(), start);
  maxText = core::ShownNumber(start + (range.XMax - range.XMin));
  minText = core::ShownNumber(start);
  return true;
}

}  // namespace graph
