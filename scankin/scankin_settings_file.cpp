/*
 * Carries the scan settings between the profile and gGlobalModeSettings, one key per field. Reader
 * and writer use the same section and key names, so a field added to one must be added to the
 * other or it is lost at the next start.
 */
#include "scankin/scankin_settings_file.h"

#include "core/app_state.h"
#include "core/settings_access.h"
#include "scankin/scankin_state.h"

namespace scankin {

namespace {
constexpr const char* kGlobalMode = "GlobalMode";
}  // namespace

// A key's default is the value passed beside it; those of the range, step and averages match what
// SanitizeGlobalModeSettings restores. Values are stored as read, without a range check here.
void ReadGlobalModeSettings() {
  const std::string& p = core::gProfilePath;
  GlobalModeSettings& g = gGlobalModeSettings;
  g.ScanMono = core::ReadIniInt16(kGlobalMode, "ScanMono", 0, p);
  g.FixedMono = core::ReadIniInt16(kGlobalMode, "FixedMono", 1, p);
  g.LowScanWave = core::ReadIniSingle(kGlobalMode, "LowScanWave", 250, p);
  g.HighScanWave = core::ReadIniSingle(kGlobalMode, "HighScanWave", 500, p);
  g.StepScanWave = core::ReadIniSingle(kGlobalMode, "StepScanWave", 10, p);
  g.FixedWave = core::ReadIniSingle(kGlobalMode, "FixedWave", 0, p);
  g.NbScanAverage = core::ReadIniInt16(kGlobalMode, "NbScanAverage", 1, p);
}

void WriteGlobalModeSettings() {
  const std::string& p = core::gProfilePath;
  const GlobalModeSettings& g = gGlobalModeSettings;
  core::WriteIniValue(kGlobalMode, "ScanMono", g.ScanMono, p);
  core::WriteIniValue(kGlobalMode, "FixedMono", g.FixedMono, p);
  core::WriteIniValue(kGlobalMode, "LowScanWave", g.LowScanWave, p);
  core::WriteIniValue(kGlobalMode, "HighScanWave", g.HighScanWave, p);
  core::WriteIniValue(kGlobalMode, "StepScanWave", g.StepScanWave, p);
  core::WriteIniValue(kGlobalMode, "FixedWave", g.FixedWave, p);
  core::WriteIniValue(kGlobalMode, "NbScanAverage", g.NbScanAverage, p);
}

}  // namespace scankin
