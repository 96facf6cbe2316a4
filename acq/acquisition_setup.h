#pragma once
// The logic of the kinetics acquisition set-up dialog (SetUp3): the sampling-period table and the
// time-base rows with their handlers, and the checks and the record that OK builds.
//
// The rows hold what their controls show (period selection, start label, end and points texts),
// so the dialog only copies them to its widgets and back. Numbers typed into the boxes are read
// by the leading-number rule ("." or "," as decimal mark, 0 for no number).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "acq/daq_names.h"
#include "core/installed_devices.h"
#include "daq/calibration.h"
#include "daq/scope_settings.h"
#include "daq/setup_form.h"
#include "spectro/spectro_state.h"

namespace acq {

// --- Sampling periods ----------------------------------------------------------------------------
inline constexpr int kSamplingPeriodCount = 19;
inline constexpr std::array<float, kSamplingPeriodCount> kSamplingPeriods = {
    0.00001f, 0.00002f, 0.00005f, 0.0001f, 0.0002f, 0.0005f, 0.001f, 0.002f, 0.005f, 0.01f,
    0.02f,    0.05f,    0.1f,     0.2f,    0.5f,    1.0f,    2.0f,   5.0f,   10.0f};
// The entries of a period list, ", "-separated ("us" in place of "µs" in East-Asian locales).
std::string SamplingPeriodListText(bool eastAsian);
// The table entry of a stored period: the equal one, else the nearest by ratio; a period that
// is not a positive number gives the default 10 ms.
int NearestSamplingPeriodIndex(float period);

// --- Time-base rows ------------------------------------------------------------------------------
inline constexpr std::int32_t kMinRowPoints = 10;
inline constexpr std::int32_t kMaxRowPoints = 8000;
inline constexpr std::int32_t kMaxTotalPoints = 8000;

struct TimeBaseRow {
  int PeriodIndex = -1;     // ComboPeriod selection, an index of kSamplingPeriods
  std::string Start = "0";  // LabelT0
  std::string End;          // TextT1
  std::string Points;       // TextPts
  bool Visible = true;
};

// Rows 1..3 (index 0 unused) and the time-base count option.
struct TimeBaseRows {
  std::array<TimeBaseRow, kScopeMaxTimeBases + 1> Row;
  std::int16_t Count = 1;  // the SamplingPeriodOpt that is set
  bool RowsReady = false;  // the period handler acts only when true
};

// Fills the rows from the working copy as the dialog's load does: each period selects its table
// entry (a period not in the table takes the nearest, and the working copy takes that value),
// end times, start times and points; then the count option of TimeBasesNb (brought into 1..3).
void LoadTimeBaseRows(TimeBaseRows& rows, ScopeSettings& work);

// The end-time text: the plain number from 1 s up, else with at most four decimals.
std::string FormatEndTime(double value);
// Takes every row into the working copy (count, periods, points), then `points` as the points
// of `row`; the end time of that row.
float StoreTimeBases(TimeBaseRows& rows, ScopeSettings& work, int row, std::int32_t points);
// The handlers of the rows. A period change recomputes the row's end time, keeps every later
// row at least as slow as the one before and ripples down to row 3.
void PeriodClick(TimeBaseRows& rows, ScopeSettings& work, int row);
// Points typed (Enter or leaving the box): brought into 10..8000, then the end time.
void CheckPointsEntry(TimeBaseRows& rows, ScopeSettings& work, int row);
// End time typed: the points it needs at the row's period, kept within 10..8000 (then the end
// time is recomputed, else it stays as typed). The end the row's points give, as the box shows
// it, keeps them. An end single precision cannot hold is refused (its text returned) and the box
// shows the end the row's points give.
std::optional<std::string> EndTimeToPoints(TimeBaseRows& rows, ScopeSettings& work, int row);
// The count option n (1..3): rows 2 and 3 shown up to n, then recomputed.
void CountOptionClick(TimeBaseRows& rows, ScopeSettings& work, std::int16_t n);
// The number a row's points text holds, rounded and kept within the 32-bit range.
std::int32_t RowPointsValue(std::string_view text);

// --- OK of SetUp3 --------------------------------------------------------------------------------
// What OK commits when every check passes.
struct SetupCommit {
  ScopeSettings Settings;
  spectro::ChannelReferences References;
  std::int16_t GainIndex = 1;
};

// A refused OK: the message and how it is shown.
struct SetupRefusal {
  std::string Text;
  bool Warning = true;  // warning icon and the dialog's caption as title; else neither
};

// Builds the new record from the controls, the rows and the working copy, with the reference
// levels and the CD gain index, and checks it: channels, the J-810 and high-speed period limits,
// at most 8000 points, and a scan count and buffer the board can take. The inputs and checks
// follow `installed` and the detector sets the drivers found. Nothing global changes: the caller
// commits the result. The channel warning is shown here (as the shared channel
// routine does); every other refusal is returned for the dialog to show.
struct SetupOkResult {
  std::optional<SetupCommit> Commit;
  std::optional<SetupRefusal> Refusal;  // empty with no commit: the channel warning was shown
};
SetupOkResult BuildSetupFromForm(AcquisitionSetupForm& form, TimeBaseRows& rows,
                                 const ScopeSettings& work, bool titrationMode,
                                 const core::Installation& installed,
                                 const spectro::DekSetPresence& detectorSets);

// The CD gain index that the installed detector's set-1 range list offers (1..4 with the DEK-450
// of a ZEL-450, 1..5 otherwise).
std::int16_t OfferedGainIndex(std::int16_t gainIndex, const core::Installation& installed,
                              const spectro::DekSetPresence& detectorSets);

}  // namespace acq
