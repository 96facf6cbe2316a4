#pragma once
// Module-level state of the syringe-controller link that the main window reads.

#include <cstdint>
#include <string>

namespace ucn {

// --- Link and shot control ----------------------------------------------------------------
inline std::int16_t gUcnPollBusy = 0;         // a tick of the controller poll is running
inline std::int16_t gUcnPortOpen = 0;         // controller mode on: the link opened the port
inline std::int16_t gShotModeOn = 0;          // shot mode
inline std::int16_t gJogWindowOpen = 0;       // the syringe jog window is open
inline std::int16_t gUcnReceiveTimeout = 30;  // [UcnPort] TimeOutR: seconds a reply may take

// --- Controller port ([UcnPort] Number of fxucn.ini) --------------------------------------
inline std::int16_t gUcnPortNumber = 1;  // serial port of the controller, 1 = COM1
// --- Stopped-flow description of the loaded mixing program --------------------------------
// Copied into the stopped-flow fields of the acquired traces' headers.
inline std::string gShotMixerText;    // mixer (SfTitle)
inline std::string gShotProgramText;  // program table (SfSequence)
inline std::string gShotOptionsText;  // options (SfConfig)

// --- Acquisition end and controller temperature -------------------------------------------
// The hard stop stays closed after an acquisition: the end of a kinetic acquisition does not
// press the controller's Stop (flag).
inline std::int16_t gKeepHSclosed = 0;
// The controller's temperature, °C (0.1 °C resolution), and whether it was read (flag).
struct UcnTemperature {
  float Celsius = 0;
  std::int16_t Valid = 0;
};
inline UcnTemperature gUcnTemperature;

// --- Temperature request of the voltmeter -------------------------------------------------
// Set every second by the voltmeter: the controller poll reads the temperature at its next pass.
inline std::int16_t gUcnTemperatureRequest = 0;

// Puts every value above back to its start-of-process value (tests).
void ResetUcnState();

}  // namespace ucn
