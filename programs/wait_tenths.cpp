#include "programs/wait_tenths.h"

#include "app/app_state.h"
#include "app/vb_text.h"
#include "platform/event_wait.h"

namespace programs {

void WaitTenths(std::int16_t n) {
  app::gTickCountdown1 = static_cast<std::int16_t>(app::RoundHalfEven(n / 2.0));
  constexpr int kTickMs = 200;
  constexpr int kSlackMs = 1000;
  const int limit = app::gTickCountdown1 > 0 ? app::gTickCountdown1 * kTickMs + kSlackMs : 0;
  platform::ProcessEventsUntil([] { return app::gTickCountdown1 <= 0; }, limit);
}

}  // namespace programs
