#pragma once
// Waiting while other events run: the loops in which a command waits for a timer, an instrument
// reply or the controller poll. Every such wait has a deadline.

#include <functional>

namespace platform {

enum class WaitResult { Done, TimedOut };

// Lets pending events run until done() is true or timeoutMs has passed; done() is checked
// before each pass, so a condition already met returns at once. Without an event loop (no
// application) nothing else can run and the wait ends at its deadline. Without userInput, keys
// and clicks wait until the end (the windows still draw and their timers run).
WaitResult ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs,
                              bool userInput = true);

}  // namespace platform
