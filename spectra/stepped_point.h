#pragma once
// One point of a ZEL-450/ZEL-200 stepped scan from its data event: the mean volts per input,
// the saturation seen while averaging, the spectrum value in the mode's unit, the HV trace's
// value, and the running mean of the repeats.

#include <array>
#include <cstdint>
#include <vector>

#include "daq/acquired_block.h"

namespace spectra {

// Mean of the first `channelCount` rows (at most 3) over `scans` scans; the reference row
// (1) as its absolute value when `reference`. True in `saturated` when a sample is at exactly
// -10 or +10 V. Scans beyond the block are not read.
void ChannelMeansOf(const daq::AcquiredBlock& tabdata, std::int32_t scans,
                    std::int16_t channelCount, bool reference, std::array<double, 4>& means,
                    bool& saturated);

// The spectrum value of a point: in modes 3 to 5 the signal and reference means trade places,
// then the scan conversion with the base (1 outside modes 1 and 2), and the blank subtracted.
double SteppedSpectrumValue(std::array<double, 4> means, std::int16_t mode, std::int16_t reference,
                            double base, bool subtract, double blank, std::int16_t& BadValues);

// The high voltage of a point: the whole part of |input mean x 100|, volts.
double SteppedHighVoltage(const std::array<double, 4>& means);

// ((Count - 1) x OldValue + NewValue) / Count with Average, else NewValue.
double AverageIntoPoint(double NewValue, double OldValue, bool average, std::int16_t Count);

// A stepped scan stopped before its end: the points not acquired take the value of the last
// point stored. pointIndex is the next point the scan would have stored (it walks down from
// count with reverse): forward, Y[pointIndex .. count] take Y[pointIndex - 1]; reverse,
// Y[1 .. pointIndex] take Y[pointIndex + 1]. Nothing stored yet: nothing changes.
void FillNotAcquired(std::vector<double>& Y, std::int32_t count, std::int32_t pointIndex,
                     bool reverse);

}  // namespace spectra
