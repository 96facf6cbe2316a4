#include "spectro/driver_wait.h"

#include <algorithm>
#include <utility>

namespace spectro {
namespace {

// A tick that has not come this long after its time ends the wait all the same.
constexpr int kWaitSlackMs = 1000;

}  // namespace

platform::Clock* DriverClock() {
  return gDriverClock;
}

platform::Clock* SetDriverClock(platform::Clock* clock) {
  return std::exchange(gDriverClock, clock);
}

void DriverWait(int ms) {
  platform::Clock* clock = DriverClock();
  if (!clock) return;
  ms = std::max(ms, 0);
  platform::ClockTimer timer;
  timer.setClock(clock);
  bool elapsed = false;
  QObject::connect(&timer, &platform::ClockTimer::timeout, [&elapsed] { elapsed = true; });
  timer.start(ms);
  clock->waitUntil([&elapsed] { return elapsed; }, ms + kWaitSlackMs);
}

}  // namespace spectro
