/*
 * Steps three shared countdowns and hands the drivers their clock.
 */
#include "app/main_timers.h"

#include <cstdint>

#include "core/app_state.h"
#include "platform/clock.h"
#include "spectro/driver_wait.h"

namespace app {
namespace {

void countDown(std::int16_t& ticks) {
  // Stopping at 0 keeps an expired countdown from going negative: 2 gives 1, 0, 0.
  if (ticks > 0) --ticks;
}

}  // namespace

void CountDownTicks() {
  countDown(core::gTickCountdown1);
  countDown(core::gTickCountdown2);
  countDown(core::gTickCountdown3);
}

void InstallDriverLinks() {
  spectro::SetDriverClock(&platform::SteadyClock());
}

}  // namespace app
