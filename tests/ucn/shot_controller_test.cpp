// The shot controller's states against the simulated controller: a shot asked for, downloaded,
// fired, watched, cooled and ready again; the ways the display ends a shot; Stop; leaving shot
// mode while a shot runs; a link lost during a shot, and lost and back after one.

#include <gmock/gmock.h>

#include <algorithm>

#include "link_fixture.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_mode.h"

namespace {

using ::testing::ElementsAre;
using State = ucn::ShotController::ShotState;
using Controller = ucn::ShotController::ControllerState;

class ShotControllerTest : public fxtest::LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    model([](sim::UcnControllerModel& m) {
      for (int k = 1; k <= 5; ++k) m.setPosition(k, 1000);
    });
    ASSERT_TRUE(connect());
    // 10 ms pushing 100 microsteps on syringe 1, then 20 ms still with synchro 1 on.
    ucn::UcnDataTable[1] = {0, 10000, 100, 0, 0, 0, 0, 1, 0, 0};
    ucn::UcnDataTable[2] = {0, 20000, 0, 0, 0, 1, 0, 1, 0, 0};
    ucn::gUcnTableRowCount = 2;
    ucn::gShotDuration = 1;
    QObject::connect(&shots(), &ucn::ShotController::shotStateChanged, &view,
                     [this](State s) { states.push_back(s); });
    // Timerucn, while a wait lets events run.
    countdowns.setClock(&clock);
    countdowns.setInterval(2);
    QObject::connect(&countdowns, &platform::ClockTimer::timeout, [this] {
      ucn::CountDownShotTicks();
      countdowns.start();
    });
    countdowns.start();
  }
  void TearDown() override {
    countdowns.stop();
    LinkTest::TearDown();
  }
  ucn::ShotController& shots() { return ucn::Shots(); }
  // The program downloaded and armed, shot mode on.
  void loadForShots() {
    ucn::LinkOf(ucn::Shots()).UcnDownloadRequest = -1;
    tick();
    ASSERT_EQ(shots().controllerState(), Controller::AutomaticIdle);
    ucn::EnterShotMode(ucn::Shots());
  }
  void fire() {
    shots().fireArmedSequence();
    tick();
  }
  // The sequence plays to its end; the poll sees it once the hold-off is over.
  void playToTheEnd() {
    sim.advance(200);
    while (shots().shotControl().PollHoldOff > 0) ucn::CountDownShotTicks();
    tick();
  }
  // The controller falls silent and its not-responding box is cancelled: the link goes down (once
  // the poll may look at a running shot), then `ticks` passes of Timer2 and Timerucn go by.
  void loseLink(int ticks) {
    model([](sim::UcnControllerModel& m) { m.faults.silent = true; });
    boxes.answer(platform::MsgResult::Cancel);
    while (shots().shotControl().PollHoldOff > 0) ucn::CountDownShotTicks();
    tick();
    ASSERT_EQ(shots().controllerState(), Controller::LinkDown);
    for (int i = 0; i < ticks; ++i) {
      ucn::CountDownShotTicks();
      tick();
    }
  }

  platform::ClockTimer countdowns;
  std::vector<State> states;
};

TEST_F(ShotControllerTest, AShotIsFiredWatchedCooledAndReadyAgain) {
  ucn::gOverheatingProtection = -1;
  EXPECT_EQ(shots().controllerState(), Controller::Manual);
  loadForShots();
  EXPECT_EQ(shots().shotState(), State::Ready);
  EXPECT_TRUE(ucn::Shots().shotModeOn());
  EXPECT_TRUE(ucn::Shots().shotReady());

  fire();
  EXPECT_FALSE(shots().firePending()) << "served";
  EXPECT_EQ(shots().controllerState(), Controller::AutomaticRunning);
  EXPECT_EQ(shots().shotState(), State::Running);
  EXPECT_FALSE(ucn::Shots().shotReady()) << "the acquisition windows see no shot can be fired";

  playToTheEnd();
  EXPECT_EQ(shots().controllerState(), Controller::AutomaticIdle);
  EXPECT_EQ(shots().shotState(), State::Cooling);
  EXPECT_FALSE(ucn::Shots().shotReady());
  EXPECT_FALSE(shots().runEnabled());
  // The overheating protection is the controller's own: a shot asked for meanwhile is refused.
  int asked = 0;
  QObject::connect(&shots(), &ucn::ShotController::shotRequested, &view, [&] { ++asked; });
  EXPECT_EQ(shots().requestShot(), ucn::ShotController::ShotRequest::Cooling);
  EXPECT_EQ(asked, 0);

  for (int i = 0; i < 10; ++i) ucn::CountDownShotTicks();  // two seconds of cooling
  tick();
  EXPECT_EQ(shots().shotState(), State::Ready);
  EXPECT_TRUE(ucn::Shots().shotReady());
  EXPECT_TRUE(shots().runEnabled());
  EXPECT_THAT(states, ElementsAre(State::Ready, State::Running, State::Cooling, State::Ready));
  EXPECT_EQ(shots().requestShot(), ucn::ShotController::ShotRequest::Requested);
  EXPECT_EQ(asked, 1);
}

