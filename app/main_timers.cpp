#include "app/main_timers.h"

#include <cstdint>

#include "core/app_state.h"
#include "platform/clock.h"
#include "scankin/scankin_settings_file.h"
#include "spectro/driver_links.h"
#include "spectro/driver_wait.h"

namespace app {
namespace {

void countDown(std::int16_t& ticks) {
  if (ticks > 0) --ticks;
}

}  // namespace

void CountDownTicks() {
  countDown(core::gTickCountdown1);
  countDown(core::gTickCountdown2);
  countDown(core::gTickCountdown3);
}

void InstallDriverLinks() {
  spectro::gDriverLinks.readGlobalModeSettings = scankin::ReadGlobalModeSettings;
  spectro::SetDriverClock(&platform::SteadyClock());
}

}  // namespace app
