#pragma once
// What the ZEL-450 advanced configuration does, without its widgets: the motor-speed
// measurement and what OK stores.

#include <cstdint>
#include <functional>
#include <string>

#include "spectro/driver_record.h"

namespace platform {
class Board;
}

namespace spectro {

// The time a 0 -> 100 nm move must last before the motor-speed factor is scaled from it, and
// the largest factor the measurement tries.
inline constexpr std::int64_t kCalibrationMoveMs = 250;
inline constexpr int kMaxSpeedFactor = 10000;

// Told after each timed move: the moves made and the moves the measurement expects in all so far
// (it grows while the factor is still being doubled). False stops the measurement.
using CalibrationProgress = std::function<bool(int done, int expected)>;

// Finds the reference of monochromator 0, then the smallest factor from 5 up whose 0 -> 100 nm
// move lasts 250 ms or more (doubling the factor, then halving the range it lies in), and scales
// it so that the move would last about a second: the factor of found's drive, the one measured.
// The factor stays 5 when the reference search fails; a board failure, a stop asked by `progress`
// or the drivers that own found going gives back the factor it had before.
// One move of the driver's mover from the first search to the last return: refused, with the
// mover's message and nothing changed, while another move is under way or a run claims them.
// Ends with the monochromator at 0 nm. On the board given.
void CalibrateMotorSpeed(platform::Board& board, DriverRecord& found,
                         const CalibrationProgress& progress = {});

// OK: the emission monochromator setting, the typed factor when the speed frame is shown (0 or
// empty refused with a message, the rest still saved), then the settings written and the main
// window's spectrometer frame refreshed. The emission monochromator setting goes to found. An
// emission monochromator put in use once the monochromators are referenced is searched for its
// reference at once (the result becomes the driver's readiness). An OK that changes what the
// drive does (the emission monochromator's use, the motor's factor) asks the mover as a move
// does: when it refuses (a move under way, a run's claim) nothing is applied, after the mover's
// message: false.
bool ApplyZel450Config(platform::Board& board, DriverRecord& found, bool useEmission,
                       bool speedShown, const std::string& factorText);

}  // namespace spectro
