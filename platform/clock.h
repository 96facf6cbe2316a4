#pragma once
// Time for the instrument links: milliseconds on a monotonic clock, a call at a later time, and
// waits during which other events run. The steady clock is the real one and the default
// everywhere; a test gives a link and its simulator one scripted clock, on which time-outs and
// deadlines pass as soon as nothing else can happen.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "platform/event_wait.h"

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t nowMs() = 0;
  // Calls fn once, ms from now, from the event loop; never once context is gone.
  virtual void callAfter(int ms, QObject* context, std::function<void()> fn) = 0;
  // Lets events run until done() or ms have passed on this clock (as ProcessEventsUntil).
  virtual WaitResult waitUntil(const std::function<bool()>& done, int ms,
                               bool userInput = true) = 0;
  // Lets no event run until ready() or ms have passed on this clock; ready() polls what it
  // waits for (a device).
  virtual WaitResult blockUntil(const std::function<bool()>& ready, int ms) = 0;
};

// The real monotonic clock.
Clock& SteadyClock();

// A single-shot timer on a clock: the steady one (a precise QTimer) unless another is set.
class ClockTimer : public QObject {
  Q_OBJECT
 public:
  explicit ClockTimer(QObject* parent = nullptr);

  // Null: the steady clock. A running timer stops.
  void setClock(Clock* clock);
  void setInterval(int ms) { interval_ = ms; }
  int interval() const { return interval_; }
  // (Re)starts the timer: it fires once, the interval from now.
  void start();
  void start(int ms);
  void stop();
  bool isActive() const;

 signals:
  void timeout();

 private:
  Clock* clock_ = nullptr;
  // A child, so that it moves to another thread with its owner (a simulator on a thread of its
  // own): a timer left on the first thread refuses to start from the new one.
  QTimer real_{this};
  int interval_ = 0;
  bool active_ = false;  // on a clock of another kind
  std::uint64_t generation_ = 0;
};

}  // namespace platform
