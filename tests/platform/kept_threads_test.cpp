#include "platform/kept_threads.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The processors a shared read may count on: the machine's other runnable threads take their
// share of the process's processors, rounded up, and the caller always has its own.
TEST(IdleProcessorsTest, OtherRunnableThreadsTakeTheirShareOfTheProcessors) {
  const struct {
    const char* what;
    unsigned usable, online, runnable;
    double load;
    unsigned idle;
  } cases[] = {
      {"idle machine, the caller alone", 8, 8, 1, 0.3, 8},
      {"nothing counted running", 8, 8, 0, 0, 8},
      {"three others", 8, 8, 4, 0.9, 5},
      {"as many others as processors", 8, 8, 9, 2, 1},
      {"a load of twelve", 8, 8, 13, 12.4, 1},
      {"a load of twelve, few running this moment", 8, 8, 2, 12.4, 1},
      {"a load of three, none other running this moment", 8, 8, 1, 3.7, 5},
      {"two of eight, two others spread over the eight", 2, 8, 3, 0, 1},
      {"two of eight, one other", 2, 8, 2, 0, 1},
      {"two of eight, the caller alone", 2, 8, 1, 0.5, 2},
      {"one processor", 1, 1, 1, 0, 1},
      {"figures that do not add up", 0, 0, 5, -1, 1},
      {"a load that is not a number", 8, 8, 1, NAN, 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IdleProcessorsOf(c.usable, c.online, c.runnable, c.load), c.idle)
        << c.what;
  }
  const unsigned now = platform::IdleProcessors();
  EXPECT_GE(now, 1u);
  EXPECT_LE(now, platform::UsableProcessors());
}

}  // namespace
