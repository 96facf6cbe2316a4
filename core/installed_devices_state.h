#pragma once
// Module-level state of the instruments attached to the workstation, as the profile holds them:
// the installed-devices mask, the nine flags decoded from it, and whether the acquisition board
// is used and present (core/installed_devices.h sets and queries them). Reset with the rest of
// core's state (ResetAppState); kept apart from core/app_state.h, whose Qt headers this light one
// spares its many readers.

#include <cstdint>

namespace core {

// Flags are -1 (true) and 0 (false); each flag is true exactly when its bit is set in the mask.
inline std::int32_t gInstalledDevices = 0;
inline std::int16_t gZel450Installed = 0;
inline std::int16_t gOrvexInstalled = 0;
inline std::int16_t gExternalDeviceInstalled = 0;
inline std::int16_t gStoppedFlowInstalled = 0;
inline std::int16_t gPeltierInstalled = 0;
inline std::int16_t gZel200Installed = 0;
inline std::int16_t gZel250Installed = 0;
inline std::int16_t gJ810Installed = 0;
inline std::int16_t gConductimeterInstalled = 0;
inline std::int16_t gUseBoard = 0;      // the acquisition board is to be used
inline std::int16_t gBoardPresent = 0;  // the board answered

// The values above back to none installed, the board neither used nor present (core/app_state.cpp,
// part of ResetAppState).
void ResetInstalledDevices();

}  // namespace core
