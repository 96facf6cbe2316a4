#pragma once
// The logic of the chart-recorder set-up dialog (SetUpChart): the table of sampling periods, the
// time window and displayed points with their clamps, and the record that OK builds from the
// controls. Numbers typed into the boxes are read by the leading-number rule ("." or "," as the
// decimal mark, 0 for no number).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "chart/chart_settings.h"
#include "core/installed_devices.h"
#include "daq/scope_settings.h"
#include "daq/setup_form.h"
#include "spectro/spectro_state.h"

namespace chart {

// --- Sampling periods ----------------------------------------------------------------------------
struct ChartPeriod {
  const char* Label;  // Windows-1252 ("\xB5s")
  float Period;       // s
};
inline constexpr int kChartPeriodCount = 20;
extern const std::array<ChartPeriod, kChartPeriodCount> ChartPeriodList;

// The labels, ", "-separated as the list filler takes them ("us" for "µs" in East-Asian
// locales).
std::string ChartPeriodListText(bool eastAsian);
// The first entry whose period equals `period` exactly; -1 when none does.
int ChartPeriodIndex(float period);

// --- Time window and displayed points ------------------------------------------------------------
inline constexpr std::int32_t kChartMinPoints = 10;
inline constexpr std::int32_t kChartMaxPoints = 8000;

// (points - 1) x period in single precision, rounded (whole seconds above a period of 1 s, else
// 0.1 ms), as TextT1 shows it.
std::string FormatTimeWindow(std::int32_t points, float period);

// The two boxes of the time base and the selected period (-1: none). Without a period the
// window box stays empty.
struct ChartTimeBase {
  int PeriodIndex = -1;  // ComboPeriod
  std::string Points;    // TextPts
  std::string Window;    // TextT1
};
// A period chosen: the window from the points.
void ChartPeriodChosen(ChartTimeBase& tb);
// Points typed (Enter, or leaving the box): brought into 10..8000, then the window.
void ApplyDisplayedPoints(ChartTimeBase& tb);
// Window typed: the points it needs, brought into 10..8000 (then the window is recomputed, else
// it stays as typed). The window the points give, as the box shows it, keeps them. A window
// single precision cannot hold is refused (its text returned) and the box shows the points'.
std::optional<std::string> ApplyTimeWindow(ChartTimeBase& tb);
// The integer a points box holds (rounded, within the 32-bit range).
std::int32_t PointsValue(const std::string& text);

// --- OK ------------------------------------------------------------------------------------------
// The other controls OK reads.
struct ChartSetupInputs {
  ChartTimeBase TimeBase;
  bool UseRunTime = false;  // CheckUseRunTime
  std::string RunTime;      // TextRunTime
  bool Trigger = false;     // cTrigger
};

struct ChartSetupCommit {
  ChartSettings Settings;
  spectro::ChannelReferences References;
  std::int16_t GainIndex = 1;
  bool ResetEtalonnage = false;  // set 2 CD: Etalonnage becomes 1.0
};

struct ChartSetupResult {
  std::optional<ChartSetupCommit> Commit;
  // A refusal to show as a warning; empty with no commit means the channel warning was shown.
  std::optional<std::string> Refusal;
};

// Builds the new record, the reference levels and the CD gain index from the controls, starting
// from the current references and gain index; the board inputs follow the installed devices and
// the anisotropy format the detector sets found. Nothing global changes: the caller commits.
ChartSetupResult BuildChartSetup(daq::AcquisitionSetupForm& form, const ChartSetupInputs& in,
                                 const core::Installation& installed,
                                 const spectro::DekSetPresence& detectorSets,
                                 const spectro::ChannelReferences& references,
                                 std::int16_t gainIndex);

}  // namespace chart
