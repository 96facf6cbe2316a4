#pragma once
// Module-level state of the scan-kinetic mode.

#include "scankin/global_mode_settings.h"

namespace scankin {

// --- Scan-kinetic set-up (filled by the settings readers) -----------------------------------
inline GlobalModeSettings gGlobalModeSettings;

// Puts every value above back to its start-of-process value (tests).
void ResetScankinState();

}  // namespace scankin
