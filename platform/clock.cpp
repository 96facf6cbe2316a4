/*
 * Runs delays on Qt timers and waits on the steady clock, and gives ClockTimer one interface over
 * two paths. With no other clock set, the timer uses its own QTimer; otherwise it schedules a call
 * on that clock and filters out stale ones.
 */
#include "platform/clock.h"

#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <utility>

namespace platform {
namespace {

class Steady final : public Clock {
 public:
  std::int64_t nowMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void callAfter(int ms, QObject* context, std::function<void()> fn) override {
    QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(fn));
  }
  WaitResult waitUntil(const std::function<bool()>& done, int ms, bool userInput) override {
    return ProcessEventsUntil(done, ms, userInput);
  }
  WaitResult blockUntil(const std::function<bool()>& ready, int ms) override {
    // Negative times count as zero, and the condition is still polled once before a time-out is
    // reported.
    QDeadlineTimer deadline(std::max(ms, 0));
    while (!ready()) {
      if (deadline.hasExpired()) return WaitResult::TimedOut;
      QThread::msleep(1);
    }
    return WaitResult::Done;
  }
};

}  // namespace

Clock& SteadyClock() {
  static Steady clock;
  return clock;
}

ClockTimer::ClockTimer(QObject* parent) : QObject(parent) {
  real_.setSingleShot(true);
  real_.setTimerType(Qt::PreciseTimer);
  connect(&real_, &QTimer::timeout, this, &ClockTimer::timeout);
}

void ClockTimer::setClock(Clock* clock) {
  stop();
  clock_ = clock == &SteadyClock() ? nullptr : clock;
}

void ClockTimer::start() {
  if (!clock_) {
    real_.start(interval_);
    return;
  }
  active_ = true;
  // A scheduled call is not withdrawn, so it carries its generation: on a new timer, setClock,
  // start, stop, start bring the count to 4, and the call carrying 2 does nothing.
  clock_->callAfter(interval_, this, [this, generation = ++generation_] {
    // A stop or a restart since makes this call an old one.
    if (!active_ || generation != generation_) return;
    // Cleared before the signal so that a slot may start the timer again.
    active_ = false;
    emit timeout();
  });
}

void ClockTimer::start(int ms) {
  interval_ = ms;
  start();
}

void ClockTimer::stop() {
  real_.stop();
  active_ = false;
  ++generation_;
}

bool ClockTimer::isActive() const {
  return clock_ ? active_ : real_.isActive();
}

}  // namespace platform
