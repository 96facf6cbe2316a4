// Section DiodeArray of the user profile and of the system settings file.

#include <cmath>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/settings_access.h"
#include "diodearray/diode_array_link.h"
#include "diodearray/diodearray_state.h"
#include "platform/msgbox.h"

namespace diodearray {
namespace {

constexpr const char* kSection = "DiodeArray";

// Strips blanks at both ends and keeps those inside. Text of blanks only must leave early, as
// there is no first character to cut from.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Replaces a value outside its range by its default and notes the key.
template <class T, class Ok>
void check(T& value, T def, Ok ok, const std::string& key, std::vector<std::string>& bad) {
  if (ok(value)) return;
  value = def;
  bad.push_back(key);
}

}  // namespace

// Loads every key into gDad first and checks afterwards, because the limits for the Measure and
// Average rows depend on NbBasetime. Measurement settings come from the profile; boot files, type
// and board come from the system file. A default put in place of a bad value changes gDad only:
// the files keep the old value until a save.
void ReadDiodeArraySettings(bool installed) {
  DiodeArrayState& s = gDad;
  const std::string& prof = core::gProfilePath;
  const std::string& sys = core::gSystemSettingsPath;
  s.SpecPara.IntegrationMs = core::ReadIniSingle(kSection, "IntTime", 1.0f, prof);
  s.SpecPara.FirstPixel = core::ReadIniInt32(kSection, "IndexStart", 0, prof);
  s.SpecPara.PixelCount = core::ReadIniInt32(kSection, "pixelsRead", 255, prof);
  for (std::size_t k = 1; k <= 3; ++k) {
    const std::string digit = std::to_string(k);
    s.Measure[k] = core::ReadIniSingle(kSection, "Measure" + digit, kLeastMeasurements, prof);
    s.Average[k] = core::ReadIniInt16(kSection, "Average" + digit, 1, prof);
  }
  s.NbBasetime = core::ReadIniInt16(kSection, "NbBasetime", 1, prof);
  s.TriggerPara.TriggerMode = core::ReadIniInt16(kSection, "Triggermode", 0, prof);
  s.Mode = core::ReadIniInt16(kSection, "Mode", 0, prof);
  s.ShutterMode = core::ReadIniInt16(kSection, "ShutterMode", 1, prof);
  s.Delaytime = core::ReadIniInt16(kSection, "Delaytime", 0, prof);
  s.Form = core::ReadIniInt16(kSection, "Form", 0, prof);
  // A name of blanks only becomes empty here, and InitDiodeArray refuses an empty name before it
  // opens the link.
  s.File1 = trimmed(core::ReadIniText(kSection, "File1", "subreset.btl", sys));
  s.File2 = trimmed(core::ReadIniText(kSection, "File2", "pxb4.btl", sys));
  s.File3 = trimmed(core::ReadIniText(kSection, "File3", "luv4-500.btl", sys));
  s.Type = core::ReadIniInt16(kSection, "Type", 0, sys);
  s.Board = core::ReadIniInt16(kSection, "Board", 0, sys);
  if (s.Type == 0) s.Type = 5;
  // A Board of 0, which is also what a missing key gives, is derived from the second boot file:
  // exactly pxb4.btl means 1, any other name 2.
  if (s.Board == 0) s.Board = s.File2 == "pxb4.btl" ? 1 : 2;

  // Values the acquisition cannot use take their defaults, all reported at once.
  std::vector<std::string> bad;
  auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  // The cast to double lets one lambda take both the float and the 16-bit values.
  auto atLeastOne = [](auto v) { return std::isfinite(double(v)) && v >= 1; };
  auto notNegative = [](std::int32_t v) { return v >= 0; };
  check(s.SpecPara.IntegrationMs, 1.0f, positive, "IntTime", bad);
  check(s.SpecPara.FirstPixel, 0, notNegative, "IndexStart", bad);
  check(s.SpecPara.PixelCount, 255, notNegative, "pixelsRead", bad);
  // Makes a range test with both ends included. The limits are captured by value because they are
  // gone by the time the returned test is called.
  auto within = [](int lo, int hi) { return [lo, hi](auto v) { return v >= lo && v <= hi; }; };
  // The set-up stores 0 in the rows of the time bases not in use; those rows are never sent.
  const int used = within(1, 3)(s.NbBasetime) ? s.NbBasetime : 1;
  for (std::size_t k = 1; k <= 3; ++k) {
    const std::string digit = std::to_string(k);
    // A bad NbBasetime counts as 1 here, the default it is given further down, so rows 2 and 3 are
    // then not in use. With NbBasetime 2, a Measure3 of 0 is kept while a Measure2 of 0 is
    // replaced and reported.
    const bool inUse = int(k) <= used;
    // A time base in use takes at least as many spectra as the set-up accepts.
    auto measures = [&](float v) {
      // A row not in use may hold 0 or anything from 1 up; the higher minimum applies only to rows
      // that are sent.
      return inUse ? std::isfinite(v) && v >= kLeastMeasurements : atLeastOne(v) || v == 0;
    };
    auto averages = [&](auto v) { return atLeastOne(v) || (!inUse && v == 0); };
    check(s.Measure[k], kLeastMeasurements, measures, "Measure" + digit, bad);
    check(s.Average[k], std::int16_t(1), averages, "Average" + digit, bad);
  }
  // Checked after the rows, whose tests have already allowed for a bad value.
  check(s.NbBasetime, std::int16_t(1), within(1, 3), "NbBasetime", bad);
  check(s.TriggerPara.TriggerMode, 0, within(0, 1), "Triggermode", bad);
  check(s.Mode, std::int16_t(0), within(0, 2), "Mode", bad);
  check(s.ShutterMode, std::int16_t(1), within(0, 1), "ShutterMode", bad);
  // Settings are read whether or not the diode array is installed; only an installed one warns.
  if (!bad.empty() && installed) {
    std::string keys;
    for (const auto& key : bad) keys += (keys.empty() ? "" : ", ") + key;
    platform::MsgBox("Diode-array settings out of range, replaced by their defaults: " + keys,
                     platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
  }
}

// Key names and file must match those in ReadDiodeArraySettings, or a saved value is not found at
// the next read. All three rows are written, including the zeros of time bases not in use, which
// the reader accepts.
void SaveDiodeArraySettings() {
  const DiodeArrayState& s = gDad;
  const std::string& prof = core::gProfilePath;
  core::WriteIniValue(kSection, "IntTime", s.SpecPara.IntegrationMs, prof);
  core::WriteIniValue(kSection, "IndexStart", s.SpecPara.FirstPixel, prof);
  core::WriteIniValue(kSection, "pixelsRead", s.SpecPara.PixelCount, prof);
  for (std::size_t k = 1; k <= 3; ++k) {
    const std::string digit = std::to_string(k);
    core::WriteIniValue(kSection, "Measure" + digit, s.Measure[k], prof);
    core::WriteIniValue(kSection, "Average" + digit, s.Average[k], prof);
  }
  core::WriteIniValue(kSection, "NbBasetime", s.NbBasetime, prof);
  core::WriteIniValue(kSection, "Triggermode", s.TriggerPara.TriggerMode, prof);
  core::WriteIniValue(kSection, "Mode", s.Mode, prof);
  core::WriteIniValue(kSection, "ShutterMode", s.ShutterMode, prof);
  core::WriteIniValue(kSection, "Delaytime", s.Delaytime, prof);
  core::WriteIniValue(kSection, "Form", s.Form, prof);
}

// Writes the keys that are read from the system file. Type and Board go out as they stand in gDad,
// so a Board that was derived from File2 becomes a stored value, and changing File2 alone no
// longer changes it.
void SaveDiodeArrayConfig() {
  const DiodeArrayState& s = gDad;
  const std::string& sys = core::gSystemSettingsPath;
  core::WriteIniValue(kSection, "Type", s.Type, sys);
  core::WriteIniValue(kSection, "Board", s.Board, sys);
  core::WriteIniValue(kSection, "File1", s.File1, sys);
  core::WriteIniValue(kSection, "File2", s.File2, sys);
  core::WriteIniValue(kSection, "File3", s.File3, sys);
}

}  // namespace diodearray
