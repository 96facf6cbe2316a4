#pragma once
// The rules of the scan-kinetic set-up dialog: the scan range and its snap onto whole steps,
// the averages, the time bases (periods, points, end times) and the checks of OK, with their
// messages. The dialog's window holds only its controls.

#include <array>
#include <cstdint>
#include <string>

#include "core/installed_devices.h"
#include "scankin/global_mode_settings.h"
#include "spectro/scope_settings.h"

namespace scankin {

inline constexpr const char* kSetupCaption = " Scan kinetic mode";
inline constexpr float kLowestScanWave = 0;
inline constexpr float kHighestScanWave = 820;
inline constexpr std::int16_t kMinTimeBasePoints = 10;
inline constexpr std::int16_t kMaxTimeBasePoints = 8000;
inline constexpr std::int32_t kMaxTracePoints = 8000;

// The sampling periods of the period lists, s, in list order.
inline constexpr std::array<float, 19> kSamplePeriods = {
    0.00001f, 0.00002f, 0.00005f, 0.0001f, 0.0002f, 0.0005f, 0.001f, 0.002f, 0.005f, 0.01f,
    0.02f,    0.05f,    0.1f,     0.2f,    0.5f,    1.0f,    2.0f,   5.0f,   10.0f};
// Their texts; "us" in place of "µs" for the East-Asian locales.
std::array<std::string, 19> SamplePeriodTexts(bool eastAsian);
// The list index (0-based) of a period, -1 when it is none of the list.
int SamplePeriodIndex(float period);

inline constexpr const char* kLowerEndMessage = "Lower end must be inferior or equal to upper end";
inline constexpr const char* kTwoMeasurementsMessage = "At least 2 measurements are required";
inline constexpr const char* kAveragesMessage =
    "The number of averages must be superior or equal to 1";
inline constexpr const char* kHighSpeedChannelsMessage =
    "Only 2 channels available with high speed acquisition";
inline constexpr const char* kTooManyPointsMessage = "Too many sampling points";
inline constexpr const char* kDivisionByZeroMessage = "Division by zero";

// Both ends within 0..820 (each one outside beeps and shows the range message), then begin
// below end ("Lower end ..."). False after any message.
bool ValidateScanRange(float end, float begin);

// The whole-step count of a scan and its snapped end: n = Int((end - begin) / step) + 1 in
// single precision, end = begin + step x (n - 1). False for a step of 0 or a count that is not
// finite.
bool ScanSteps(float end, float begin, float step, std::int32_t& n, float& snappedEnd);

// Why the end typed is not the end stored: the scan ends on its last whole step. Empty when the
// typed end is the stored one.
std::string EndMovedText(float typedEnd, const GlobalModeSettings& scan);

// Label of the reference range: "250-500 nm", or "Empty" without a usable reference.
std::string ReferenceRangeLabel(bool available, double first, double last);

// End time text: the general form from 1 s up, else "0.0###".
std::string FormatEndTime(float t);

// EndTimeEdited: points of a time base from its end and start times; first time base counts its
// start point. Out of 10..8000, clamped and `clamped` set (the end time is then rewritten).
std::int32_t PointsForEndTime(float end, float start, float period, bool firstBase, bool& clamped);

// What the dialog's OK reads from its controls.
struct SetupEntries {
  std::int16_t Mode1 = 0;  // item data of the mode list
  bool ReferenceDiode = false;
  float End = 0, Begin = 0, Step = 0;
  float Averages = 0;  // the typed number, rounded here
  bool ScanEmission = false;
  float FixedWave = 0;
  std::int16_t TimeBasesNb = 1;
  std::array<int, 4> PeriodIndex{};  // list index per time base 1..3, -1 none
  std::array<float, 4> Points{};     // typed numbers per time base 1..3
};

// The installed devices that change OK.
struct SetupDevices {
  bool EmissionMono = false;
  std::int16_t SignalInput = 1;  // GetZel450SignalChannel
  core::Installation Installed;  // what is installed: the ZEL-200's input, the temperature input
};

// OK of the dialog, in the dialog's order. The scan goes into `scan` once range, steps and
// averages pass, before the time bases are checked, so a later refusal keeps it; the set-up
// goes into `setup` only when everything passed. False after the refusal's message.
bool ApplySetupOk(const SetupEntries& e, const SetupDevices& devices, GlobalModeSettings& scan,
                  spectro::ScopeSettings& setup);

// The scan as the profile gave it, checked before the window uses it: a step below 1 nm, a low
// end not below the high end, an end outside 0..820 nm or averages outside 1..999 put the whole
// scan back to its defaults (250 to 500 nm by 10 nm, 1 average). True when it was changed.
bool SanitizeGlobalModeSettings(GlobalModeSettings& g);

}  // namespace scankin
