#pragma once
// Module-level state of the spectra acquisition window.

#include <cstdint>

namespace spectra {

// --- Spectra window options and voltmeter inputs --------------------------------------------
// Display options of the spectra window: 64 "Average", 128 "Redraw" (neither: "Display All"),
// 512 automatic scaling.
inline std::int16_t gSpectraFormParam = 0;
// Base-line and blank values at the current wavelength, and the Substract box, for the
// voltmeter's conversion.
inline double gMeterBaseLineValue = 0;
inline double gMeterBlankValue = 0;
inline std::int16_t gMeterSubtractBlank = 0;

// Puts every value above back to its start-of-process value (tests).
void ResetSpectraState();

}  // namespace spectra