// After the shot: cooling with the overheating protection, otherwise ready; Run stays unusable
// once no shot is left or when the program was loaded for a single shot.
TEST_F(ShotControllerTest, HowTheDisplayEndsAShot) {
  const struct {
    const char* name;
    std::int16_t protection;
    bool single;
    std::int64_t syringe1;  // microsteps in syringe 1: 100 per shot
    State after;
    const char* status;
    bool run;
  } cases[] = {
      {"protected", -1, false, 1000, State::Cooling, "Cooling", false},
      {"unprotected", 0, false, 1000, State::Ready, "Ready", true},
      {"single shot", 0, true, 1000, State::Ready, "", false},
      {"last shot", 0, false, 100, State::Ready, "", false},
  };
  for (const auto& c : cases) {
    model([&c](sim::UcnControllerModel& m) { m.setPosition(1, c.syringe1); });
    ASSERT_TRUE(connect()) << c.name;
    ucn::gOverheatingProtection = c.protection;
    shots().setSingleShotMode(c.single);
    loadForShots();
    fire();
    ASSERT_EQ(shots().shotState(), State::Running) << c.name;
    playToTheEnd();
    EXPECT_EQ(shots().shotState(), c.after) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(shots().runEnabled(), c.run) << c.name;
    ucn::LeaveShotMode(ucn::Shots());
    EXPECT_EQ(shots().shotState(), State::Off) << c.name;
    EXPECT_FALSE(shots().shotReady()) << c.name << ": no shot is awaited once shot mode ends";
    tick();  // out of automatic mode for the next case's download
  }
}

TEST_F(ShotControllerTest, StopEndsTheRunningShot) {
  ucn::gOverheatingProtection = 0;
  loadForShots();
  fire();
  shots().raiseStopRequest();
  clearCommands();
  tick();
  EXPECT_TRUE(commands().empty()) << "the hold-off leaves the shot alone";
  EXPECT_TRUE(shots().stopPending());

  while (shots().shotControl().PollHoldOff > 0) ucn::CountDownShotTicks();
  tick();
  EXPECT_THAT(commands(), ElementsAre(52, 9, 60, 10, 10, 10));
  EXPECT_FALSE(shots().stopPending());
  EXPECT_EQ(shots().shotState(), State::Ready);
  EXPECT_EQ(status, "Ready");
  model([](sim::UcnControllerModel& m) {
    EXPECT_FALSE(m.running());
    EXPECT_TRUE(m.autoMode()) << "still armed for the next shot";
  });
}

TEST_F(ShotControllerTest, LeavingShotModeStopsTheShotThenLeavesAutomaticMode) {
  bool shown = true;
  QObject::connect(&shots(), &ucn::ShotController::shotControlShown, &view,
                   [&shown](bool on) { shown = on; });
  loadForShots();
  fire();
  clearCommands();
  ucn::LeaveShotMode(ucn::Shots());  // the poll and Timerucn run on the link's clock meanwhile
  EXPECT_FALSE(shots().running());
  const std::vector<int> sent = commands();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 9), 1) << "stopped by the poll";
  EXPECT_EQ(shots().shotState(), State::Off);
  EXPECT_FALSE(ucn::Shots().shotModeOn());
  EXPECT_FALSE(shown);
  EXPECT_TRUE(shots().leaveAutoPending());

  clearCommands();
  tick();
  EXPECT_THAT(commands(), ElementsAre(54, 52, 51, 10, 10, 10));
  EXPECT_EQ(shots().controllerState(), Controller::Manual);
  model([](sim::UcnControllerModel& m) { EXPECT_FALSE(m.autoMode()); });
}

// A controller that falls silent during a shot, and End pressed: the stop the poll tries meets the
// not-responding box, Cancel takes the link down, the wait ends then (not at its deadline),
// shot mode ends and nothing more is sent.
TEST_F(ShotControllerTest, ALinkLostDuringAShot) {
  loadForShots();
  fire();
  model([](sim::UcnControllerModel& m) { m.faults.silent = true; });
  boxes.answer(platform::MsgResult::Cancel);
  const std::int64_t start = clock.nowMs();
  ucn::LeaveShotMode(ucn::Shots());
  const std::int64_t waited = clock.nowMs() - start;
  EXPECT_GE(waited, 1000) << "one receive time-out";
  EXPECT_LT(waited, 6000) << "before the wait's own deadline";
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "The UCN is not responding");
  EXPECT_EQ(shots().controllerState(), Controller::LinkDown);
  EXPECT_EQ(shots().shotState(), State::Off);
  EXPECT_FALSE(ucn::Shots().shotModeOn());

  model([](sim::UcnControllerModel& m) {
    m.faults.silent = false;
    m.clearCommands();
  });
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_TRUE(commands().empty()) << "nothing is sent while the link is down";
  EXPECT_EQ(boxes.shown().size(), 1u);
}

