#pragma once
// Module-level state of the scan-kinetic mode.

#include <cstdint>

#include "scankin/global_mode_settings.h"
#include "scankin/reference_spectrum.h"

namespace scankin {

// --- Scan-kinetic set-up (filled by the settings readers) -----------------------------------
inline GlobalModeSettings gGlobalModeSettings;

// --- Reference spectrum of transmittance and absorbance ---------------------------------------
// Kept here rather than in the window, so that a window opened again shows and uses the
// spectrum recorded earlier. The flag is set at the end of a complete recording and never
// cleared while the program runs.
inline ReferenceSpectrum gReferenceSpectrum;
inline std::int16_t gReferenceRecorded = 0;

// A recorded spectrum that holds points: the only kind offered to the set-up and the run.
bool ReferenceAvailable();

// Puts every value above back to its start-of-process value (tests).
void ResetScankinState();

}  // namespace scankin
