/*
 * Turns sampled blocks into spectrum points: rising edges on the pulse row close intervals, and
 * the means of two neighbouring intervals are blended into the point whose table row names that
 * pulse. SweepState carries the edge count, running sums and points reached from block to block,
 * so an interval may span two blocks. SizeSweepBuffers, InitPulsesCounter and ClearIntervalSums
 * prepare a sweep; CountSweepEvent then settles each block's length before it is copied, assigned,
 * converted and finished. Conversion starts after PointsShown, which FinishBlock advances last, so
 * that order matters.
 */
#include "spectra/zel250_sweep.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "spectra/scan_grid.h"
#include "spectro/spectro_state.h"
#include "spectro/wave_pulse_table.h"

namespace spectra {

namespace {

std::size_t At(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

std::int32_t WholeNm(float wavelength) {
  return static_cast<std::int32_t>(core::RoundHalfEven(static_cast<double>(wavelength)));
}

// The table row of a whole wavelength; null outside 200..1010 nm.
const spectro::WavePulseRow* RowOf(std::int32_t wavelength) {
  const std::int32_t i = wavelength - spectro::kWavePulseFirstNm;
  if (i < 0 || i >= spectro::kWavePulseRows) return nullptr;
  return &spectro::gWavePulseTable[At(i)];
}

// A missing array or index, or an index outside 1..count, reads as 0.
double ValueAt(const std::vector<double>* values, std::int32_t count, const std::int16_t* index) {
  if (!values || !index) return 0;
  const std::int32_t i = *index;
  if (i < 1 || i > count || At(i) >= values->size()) return 0;
  return (*values)[At(i)];
}

}  // namespace

// Wavelengths in no listed range fall to the final -1, for example 265, 300 or 420. Only 740
// shifts a sweep forward.
std::int16_t SpectreDecal(std::int16_t w) {
  if (w == 0) return 0;
  if ((w >= 200 && w <= 260) || w == 290) return -3;
  if (w == 270 || w == 280 || (w >= 310 && w <= 410) || w == 430 || w == 510) return -2;
  if (w == 570 || (w >= 620 && w <= 690) || (w >= 710 && w <= 730) || (w >= 750 && w <= 1010)) {
    return 0;
  }
  if (w == 740) return 1;
  return -1;
}

// The scaled pulse sum is an angle in radians: 500 pulses give 0.3138 and so about 491.1 nm.
float CorrectedWaveLength(double No, std::int16_t NbPulses) {
  return static_cast<float>(1591.05 * std::sin((NbPulses + No) * 0.0006276344));
}

std::int32_t AddClamped(std::int32_t a, std::int32_t b) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // Subtracts instead of testing a + b, which could itself overflow: for a = 2147483000 and b =
  // 1000, the limit less b is below a, so the limit is returned.
  if (b > 0 && kMax - b < a) return kMax;
  return a + b;
}

void SizeSweepBuffers(SweepState& s, std::int32_t blockSamples, std::int32_t nump) {
  const std::size_t n = At(std::max<std::int32_t>(blockSamples, 0)) + 1;
  s.SignalSamples.assign(n, 0.0f);
  s.ReferenceSamples.assign(n, 0.0f);
  s.PulseSamples.assign(n, 0.0f);
  s.EarlierValues.assign(At(std::max<std::int32_t>(nump, 0)) + 1, 0.0);
}

// Leaves the sums and PointsAssigned alone; ClearIntervalSums resets those. A start outside the
// table gets start pulse 0.
void InitPulsesCounter(SweepState& s, float startWavelength) {
  s.StartWavelength = startWavelength;
  s.PulseCount = 0;
  s.PointsShown = 0;
  s.PulseHigh = 0;
  const std::int32_t start = WholeNm(startWavelength);
  const spectro::WavePulseRow* row = RowOf(start);
  s.StartPulseIndex = row ? row->PulseIndex : 0;
  s.WavelengthShift = start >= std::numeric_limits<std::int16_t>::min() &&
                              start <= std::numeric_limits<std::int16_t>::max()
                          ? SpectreDecal(static_cast<std::int16_t>(start))
                          : std::int16_t{-1};
}

void ClearIntervalSums(SweepState& s) {
  s.SignalSum = 0;
  s.ReferenceSum = 0;
  s.IntervalSamples = 0;
  s.PointsAssigned = 0;
  s.PointsShown = 0;
  s.SamplesDone = 0;
}

// PulseHigh (-1 high, 0 low) outlives the call, so a pulse that spans two blocks counts once. A
// sample of exactly 2.5 changes nothing. From low, the samples 0, 5, 5, 0, 5 add 2. SpectreCorr
// advances the same two fields, so running both over the same samples would count the edges twice.
void PulsesCounter(SweepState& s, const std::vector<float>& samples, std::int32_t n) {
  n = std::min<std::int32_t>(n, static_cast<std::int32_t>(samples.size()) - 1);
  for (std::int32_t i = 1; i <= n; ++i) {
    const float v = samples[At(i)];
    if (v > kPulseThreshold && s.PulseHigh == 0) {
      s.PulseCount = static_cast<std::int16_t>(s.PulseCount + 1);
      s.PulseHigh = -1;
    } else if (v < kPulseThreshold && s.PulseHigh != 0) {
      s.PulseHigh = 0;
    }
  }
}

// From a count of 0, summing starts at the second edge, the third edge only stores the first mean,
// and from the fourth on an edge assigns at most one point. Y receives unconverted values here;
// ConvertNewPoints has to follow before they are shown.
void SpectreCorr(SweepState& s, std::int32_t n, std::vector<double>& Y, std::int32_t nump,
                 bool reference, std::int16_t& BadValues) {
  n = std::min<std::int32_t>(n, static_cast<std::int32_t>(s.PulseSamples.size()) - 1);
  nump = std::min<std::int32_t>(nump, static_cast<std::int32_t>(Y.size()) - 1);
  const bool keepEarlier = s.Average && s.EarlierValues.size() > At(std::max(nump, 0));
  const std::int32_t start = WholeNm(s.StartWavelength);
  const std::int32_t shift = s.WavelengthShift;
  for (std::int32_t i = 1; i <= n; ++i) {
    const float pulse = s.PulseSamples[At(i)];
    if (pulse > kPulseThreshold && s.PulseHigh == 0) {
      if (s.PulseCount == 2) {
        s.PreviousMean =
            s.IntervalSamples ? static_cast<float>(s.SignalSum / s.IntervalSamples) : 0;
        if (reference) {
          s.PreviousReferenceMean =
              s.IntervalSamples ? static_cast<float>(s.ReferenceSum / s.IntervalSamples) : 0;
        }
        s.SignalSum = 0;
        s.ReferenceSum = 0;
        s.IntervalSamples = 0;
      } else if (s.PulseCount > 2 && s.PointsAssigned < nump - shift) {
        const float m = s.IntervalSamples ? static_cast<float>(s.SignalSum / s.IntervalSamples) : 0;
        const float mRef =
            s.IntervalSamples ? static_cast<float>(s.ReferenceSum / s.IntervalSamples) : 0;
        s.SignalSum = 0;
        s.ReferenceSum = 0;
        s.IntervalSamples = 0;
        // A negative shift drops the first points: with shift -2, PointsAssigned 0 and 1 give t =
        // -1 and 0, which are not stored, and 2 gives t = 1.
        const std::int32_t t = s.PointsAssigned + 1 + shift;
        // row1 adds the step after rounding and row2 before it, so a fractional start can give two
        // rows: from 200.5, step 1 yields 201 and 202.
        const spectro::WavePulseRow* row1 = RowOf(start + s.PointsAssigned);
        const spectro::WavePulseRow* row2 =
            RowOf(WholeNm(s.StartWavelength + static_cast<float>(s.PointsAssigned)));
        if (!row1 || !row2) {
          // Past the end of the table (a sweep ending at 1010 nm with a negative shift): the
          // point takes the value of the point before it.
          if (s.PointsAssigned >= -shift && t >= 2 && t <= nump) {
            if (keepEarlier) s.EarlierValues[At(t)] = Y[At(t)];
            Y[At(t)] = Y[At(t - 1)];
          }
          s.PointsAssigned = static_cast<std::int16_t>(s.PointsAssigned + 1);
        } else if ((s.PulseCount - 3) + s.StartPulseIndex ==
                   static_cast<double>(row1->PulseIndex)) {
          // Reached only when the edge number matches the row's pulse index; otherwise the point
          // waits for a later edge while the means still move on. With both weights 0.25, means of
          // 2 and 4 give 0.25 * 2 + 0.75 * 4 = 3.5.
          if (s.PointsAssigned >= -shift && t >= 1 && t <= nump) {
            const float w1 = row1->Weight;
            const float w2 = row2->Weight;
            double v;
            if (reference) {
              const float sig = static_cast<float>(s.PreviousMean * w1 + (1 - w2) * m);
              const float ref = static_cast<float>(s.PreviousReferenceMean * w1 + (1 - w2) * mRef);
              v = DivProtect(sig, ref, BadValues);
            } else {
              v = s.PreviousMean * w1 + (1 - w2) * m;
            }
            // Saved before the overwrite, because ConvertNewPoints needs the old mean to average
            // this sweep in.
            if (keepEarlier) s.EarlierValues[At(t)] = Y[At(t)];
            Y[At(t)] = v;
          }
          s.PointsAssigned = static_cast<std::int16_t>(s.PointsAssigned + 1);
        }
        s.PreviousMean = m;
        if (reference) s.PreviousReferenceMean = mRef;
      }
      s.PulseCount = static_cast<std::int16_t>(s.PulseCount + 1);
      s.PulseHigh = -1;
    }
    // Comes after the edge test, so the sample that shows an edge belongs to the new interval.
    if (s.PulseCount > 1) {
      s.SignalSum += s.SignalSamples[At(i)];
      if (reference) s.ReferenceSum += s.ReferenceSamples[At(i)];
      s.IntervalSamples += 1;
    }
    if (pulse < kPulseThreshold && s.PulseHigh != 0) s.PulseHigh = 0;
  }
  // Head fill: a positive shift repeats the first value.
  if (s.BlockCounter == 2 && shift > 0 && shift + 1 <= nump) {
    for (std::int32_t t = 1; t <= shift; ++t) Y[At(t)] = Y[At(shift + 1)];
  }
  // Tail fill of a sweep of one block.
  const std::int32_t reached = s.PointsAssigned + shift;
  if (s.BlockCounter == 1 && s.PointsAssigned < nump - shift && reached >= 1) {
    for (std::int32_t t = reached + 1; t <= nump; ++t) Y[At(t)] = Y[At(reached)];
  }
}

// The blank comes off after the scaling, so with yMilli it has to be in milli units too. In mode
// 2, a base of 2 and a y of 0.02 give 2.
double ConvertSweepValue(double y, std::int16_t mode, double base, bool yMilli, bool subtract,
                         double blank, std::int16_t& BadValues) {
  if (mode == 1) {
    y = DivProtect(100 * y, base, BadValues);
  } else if (mode == 2) {
    y = core::SafeLog10Ratio(base, y, BadValues);
    y = std::clamp(y, -5.0, 5.0);
  }
  if (yMilli) y *= 1000;
  if (subtract) y -= blank;
  return y;
}

std::int32_t CopyBlockSamples(SweepState& s, const daq::AcquiredBlock& tabdata, bool reference) {
  // PulseSamples stands for all three buffers, which SizeSweepBuffers gives one length. Unsized
  // buffers make this -1, and nothing is copied.
  const std::int32_t room = static_cast<std::int32_t>(s.PulseSamples.size()) - 1;
  std::int32_t n = std::min({s.BlockSamples, tabdata.scanCount(), room});
  if (n < 0 || tabdata.inputCount() < 3) return 0;
  const double* signal = tabdata.row(0);
  const double* ref = tabdata.row(1);
  const double* pulses = tabdata.row(2);
  for (std::int32_t i = 1; i <= n; ++i) {
    s.SignalSamples[At(i)] = static_cast<float>(signal[i - 1]);
    s.PulseSamples[At(i)] = static_cast<float>(pulses[i - 1]);
    if (reference) s.ReferenceSamples[At(i)] = static_cast<float>(ref[i - 1]);
  }
  return n;
}

BlockOutcome ConvertNewPoints(SweepState& s, std::vector<double>& Y, std::int32_t nump,
                              const PointConversion& c, std::int16_t& BadValues,
                              std::vector<std::int32_t>* converted) {
  nump = std::min<std::int32_t>(nump, static_cast<std::int32_t>(Y.size()) - 1);
  BlockOutcome out;
  // With PointsShown 10, PointsAssigned 17 and shift -2, points 11 to 15 are converted.
  out.FirstNew = std::max<std::int32_t>(s.PointsShown + 1, 1);
  out.LastNew = std::min<std::int32_t>(s.PointsAssigned + s.WavelengthShift, nump);
  const bool averaging = s.Average && s.RepeatIndex > 1 && s.EarlierValues.size() > At(nump);
  const bool dividing = c.Mode == 1 || c.Mode == 2;
  for (std::int32_t j = out.FirstNew; j <= out.LastNew; ++j) {
    const double base = ValueAt(c.BaseLineY, c.BaseLineCount, c.BaseLineIndex);
    const double blank = ValueAt(c.BlankY, c.BlankCount, c.BlankIndex);
    double y =
        ConvertSweepValue(Y[At(j)], c.Mode, base, c.YMilli, c.SubtractBlank, blank, BadValues);
    if (averaging) {
      // Averages after conversion, so the earlier mean must be in the same unit. In repeat 3, an
      // earlier mean of 10 and a new value of 13 give (2 * 10 + 13) / 3 = 11.
      y = ((s.RepeatIndex - 1) * s.EarlierValues[At(j)] + y) / s.RepeatIndex;
    }
    Y[At(j)] = y;
    if (converted) converted->push_back(j);
    if (c.SubtractBlank && c.BlankIndex) {
      *c.BlankIndex = static_cast<std::int16_t>(*c.BlankIndex + c.BlankStep);
    }
    if (dividing && c.BaseLineIndex) {
      *c.BaseLineIndex = static_cast<std::int16_t>(*c.BaseLineIndex + c.BaseLineStep);
    }
  }
  return out;
}

void FinishBlock(SweepState& s, std::vector<double>& Y, std::int32_t nump, bool scanDone,
                 BlockOutcome& outcome) {
  nump = std::min<std::int32_t>(nump, static_cast<std::int32_t>(Y.size()) - 1);
  // The first point not yet reached. The fill below copies the point before it, which is already
  // converted, so the filled points need no conversion of their own.
  const std::int32_t m = std::min<std::int32_t>(s.PointsAssigned + s.WavelengthShift + 1, nump + 1);
  if (scanDone && m >= 2) {
    for (std::int32_t i = m; i <= nump; ++i) Y[At(i)] = Y[At(m - 1)];
  }
  outcome.Drawn = std::max<std::int32_t>(m - 1, 0);
  const std::int32_t shown = s.PointsAssigned + s.WavelengthShift;
  s.PointsShown = static_cast<std::int16_t>(std::max<std::int32_t>(shown, 0));
  // Adds the nominal block length, not the number copied; CountSweepEvent compares this total with
  // ExpectedSamples.
  s.SamplesDone = AddClamped(s.SamplesDone, s.BlockSamples);
}

void FillStoppedSweep(const SweepState& s, std::vector<double>& Y, std::int32_t nump) {
  if (s.Average && s.RepeatIndex > 1) return;
  nump = std::min<std::int32_t>(nump, static_cast<std::int32_t>(Y.size()) - 1);
  const std::int32_t last = std::min<std::int32_t>(s.PointsShown, nump);
  if (last < 1) return;
  for (std::int32_t i = last + 1; i <= nump; ++i) Y[At(i)] = Y[At(last)];
}

SweepEvent CountSweepEvent(SweepState& s, bool stopRequested, std::int16_t& ScanDone) {
  if (s.SamplesDone >= s.ExpectedSamples || stopRequested) {
    ScanDone = -1;
    return SweepEvent::Drop;
  }
  if (s.BlockCounter < s.BlockCount) {
    s.BlockCounter = static_cast<std::int16_t>(s.BlockCounter + 1);
    return SweepEvent::Process;
  }
  // BlockSamples still holds the full length on the right-hand side: 1050 expected, blocks of 500
  // and BlockCounter 3 leave 1050 - 2 * 500 = 50. CopyBlockSamples and FinishBlock use the cut
  // length, so this must run before the block is processed.
  s.BlockSamples = s.ExpectedSamples - (s.BlockCounter - 1) * s.BlockSamples;
  ScanDone = -1;
  return SweepEvent::Last;
}

}  // namespace spectra
