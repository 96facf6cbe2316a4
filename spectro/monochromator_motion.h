#pragma once
// Whether a monochromator is moving. A move lets events run while it waits (a motor settling a
// new direction, a serial spectrometer's reply), but it records where the monochromator stands
// only at its end: what reads or changes that position (the calibration, a reference search,
// the control panels) waits until the move has ended instead of running inside the move's wait,
// which would go on only once it returned.

#include <QObject>
#include <functional>

#include "platform/signal_hub.h"

namespace spectro {

class MotionEvents : public platform::SignalHub {
  Q_OBJECT

 signals:
  // The last move under way has ended.
  void stopped();
};

// The one object of the process.
MotionEvents& MotionSignals();

// A move, a reference search or a motor-speed measurement is under way.
bool MonochromatorMoving();

// Marks a move under way for its lifetime; marks nest.
class MoveUnderWay {
 public:
  MoveUnderWay();
  ~MoveUnderWay();
  MoveUnderWay(const MoveUnderWay&) = delete;
  MoveUnderWay& operator=(const MoveUnderWay&) = delete;
};

// Runs action at once when no monochromator moves; otherwise once the moves have ended and the
// handler that moved has returned (checked again then), provided context still exists.
void WhenMonochromatorsStill(QObject* context, std::function<void()> action);

// Back to no move under way (process reset).
void ResetMonochromatorMotion();

}  // namespace spectro
