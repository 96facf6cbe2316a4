/*
 * Moves the scope settings between gScopeSettings and the profile file, and writes calibration
 * values to the system settings file. Reading and writing the scope use the same section and key
 * names, so a key renamed on one side must be renamed on the other. The two calibration writers
 * only store what the global calibration structures hold at that moment, so these must be up to
 * date before the call.
 */
#include "daq/acq_settings_file.h"

#include <vector>

#include "core/app_state.h"
#include "daq/daq_state.h"

namespace daq {

namespace {
constexpr const char* kScope = "Scope";
}  // namespace

void ReadScopeSettings() {
  const std::string& p = core::gProfilePath;
  ScopeSettings& scope = gScopeSettings;
  // The array and its count belong together: WriteScopeSettings passes the same pair back to store
  // the list.
  core::ReadIntegerList(kScope, "Channels", "1", scope.Channels, scope.ChannelCount, p);
  core::ReadIntegerList(kScope, "Ch", "1", scope.Ch, scope.ChCount, p);
  scope.Chsetnb = core::ReadIniInt16(kScope, "Chsetnb", 1, p);
  scope.TimeBasesNb = core::ReadIniInt16(kScope, "TimeBasesNb", 1, p);
  // Time bases are numbered from 1, so entry 0 only fills the place. Both tables need an entry for
  // each number up to kScopeMaxTimeBases. Time base 2, for example, falls back to a period of 0.1
  // and 90 points, under the keys "Period2" and "Points2".
  constexpr float kPeriods[] = {0, 0.01f, 0.1f, 1};
  constexpr std::int16_t kPoints[] = {0, 101, 90, 90};
  // Runs over all time bases even when TimeBasesNb is smaller, so the unused ones also hold
  // values.
  for (int n = 1; n <= kScopeMaxTimeBases; ++n) {
    const auto i = static_cast<std::size_t>(n);
    scope.Period[i] = core::ReadIniSingle(kScope, "Period" + std::to_string(n), kPeriods[i], p);
    scope.Points[i] = core::ReadIniInt16(kScope, "Points" + std::to_string(n), kPoints[i], p);
  }
  scope.Trigger = core::ReadIniInt16(kScope, "Trigger", 0, p);
  scope.Reference1 = core::ReadIniInt16(kScope, "Reference1", 0, p);
  scope.Reference2 = core::ReadIniInt16(kScope, "Reference2", 0, p);
  gScopeFormParam = core::ReadIniInt16(kScope, "FormParam", 0, p);
}

void WriteScopeSettings() {
  const std::string& p = core::gProfilePath;
  const ScopeSettings& scope = gScopeSettings;
  core::WriteIntegerList(kScope, "Channels", scope.Channels, scope.ChannelCount, p);
  core::WriteIntegerList(kScope, "Ch", scope.Ch, scope.ChCount, p);
  core::WriteIniValue(kScope, "Chsetnb", scope.Chsetnb, p);
  WriteChannelModes(kScope, scope, p);
  core::WriteIniValue(kScope, "TimeBasesNb", scope.TimeBasesNb, p);
  // All three time bases, whatever TimeBasesNb says.
  for (int n = 1; n <= kScopeMaxTimeBases; ++n) {
    const auto i = static_cast<std::size_t>(n);
    core::WriteIniValue(kScope, "Period" + std::to_string(n), scope.Period[i], p);
    core::WriteIniValue(kScope, "Points" + std::to_string(n), scope.Points[i], p);
  }
  core::WriteIniValue(kScope, "Trigger", scope.Trigger, p);
  core::WriteIniValue(kScope, "Reference1", scope.Reference1, p);
  core::WriteIniValue(kScope, "Reference2", scope.Reference2, p);
  core::WriteIniValue(kScope, "FormParam", gScopeFormParam, p);
}

void WriteAnisotropyCalibration() {
  const std::string& s = core::gSystemSettingsPath;
  core::WriteIniValue("AnisotropySP", "m", gAnisotropyCalibration.m, s);
  core::WriteIniValue("AnisotropySP", "n", gAnisotropyCalibration.n, s);
  core::WriteIniValue("Spectrometer", "AnisotropyCalibration",
                      spectro::gScanSettings.AnisotropyCalibration, s);
  // WriteGainOffsetCalibration stores Tolerance, VOKmax and VOKmin under the same keys from the
  // same structure, so the order of the two calls does not matter for them. HTZEL450 is written
  // only here.
  core::WriteIniValue("GainOffset", "Tolerance", gCdCalibration.Tolerance, s);
  core::WriteIniValue("GainOffset", "VOKmax", gCdCalibration.VOKmax, s);
  core::WriteIniValue("GainOffset", "VOKmin", gCdCalibration.VOKmin, s);
  core::WriteIniValue("GainOffset", "HTZEL450", gCdCalibration.HTZEL450, s);
}

void WriteGainOffsetCalibration() {
  const std::string& s = core::gSystemSettingsPath;
  // With no path set, nothing at all is written.
  if (s.empty()) return;
  const CdCalibration& cd = gCdCalibration;
  core::WriteIniValue("GainOffset", "Tolerance", cd.Tolerance, s);
  core::WriteIniValue("GainOffset", "VOKmax", cd.VOKmax, s);
  core::WriteIniValue("GainOffset", "VOKmin", cd.VOKmin, s);
  core::WriteIniValue("GainOffset", "kDac0", cd.kDac0, s);
  // The list writer is handed a vector, so the offsets are copied into a temporary one in their
  // own order.
  core::WriteSingleList("GainOffset", "V1Offset",
                        std::vector<float>(cd.V1Offset.begin(), cd.V1Offset.end()), s);
  core::WriteIniValue("GainOffset", "HVCalibration", cd.HVCalibration, s);
  // This value goes to the "CD" section, unlike the rest of the structure, which goes to
  // "GainOffset".
  core::WriteIniValue("CD", "Etalonnage", cd.Etalonnage, s);
}

}  // namespace daq
