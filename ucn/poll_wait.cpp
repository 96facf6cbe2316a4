/*
 * Runs the waits on the clock in gUcnClock, a borrowed pointer that must stay valid while set.
 */
#include "ucn/poll_wait.h"

#include <utility>

namespace ucn {

platform::Clock& UcnClock() {
  return gUcnClock ? *gUcnClock : platform::SteadyClock();
}

platform::Clock* SetUcnClock(platform::Clock* clock) {
  return std::exchange(gUcnClock, clock);
}

platform::WaitResult WaitForPoll(const std::function<bool()>& done, int ms) {
  return UcnClock().waitUntil(done, ms);
}

}  // namespace ucn
