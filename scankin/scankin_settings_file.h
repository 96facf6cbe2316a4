#pragma once
// The scan-kinetic set-up's section of the profile.

namespace scankin {

// Profile section GlobalMode into and from gGlobalModeSettings.
void ReadGlobalModeSettings();
void WriteGlobalModeSettings();

}  // namespace scankin
