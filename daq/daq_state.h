#pragma once
// Module-level state of the acquisition hardware and of the acquisitions on it.

#include <array>
#include <cstdint>
#include <string>

#include "daq/calibration.h"
#include "daq/scope_settings.h"
#include "daq/voltmeter_state.h"
#include "spectro/chart_settings.h"
#include "spectro/spectro_state.h"

namespace daq {

using spectro::ChartSettings;

// --- Acquisition set-up and calibrations (filled by the settings readers) ------------------
// The kinetics and chart recorder set-ups; the drivers see them, with the calibrations and the
// adaptor settings below, through the records lent to them (LendRecordsToDrivers).
inline ScopeSettings gScopeSettings;
inline ChartSettings gChartSettings;
// Option bits of the kinetics window: 16 "Add and Show", 32 single shot, 64 "Auto Add".
inline std::int16_t gScopeFormParam = 0;
inline AnisotropyCalibration gAnisotropyCalibration;
inline CdCalibration gCdCalibration;
inline Zel250AdaptorSettings gZel250Settings;
inline std::int16_t gOffset10V = 0;  // the 10 V offset option of the set-ups (flag)
inline double gAnisotropyGFactor = 0;

// --- Kinetic runs ------------------------------------------------------------------------------
// J-810 measurement text received and not yet consumed; emptied when a run starts without the
// board.
inline std::string gJ810Pending;

// --- Voltmeter panel ----------------------------------------------------------------------------
// (The words the adaptor was last sent, and the high voltages with their regulation, are
// spectro::gAdaptorWords and spectro::gHighVoltage.)
// The voltmeter shows the channels of an acquisition mode (flag); what it shows, and its panel.
inline std::int16_t gVoltmeterActive = 0;
inline VoltmeterState gVoltmeter;
inline VoltmeterPanel gVoltmeterPanel;
// Running means of the two inputs of the set whose reference a set-up dialog searches (V, 1..2),
// and the readings merged into them (0..10).
inline std::array<double, 3> gLiveMean{};
inline std::int16_t gLiveMeanCount = 0;

// Puts every value above back to its start-of-process value (tests).
void ResetDaqState();

// Lends the set-up records above to the drivers (spectro::Records); the program does it once at
// start-up.
void LendRecordsToDrivers();

}  // namespace daq
