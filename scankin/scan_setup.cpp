/*
 * Checks the entries of the scan set-up dialog and turns them into a stored scan and acquisition
 * set-up. ApplySetupOk is the way in for OK: it builds the channel list on a copy, takes the range
 * through ValidateScanRange and ScanSteps, stores the scan, then checks the time bases and hands
 * back the copy. The order matters, because the first failing check shows its message and ends the
 * work there. The other functions convert between what the dialog shows and what is stored, and
 * SanitizeGlobalModeSettings guards against values the dialog would not have accepted.
 */
#include "scankin/scan_setup.h"

#include <cmath>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "daq/daq_board.h"
#include "platform/msgbox.h"

namespace scankin {
namespace {

void Refuse(const char* text, platform::MsgIcon icon) {
  platform::MsgBox(text, platform::MsgButtons::Ok, icon,
                   icon == platform::MsgIcon::None ? std::string() : std::string(kSetupCaption));
}

}  // namespace

std::array<std::string, 19> SamplePeriodTexts(bool eastAsian) {
  const std::string us = eastAsian ? "us" : "\xB5s";
  return {" 10 " + us, "20 " + us, "50 " + us, "100 " + us, "200 " + us, "500 " + us, "1 ms",
          "2 ms",      "5 ms",     "10 ms",    "20 ms",     "50 ms",     "100 ms",    "200 ms",
          "500 ms",    "1 s",      "2 s",      "5 s",       "10 s"};
}

// The comparison is exact, so a period is found only when it holds the very float of the table; a
// computed value that is off by a rounding error gives -1.
int SamplePeriodIndex(float period) {
  for (std::size_t i = 0; i < kSamplePeriods.size(); ++i) {
    if (kSamplePeriods[i] == period) return static_cast<int>(i);
  }
  return -1;
}

bool ValidateScanRange(float end, float begin) {
  // Both ends are tested before the return, so that two bad ends each get their message.
  const bool endOk = daq::CheckWavelengthRange(end, kLowestScanWave, kHighestScanWave, -1);
  const bool beginOk = daq::CheckWavelengthRange(begin, kLowestScanWave, kHighestScanWave, -1);
  if (!endOk || !beginOk) return false;
  if (begin >= end) {
    Refuse(kLowerEndMessage, platform::MsgIcon::Exclamation);
    return false;
  }
  return true;
}

bool ScanSteps(float end, float begin, float step, std::int32_t& n, float& snappedEnd) {
  if (step == 0) return false;
  const float q = (end - begin) / step;
  // The limit of 2e9 keeps the cast below within 32 bits; NaN and infinity are caught by the first
  // test.
  if (!std::isfinite(q) || std::fabs(q) > 2e9f) return false;
  // From 250 to 505 by 10, q is 25.5, so n is 26 and the end snaps to 250 + 10 x 25 = 500.
  n = static_cast<std::int32_t>(std::floor(q)) + 1;
  snappedEnd = begin + step * static_cast<float>(n - 1);
  return true;
}

std::string EndMovedText(float typedEnd, const GlobalModeSettings& scan) {
  if (typedEnd == scan.HighScanWave) return {};
  auto nm = [](float v) { return core::ShownNumber(v) + " nm"; };
  return "The end wavelength is " + nm(scan.HighScanWave) + ", not " + nm(typedEnd) +
         ": the scan goes from " + nm(scan.LowScanWave) + " in whole steps of " +
         nm(scan.StepScanWave) + ".";
}

std::string ReferenceRangeLabel(bool available, double first, double last) {
  if (!available) return "Empty";
  return core::ShownNumber(first) + "-" + core::ShownNumber(last) + " nm";
}

std::string FormatEndTime(float t) {
  return core::ShownEndTime(t);
}

std::int32_t PointsForEndTime(float end, float start, float period, bool firstBase, bool& clamped) {
  double n = 0;
  if (end > start && period > 0) {
    // From 0 to 0.1 s at 1 ms the first base has 100 + 1 = 101 points; a later base from 0.1 to
    // 0.2 s has 100, as its start belongs to the base before. An end not after the start leaves 0,
    // which is raised to the minimum.
    n = core::RoundHalfEven(static_cast<double>((end - start) / period)) + (firstBase ? 1 : 0);
  }
  clamped = n < kMinTimeBasePoints || n > kMaxTimeBasePoints;
  if (n < kMinTimeBasePoints) n = kMinTimeBasePoints;
  if (n > kMaxTimeBasePoints) n = kMaxTimeBasePoints;
  return static_cast<std::int32_t>(n);
}

bool ApplySetupOk(const SetupEntries& e, const SetupDevices& devices, GlobalModeSettings& scan,
                  spectro::ScopeSettings& setup) {
  spectro::ScopeSettings d = setup;
  // Channels and inputs.
  d.Mode1 = e.Mode1;
  d.Channels = {};
  d.Channels[1] = 1;
  d.ChannelCount = 1;
  d.Ch = {};
  d.Ch[1] = devices.Installed.zel200 ? 4 : devices.SignalInput;
  d.ChCount = 1;
  d.Reference1 = e.ReferenceDiode ? -1 : 0;
  if (e.ReferenceDiode) d.Ch[++d.ChCount] = 6;
  // Taken before the temperature input is added, so it counts the signal and the reference diode
  // only.
  d.Chsetnb = d.ChCount;
  if (devices.Installed.peltier) {
    daq::AddTemperatureChannel(devices.Installed, d.ChCount,
                               std::span<std::int16_t>(d.Ch.data(), d.Ch.size()));
  }

  // The scan.
  const double a = core::RoundHalfEven(e.Averages);
  if (!ValidateScanRange(e.End, e.Begin)) return false;
  std::int32_t n = 0;
  float end = e.End;
  // A negative step passes here but yields a count below 1 for a rising range, so the check for
  // two measurements refuses it.
  if (!ScanSteps(e.End, e.Begin, e.Step, n, end)) {
    Refuse(kDivisionByZeroMessage, platform::MsgIcon::Exclamation);
    return false;
  }
  if (n < 2) {
    Refuse(kTwoMeasurementsMessage, platform::MsgIcon::None);
    return false;
  }
  // Tested while still a double, since the narrowing to 16 bits further down needs a value that
  // fits.
  if (a < 1 || a > 32767) {
    Refuse(kAveragesMessage, platform::MsgIcon::Exclamation);
    return false;
  }
  if (devices.EmissionMono) {
    scan.FixedWave = e.FixedWave;
    scan.ScanMono = e.ScanEmission ? 1 : 0;
    scan.FixedMono = e.ScanEmission ? 0 : 1;
  } else {
    scan.ScanMono = 0;
  }
  scan.HighScanWave = end;
  scan.LowScanWave = e.Begin;
  scan.NbScanAverage = static_cast<std::int16_t>(a);
  scan.StepScanWave = e.Step;
  d.Trigger = -1;

  // The time bases.
  d.TimeBasesNb = std::clamp<std::int16_t>(e.TimeBasesNb, 1, spectro::kScopeMaxTimeBases);
  std::int32_t total = 0;
  for (int j = 1; j <= d.TimeBasesNb; ++j) {
    const auto k = static_cast<std::size_t>(j);
    const int index = e.PeriodIndex[k];
    // An index outside the list, such as -1, keeps the period this time base already had.
    const float period = index >= 0 && index < static_cast<int>(kSamplePeriods.size())
                             ? kSamplePeriods[static_cast<std::size_t>(index)]
                             : d.Period[k];
    // The 50 µs entry is the same float as this limit and passes with any number of inputs; 20 µs
    // is refused as soon as there are three.
    if (period < 0.00005f && d.ChCount > 2) {
      Refuse(kHighSpeedChannelsMessage, platform::MsgIcon::None);
      return false;
    }
    d.Period[k] = period;
    const double p = core::RoundHalfEven(e.Points[k]);
    d.Points[k] = static_cast<std::int16_t>(std::clamp(p, -32768.0, 32767.0));
    total += d.Points[k];
  }
  // The limit is on the sum: three bases of 4000 points make 12000 and are refused, although each
  // alone would fit.
  if (total > kMaxTracePoints) {
    Refuse(kTooManyPointsMessage, platform::MsgIcon::Exclamation);
    return false;
  }
  setup = d;
  return true;
}

bool SanitizeGlobalModeSettings(GlobalModeSettings& g) {
  auto inRange = [](float w) { return w >= kLowestScanWave && w <= kHighestScanWave; };
  // The tests are written as what must hold, so a NaN read from the profile fails them and brings
  // the defaults back.
  const bool ok = g.StepScanWave >= 1 && inRange(g.LowScanWave) && inRange(g.HighScanWave) &&
                  g.LowScanWave < g.HighScanWave && g.NbScanAverage >= 1 && g.NbScanAverage <= 999;
  if (ok) return false;
  g.LowScanWave = 250;
  g.HighScanWave = 500;
  g.StepScanWave = 10;
  g.NbScanAverage = 1;
  return true;
}

}  // namespace scankin
