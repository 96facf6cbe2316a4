#include "programs/wait_tenths.h"

#include "core/app_state.h"
#include "core/vb_text.h"
#include "platform/event_wait.h"

namespace programs {

void WaitTenths(std::int16_t n) {
  core::gTickCountdown1 = static_cast<std::int16_t>(core::RoundHalfEven(n / 2.0));
  constexpr int kTickMs = 200;
  constexpr int kSlackMs = 1000;
  const int limit = core::gTickCountdown1 > 0 ? core::gTickCountdown1 * kTickMs + kSlackMs : 0;
  platform::ProcessEventsUntil([] { return core::gTickCountdown1 <= 0; }, limit);
}

}  // namespace programs