// A controller lost during a shot: a dead link reads "not running", which must not show the shot
// cooled and ready. The display shows the link off line with Run unusable until the link is
// back; then the shot ends as usual.
TEST_F(ShotControllerTest, ALinkLostMidShotShowsOffLineAndKeepsRunUnusableUntilItIsBack) {
  ucn::gOverheatingProtection = -1;
  loadForShots();
  fire();
  ASSERT_EQ(shots().shotState(), State::Running);
  ASSERT_NO_FATAL_FAILURE(loseLink(30));
  EXPECT_EQ(device, "UCN Off Line");
  EXPECT_EQ(status, "");
  EXPECT_FALSE(shots().runEnabled());
  EXPECT_FALSE(enabled["Run"]);
  EXPECT_FALSE(ucn::Shots().shotReady());
  EXPECT_THAT(states, ElementsAre(State::Ready, State::Running));
  // A shot asked for meanwhile by a caller past the window is refused before "Loading", and the
  // off-line status stays.
  EXPECT_EQ(shots().requestShot(300), ucn::ShotController::ShotRequest::OffLine);
  EXPECT_EQ(device, "UCN Off Line");
  EXPECT_EQ(status, "");
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadRequest, 0);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnFireRequest, 0);

  // The link is back: the shot, over meanwhile, ends with its cooling, then Run is usable.
  model([](sim::UcnControllerModel& m) { m.faults.silent = false; });
  sim.advance(200);
  ASSERT_TRUE(connect());
  for (int i = 0; i < 30 && !shots().runEnabled(); ++i) {
    ucn::CountDownShotTicks();
    tick();
  }
  EXPECT_TRUE(shots().runEnabled());
  EXPECT_TRUE(enabled["Run"]);
  EXPECT_EQ(status, "Ready");
  EXPECT_THAT(states, ElementsAre(State::Ready, State::Running, State::Cooling, State::Ready));
}

// The link lost after a shot has ended, and back: the display comes back to what the shot mode
// said before the loss. After the last shot (single-shot mode, or no shot left) it stays Ready
// with a blank status and Run and Stop unusable; with shots left Run and Stop are usable again;
// a cooling that ran out while the link was down ends in Ready.
TEST_F(ShotControllerTest, ALinkLostAndBackAfterAShotComesBackToTheStateItWasIn) {
  const struct {
    const char* name;
    bool single;
    std::int64_t syringe1;  // microsteps in syringe 1: 100 per shot
    std::int16_t protection;
    State after;
    const char* status;
    bool run;
  } cases[] = {
      {"single shot", true, 1000, 0, State::Ready, "", false},
      {"last shot", false, 100, 0, State::Ready, "", false},
      {"shots left", false, 1000, 0, State::Ready, "Ready", true},
      {"cooling", false, 1000, -1, State::Cooling, "Cooling", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model([&c](sim::UcnControllerModel& m) { m.setPosition(1, c.syringe1); });
    ASSERT_TRUE(connect());
    ucn::gOverheatingProtection = c.protection;
    shots().setSingleShotMode(c.single);
    loadForShots();
    fire();
    playToTheEnd();
    ASSERT_EQ(shots().shotState(), c.after);
    ASSERT_EQ(status, c.status);
    ASSERT_EQ(enabled["Run"], c.run);
    ASSERT_EQ(enabled["Stop"], c.run);

    // Two seconds off line: a cooling runs out meanwhile.
    ASSERT_NO_FATAL_FAILURE(loseLink(10));
    EXPECT_EQ(device, "UCN Off Line");
    EXPECT_EQ(status, "");
    EXPECT_FALSE(enabled["Run"]);
    EXPECT_FALSE(enabled["Stop"]);

    model([](sim::UcnControllerModel& m) { m.faults.silent = false; });
    ASSERT_TRUE(connect());
    for (int i = 0; i < 3; ++i) tick();
    const bool usable = c.run || c.after == State::Cooling;
    EXPECT_EQ(shots().shotState(), State::Ready);
    EXPECT_EQ(status, usable ? "Ready" : "");
    EXPECT_EQ(shots().runEnabled(), usable);
    EXPECT_EQ(enabled["Run"], usable);
    EXPECT_EQ(enabled["Stop"], usable);
    ucn::LeaveShotMode(ucn::Shots());
    tick();  // out of automatic mode for the next case's download
    boxes.clear();
  }
}

}  // namespace
