#pragma once
// Waiting while other events run: the loops in which a command waits for a timer, an instrument
// reply or the controller poll. Every such wait has a deadline.

#include <functional>
#include <memory>

class QObject;

namespace platform {

enum class WaitResult { Done, TimedOut };

// Lets pending events run until done() is true or timeoutMs has passed; done() is checked
// before each pass, so a condition already met returns at once. Without an event loop (no
// application) nothing else can run and the wait ends at its deadline. Without userInput, keys
// and clicks wait until the end (the windows still draw and their timers run).
WaitResult ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs,
                              bool userInput = true);

// Whether the calling thread runs the application's events (a wait there can let them run).
bool RunsApplicationEvents();

// Wakes a wait of ProcessEventsUntil on the thread that made it at once, so that it looks at
// done() again: for work on another thread that ends. wake() may be called from any thread while
// the waker lives; a wake still queued when the waker goes is dropped with it, so nothing is left
// for the event loop. Made and destroyed on the waiting thread; it does nothing where that thread runs no
// application's events.
class EventWaker {
 public:
  EventWaker();
  ~EventWaker();
  EventWaker(const EventWaker&) = delete;
  EventWaker& operator=(const EventWaker&) = delete;
  void wake();

 private:
  std::unique_ptr<QObject> target_;
};

}  // namespace platform
