// Repeated shots driven tick by tick: Go's checks, time mode, acquisition mode, and the count
// of shots that were really requested.

#include "app/autorun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "core/app_state.h"
#include "graph/acquisition_window.h"
#include "graph/graph_window.h"
#include "installed_shots.h"
#include "msgbox_answerer.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace {

using namespace app;
using ::testing::ElementsAre;

// Runs a series of automatic shots without a real timer: AutorunGo checks the entries and sets up
// the series, then each call of AutorunStep stands for one timer tick. The hooks passed to the
// step record at which tick a shot was asked for or the series stopped, so the tests compare lists
// of tick numbers. The series lives in the core globals, and the controller's state and shots left
// are set by the tests. Go has to come first, and the running flag is set after it.
class ReadyWindow : public graph::GraphWindow, public graph::AcquisitionWindow {
 public:
  explicit ReadyWindow(std::int16_t mode) : mode_(mode) {}
  std::int16_t windowMode() const override { return mode_; }
  QWidget* widget() override { return nullptr; }
  graph::GraphWidget* graph() override { return nullptr; }
  void bSetup() override {}
  bool IsAcqReady() override { return ready; }
  // Tests change this between ticks to hold a shot back and then release it.
  bool ready = true;

 private:
  std::int16_t mode_;
};

class AutorunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
    // Enough shots are left for the series started through go(), as Go refuses a count above this
    // number.
    ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 20;
    // The tick is noted before the answer is given, so shotTicks lists the requests, including
    // refused ones, and can be longer than the number of shots done.
    hooks.requestShot = [this] {
      shotTicks.push_back(tick);
      return requestGranted;
    };
    // Stopping must also clear the running flag. The time mode test runs on to tick 40 and relies
    // on the single stop at tick 31.
    hooks.stop = [this] {
      stopTicks.push_back(tick);
      core::gAutorunOn = core::kFalse;
    };
    hooks.activeWindow = [this] { return active; };
    hooks.showShotsDone = [this](std::int32_t n) { shown = n; };
  }

  // Go, then the series on, as the frame does.
  void go(const char* repeat, const char* period, bool acqMode) {
    // A failed assertion leaves only this helper, not the calling test; the running flag then
    // stays as it was.
    ASSERT_TRUE(AutorunGo(repeat, period, acqMode, " Fluxora V1.08").started);
    core::gAutorunOn = core::kTrue;
  }
  void runTicks(int n) {
    for (int i = 0; i < n; ++i) {
      // The number goes up before the step, so the first tick is 1 and the hooks see the number of
      // the tick they run in. It carries on over several calls within a test.
      ++tick;
      AutorunStep(hooks);
    }
  }

  fxtest::InstalledShots shots;
  AutorunHooks hooks;
  int tick = 0;
  bool requestGranted = true;
  graph::GraphWindow* active = nullptr;
  std::vector<int> shotTicks, stopTicks;
  std::int32_t shown = -1;
};

// With a period of 10 the shots fall at ticks 1, 11 and 21. The stop comes at 31, a full period
// after the last shot, and not together with it.
TEST_F(AutorunTest, TimeModeFiresAtItsPeriodAndStopsAfterItsCount) {
  go("3", "10", false);
  runTicks(40);
  EXPECT_THAT(shotTicks, ElementsAre(1, 11, 21));
  EXPECT_THAT(stopTicks, ElementsAre(31));
  EXPECT_EQ(core::gAutorunShotsDone, 3);
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(core::gAutorunOn, core::kFalse);
}

TEST_F(AutorunTest, AControllerNotReadyDelaysTheShotAndThePeriodCountsFromIt) {
  go("2", "5", false);
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Running);
  runTicks(3);  // due at tick 1, not ready
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
  runTicks(10);
  // The shot due at tick 1 goes out at 4, the first tick with the controller ready. The next
  // follows at 4 + 5 = 9, not at 6 as the original schedule would have it.
  EXPECT_THAT(shotTicks, ElementsAre(4, 9));
}

TEST_F(AutorunTest, OnlyShotsThatWereRequestedCount) {
  go("2", "1", false);
  requestGranted = false;  // Run asked for nothing (no shot left, a shot still running)
  runTicks(2);
  EXPECT_EQ(core::gAutorunShotsDone, 0);
  requestGranted = true;
  runTicks(3);
  // Ticks 1 and 2 are refused and do not count, so the series asks again at 3 and 4 to get its two
  // shots and stops at 5.
  EXPECT_THAT(shotTicks, ElementsAre(1, 2, 3, 4));
  EXPECT_THAT(stopTicks, ElementsAre(5));
  EXPECT_EQ(core::gAutorunShotsDone, 2);
}

