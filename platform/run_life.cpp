#include "platform/run_life.h"

namespace platform {

RunWait RunLife::waitUntil(Clock& clock, const std::function<bool()>& done, int ms,
                           bool userInput) {
  const Alive alive(alive_);
  const WaitResult result = clock.waitUntil([&] { return !alive || done(); }, ms, userInput);
  if (!alive) return RunWait::Gone;
  return result == WaitResult::Done ? RunWait::Done : RunWait::TimedOut;
}

}  // namespace platform
