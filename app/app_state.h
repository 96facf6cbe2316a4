#pragma once
// Module-level state of the application core, read by every subsystem.
// Booleans that the settings files store as -1/0 are held as int16_t (True = -1, False = 0).

#include <array>
#include <cstdint>
#include <string>

namespace app {

inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;
inline constexpr const char* kVersionText = "1.08";

// --- Settings paths -------------------------------------------------------------------------
inline std::string gSettingsFolder;
inline std::string gSystemSettingsPath;
inline std::string gUcnSettingsPath;
inline std::string gProfileName = "fluxora.ini";
inline std::string gProfilePath;

// --- Locale ---------------------------------------------------------------------------------
// The locale's decimal mark: "," or ".". Settings numbers are written with it.
inline std::string gDecimalSeparator = ".";
inline std::int16_t gEastAsianLocale = kFalse;

// --- Start-up -------------------------------------------------------------------------------
inline std::int16_t gMainWindowLoaded = kFalse;
inline std::int16_t gStartupDone = kFalse;

// --- Graph-window registry -----------------------------------------------------------------
// Instance slot reserved for the window of each kind (WindowMode 1..6) that is being created,
// and the number of open graph windows.
inline std::array<std::int16_t, 7> gNewWindowIndex{};
inline std::int16_t gOpenWindowCount = 0;

// --- Autorun (profile section AutoRun) ------------------------------------------------------
inline std::int16_t gAutorunRepeat = 0;  // number of shots of the autorun
inline std::int16_t gAutorunMode = 0;    // read and written back, no other use

// --- Main-window instrument strip ---------------------------------------------------------------
inline std::int16_t gVoltmeterShown = kFalse;      // the voltmeter frame is switched on
inline std::int16_t gMeterPhysicalUnits = kFalse;  // the voltmeter shows physical units, not mV

// Puts every value above, and the installed devices, back to their start-of-process values
// (tests).
void ResetAppState();

}  // namespace app
