#pragma once
// The monochromator drive of the ZEL-450 and ZEL-200/M: two stepper motors (m = 0 excitation,
// 1 emission), 16 steps per nanometre, step lines 4 and 6 of digital port 0, reference switches
// on lines 5 and 7, direction levels from the board's pulse generator on counter 1 - m. Every
// position is reached from below (48 backlash steps past a downward target and back). The
// position is kept as a whole step count from the reference, so moves below 1/16 nm do not
// drift. The position (steps, direction levels, wavelengths, readiness) is the driver's
// (DriverRecord::position). A board failure during a move or a search stops it,
// is reported, and leaves the monochromators to be searched again: the stepper it stopped stands
// where no step count says (MonochromatorPosition::known), as does one a search stepped down
// without finding its reference, and its moves are refused until a reference search finds the
// reference again. The drive works on the board the drivers are
// handed.

#include <cstdint>
#include <string>

#include "spectro/driver_record.h"

namespace platform {
class Board;
}

namespace spectro {

inline constexpr int kStepsPerNm = 16;
inline constexpr int kBacklashSteps = 48;

// The settings reader records in found whether the emission monochromator is in use; the starts
// record the DEK sets they detect there.
void ReadZel450Settings(DriverRecord& found);
void InitZel450(platform::Board& board, DriverRecord& found);
void InitZel200(platform::Board& board, DriverRecord& found);
// Board functions to a known state and the DEK detection (three 100 ms counts) into found's
// sets; quiet without a board.
void ResetBoardAndDetectDek(platform::Board& board, DriverRecord& found);

// Int(|a - b| x 16).
std::int32_t WavelengthToSteps(float a, float b);
// False on a board failure. They keep the direction in found's position record.
bool SetMotorDirectionDown(platform::Board& board, DriverRecord& found, std::int16_t m);
bool SetMotorDirectionUp(platform::Board& board, DriverRecord& found, std::int16_t m);
bool StepMotor(platform::Board& board, DriverRecord& found, std::int16_t m, std::int32_t n);
// Moves monochromator m and records the wavelength in found's position record; false when the
// board failed or the move was refused: by the driver's mover (another under way, or the
// monochromators claimed by a run other than `by`; the mover has said so), or because a board
// failure or a search that found no reference lost where m stands (said with
// PositionUnknownText). The emission monochromator (1)
// moves only when found says it is in use.
bool MoveMonochromator(platform::Board& board, DriverRecord& found, std::int16_t m, float nm,
                       const MotionClaim* by = nullptr);
// Why a move of m is refused while where it stands is not known.
std::string PositionUnknownText(std::int16_t m);
// Sets where a monochromator of found stands without moving it (start-up, calibration): where it
// stands is known then.
void SetMonochromatorPosition(DriverRecord& found, std::int16_t m, float nm);
bool ApplyReferenceOffset(platform::Board& board, DriverRecord& found, std::int16_t m);
// The reference search of m, through the driver's mover as a move.
bool FindMonochromatorReference(platform::Board& board, DriverRecord& found, std::int16_t m);
// One monochromator's search whose result becomes found's readiness (the advanced
// configuration's); refused by the mover, nothing is searched and the flag stays.
void SearchReferenceForReadiness(platform::Board& board, DriverRecord& found, std::int16_t m);
// Both searches as one move; refused (nothing searched) while the mover is busy or claimed.
void InitMonochromators(platform::Board& board, DriverRecord& found);
// The same, as parts of a move already begun on found.motion() (the motor-speed measurement's). A move of a monochromator whose position was lost is refused
// without a word: what lost it has said so.
bool MoveMonochromatorWithin(const MonochromatorMotion::Move& move, platform::Board& board,
                             DriverRecord& found, std::int16_t m, float nm);
bool FindMonochromatorReferenceWithin(const MonochromatorMotion::Move& move, platform::Board& board,
                                      DriverRecord& found, std::int16_t m);
void SearchReferenceForReadinessWithin(const MonochromatorMotion::Move& move,
                                       platform::Board& board, DriverRecord& found,
                                       std::int16_t m);
bool CheckZel450Wavelength(std::int32_t value, std::int16_t m, std::int16_t addOffset,
                           std::int16_t zeroAllowed);

}  // namespace spectro
