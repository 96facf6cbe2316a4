/*
 * Reduces one data event to a value: ChannelMeansOf averages the inputs, SteppedSpectrumValue
 * converts the first two means, SteppedHighVoltage takes the third, and AverageIntoPoint merges a
 * value with earlier repeats. FillNotAcquired works on a whole trace.
 */
#include "spectra/stepped_point.h"

#include <algorithm>
#include <cmath>

#include "daq/daq_state.h"
#include "daq/signal_conversion.h"

namespace spectra {

void ChannelMeansOf(const daq::AcquiredBlock& tabdata, std::int32_t scans,
                    std::int16_t channelCount, bool reference, std::array<double, 4>& means,
                    bool& saturated) {
  means.fill(0);
  const int rows = std::min(tabdata.inputCount(), 3);
  const std::int32_t n = std::min<std::int32_t>(scans, tabdata.scanCount());
  for (int c = 0; c < rows; ++c) {
    const double* row = tabdata.row(c);
    double sum = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      const double v = row[i];
      // The flag is set here but never cleared, so it keeps an earlier hit until the caller resets
      // it.
      if (v == 10.0 || v == -10.0) saturated = true;
      sum += v;
    }
    means[static_cast<std::size_t>(c)] = sum;
  }
  const int divided = std::clamp<int>(channelCount, 0, 3);
  if (n > 0) {
    for (int c = 0; c < divided; ++c) means[static_cast<std::size_t>(c)] /= n;
  }
  if (reference) means[1] = std::fabs(means[1]);
}

double SteppedSpectrumValue(std::array<double, 4> means, std::int16_t mode, std::int16_t reference,
                            double base, bool subtract, double blank, std::int16_t& BadValues) {
  // The means are a copy, so the swap does not reach the caller's array.
  if (mode >= 3 && mode <= 5) std::swap(means[0], means[1]);
  const daq::CdCalibration& cd = daq::gCdCalibration;
  const int g = std::clamp<int>(cd.GainIndex, 1, daq::kCdGainCount);
  double value = daq::ConvertScanSignal(
      means[0], means[1], mode, reference, base, 0, 0, daq::kCdConstant, cd.Etalonnage,
      daq::kCdGains[static_cast<std::size_t>(g - 1)], cd.V1Offset, BadValues);
  if (subtract) value -= blank;
  return value;
}

double SteppedHighVoltage(const std::array<double, 4>& means) {
  return std::trunc(std::fabs(means[2] * 100));
}

double AverageIntoPoint(double NewValue, double OldValue, bool average, std::int16_t Count) {
  if (!average || Count < 1) return NewValue;
  // Count includes the new value: an old mean of 10, a new value of 16 and Count 3 give (2 x 10 +
  // 16) / 3 = 12.
  return ((Count - 1) * OldValue + NewValue) / Count;
}

void FillNotAcquired(std::vector<double>& Y, std::int32_t count, std::int32_t pointIndex,
                     bool reverse) {
  // Index 0 is unused, so the last valid index is the size less one.
  count = std::min<std::int32_t>(count, static_cast<std::int32_t>(Y.size()) - 1);
  const auto at = [](std::int32_t i) { return static_cast<std::size_t>(i); };
  if (!reverse) {
    const std::int32_t last = pointIndex - 1;
    if (last < 1 || last > count) return;
    for (std::int32_t i = last + 1; i <= count; ++i) Y[at(i)] = Y[at(last)];
  } else {
    const std::int32_t last = pointIndex + 1;
    // In reverse, a scan that stored nothing still has pointIndex at count, so last is count + 1
    // and nothing is filled.
    if (last < 1 || last > count) return;
    for (std::int32_t i = 1; i < last; ++i) Y[at(i)] = Y[at(last)];
  }
}

}  // namespace spectra
