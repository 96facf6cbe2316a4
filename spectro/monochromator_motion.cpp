#include "spectro/monochromator_motion.h"

#include <utility>

namespace spectro {
namespace {

int gMovesUnderWay = 0;

}  // namespace

MotionEvents& MotionSignals() {
  static MotionEvents events;
  return events;
}

bool MonochromatorMoving() {
  return gMovesUnderWay > 0;
}

MoveUnderWay::MoveUnderWay() {
  ++gMovesUnderWay;
}

MoveUnderWay::~MoveUnderWay() {
  if (--gMovesUnderWay == 0) emit MotionSignals().stopped();
}

void WhenMonochromatorsStill(QObject* context, std::function<void()> action) {
  if (!MonochromatorMoving()) {
    action();
    return;
  }
  // Queued: the handler that moved finishes first (it may still record the position). Another
  // move may have started by then: the action waits for that one too.
  QObject::connect(
      &MotionSignals(), &MotionEvents::stopped, context,
      [context, action = std::move(action)]() mutable {
        WhenMonochromatorsStill(context, std::move(action));
      },
      static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

void ResetMonochromatorMotion() {
  gMovesUnderWay = 0;
  MotionSignals().reset();
}

}  // namespace spectro
