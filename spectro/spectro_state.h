#pragma once
// Module-level state of the spectrometer drivers.

#include <array>
#include <cstdint>

#include "spectro/detector_sets.h"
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

// --- Links of the serial spectrometers (-1 while the instrument answers) -------------------
inline std::int16_t gZel250Connected = 0;
inline std::int16_t gJ810Connected = 0;

// --- Photomultiplier high voltages and detector sets ----------------------------------------
// Element 0 is photomultiplier set 1 (PM1), element 1 set 2 (PM2). Booleans are -1 and 0.
inline std::array<double, 2> gHighVoltage{};       // volts, 0..1000
inline std::array<double, 2> gSavedHighVoltage{};  // restored when the HV is switched back on
inline std::int16_t gHighVoltageOn = 0;
// The voltmeter cut that HV to 75 % after a saturation; its box blinks meanwhile.
inline std::array<std::int16_t, 2> gHVProtectionActive{};
inline DekSetPresence gDekSetPresent;
inline DekControl gDekControl;
// ConfigZEL450 runs its automatic initialisation when it next opens.
inline std::int16_t gZel450AutoInit = 0;

// Puts every value above back to its start-of-process value (tests).
void ResetSpectroState();

}  // namespace spectro
