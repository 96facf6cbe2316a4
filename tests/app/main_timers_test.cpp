// The tick countdowns of Timerucn and the four modes of the tool timer, the detection of the
// detector sets running on the simulated board's counter.

#include "app/main_timers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../acq/board_fixture.h"
#include "core/app_state.h"
#include "core_app.h"
#include "spectro/spectro_state.h"

namespace {

using namespace app;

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

class ToolTimerTest : public fxtest::BoardFixture {
 protected:
  ToolTimerTest() { previous_ = SetCurrentToolTimer(&tool); }
  ~ToolTimerTest() override { SetCurrentToolTimer(previous_); }

  fxtest::ScopedCoreApp app;
  ToolTimer tool;

 private:
  ToolTimer* previous_ = nullptr;
};

TEST_F(ToolTimerTest, DetectionReadsTheThreeSetsAndStopsAfterTheThird) {
  struct Case {
    std::int32_t dek450Set1, dek250Set1, dek250Set2;  // counts per source
    std::int16_t expect450Set1, expect250Set1, expect250Set2;
  };
  const Case cases[] = {
      {101, 500, 2000, 0, 0, 0},  // no detector connected
      {100, 500, 0, -1, 0, -1},
      {0, 3, 101, -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dek450Set1);
    spectro::ResetSpectroState();
    board.clearLog();
    board.setCounterSourceCount(kDek450Set1Source, c.dek450Set1);
    board.setCounterSourceCount(kDek250Set1Source, c.dek250Set1);
    board.setCounterSourceCount(kDek250Set2Source, c.dek250Set2);
    // What the ZEL-450 start-up does before enabling the timer.
    platform::Counter& counter = board.counter();
    counter.reset();
    counter.setSetting(kCounterSourceSetting, kDek450Set1Source);
    counter.configure();
    counter.start();
    core::gToolTimerStep = 0;
    StartToolTimer(kToolDetectDekSets, 100);
    ASSERT_TRUE(tool.Timertool.isActive());

    for (int tick = 0; tick < 3; ++tick) tool.Timertool_Timer();
    EXPECT_EQ(core::gToolTimerStep, 3);
    EXPECT_FALSE(tool.Timertool.isActive());
    EXPECT_EQ(spectro::gDekSetPresent.Dek450OnSet1, c.expect450Set1);
    EXPECT_EQ(spectro::gDekSetPresent.Dek250OnSet1, c.expect250Set1);
    EXPECT_EQ(spectro::gDekSetPresent.Dek250OnSet2, c.expect250Set2);
    const auto& log = board.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "counter.configure source=4"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "counter.configure source=3"), 1);
    EXPECT_EQ(log.back(), "counter.reset");
  }
}

TEST_F(ToolTimerTest, AReadingTheBoardCannotMakeFindsNoDetectorSet) {
  board.setCounterSourceCount(kDek450Set1Source, 0);
  board.failOn("counter.read", platform::kBoardBadCounter);
  core::gToolTimerStep = 0;
  core::gToolTimerMode = kToolDetectDekSets;
  tool.Timertool_Timer();
  EXPECT_EQ(spectro::gDekSetPresent.Dek450OnSet1, 0);
  EXPECT_EQ(core::gToolTimerStep, 1);
}

TEST_F(ToolTimerTest, WaitModesSetTheirFlagOnceAndTheMeasureModeSendsItsCommandOnce) {
  int measurements = 0;
  tool.setJ810Measurement([&] { ++measurements; });
  for (std::int16_t mode : {kToolDriverWait, kToolSettleWait}) {
    core::gToolTimerElapsed = core::kFalse;
    StartToolTimer(mode, 50);
    tool.Timertool_Timer();
    EXPECT_EQ(core::gToolTimerElapsed, core::kTrue) << mode;
    EXPECT_FALSE(tool.Timertool.isActive()) << mode;
  }
  core::gToolTimerElapsed = core::kFalse;
  StartToolTimer(kToolJ810Measure, 100);
  tool.Timertool_Timer();
  EXPECT_EQ(measurements, 1);
  EXPECT_EQ(core::gToolTimerElapsed, core::kFalse);
  EXPECT_FALSE(tool.Timertool.isActive());

  StartToolTimer(9, 100);  // no such mode: nothing happens
  tool.Timertool_Timer();
  EXPECT_EQ(measurements, 1);
  EXPECT_EQ(core::gToolTimerElapsed, core::kFalse);
}

TEST_F(ToolTimerTest, AWaitEndsWithTheTickOrAtItsDeadline) {
  EXPECT_TRUE(WaitToolTimer(kToolSettleWait, 30));
  EXPECT_EQ(core::gToolTimerElapsed, core::kTrue);

  // A tick that never comes (the mode is changed under the wait): the wait gives up.
  QTimer::singleShot(5, [] { core::gToolTimerMode = 0; });
  EXPECT_FALSE(WaitToolTimer(kToolDriverWait, 20));
  EXPECT_FALSE(tool.Timertool.isActive());
}

}  // namespace