TEST_F(AutorunTest, AcquisitionModeFiresWhenTheShotWindowIsReady) {
  ReadyWindow kinetics(graph::kKineticsWindow);
  active = &kinetics;
  core::gActiveWindowMode = graph::kKineticsWindow;
  go("2", "", true);
  // Ticks 1 and 2 pass without a request. From tick 3 the window stays ready, so both shots and
  // the stop follow on consecutive ticks; no period applies.
  kinetics.ready = false;
  runTicks(2);
  kinetics.ready = true;
  runTicks(3);
  EXPECT_THAT(shotTicks, ElementsAre(3, 4));
  EXPECT_THAT(stopTicks, ElementsAre(5));
}

TEST_F(AutorunTest, AcquisitionModeWithoutAShotWindowStopsWithAMessage) {
  ReadyWindow analysis(graph::kAnalysisWindow);
  // Two ways of having no shot window: an active window of the wrong kind, and no window while the
  // mode still says kinetics. The casts give both list elements one type, which the loop needs.
  for (graph::GraphWindow* window :
       {static_cast<graph::GraphWindow*>(&analysis), static_cast<graph::GraphWindow*>(nullptr)}) {
    active = window;
    core::gActiveWindowMode = window ? graph::kAnalysisWindow : graph::kKineticsWindow;
    stopTicks.clear();
    fxtest::MsgBoxAnswerer answers;
    go("5", "", true);
    runTicks(1);
    EXPECT_THAT(answers.texts(), ElementsAre("No acquisition device available"));
    // The tick number is not reset between the two rounds, so the stop is compared with the
    // current tick instead of 1.
    EXPECT_THAT(stopTicks, ElementsAre(tick));
    EXPECT_TRUE(shotTicks.empty());
  }
}

TEST_F(AutorunTest, GoRefusesWhatItCannotRun) {
  struct Case {
    const char* repeat;
    const char* period;
    bool acqMode;
    std::int16_t shotsLeft;
    const char* warning;  // null: starts
    // The number to put into the shots box, or -1 to leave it alone. Asking for 5 with 3 left
    // gives 3, though the start itself is refused.
    std::int16_t shotsBox;
  };
  const Case cases[] = {
      {"", "60", false, 20, "Enter the number of shots to fire", -1},
      {"99999", "60", false, 20, "Enter the number of shots to fire", -1},
      {"3", "", false, 20, "The restart period must be a whole number of seconds, at least 1", -1},
      {"3", "0", false, 20, "The restart period must be a whole number of seconds, at least 1", -1},
      {"3", "", true, 20, nullptr, -1},  // the period is not read in acquisition mode
      {"3", "60", false, 0, "No more shots available, you must\r\nfill the Stopped Flow Syringes !",
       -1},
      {"5", "60", false, 3, "Can not execute more than 3 shots !", 3},
      {"3", "60", false, 3, nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.repeat) + "/" + c.period);
    ucn::LinkOf(ucn::Shots()).UcnShotsLeft = c.shotsLeft;
    // A leftover count of 7 makes it visible that a successful Go sets the count back to 0.
    core::gAutorunShotsDone = 7;
    fxtest::MsgBoxAnswerer answers;
    const AutorunStart start = AutorunGo(c.repeat, c.period, c.acqMode, " Fluxora V1.08");
    EXPECT_EQ(start.started, c.warning == nullptr);
    EXPECT_EQ(start.shotsBox, c.shotsBox);
    if (c.warning) {
      ASSERT_EQ(answers.shown().size(), 1u);
      EXPECT_EQ(answers.shown()[0].text, c.warning);
      EXPECT_EQ(answers.shown()[0].icon, platform::MsgIcon::Exclamation);
      EXPECT_EQ(answers.shown()[0].title, " Fluxora V1.08");
    } else {
      EXPECT_TRUE(answers.shown().empty());
      EXPECT_EQ(core::gAutorunShotsDone, 0);
      // Both cases that start ask for 3 shots, so one fixed number serves here.
      EXPECT_EQ(core::gAutorunRepeat, 3);
    }
  }
}

TEST(AutorunShotsBoxTest, PlusAndMinusStopAtTheirLimits) {
  struct Case {
    const char* before;
    int delta;
    bool ok;
    const char* after;
  };
  // The upper limit of 999 blocks only the step up: 1500 may still go down to 1499. A refused
  // step, also on an empty box, leaves the text unchanged.
  const Case cases[] = {
      {"12", +1, true, "13"}, {"12", -1, true, "11"}, {"999", +1, false, "999"},
      {"0", -1, false, "0"},  {"", +1, false, ""},    {"1500", -1, true, "1499"},
  };
  for (const Case& c : cases) {
    std::string box = c.before;
    EXPECT_EQ(AutorunAdjustShots(box, c.delta), c.ok) << c.before;
    EXPECT_EQ(box, c.after) << c.before;
  }
}

}  // namespace
