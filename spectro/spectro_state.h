#pragma once
// Module-level state of the spectrometer drivers.

#include <array>
#include <cstdint>

#include "spectro/scan_setup.h"

namespace spectro {

// --- Scan set-up and instrument settings (filled by the settings readers) ------------------
inline ScanSetup gScanSettings;
inline std::array<float, 2> gCalibrationOffset{};   // wavelength offset of monochromator 0, 1, nm
inline std::array<float, 2> gCurrentWavelengths{};  // where each monochromator stands, nm
inline std::int16_t gMotorSpeedFactor = 0;          // ZEL-450 step-pulse repetitions
inline std::int16_t gEmissionMonoPresent = 0;       // the emission monochromator is in use
inline float gWavelengthStep = 0;                   // wavelength step of spectra, nm (1 or 0.5)
inline std::array<float, kAcquisitionDurationCount> gAcquisitionDurations{};  // s, 0..8
inline std::int16_t gCalibrationMonochromator = 0;  // monochromator the calibration edits
inline std::int16_t gZel450ShutterMode = 0;         // 0 "Always open", 1 "Open for scan"

// Puts every value above back to its start-of-process value (tests).
void ResetSpectroState();

}  // namespace spectro
