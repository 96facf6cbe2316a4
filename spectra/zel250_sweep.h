#pragma once
// A ZEL-250 sweep as the board delivers it: blocks of signal, reference-diode and pulse samples,
// counted by the pulse edges and turned into one spectrum point per nanometre with the
// wavelength-to-pulse table, then converted into the unit of the scan mode and blank-corrected.
// Plain functions over one state record; the window only draws what they produce. Arrays are
// 1-based (index 0 unused). Nothing here allocates once the sweep's buffers are sized.

#include <cstdint>
#include <vector>

#include "daq/acquired_block.h"

namespace spectra {

// Pulse input threshold, volts.
inline constexpr float kPulseThreshold = 2.5f;

struct SweepState {
  // --- Pulse counter ---------------------------------------------------------------------------
  std::int16_t PulseCount = 0;
  std::int16_t PulseHigh = 0;
  double SignalSum = 0;
  double ReferenceSum = 0;
  std::int32_t IntervalSamples = 0;
  std::int16_t PointsAssigned = 0;  // wavelength steps passed since the start wavelength
  double StartPulseIndex = 0;
  float PreviousMean = 0;
  float PreviousReferenceMean = 0;
  std::int16_t WavelengthShift = 0;
  std::int16_t PointsShown = 0;  // points converted and drawn in this sweep
  float StartWavelength = 0;     // with the calibration offset

  // --- Blocks of the sweep ---------------------------------------------------------------------
  std::int16_t BlockCounter = 0;
  std::int16_t BlockCount = 0;
  std::int32_t BlockSamples = 0;
  std::int32_t ExpectedSamples = 0;
  std::int32_t SamplesDone = 0;
  std::int16_t RepeatIndex = 1;
  bool Average = false;

  // --- Buffers, sized once per sweep ----------------------------------------------------------
  std::vector<float> SignalSamples;
  std::vector<float> ReferenceSamples;
  std::vector<float> PulseSamples;
  std::vector<double> EarlierValues;  // a point's mean of the earlier sweeps (Average)
};

// Shift of a sweep's points, in nanometres, by its whole start wavelength.
std::int16_t SpectreDecal(std::int16_t WaveLength);
// Grating position (pulses) to wavelength, nm.
float CorrectedWaveLength(double No, std::int16_t NbPulses);
// a + b, held at 2147483647.
std::int32_t AddClamped(std::int32_t a, std::int32_t b);

// The buffers for blocks of up to blockSamples scans and a plot of nump points.
void SizeSweepBuffers(SweepState& s, std::int32_t blockSamples, std::int32_t nump);
// The counter for a new sweep from startWavelength (calibration offset included): count,
// shown points, pulse level, start pulse and shift.
void InitPulsesCounter(SweepState& s, float startWavelength);
// The sums and the assigned points cleared as the board starts the sweep.
void ClearIntervalSums(SweepState& s);

// Counts the rising edges of samples[1..n] across blocks.
void PulsesCounter(SweepState& s, const std::vector<float>& samples, std::int32_t n);

// Point assignment over the first n samples of the buffers, into Y[1..nump]: the signal alone,
// or (reference) the ratio of signal to reference diode. BadValues is set by a failed ratio.
void SpectreCorr(SweepState& s, std::int32_t n, std::vector<double>& Y, std::int32_t nump,
                 bool reference, std::int16_t& BadValues);

// What a new point is converted with.
struct PointConversion {
  std::int16_t Mode = 0;
  bool YMilli = false;
  bool SubtractBlank = false;
  const std::vector<double>* BaseLineY = nullptr;  // 1-based
  std::int32_t BaseLineCount = 0;
  std::int16_t* BaseLineIndex = nullptr;
  std::int16_t BaseLineStep = 0;
  const std::vector<double>* BlankY = nullptr;
  std::int32_t BlankCount = 0;
  std::int16_t* BlankIndex = nullptr;
  std::int16_t BlankStep = 0;
};

// One measured value in the unit of the mode: transmittance 100 y / base (guarded), absorbance
// log10(base / y) held within +-5, else volts; then x 1000 with milli, then minus the blank.
double ConvertSweepValue(double y, std::int16_t mode, double base, bool yMilli, bool subtract,
                         double blank, std::int16_t& BadValues);

// What one block changed in the active plot.
struct BlockOutcome {
  std::int32_t FirstNew = 0;  // first point converted (FirstNew > LastNew: none)
  std::int32_t LastNew = -1;
  std::int32_t Drawn = 0;  // points to draw from the first (m - 1)
};

// One data event of the sweep (rows 0 signal, 1 reference, 2 pulses) into Y[1..nump], where
// BlockSamples scans are valid: copy, assign, convert the new points, and at the end of the
// sweep (scanDone) fill the rest of the plot from the last point reached. `shown(j)` is called
// for each converted point (read-out, autoscale).
template <typename Shown>
BlockOutcome ProcessZel250Block(SweepState& s, const daq::AcquiredBlock& tabdata,
                                std::vector<double>& Y, std::int32_t nump, bool reference,
                                const PointConversion& c, bool scanDone, std::int16_t& BadValues,
                                Shown&& shown);

// Copies the block's rows into the sample buffers (at most the buffers' size); returns the
// samples copied.
std::int32_t CopyBlockSamples(SweepState& s, const daq::AcquiredBlock& tabdata, bool reference);
// Converts the new points after an assignment; returns the outcome of the block.
BlockOutcome ConvertNewPoints(SweepState& s, std::vector<double>& Y, std::int32_t nump,
                              const PointConversion& c, std::int16_t& BadValues,
                              std::vector<std::int32_t>* converted);
// End of the block: the rest of the plot filled when the sweep ended, shown points and samples
// counted.
void FinishBlock(SweepState& s, std::vector<double>& Y, std::int32_t nump, bool scanDone,
                 BlockOutcome& outcome);

template <typename Shown>
BlockOutcome ProcessZel250Block(SweepState& s, const daq::AcquiredBlock& tabdata,
                                std::vector<double>& Y, std::int32_t nump, bool reference,
                                const PointConversion& c, bool scanDone, std::int16_t& BadValues,
                                Shown&& shown) {
  const std::int32_t n = CopyBlockSamples(s, tabdata, reference);
  SpectreCorr(s, n, Y, nump, reference, BadValues);
  BlockOutcome outcome = ConvertNewPoints(s, Y, nump, c, BadValues, nullptr);
  for (std::int32_t j = outcome.FirstNew; j <= outcome.LastNew; ++j) shown(j);
  FinishBlock(s, Y, nump, scanDone, outcome);
  return outcome;
}

// A sweep ended by Stop (or a board error) before its last block: the points it did not reach,
// Y[PointsShown + 1 .. nump], take the last point it reached, so that neither a placeholder nor
// an earlier run's value stays. In an averaged repeat after the first they keep the mean of the
// earlier sweeps. Nothing is reached: the plot is left as it is.
void FillStoppedSweep(const SweepState& s, std::vector<double>& Y, std::int32_t nump);

// --- Data events of a ZEL-250 sweep -------------------------------------------------------------
enum class SweepEvent {
  Drop,     // after the sweep's end or a stop: the board is stopped, the block dropped
  Process,  // a block of the sweep
  Last,     // the sweep's last block (BlockSamples cut to what remains): process, then stop
};
// Counts the event: the bar value moves to BlockCounter while blocks remain.
SweepEvent CountSweepEvent(SweepState& s, bool stopRequested, std::int16_t& ScanDone);

}  // namespace spectra
