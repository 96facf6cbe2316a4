#pragma once
// Module-level state of the spectrometer drivers.

#include <array>
#include <cstdint>

#include "spectro/adaptor_words.h"
#include "spectro/driver_record.h"
#include "spectro/high_voltage_outputs.h"
#include "spectro/scan_setup.h"
#include "spectro/wave_pulse_table.h"

namespace spectro {

class SpectrometerPort;

// --- Scan set-up and instrument settings (filled by the settings readers) ------------------
inline ScanSetup gScanSettings;
inline std::array<float, 2> gCalibrationOffset{};  // wavelength offset of monochromator 0, 1, nm
// Where each monochromator stands, nm (MonochromatorPosition::wavelengths).
inline std::array<float, 2> gCurrentWavelengths{};
inline float gWavelengthStep = 0;  // wavelength step of spectra, nm (1 or 0.5)
inline std::array<float, kAcquisitionDurationCount> gAcquisitionDurations{};  // s, 0..8
inline std::int16_t gCalibrationMonochromator = 0;  // monochromator the calibration edits
inline std::int16_t gZel450ShutterMode = 0;         // 0 "Always open", 1 "Open for scan"

// --- Serial spectrometers and the DEK-450 gain ----------------------------------------------
inline std::int16_t gZel250Connected = 0;  // the ZEL-250 answered its connection sequence

// --- Detector regulation, J-810 link and ZEL-450 start-up ---------------------------------------
// What the DEK control words carry (DriverRecord::dekControl).
inline DekControl gDekControl;
inline std::int16_t gZel450AutoInit = 0;  // ConfigZEL450 initialises itself when it next opens

// --- ZEL-450/200 monochromator drive ------------------------------------------------------------
// The reference search has succeeded (MonochromatorPosition::ready; the step counts are the
// drive's own).
inline std::int16_t gMonochromatorsReady = 0;
inline std::int16_t gCalibrationNegative = 0;  // the offset move after the search goes down

// --- ZEL-250 detector adaptor ------------------------------------------------------------------
// The adaptor's factory test window is open: adaptor words go out without a connected ZEL-250.
inline std::int16_t gFactoryTestOpen = 0;
// The J-810's meter readings CD, DC and HT, in its raw units (ReadJ810Meters).
inline std::array<double, 3> gJ810Meters{};

// Reference levels of the two channel sets (index 1 and 2), in volts.
struct ChannelReferences {
  std::array<float, 3> V0{};     // transmittance and absorbance reference; the DC level for CD
  std::array<float, 3> ZeroA{};  // offset of the set's first channel
  std::array<float, 3> ZeroB{};  // offset of the set's second channel
  std::array<float, 3> CD0{};    // CD zero
  float G = 1.0f;                // G factor of the T-format anisotropy
};
// Channel references of the acquisition set-ups: the acquisition and the drivers both use them.
// (The photomultipliers' high voltages are spectro::gHighVoltage.)
inline ChannelReferences gChannelReferences;

// The J-810's last kinetics parameters (period in s, points), which bound its measurement's wait.
inline double gJ810MeasurementPeriod = 0;
inline std::int32_t gJ810MeasurementPoints = 0;
// The measurement waits for the external trigger ("PNext").
inline std::int16_t gJ810MeasurementTrigger = 0;

// The ZEL-250's wavelength-to-pulse table, filled at each initialisation of the ZEL-250.
inline WavePulseTable gWavePulseTable{};

// Puts every value above back to its start-of-process value (tests).
void ResetSpectroState();

// --- Installed implementations ----------------------------------------------------------------
// The main window's serial port to the spectrometers (null while there is none). Not part of the
// reset: whoever installs one (SetCurrentSpectrometerPort) puts the previous one back.
inline SpectrometerPort* gCurrentSpectrometerPort = nullptr;

// What the adaptor holds.
inline AdaptorWords gAdaptorWords;
// The high voltages as the board's outputs were last given them.
inline HighVoltageState gHighVoltage;

}  // namespace spectro
