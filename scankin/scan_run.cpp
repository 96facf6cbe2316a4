/*
 * Holds the bookkeeping of a wavelength scan in a ScanRun that the functions here share and
 * change, from the checks before a run to the text saved with its traces. PrepareScanRun must come
 * first, because it fills the copy of the settings that ArmScanBoard and the later steps read.
 * Each data block then goes through ProcessScanBlock, which converts it into run.Shot and folds
 * the new points into the averaged traces of the plot set. EndScanShot follows the last block of a
 * shot: it advances the counters and, once a wavelength has its averages, copies the first
 * channel's averaged trace into a row of ScanData.
 */
#include "scankin/scan_run.h"

#include <algorithm>
#include <cmath>

#include "core/vb_text.h"
#include "daq/daq_board.h"
#include "daq/kinetics_blocks.h"
#include "daq/signal_conversion.h"

namespace scankin {
namespace {

constexpr double kNoData = daq::kNoDataValue;
constexpr float kBlockTime = 0.5f;  // s of samples per data event

bool IsChannel(int c) {
  return c >= 1 && c <= spectro::kScopeMaxChannels;
}

// The clamp lets the loops below index Channels from 1 to this count without a further bounds
// check.
int ChannelCountOf(const spectro::ScopeSettings& s) {
  return std::clamp<int>(s.ChannelCount, 0, spectro::kScopeMaxChannels);
}

// The first acquired channel, whose X values become the times of ScanData.
int FirstChannel(const spectro::ScopeSettings& s) {
  // Looks at entry 1 only: when that is not a valid channel the result is 0, even if later entries
  // are valid, and EndScanShot then copies no row.
  return ChannelCountOf(s) >= 1 && IsChannel(s.Channels[1]) ? s.Channels[1] : 0;
}

// Empty for NaN, infinity, a negative result or one too large for 32 bits, so the cast below is
// always defined; the callers turn empty into 0.
std::optional<std::int32_t> RoundedCount(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double r = core::RoundHalfEven(value);
  if (r < 0 || r > 2147483647.0) return std::nullopt;
  return static_cast<std::int32_t>(r);
}

}  // namespace

std::int32_t WavelengthCount(const GlobalModeSettings& g) {
  // Written as a negation so that a NaN step is refused along with zero and negative ones.
  if (!(g.StepScanWave > 0)) return 0;
  // The 1 counts the starting wavelength: 400 to 500 in steps of 10 gives 100 / 10 + 1 = 11.
  const float w = (g.HighScanWave - g.LowScanWave) / g.StepScanWave + 1.0f;
  return RoundedCount(w).value_or(0);
}

std::int32_t TotalShotsOf(const GlobalModeSettings& g) {
  if (!(g.StepScanWave > 0)) return 0;
  const float w = (g.HighScanWave - g.LowScanWave) / g.StepScanWave + 1.0f;
  // Rounded once, after the multiplication: 400 to 500 in steps of 15 with 3 averages gives 7.67 *
  // 3 = 23, whereas WavelengthCount rounds first and gives 8.
  return RoundedCount(w * static_cast<float>(g.NbScanAverage)).value_or(0);
}

std::optional<std::string> RunRefusal(const GlobalModeSettings& scan,
                                      const spectro::ScopeSettings& setup,
                                      const ControllerReadiness& controller,
                                      bool referenceAvailable, const ReferenceSpectrum& reference) {
  // The first check that fails decides the message, so their order is what the user sees.
  if (!controller.ShotReady || !controller.ShotModeOn) return std::string(kUcnNotReadyMessage);
  if (setup.Mode1 == daq::kSignalTransmittance || setup.Mode1 == daq::kSignalAbsorbance) {
    if (!referenceAvailable) return std::string(kNoReferenceMessage);
    if (!ReferenceCoversScan(reference, scan.LowScanWave, scan.HighScanWave, scan.StepScanWave))
      return std::string(kReferenceMismatchMessage);
  }
  // Widened to 64 bits before multiplying so that a large product cannot overflow; a negative
  // average count asks for no shots.
  const std::int64_t shots =
      std::int64_t{WavelengthCount(scan)} * std::max<std::int16_t>(scan.NbScanAverage, 0);
  if (shots > controller.ShotsLeft) return std::string(kNotEnoughShotsMessage);
  return std::nullopt;
}

void PrepareScanRun(ScanRun& run, const spectro::ScopeSettings& setup,
                    const GlobalModeSettings& scan, data::PlotSet& set) {
  run.Kin = daq::KineticsAcquisition{};
  run.Kin.ScopeCopy = setup;
  // Cleared in the run's copy only; the caller's settings keep their value.
  run.Kin.ScopeCopy.TitrationMode = 0;
  run.Scan = scan;
  run.TracePoints = daq::TotalTimeBasePoints(setup.TimeBasesNb, setup.Points);
  run.Kin.TotalPoints = run.TracePoints;
  run.Shot = data::PlotSet{};
  daq::PrepareKineticsRun(run.Kin, run.Shot, false);

  // Only the acquired channels are prepared; other slots of the set keep their contents.
  for (int i = 1; i <= ChannelCountOf(setup); ++i) {
    const int c = setup.Channels[static_cast<std::size_t>(i)];
    if (!IsChannel(c)) continue;
    const data::DataSet& from = run.Shot.Slot[static_cast<std::size_t>(c)];
    data::DataSet& to = set.Slot[static_cast<std::size_t>(c)];
    to.X = from.X;
    // The averaged trace starts as no data with the shot's length, so points not yet acquired are
    // not taken for measurements.
    to.Y.assign(from.Y.size(), kNoData);
    to.PointCount = from.PointCount;
    to.Header.FirstX = from.Header.FirstX;
    to.Header.LastX = from.Header.LastX;
    to.Header.PointCount = from.Header.PointCount;
    to.Header.Decimation = 0;
    to.Header.FileKind = from.Header.FileKind;
    to.Header.XAscending = from.Header.XAscending;
  }

  run.Wavelengths = WavelengthCount(scan);
  run.CurrentWavelength = scan.LowScanWave;
  run.AverageIndex = 1;
  run.ShotNumber = 1;
  run.ScanRows = 0;
  run.ScanData.Header = data::DataSetHeader{};
  // Sized once for the whole scan; EndScanShot relies on there being one row for each of
  // run.Wavelengths.
  run.ScanData.resize(static_cast<std::size_t>(run.Wavelengths),
                      static_cast<std::size_t>(std::max(run.TracePoints, 0)));
}

bool ArmScanBoard(ScanRun& run, platform::AnalogInput& input, const core::Installation& installed) {
  const spectro::ScopeSettings& s = run.Kin.ScopeCopy;
  const platform::BoardStatus status = daq::ConfigureAnalogInput(
      installed, input, std::span<const std::int16_t>(s.Ch.data(), s.Ch.size()), s.ChCount,
      run.Kin.SamplePeriod, s.Trigger);
  if (status != platform::kBoardOk) return false;
  // The sizing works on a local total, so run.Kin.TotalScans keeps its value when it fails.
  std::int64_t total = run.Kin.TotalScans;
  if (!daq::SizeAcquisitionBuffer(input, run.Kin.SamplePeriod, 1, total, run.Kin.ScansPerEvent,
                                  run.Kin.EventCount, kBlockTime, 0, 0)) {
    return false;
  }
  run.Kin.TotalScans = total;
  return true;
}

ScanBlockOutcome ProcessScanBlock(ScanRun& run, const platform::VoltBlock& block,
                                  data::PlotSet& set, std::int16_t logAxis,
                                  const core::Installation& installed,
                                  spectro::SpectrometerServices& detectors) {
  ScanBlockOutcome out;
  // Read before the block is processed, since the averaging below starts at the point where this
  // event began.
  const std::int32_t first = run.Kin.NextPoint;
  // Cleared for each event, so LogAxisError reports this block alone.
  run.Kin.LogError = 0;
  const daq::BlockOutcome b =
      daq::ProcessKineticsBlock(run.Kin, block, run.Shot, logAxis, installed, detectors);
  out.Saturated = b.Overrange;
  out.DivisionError = b.ConversionFailed;
  out.LogAxisError = run.Kin.LogError != 0;
  out.ShotComplete = b.ShotComplete;
  out.NewestPoint = b.NewestPoint;
  out.Redraw = b.Redraw;
  out.DrawEnd = b.DrawEnd;

  // Every point this event completed joins the running average of its wavelength.
  const std::int16_t averages = run.Scan.NbScanAverage;
  const double n = run.AverageIndex;
  const spectro::ScopeSettings& s = run.Kin.ScopeCopy;
  for (int c = 1; c <= ChannelCountOf(s); ++c) {
    const int slot = s.Channels[static_cast<std::size_t>(c)];
    if (!IsChannel(slot)) continue;
    const std::vector<double>& v = run.Shot.Slot[static_cast<std::size_t>(slot)].Y;
    std::vector<double>& Y = set.Slot[static_cast<std::size_t>(slot)].Y;
    const auto end = static_cast<std::size_t>(std::max(b.NewestPoint, 0));
    // Points count from 1, and a NewestPoint of 0 or less leaves nothing to fold.
    for (auto i = static_cast<std::size_t>(std::max(first, 1)); i <= end; ++i) {
      if (i >= v.size() || i >= Y.size()) break;
      // Running mean, where n is the shot's place in the average: a mean of 2 after two shots and
      // a third value of 5 give (5 + 2 * 2) / 3 = 3. The first shot gives the old value no weight.
      // Each point must be folded once per shot, and AverageIndex must not change until the shot
      // ends.
      Y[i] = averages <= 1 ? v[i] : (v[i] + (n - 1) * Y[i]) / n;
    }
  }
  return out;
}

ShotEndOutcome EndScanShot(ScanRun& run, const data::PlotSet& set) {
  ShotEndOutcome out;
  run.AverageIndex += 1;
  run.ShotNumber += 1;
  // With 3 averages the index goes 2, 3, 4, and the third shot completes the wavelength; with 1 or
  // fewer, every shot does.
  if (run.AverageIndex > run.Scan.NbScanAverage) {
    out.WavelengthDone = true;
    run.AverageIndex = 1;
    const int c = FirstChannel(run.Kin.ScopeCopy);
    // Keeps the row index inside ScanData; the counters below advance even when no row is copied.
    if (run.ScanRows < run.Wavelengths && c != 0) {
      const data::DataSet& d = set.Slot[static_cast<std::size_t>(c)];
      data::Data3D& m = run.ScanData;
      const auto row = static_cast<std::size_t>(run.ScanRows);
      m.Wavelengths[row] = run.CurrentWavelength;
      const std::size_t times = m.timeCount();
      for (std::size_t j = 1; j <= times && j < d.X.size() && j < d.Y.size(); ++j) {
        // The traces count points from 1 and the matrix from 0. All rows share the time axis taken
        // from the first.
        if (row == 0) m.Times[j - 1] = d.X[j];
        m.value(row, j - 1) = d.Y[j];
      }
    }
    run.ScanRows += 1;
    // Moved on only after the row has recorded the wavelength its shots were taken at.
    run.CurrentWavelength += run.Scan.StepScanWave;
  }
  // Never more rows than the data set holds, whatever the settings say.
  out.ScanComplete =
      !(run.CurrentWavelength <= run.Scan.HighScanWave) || run.ScanRows >= run.Wavelengths;
  return out;
}

void CopyScanData(const ScanRun& run, data::Data3D& out) {
  out.Wavelengths = run.ScanData.Wavelengths;
  out.Times = run.ScanData.Times;
  out.Values = run.ScanData.Values;
  out.Header = run.ScanData.Header;
}

std::string ScanHeaderComment(const spectro::ScopeSettings& setup,
                              const data::DataSetHeader& header, const ScanCommentValues& v) {
  std::string text = "Y Unit : " + header.YUnit + ",  X Unit : " + header.XUnit;
  text += "\r\nHV=" + core::VbStrText(core::RoundHalfEven(v.HighVoltage)) + " V";
  // The degree sign and the C are separate literals because C is a hexadecimal digit and would
  // otherwise be read as part of the escape.
  if (v.TemperatureValid)
    text += "  Temp=" + core::VbSingleText(v.Temperature) +
            " \xB0"
            "C";
  // At least one time base is listed, even when the settings give none.
  const int bases = std::clamp<int>(setup.TimeBasesNb, 1, spectro::kScopeMaxTimeBases);
  for (int b = 1; b <= bases; ++b) {
    const auto k = static_cast<std::size_t>(b);
    text += "\r\nTimebase " + core::VbStrText(b) + " = " + core::VbStrText(setup.Period[k], 7) +
            " s  " + core::VbStrText(setup.Points[k]) + " pts";
  }
  // Only these modes and CD add a line of their own; for other signals the text ends with the time
  // bases.
  if (setup.Mode1 == daq::kSignalTransmittance || setup.Mode1 == daq::kSignalAbsorbance) {
    text += "\r\nV0 = " + core::VbStrText(v.ReferenceLevel, 7);
  } else if (setup.Mode1 == daq::kSignalCD) {
    text += "\r\nCD range (+/- mD ) =" + v.CdRangeLabel +
            "  CD Calibration =" + core::VbDoubleText(v.CdCalibration);
  }
  return text;
}

}  // namespace scankin
