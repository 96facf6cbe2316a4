#pragma once
// The one mover of an instrument's monochromators. A move lets events run while it waits (a
// motor settling a new direction, a serial spectrometer's reply), but it records where the
// monochromator stands only at its end: a second move, reference search or speed measurement
// started inside that wait would step from where the first began and leave the monochromator
// where nobody believes it is. So every move of a driver's monochromators begins here: while
// one is under way another is refused, with a message; what reads or changes a position from a
// window (the calibration, the control panels, a typed wavelength) waits until the moves have
// ended (WhenMonochromatorsStill). A run that scans claims the monochromators for as long as it
// holds the right to acquire: meanwhile only its own moves go, and a calibration is refused.
//
// The driver record (DriverRecord) holds one with the position it guards (Monochromators).

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/acquisition_right.h"
#include "platform/signal_hub.h"

namespace core {
class QuestionHold;
}

namespace spectro {

class MotionEvents : public platform::SignalHub {
  Q_OBJECT

 signals:
  // The last move under way has ended.
  void stopped();
};

class MonochromatorMotion;

// A run's claim on the monochromators of a driver's mover, in force while the run's hold holds
// the right to acquire. Registered with the mover for the claim's lifetime; the hold is the run's
// own. The mover lets its claims go when it goes, and a claim on no mover (null: an instrument
// without one, or a mover gone) claims nothing.
class MotionClaim {
 public:
  MotionClaim(MonochromatorMotion* motion, const platform::AcquisitionHold& hold);
  ~MotionClaim();
  MotionClaim(const MotionClaim&) = delete;
  MotionClaim& operator=(const MotionClaim&) = delete;
  bool inForce() const { return static_cast<bool>(*hold_); }

 private:
  friend class MonochromatorMotion;
  MonochromatorMotion* motion_;
  const platform::AcquisitionHold* hold_;
};

class MonochromatorMotion {
 public:
  MonochromatorMotion();
  // A copy of a driver record is a record of its own: it starts still and unclaimed.
  MonochromatorMotion(const MonochromatorMotion&);
  MonochromatorMotion& operator=(const MonochromatorMotion&);
  ~MonochromatorMotion();

  // A move, a reference search or a motor-speed measurement is under way.
  bool moving() const { return movesUnderWay_ > 0; }
  // A run other than `by` has the monochromators claimed.
  bool claimedAgainst(const MotionClaim* by = nullptr) const;
  // Tells when the last move under way has ended.
  MotionEvents& events() { return *events_; }

  // A move under way, from begin() to its destruction.
  class Move {
   public:
    Move(Move&& other) noexcept;
    Move& operator=(Move&&) = delete;
    ~Move();

   private:
    friend class MonochromatorMotion;
    explicit Move(MonochromatorMotion& motion);
    MonochromatorMotion* motion_;
  };

  // Begins a move asked for by `by` (the claim of the run that asks, or null): refused, with a
  // message, while another move is under way or while a run other than `by` has the
  // monochromators claimed.
  std::optional<Move> begin(const MotionClaim* by = nullptr);
  // Whether a move or a change of where the monochromators stand (a calibration) may begin now:
  // false, after the same message, when begin() would refuse.
  bool mayBegin(const MotionClaim* by = nullptr);

  // What waits for the moves to end is dropped (process reset of a record that outlives tests).
  // The moves under way are not forgotten: each ends by itself, and until then another is
  // refused.
  void reset();

 private:
  friend class MotionClaim;
  void ended();

  int movesUnderWay_ = 0;
  std::vector<MotionClaim*> claims_;
  std::unique_ptr<MotionEvents> events_;
};

// The messages of a refused move.
inline constexpr const char* kMoveUnderWayText =
    "The monochromator is moving. Try again once it has stopped.";
inline constexpr const char* kMonochromatorsClaimedText =
    "The monochromators are used by the acquisition in progress. Try again once it has ended.";

// Runs action at once when the monochromators of `motion` are still; otherwise once their moves
// have ended and the handler that moved has returned (asked again then), provided context still
// exists. What the action moves still goes through the mover, which refuses it while a run has
// the monochromators claimed.
void WhenMonochromatorsStill(MonochromatorMotion& motion, QObject* context,
                             std::function<void()> action);

// The same for a window or a dialog that asks questions of its own (its hold's owner is the
// context): while one of them is open, or another action it put off runs, the action is kept
// and asked again once that is over; dropped once the owner has closed since it was put off
// (QuestionHold::close, dropWaiting). The action runs as a
// question of the owner, so that what it asks or shows holds the others in turn.
void WhenMonochromatorsStill(MonochromatorMotion& motion, core::QuestionHold& hold,
                             std::function<void()> action);

}  // namespace spectro
