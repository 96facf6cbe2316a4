#pragma once
// Module-level state of the syringe-controller link that the main window reads.

#include <cstdint>
#include <string>

namespace platform {
class SerialPort;
}

namespace ucn {

// The serial port the controller link uses: the main window's MSCommUCN, handed over at load.
inline platform::SerialPort* gUcnComm = nullptr;

// --- Shot state and requests served by the controller poll -------------------------------
inline std::int16_t gShotReady = 0;       // the controller is ready for a shot
inline std::int16_t gSingleShotMode = 0;  // the program was loaded for a single shot
inline std::int16_t gUcnAutoMode = 0;     // a sequence is armed in the controller
inline std::int16_t gUcnRunning = 0;      // a shot runs
inline std::int16_t gUcnShotsLeft = 0;    // shots the syringes still hold
inline std::int16_t gSequenceMode = 1;    // 1 classic, 2 ratio
inline std::int16_t gUcnDownloadRequest = 0;
inline std::int16_t gUcnStartRequest = 0;
inline std::int16_t gUcnStopRequest = 0;
inline std::int16_t gUcnLeaveAutoRequest = 0;
// The scan-kinetic window wants its next shot.
inline std::int16_t gGlobalShotPending = 0;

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
