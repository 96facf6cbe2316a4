/*
 * Computes the end time of a run over the first time bases and recognises that time in a text box
 * by formatting it again.
 */
#include "daq/scope_settings.h"

#include <algorithm>

#include "core/numeric.h"
#include "core/vb_text.h"

namespace daq {

double TotalAcquisitionTime(std::int16_t n, const ScopeSettings& setup) {
  // A time-base count outside 1..3 would index past the arrays: keep it in range.
  const int count = std::clamp<int>(setup.TimeBasesNb, 1, kScopeMaxTimeBases);
  const int m = std::clamp<int>(n, 1, count);
  double sum = 0;
  for (int i = 1; i <= m; ++i) {
    sum += static_cast<float>(setup.Points[static_cast<std::size_t>(i)]) *
           setup.Period[static_cast<std::size_t>(i)];
  }
  // 100 points of 0.01 s and 50 of 0.1 s give 6 - 0.005 - 0.05 = 5.945 s, the span between the
  // middles of the first and last points.
  const double duration =
      sum - setup.Period[1] / 2.0 - setup.Period[static_cast<std::size_t>(m)] / 2.0;
  return core::RoundHalfEven(duration * 10000) * 0.0001;
}

bool ShowsTotalAcquisitionTime(std::string_view text, std::int16_t n, const ScopeSettings& setup) {
  const double end = TotalAcquisitionTime(n, setup);
  return text == core::ShownEndTime(static_cast<float>(end)) || text == core::ShownNumber(end);
}

}  // namespace daq
