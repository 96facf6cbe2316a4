/*
 * Turns the texts typed in the processing dialogs into parameters, or into the text of a refusal;
 * an empty optional means accepted. Each check parses the leading number, tests it and converts
 * counts to 16 bits, and the order of the tests decides which text the user gets.
 */
#include "analysis/processing_checks.h"

#include <cmath>

#include "core/numeric.h"
#include "core/vb_text.h"

namespace analysis {

double LeadingNumber(std::string_view text) {
  return core::TypedValue(text);
}

namespace {

// A 16-bit count from a typed value, halves to even; nothing beyond the 16-bit range.
std::optional<std::int16_t> ToInt16(double v) {
  // 2.5 gives 2 and 3.5 gives 4, while 32767.5 rounds to 32768 and is refused. The range test is
  // written negated so that a NaN, which fails both comparisons, is refused before the cast.
  const double r = core::RoundHalfEven(v);
  if (!(r >= -32768 && r <= 32767)) return std::nullopt;
  return static_cast<std::int16_t>(r);
}

}  // namespace

std::string LogSamplingTimeText(float seconds) {
  return core::FormatSignificant(seconds * 1000.0, 6, true);
}

std::optional<std::string> AcceptLogSampling(std::string_view stopMs, std::string_view deadMs,
                                             std::string_view perDecade,
                                             fit::ProcessingParams& params) {
  const double p = LeadingNumber(perDecade);
  // Catches a typed 0 and a text without a number; 0.4 passes here but rounds to 0 and is refused
  // by the test for at least 1.
  if (p == 0) return std::string("The number of point per decade can not be null");
  const auto count = ToInt16(p);
  if (!count) return std::string("Overflow");
  if (*count < 1) return std::string("The number of point per decade must be at least 1");
  // Read back from its six digits, a time the box still shows would move. A typed time goes into
  // single precision (in s) through the narrowing typed singles take: one it cannot hold is
  // refused.
  core::TypedSingles narrow;
  auto seconds = [&narrow](std::string_view typed, float kept, std::string_view box) {
    // A stored 0.0012345678 s shows as 1.23457 ms; left untouched, it keeps its full value instead
    // of becoming 0.00123457.
    if (typed == LogSamplingTimeText(kept)) return kept;
    return narrow(LeadingNumber(typed) * 0.001, box, typed);
  };
  const float stop = seconds(stopMs, params.StopTime, "Time of the stop (ms)");
  const float dead = seconds(deadMs, params.DeadTime, "Time origin (dead time) (ms)");
  // One narrowing takes both times, so a refusal of either is seen here, before any parameter is
  // written.
  if (narrow.refused()) return narrow.refusal();
  params.StopTime = stop;
  params.DeadTime = dead;
  params.PointsPerDecade = *count;
  return std::nullopt;
}

std::optional<std::string> AcceptSmoothing(std::string_view points, fit::ProcessingParams& params) {
  const auto n = ToInt16(LeadingNumber(points));
  if (!n) return std::string("Overflow");
  // Stored ahead of the tests on zero and even counts; only a count beyond 16 bits leaves the old
  // one in place.
  params.SmoothingPoints = *n;
  if (*n <= 0) return std::string("Can not proceed to smoth\n average on 0 points !");
  if (*n % 2 == 0) return std::string("Can not proceed to smoth\naverage on even points !");
  return std::nullopt;
}

std::optional<std::string> AcceptLinSampling(std::string_view factor,
                                             fit::ProcessingParams& params) {
  const double r = LeadingNumber(factor);
  if (r < 2) return std::string("The Reduction factor must be at superior or equal to two");
  // At least ten groups must remain, judged on the factor before rounding: of 1000 points, 100
  // passes and 100.4 is refused.
  if (params.ReductionSourceCount / r < 10) {
    const auto most = static_cast<long long>(std::floor(params.ReductionSourceCount / 10.0));
    return "The Reduction factor must be inferior to " + std::to_string(most);
  }
  const auto f = ToInt16(r);
  if (!f) return std::string("Overflow");
  params.ReductionFactor = *f;
  return std::nullopt;
}

std::string LinesCaption(const std::string& name, bool linesOn) {
  if (!linesOn) return name;
  return name + " (between lines " + (name == "Baseline" ? "1-2" : "0-2") + ")";
}

}  // namespace analysis
