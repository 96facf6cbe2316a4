#pragma once
// The waits for the controller poll (the connection, a download, leaving shot mode, the jog
// requests, WaitTenths) run on one clock: the steady one unless another is set, so that a test
// gives the link, its simulator and these waits one scripted clock.

#include <functional>

#include "platform/clock.h"

namespace ucn {

inline platform::Clock* gUcnClock = nullptr;

// The clock of the waits: the one set, else the steady clock.
platform::Clock& UcnClock();
// Sets the clock (null: the steady clock) and returns the previous one.
platform::Clock* SetUcnClock(platform::Clock* clock);

// Lets events run until done() or ms have passed on that clock.
platform::WaitResult WaitForPoll(const std::function<bool()>& done, int ms);

}  // namespace ucn
