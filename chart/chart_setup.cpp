/*
 * Turns the controls of the chart set-up into a ChartSettings record and keeps the period, point
 * count and time window consistent with each other. A change of period or points recomputes the
 * window through FormatTimeWindow, while a typed window is turned back into points by
 * ApplyTimeWindow. BuildChartSetup then gathers the whole form into local copies and hands them
 * over only when nothing was refused, so a failed OK leaves the caller's references and gain as
 * they were.
 */
#include "chart/chart_setup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "core/settings_access.h"
#include "core/vb_text.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "daq/detector_signals.h"
#include "spectro/spectro_state.h"

namespace chart {

// A position in this table is the PeriodIndex of the time base. Saved periods are found again by
// exact comparison, so changing a literal makes an older profile's period unknown.
const std::array<ChartPeriod, kChartPeriodCount> ChartPeriodList = {{
    {"10 \xB5s", 0.00001f}, {"100 \xB5s", 0.0001f}, {"200 \xB5s", 0.0002f}, {"500 \xB5s", 0.0005f},
    {"1 ms", 0.001f},       {"2 ms", 0.002f},       {"5 ms", 0.005f},       {"10 ms", 0.01f},
    {"20 ms", 0.02f},       {"50 ms", 0.05f},       {"100 ms", 0.1f},       {"200 ms", 0.2f},
    {"500 ms", 0.5f},       {"1 s", 1.0f},          {"2 s", 2.0f},          {"5 s", 5.0f},
    {"10 s", 10.0f},        {"1 mn ", 60.0f},       {"10 mn ", 600.0f},     {"20 mn ", 1200.0f},
}};

std::string ChartPeriodListText(bool eastAsian) {
  std::string text;
  for (const ChartPeriod& p : ChartPeriodList) {
    std::string label = p.Label;
    if (eastAsian) {
      // The micro sign is one byte in this encoding, so two characters are replaced by two: "10
      // \xB5s" becomes "10 us". Labels without it pass unchanged.
      const auto at = label.find("\xB5s");
      if (at != std::string::npos) label.replace(at, 2, "us");
    }
    if (!text.empty()) text += ", ";
    text += label;
  }
  return text;
}

int ChartPeriodIndex(float period) {
  for (int i = 0; i < kChartPeriodCount; ++i) {
    if (ChartPeriodList[static_cast<std::size_t>(i)].Period == period) return i;
  }
  return -1;
}

// N points span N - 1 intervals: 101 points at 0.1 s give 100 x 0.1 = 10 s. At exactly 1 s the
// finer rounding still applies, since the test is strictly greater.
std::string FormatTimeWindow(std::int32_t points, float period) {
  float window = static_cast<float>(points - 1) * period;
  if (period > 1.0f) {
    window = static_cast<float>(core::RoundHalfEven(window));
  } else {
    window =
        static_cast<float>(core::RoundHalfEven(static_cast<double>(window) * 10000.0) * 0.0001);
  }
  return core::ShownEndTime(window);
}

std::int32_t PointsValue(const std::string& text) {
  const double v = core::RoundHalfEven(core::ParseNumberPrefix(text));
  // Both range tests are negated so that a value that is not a number also leaves here, before the
  // integer cast, which is undefined outside the 32-bit range.
  if (!(v > std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (!(v < std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

namespace {

bool hasPeriod(const ChartTimeBase& tb) {
  return tb.PeriodIndex >= 0 && tb.PeriodIndex < kChartPeriodCount;
}

float periodOf(const ChartTimeBase& tb) {
  return ChartPeriodList[static_cast<std::size_t>(tb.PeriodIndex)].Period;
}

void windowFromPoints(ChartTimeBase& tb) {
  if (!hasPeriod(tb)) {
    tb.Window.clear();
    return;
  }
  tb.Window = FormatTimeWindow(PointsValue(tb.Points), periodOf(tb));
}

std::int16_t flag(bool on) {
  return on ? core::kTrue : core::kFalse;
}

}  // namespace

void ChartPeriodChosen(ChartTimeBase& tb) {
  windowFromPoints(tb);
}

void ApplyDisplayedPoints(ChartTimeBase& tb) {
  const std::int32_t n = PointsValue(tb.Points);
  // Both tests use the n read before any replacement. A text already in range is left as typed, so
  // "100.4" stays in the box but counts as 100.
  if (n < kChartMinPoints) tb.Points = std::to_string(kChartMinPoints);
  if (n > kChartMaxPoints) tb.Points = std::to_string(kChartMaxPoints);
  windowFromPoints(tb);
}

std::optional<std::string> ApplyTimeWindow(ChartTimeBase& tb) {
  if (!hasPeriod(tb)) {
    // No period to divide by: the points stay, the window stays empty.
    tb.Window.clear();
    return std::nullopt;
  }
  // The window its points give, as the box shows it (rounded), keeps them.
  if (tb.Window == FormatTimeWindow(PointsValue(tb.Points), periodOf(tb))) return std::nullopt;
  // Taken in single precision: a window it cannot hold leaves the points, the box showing their
  // window again.
  core::TypedSingles narrow;
  const float window = narrow(core::TypedValue(tb.Window), "Time Window (s)", tb.Window);
  if (narrow.refused()) {
    windowFromPoints(tb);
    return narrow.refusal();
  }
  // A zero or negative window keeps n at 0, which the clamp below raises to 10 points, and the
  // window text is then rewritten to match.
  std::int32_t n = 0;
  if (window > 0) {
    const double q = core::RoundHalfEven(static_cast<double>(window) / periodOf(tb));
    // Intervals plus one gives points: 10 s at 0.1 s is 100 intervals, so 101 points. From 8000
    // intervals up, n becomes 8001 without casting q, which could exceed the integer range; the
    // clamp then brings it to 8000.
    n = q >= kChartMaxPoints ? kChartMaxPoints + 1 : static_cast<std::int32_t>(q) + 1;
  }
  const std::int32_t clamped = std::clamp(n, kChartMinPoints, kChartMaxPoints);
  if (clamped != n) tb.Window = FormatTimeWindow(clamped, periodOf(tb));
  tb.Points = std::to_string(clamped);
  return std::nullopt;
}

ChartSetupResult BuildChartSetup(daq::AcquisitionSetupForm& form, const ChartSetupInputs& in,
                                 const core::Installation& installed,
                                 const spectro::DekSetPresence& detectorSets,
                                 const spectro::ChannelReferences& references,
                                 std::int16_t gainIndex) {
  using namespace daq;
  ChartSetupResult result;
  ChartSettings s;
  spectro::ChannelReferences refs = references;
  bool resetEtalonnage = false;

  // Signal types and display modes.
  s.Mode1 = form.ComboMode[1].selectedData().value_or(kSignalFluorescence);
  s.Mode2 = form.ComboMode[2].selectedData().value_or(kSignalFluorescence);
  if (s.Mode1 == kSignalCD || s.Mode1 == kSignalAnisotropy) {
    s.Displaymode = form.Optd1[1].Value ? 1 : 2;
  }
  if (s.Mode2 == kSignalCD || s.Mode2 == kSignalAnisotropy) {
    s.Displaymode2 = form.Optd1[2].Value ? 1 : 2;
  }

  // Displayed signals.
  std::array<std::int16_t, 5> shown{};
  std::int16_t shownCount = 0;
  if (!CollectSelectedChannels(form, shown, shownCount, s.Mode1, s.Mode2, s.Displaymode,
                               s.Displaymode2, installed, detectorSets)) {
    return result;
  }
  std::copy(shown.begin(), shown.end(), s.Channels.begin());
  s.ChannelsCount = shownCount;

  // Board inputs by installed device, then the temperature input.
  if (installed.scanningSpectrometer()) {
    daq::BuildSignalList(form, s.Ch, s.ChCount, s.Mode1, detectorSets);
  }
  if (installed.zel250) GetAdaptorChannels(form, s.ChCount, s.Ch);
  if (installed.externalDevice || installed.j810) {
    std::array<std::int16_t, 5> checked{};
    GetCheckedChannels(form, checked, s.ChCount);
    // The checked inputs replace whatever the branches above put into Ch; clearing first removes
    // their entries beyond the five copied.
    s.Ch.fill(0);
    std::copy(checked.begin(), checked.end(), s.Ch.begin());
  }
  // Taken before the temperature input is added, so Chsetnb counts the inputs without it while
  // ChCount may go on to include it.
  s.Chsetnb = s.ChCount;
  if (installed.peltier) AddTemperatureChannel(installed, s.ChCount, s.Ch);

  // Period and points. Without a period nothing can be timed.
  if (in.TimeBase.PeriodIndex < 0 || in.TimeBase.PeriodIndex >= kChartPeriodCount) {
    result.Refusal = "Please choose a sampling period";
    return result;
  }
  s.Period = ChartPeriodList[static_cast<std::size_t>(in.TimeBase.PeriodIndex)].Period;
  // The clamp to 10..8000 also makes the narrowing to 16 bits lossless.
  s.Points = static_cast<std::int16_t>(
      std::clamp(PointsValue(in.TimeBase.Points), kChartMinPoints, kChartMaxPoints));

  s.UseRunTime = flag(in.UseRunTime);
  s.RunTime = DurationToSeconds(in.RunTime);
  s.Trigger = flag(in.Trigger);

  core::TypedSingles narrow;  // the boxes kept in single precision
  ReadReferenceLevels(form, s.Mode1, s.Mode2, refs, narrow);

  s.Reference1 = flag(form.cRef[1].Value);
  s.Reference2 = flag(form.cRef[2].Value);

  // CD gain: set 2 first, set 1 last.
  if (s.Mode2 == kSignalCD) {
    if (form.Listgaincd[2].ListIndex >= 0) {
      gainIndex = static_cast<std::int16_t>(form.Listgaincd[2].ListIndex + 1);
    }
    resetEtalonnage = true;
  }
  // With CD on both sets this choice wins: row 1 on set 2 gives gain 2, then row 3 on set 1 gives
  // 4. An empty selection keeps the value reached so far.
  if (s.Mode1 == kSignalCD && form.Listgaincd[1].ListIndex >= 0) {
    gainIndex = static_cast<std::int16_t>(form.Listgaincd[1].ListIndex + 1);
  }

  // Anisotropy format.
  if (s.Mode1 == kSignalAnisotropy) {
    if (installed.zel450 && detectorSets.Dek450OnSet1) {
      s.MeasureMode = 1;
    } else {
      s.MeasureMode = 2;
      refs.G = TypedReferenceSingle(form.TextG[1], kGFactorBox, 1, narrow);
    }
  }
  if (s.Mode2 == kSignalAnisotropy) {
    s.MeasureMode2 = 2;
    refs.G = TypedReferenceSingle(form.TextG[2], kGFactorBox, 2, narrow);
  }
  // A reference single precision cannot hold keeps nothing.
  if (narrow.refused()) {
    result.Refusal = narrow.refusal();
    return result;
  }

  result.Commit = ChartSetupCommit{s, refs, gainIndex, resetEtalonnage};
  return result;
}

}  // namespace chart
