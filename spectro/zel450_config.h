#pragma once
// What the ZEL-450 advanced configuration does, without its widgets: the motor-speed
// measurement and what OK stores.

#include <cstdint>
#include <string>

#include "spectro/driver_findings.h"

namespace platform {
class Board;
}

namespace spectro {

// Finds the reference of monochromator 0, then raises the factor from 5 until a 0 -> 100 nm move
// lasts 250 ms or more, and scales it so that the move would last about a second. The factor
// stays 5 when the search fails. Ends with the monochromator at 0 nm. On the board given.
void CalibrateMotorSpeed(platform::Board& board, const DriverFindings& found);

// OK: the emission monochromator setting, the typed factor when the speed frame is shown (0 or
// empty refused with a message, the rest still saved), then the settings written and the main
// window's spectrometer frame refreshed. The emission monochromator setting goes to found. An
// emission monochromator put in use once the monochromators are referenced is searched for its
// reference at once (the result becomes gMonochromatorsReady).
void ApplyZel450Config(platform::Board& board, DriverFindings& found, bool useEmission,
                       bool speedShown, const std::string& factorText);

}  // namespace spectro
