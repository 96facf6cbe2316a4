/*
 * Turns the time bases of a kinetic set-up into a board sampling and builds the X axes of the
 * curves. The periods are reduced to one common sample period, which gives each time base its
 * oversampling, the number of scans averaged into a point. The time axis is computed from that
 * same period and oversampling, so the sampling has to come first. Arrays are 1-based, and the
 * functions work only on their arguments.
 */
#include "daq/kinetics_setup.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/vb_text.h"
#include "platform/msgbox.h"

namespace daq {

namespace {

constexpr std::int32_t kSlowestSamplePeriodUs = 15000;  // above it the board samples every 10 ms
constexpr std::int32_t kSlowSamplePeriodUs = 10000;
constexpr std::int32_t kJ810SamplePeriodUs = 100;

// Integer part of the decimal logarithm, as the period lists of the set-up are read: 1 ms and
// 1 s fall in the lower decade (log10 of 1000 evaluates just below 3).
int Decade(std::int32_t p) {
  // Keeps zero and negative periods away from the logarithm; they count as decade 0.
  if (p <= 0) return 0;
  return static_cast<int>(std::log(static_cast<double>(p)) / std::log(10.0));
}

int TimeBaseCount(std::int16_t n) {
  return std::clamp<int>(n, 0, kScopeMaxTimeBases);
}

void SizeArrays(std::vector<double>& X, std::vector<double>& Y, std::int32_t n) {
  // One element more than the points, since slot 0 is not a point. Points not yet measured hold
  // kNoDataValue.
  const auto size = static_cast<std::size_t>(std::max(n, 0)) + 1;
  X.assign(size, 0.0);
  Y.assign(size, kNoDataValue);
  Y[0] = 0.0;
}

void SetAxisHeader(const std::vector<double>& X, std::int32_t n, data::DataSetHeader& header) {
  header.Decimation = 0;
  header.FirstX = n >= 1 ? static_cast<float>(X[1]) : 0.0f;
  header.LastX = n >= 1 ? static_cast<float>(X[static_cast<std::size_t>(n)]) : 0.0f;
  header.PointCount = std::max(n, 0);
  header.FileKind = data::kInNoFile;
  header.XAscending = -1;
}

}  // namespace

// Of two different periods the one in the lower decade wins; within one decade the result is the
// start of that decade. So 200 and 3000 give 200, 20 and 50 give 10, and 1000 with 200 gives 100
// because 1000 reads as decade 2.
std::int32_t CommonSamplePeriod(std::int32_t a, std::int32_t b) {
  if (a == b) return a;
  const int da = Decade(a);
  const int db = Decade(b);
  if (da < db) return a;
  if (db < da) return b;
  return static_cast<std::int32_t>(std::lround(std::pow(10.0, da)));
}

std::int32_t CommonPeriodOfTimeBases(const std::array<float, kScopeMaxTimeBases + 1>& periods,
                                     std::int16_t count) {
  if (count < 1 || count > kScopeMaxTimeBases) return 0;
  std::array<std::int32_t, kScopeMaxTimeBases + 1> us{};
  for (int i = 1; i <= count; ++i) {
    // Rounding to whole microseconds removes the float error of the stored seconds, so equal
    // periods compare equal.
    us[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(
        core::RoundHalfEven(static_cast<double>(periods[static_cast<std::size_t>(i)]) * 1e6));
  }
  std::int32_t p = us[1];
  for (int i = 2; i <= count; ++i) p = CommonSamplePeriod(p, us[static_cast<std::size_t>(i)]);
  return p;
}

std::int32_t TotalTimeBasePoints(std::int16_t count,
                                 const std::array<std::int16_t, kScopeMaxTimeBases + 1>& points) {
  std::int32_t total = 0;
  for (int i = 1; i <= TimeBaseCount(count); ++i) {
    total += std::max<std::int32_t>(points[static_cast<std::size_t>(i)], 0);
  }
  return total;
}

KineticsSampling ComputeKineticsSampling(const ScopeSettings& setup, bool j810OnBoard) {
  KineticsSampling s;
  std::int32_t p = CommonPeriodOfTimeBases(setup.Period, setup.TimeBasesNb);
  // The limits apply in this order: 20000 becomes 10000, 12000 stays, and with the J-810 on the
  // board both end at 100. The floor of 1 also catches the 0 of an invalid time base count, as p
  // divides below.
  if (p > kSlowestSamplePeriodUs) p = kSlowSamplePeriodUs;
  if (j810OnBoard && p > kJ810SamplePeriodUs) p = kJ810SamplePeriodUs;
  if (p < 1) p = 1;
  s.PeriodMicroseconds = p;
  s.SamplePeriod = p * 1e-6;
  for (int i = 1; i <= TimeBaseCount(setup.TimeBasesNb); ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double r = core::RoundHalfEven(static_cast<double>(setup.Period[k]) * 1e6 / p);
    // At least one scan makes a point, and the upper bound keeps the cast within 32 bits. A 20 ms
    // period sampled every 10 ms gives 2.
    s.Oversampling[k] = static_cast<std::int32_t>(std::clamp(r, 1.0, 2147483647.0));
    s.TotalScans += std::int64_t{std::max<std::int16_t>(setup.Points[k], 0)} * s.Oversampling[k];
  }
  return s;
}

void BuildChannelTimeAxis(std::vector<double>& X, std::vector<double>& Y, std::int32_t pointCount,
                          const std::array<std::int16_t, kScopeMaxTimeBases + 1>& points,
                          const std::array<std::int32_t, kScopeMaxTimeBases + 1>& oversampling,
                          std::int16_t timeBasesNb, double samplePeriod,
                          data::DataSetHeader& header) {
  const std::int32_t n = std::max(pointCount, 0);
  SizeArrays(X, Y, n);
  const double dt = samplePeriod;
  const double firstMiddle = dt * (oversampling[1] - 1) / 2.0;
  double b = 0;  // scans up to the end of the current point
  std::int32_t j = 0;
  for (int tb = 1; tb <= TimeBaseCount(timeBasesNb) && j < n; ++tb) {
    const auto k = static_cast<std::size_t>(tb);
    const double r = oversampling[k];
    for (std::int32_t i = 1; i <= points[k] && j < n; ++i) {
      b += r;
      // A point's time is the middle of its scans b - r to b - 1, counted from the middle of the
      // first point's. With oversampling 4, then 10 after one point, the middles are 1.5 and 8.5,
      // so the second point lies 7 sample periods after the first.
      X[static_cast<std::size_t>(++j)] = dt * (2 * b - 1 - r) / 2 - firstMiddle + kNoDataValue;
    }
  }
  // Points beyond those of the time bases repeat the last time, so X never steps back.
  for (; j < n; ++j)
    X[static_cast<std::size_t>(j + 1)] = j > 0 ? X[static_cast<std::size_t>(j)] : 0;
  SetAxisHeader(X, n, header);
}

void BuildTitrationAxis(std::vector<double>& X, std::vector<double>& Y, std::int32_t pointCount,
                        const titrator::AutoTitration& sequence, data::DataSetHeader& header) {
  const std::int32_t n = std::max(pointCount, 0);
  SizeArrays(X, Y, n);
  for (std::int32_t i = 0; i < n; ++i) {
    const double step = static_cast<double>(i) * sequence.ConcentrationStep;
    // Mode 1 fills from the end: 3 points from 10 in steps of 2 give X = 6, 8, 10, with the first
    // measured point last. ProcessTitrationBlock stores its points by the same reversed index.
    if (sequence.Mode == 1) {
      X[static_cast<std::size_t>(n - i)] = sequence.InitialConcentration - step;
    } else {
      X[static_cast<std::size_t>(i + 1)] = sequence.InitialConcentration + step;
    }
  }
  SetAxisHeader(X, n, header);
}

void ResetChannelFileNames(const std::array<std::int16_t, kScopeMaxChannels + 1>& channels,
                           std::int16_t count, data::PlotSet& set) {
  for (int i = 1; i <= std::clamp<int>(count, 0, kScopeMaxChannels); ++i) {
    const int c = channels[static_cast<std::size_t>(i)];
    // The channel number indexes the slots, so one out of range is skipped.
    if (c < 1 || c > kScopeMaxChannels) continue;
    data::DataSet& d = set.Slot[static_cast<std::size_t>(c)];
    d.FileName = "Channel" + std::to_string(c);
    d.Header.FileKind = data::kInNoFile;
  }
}

// Only builds the message, leaving its display to the caller; an empty result means no acquisition
// is running.
std::optional<platform::MsgRequest> StillAcquiringRefusal(bool running, const std::string& caption,
                                                          bool windowOnly) {
  if (!running) return std::nullopt;
  return platform::MsgRequest{
      std::string("Acquisition is still running,\n\ryou must stop acquisition\n\r") +
          (windowOnly ? "before closing window." : "before exiting."),
      platform::MsgButtons::Ok, platform::MsgIcon::None, caption};
}

}  // namespace daq
