// Section DiodeArray of the user profile and of the system settings file.

#include <cmath>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/settings_access.h"
#include "diodearray/diode_array_link.h"
#include "diodearray/diodearray_state.h"
#include "platform/msgbox.h"

namespace diodearray {
namespace {

constexpr const char* kSection = "DiodeArray";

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

void ReadDiodeArraySettings() {
  DiodeArrayState& s = gDad;
  const std::string& prof = app::gProfilePath;
  const std::string& sys = app::gSystemSettingsPath;
  s.SpecPara.IntegrationMs = app::ReadIniSingle(kSection, "IntTime", 1.0f, prof);
  s.SpecPara.FirstPixel = app::ReadIniInt32(kSection, "IndexStart", 0, prof);
  s.SpecPara.PixelCount = app::ReadIniInt32(kSection, "pixelsRead", 255, prof);
  for (std::size_t k = 1; k <= 3; ++k) {
    const std::string digit = std::to_string(k);
    s.Measure[k] = app::ReadIniSingle(kSection, "Measure" + digit, 1.0f, prof);
    s.Average[k] = app::ReadIniInt16(kSection, "Average" + digit, 1, prof);
  }
  s.NbBasetime = app::ReadIniInt16(kSection, "NbBasetime", 1, prof);
  s.TriggerPara.TriggerMode = app::ReadIniInt16(kSection, "Triggermode", 0, prof);
  s.Mode = app::ReadIniInt16(kSection, "Mode", 0, prof);
  s.ShutterMode = app::ReadIniInt16(kSection, "ShutterMode", 1, prof);
  s.Delaytime = app::ReadIniInt16(kSection, "Delaytime", 0, prof);
  s.Form = app::ReadIniInt16(kSection, "Form", 0, prof);
  s.File1 = trimmed(app::ReadIniText(kSection, "File1", "subreset.btl", sys));
  s.File2 = trimmed(app::ReadIniText(kSection, "File2", "pxb4.btl", sys));
  s.File3 = trimmed(app::ReadIniText(kSection, "File3", "luv4-500.btl", sys));
  s.Type = app::ReadIniInt16(kSection, "Type", 0, sys);
  s.Board = app::ReadIniInt16(kSection, "Board", 0, sys);
  if (s.Type == 0) s.Type = 5;
  if (s.Board == 0) s.Board = s.File2 == "pxb4.btl" ? 1 : 2;

  // Values the acquisition cannot use take their defaults, all reported at once.
  std::vector<std::string> bad;
  auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  auto atLeastOne = [](auto v) { return std::isfinite(double(v)) && v >= 1; };
  auto notNegative = [](std::int32_t v) { return v >= 0; };
  check(s.SpecPara.IntegrationMs, 1.0f, positive, "IntTime", bad);
  check(s.SpecPara.FirstPixel, 0, notNegative, "IndexStart", bad);
  check(s.SpecPara.PixelCount, 255, notNegative, "pixelsRead", bad);
  for (std::size_t k = 1; k <= 3; ++k) {
    const std::string digit = std::to_string(k);
    check(s.Measure[k], 1.0f, atLeastOne, "Measure" + digit, bad);
    check(s.Average[k], std::int16_t(1), atLeastOne, "Average" + digit, bad);
  }
  auto within = [](int lo, int hi) { return [lo, hi](auto v) { return v >= lo && v <= hi; }; };
  check(s.NbBasetime, std::int16_t(1), within(1, 3), "NbBasetime", bad);
  check(s.TriggerPara.TriggerMode, 0, within(0, 1), "Triggermode", bad);
  check(s.Mode, std::int16_t(0), within(0, 2), "Mode", bad);
  check(s.ShutterMode, std::int16_t(1), within(0, 1), "ShutterMode", bad);
  if (!bad.empty()) {
    std::string keys;
    for (const auto& key : bad) keys += (keys.empty() ? "" : ", ") + key;
    platform::MsgBox("Diode-array settings out of range, replaced by their defaults: " + keys,
                     platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
  }
}

void SaveDiodeArraySettings() {
  const DiodeArrayState& s = gDad;
  const std::string& prof = app::gProfilePath;
  app::WriteIniValue(kSection, "IntTime", s.SpecPara.IntegrationMs, prof);
  app::WriteIniValue(kSection, "IndexStart", s.SpecPara.FirstPixel, prof);
  app::WriteIniValue(kSection, "pixelsRead", s.SpecPara.PixelCount, prof);
  for (std::size_t k = 1; k <= 3; ++k) {
    const std::string digit = std::to_string(k);
    app::WriteIniValue(kSection, "Measure" + digit, s.Measure[k], prof);
    app::WriteIniValue(kSection, "Average" + digit, s.Average[k], prof);
  }
  app::WriteIniValue(kSection, "NbBasetime", s.NbBasetime, prof);
  app::WriteIniValue(kSection, "Triggermode", s.TriggerPara.TriggerMode, prof);
  app::WriteIniValue(kSection, "Mode", s.Mode, prof);
  app::WriteIniValue(kSection, "ShutterMode", s.ShutterMode, prof);
  app::WriteIniValue(kSection, "Delaytime", s.Delaytime, prof);
  app::WriteIniValue(kSection, "Form", s.Form, prof);
}

void SaveDiodeArrayConfig() {
  const DiodeArrayState& s = gDad;
  const std::string& sys = app::gSystemSettingsPath;
  app::WriteIniValue(kSection, "Type", s.Type, sys);
  app::WriteIniValue(kSection, "Board", s.Board, sys);
  app::WriteIniValue(kSection, "File1", s.File1, sys);
  app::WriteIniValue(kSection, "File2", s.File2, sys);
  app::WriteIniValue(kSection, "File3", s.File3, sys);
}

}  // namespace diodearray
