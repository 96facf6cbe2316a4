#pragma once
// Module-level state of the acquisition hardware and kinetics acquisition.

#include <array>
#include <cstdint>
#include <string>

#include "acq/calibration.h"
#include "acq/scope_settings.h"

namespace acq {

// --- Acquisition set-up and calibrations (filled by the settings readers) ------------------
inline ScopeSettings gScopeSettings;
// Option bits of the kinetics window: 16 "Add and Show", 32 single shot, 64 "Auto Add".
inline std::int16_t gScopeFormParam = 0;
inline ChannelReferences gChannelReferences;
inline AnisotropyCalibration gAnisotropyCalibration;
inline CdCalibration gCdCalibration;
inline Zel250AdaptorSettings gZel250Settings;
inline std::int16_t gOffset10V = 0;  // the 10 V offset option of the set-ups (flag)
inline double gAnisotropyGFactor = 0;

// --- Acquisition board -------------------------------------------------------------------------
inline std::int16_t gAcquisitionBusy = 0;     // an acquisition window acquires (flag)
inline std::array<double, 2> gHighVoltage{};  // PM1 and PM2 high voltages, V (0 to 1000)

// --- Photomultiplier HV switching and the ZEL-250 adaptor --------------------------------------
inline std::array<double, 2> gSavedHighVoltage{};  // restored when the HV is switched back on
inline std::int16_t gHighVoltageOn = 0;            // the HV is switched on (flag)
// The voltmeter cut that HV to 75 % after a saturation; its box blinks meanwhile (flags).
inline std::array<std::int16_t, 2> gHVProtectionActive{};
inline std::int16_t gAdaptorAutoHV = 0;  // automatic HV regulation of the ZEL-250's PM (flag)

// --- Kinetic runs ------------------------------------------------------------------------------
// J-810 measurement text received and not yet consumed; emptied when a run starts without the
// board.
inline std::string gJ810Pending;

// Puts every value above back to its start-of-process value (tests).
void ResetAcqState();

}  // namespace acq
