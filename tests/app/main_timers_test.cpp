// The tick countdowns of Timerucn.

#include "app/main_timers.h"

#include <gtest/gtest.h>

#include "core/app_state.h"

namespace {

using namespace app;

// Five ticks bring 5 to zero on the last one and 1 to zero on the first, where it stays. The
// negative start, -2, is not counted at all.
TEST(TickCountdownTest, EachCountdownReachesZeroAfterItsTicksAndStaysThere) {
  core::ResetAppState();
  core::gTickCountdown1 = 5;
  core::gTickCountdown2 = 1;
  core::gTickCountdown3 = -2;
  for (int tick = 1; tick <= 5; ++tick) CountDownTicks();
  EXPECT_EQ(core::gTickCountdown1, 0);
  EXPECT_EQ(core::gTickCountdown2, 0);
  EXPECT_EQ(core::gTickCountdown3, -2);
  CountDownTicks();
  EXPECT_EQ(core::gTickCountdown1, 0);
  core::ResetAppState();
}

}  // namespace
