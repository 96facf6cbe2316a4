/*
 * Waits on a clock only while the caller's turn holds.
 */
#include "platform/run_life.h"

namespace platform {

RunWait RunLifeBase::waitUntil(Clock& clock, const std::function<bool()>& done, int ms,
                           bool userInput) {
  const RunTurn mine = turn();
  const WaitResult result = clock.waitUntil([&] { return !mine || done(); }, ms, userInput);
  // Tested before result, because the condition above is also true for a lost turn.
  if (!mine) return RunWait::Gone;
  return result == WaitResult::Done ? RunWait::Done : RunWait::TimedOut;
}

}  // namespace platform
