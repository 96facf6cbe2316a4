// The drivers' waits on a scripted clock: each runs for its own time on a timer of its own,
// also when another wait starts or ends while it runs; without a clock none waits.

#include "spectro/driver_wait.h"

#include <gtest/gtest.h>

#include <QObject>
#include <cstdint>

#include "core_app.h"
#include "scripted_clock.h"

namespace {

using spectro::DriverWait;

class DriverWaitTest : public ::testing::Test {
 protected:
  void SetUp() override { previous = spectro::SetDriverClock(&clock); }
  void TearDown() override { spectro::SetDriverClock(previous); }

  fxtest::ScopedCoreApp app;
  fxtest::ScriptedClock clock;
  QObject scope;
  platform::Clock* previous = nullptr;
};

TEST_F(DriverWaitTest, AWaitLastsItsTimeOnTheDriverClock) {
  EXPECT_EQ(spectro::DriverClock(), &clock);
  for (int ms : {250, 0, -5}) {
    const std::int64_t start = clock.nowMs();
    DriverWait(ms);
    EXPECT_EQ(clock.nowMs() - start, ms > 0 ? ms : 0) << ms;
  }
}

// A shutter's 250 ms settling, and a 50 ms wait that starts 10 ms into it from an event that
// runs meanwhile: the inner wait ends at 60 ms, the outer one still at 250 ms, not with the
// inner one's tick.
TEST_F(DriverWaitTest, TwoWaitsAtOnceKeepTheirOwnTimers) {
  std::int64_t innerEnded = -1;
  clock.callAfter(10, &scope, [&] {
    DriverWait(50);
    innerEnded = clock.nowMs();
  });
  DriverWait(250);
  EXPECT_EQ(innerEnded, 60);
  EXPECT_EQ(clock.nowMs(), 250);
}

TEST_F(DriverWaitTest, WithoutAClockTheWaitReturnsAtOnce) {
  spectro::SetDriverClock(nullptr);
  const std::int64_t start = platform::SteadyClock().nowMs();
  DriverWait(5000);
  EXPECT_LT(platform::SteadyClock().nowMs() - start, 1000);
}

}  // namespace
