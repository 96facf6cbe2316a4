// A titration end to end on the simulated syringe controller: each shot's program compiled and
// downloaded through the real link, armed, fired by the poll and played by the simulator, whose
// synchro line rises once per shot.

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

#include "installed_controller.h"
#include "tests/ucn/link_fixture.h"
#include "titrator/line_checks.h"
#include "titrator/titrator_run.h"
#include "titrator/titrator_state.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/program_launch.h"
#include "ucn/shot_controller.h"

namespace {

using namespace titrator;

class TitrationOnController : public fxtest::LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    model([](sim::UcnControllerModel& m) {
      for (int k = 1; k <= 5; ++k) m.setPosition(k, 60000);
    });
    ucn::gAutoAcceleration = 0;
    ucn::gAutoPulse = 0;
    countdowns.setClock(&clock);
    countdowns.setInterval(2);
    QObject::connect(&countdowns, &platform::ClockTimer::timeout, [this] {
      if (core::gTickCountdown1 > 0) --core::gTickCountdown1;
      ucn::CountDownShotTicks();
      countdowns.start();
    });
    countdowns.start();
    SetTitratorSyringes();
    // Push A, wait 1 s, pull B, trigger, measure 2 s: a line of 5 µl lasts 7 s.
    TitratorSteps& s = gTitratorSteps;
    s.StepCount = 5;
    s.StepAction = {kPushA, kWait, kPullB, kTrigger, kMeasure, 7, 7, 7, 7, 7};
    s.StepParam = {100, 1, 100, 1, 2, 0, 0, 0, 0, 0};
    UpdateActionUsed(s);
  }
  void TearDown() override {
    countdowns.stop();
    model([](sim::UcnControllerModel& m) { m.onSynchro1 = nullptr; });
    ResetTitratorState();
    LinkTest::TearDown();
  }
  platform::ClockTimer countdowns;
};

TEST_F(TitrationOnController, EveryShotIsDownloadedFiredAndTriggers) {
  ASSERT_TRUE(connect());
  std::atomic<int> synchros{0};
  model([&](sim::UcnControllerModel& m) { m.onSynchro1 = [&] { ++synchros; }; });
  TitratorGrid& g = gTitratorGrid;
  g.at(1, 2) = "5";
  g.at(1, 3) = "2";
  g.at(2, 2) = "5";
  RefreshLineTimes(g, &*shots);
  ASSERT_TRUE(CheckTitratorLines(g, &*shots)) << boxes.texts()[0];
  ASSERT_EQ(gTitratorLineCount, 2);
  EXPECT_EQ(g.at(2, 1), "0:14");
  const float before = ucn::LinkOf(ucn::Shots()).SyringePositions[1];

  TitratorRun run{fxtest::InstalledController()};
  run.setClock(&clock);  // the run clock follows the test's time
  std::vector<std::pair<int, double>> shots;
  const auto compile = run.compile;
  run.compile = [&](const ucn::PhaseCells& c, std::int16_t r, std::int16_t k) {
    shots.emplace_back(run.CurLine, run.ElapsedSeconds);
    return compile(c, r, k);
  };
  run.runClick(true);
  for (int i = 0; i < 200 && run.TimerEnabled; ++i) {
    run.tick();
    clock.runFor(500);
    sim.advance(500);
  }
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts()[0];
  EXPECT_FALSE(run.TimerEnabled);
  EXPECT_EQ(run.statusCaption, kReadyCaption);
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[0], std::make_pair(1, 0.0));
  EXPECT_EQ(shots[1], std::make_pair(1, 7.0));
  EXPECT_EQ(shots[2], std::make_pair(2, 14.0));
  EXPECT_EQ(synchros.load(), 3);
  model([](sim::UcnControllerModel& m) {
    EXPECT_FALSE(m.autoMode());
    EXPECT_FALSE(m.running());
  });
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnAutoMode, 0);
  EXPECT_LT(ucn::LinkOf(ucn::Shots()).SyringePositions[1], before)
      << "syringe A pushed its volume three times";
}

// Stop while a line's program waits for the poll to download it: the download is withdrawn and
// none of it reaches the controller, which is neither loaded nor armed; nothing is fired and
// nothing is said. The next Run downloads and fires its line as usual.
TEST_F(TitrationOnController, StopDuringALinesDownloadSendsNoMoreOfIt) {
  ASSERT_TRUE(connect());
  TitratorGrid& g = gTitratorGrid;
  g.at(1, 2) = "5";
  RefreshLineTimes(g, &*shots);
  ASSERT_TRUE(CheckTitratorLines(g, &*shots)) << boxes.texts()[0];
  TitratorRun run{fxtest::InstalledController()};
  run.setClock(&clock);
  // The poll played here: Stop comes just before the poll's tick that would serve the download.
  timer.stop();
  QObject poller;
  bool stopped = false;
  std::function<void()> poll = [&] {
    if (ucn::LinkOf(ucn::Shots()).UcnDownloadRequest && !std::exchange(stopped, true)) {
      run.stop();
    } else {
      tick();
    }
    clock.callAfter(5, &poller, poll);
  };
  clock.callAfter(5, &poller, poll);
  run.runClick(true);
  run.tick();
  ASSERT_TRUE(stopped) << "no download asked for";
  clock.runFor(2000);
  EXPECT_FALSE(run.TimerEnabled);
  EXPECT_FALSE(run.TimerBusy);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadRequest, 0);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnFireRequest, 0);
  const std::vector<int> sent = commands();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 6), 0) << "the download went out";
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 50), 0) << "the controller was armed";
  model([](sim::UcnControllerModel& m) {
    EXPECT_FALSE(m.sequenceLoaded());
    EXPECT_FALSE(m.autoMode());
  });
  for (const std::string& text : boxes.texts()) ADD_FAILURE() << "box: " << text;

  std::atomic<int> synchros{0};
  model([&](sim::UcnControllerModel& m) { m.onSynchro1 = [&] { ++synchros; }; });
  run.runClick(true);
  for (int i = 0; i < 40 && run.TimerEnabled; ++i) {
    run.tick();
    clock.runFor(500);
    sim.advance(500);
  }
  EXPECT_EQ(synchros.load(), 1);
  EXPECT_EQ(run.statusCaption, kReadyCaption);
}

// Stop at the other moments of a line's download, then Run: just after the poll served the
// download (the controller has taken the program and entered automatic mode), and before it, with
// Run pressed again at once. The controller is left neither armed nor in automatic mode, nothing
// is fired or said, and the next Run's line goes down whole and fires once.
TEST_F(TitrationOnController, StopAroundALinesDownloadThenRunAgain) {
  struct Case {
    const char* name;
    bool served;     // Stop once the poll has served the download
    bool runAtOnce;  // Run pressed again as soon as the stopped run returns
  };
  const Case cases[] = {
      {"served, then Run later", true, false},
      {"served, then Run at once", true, true},
      {"not yet served, then Run at once", false, true},
  };
  ASSERT_TRUE(connect());
  TitratorGrid& g = gTitratorGrid;
  g.at(1, 2) = "5";
  RefreshLineTimes(g, &*shots);
  ASSERT_TRUE(CheckTitratorLines(g, &*shots)) << boxes.texts()[0];
  timer.stop();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    clearCommands();
    TitratorRun run{fxtest::InstalledController()};
    run.setClock(&clock);
    QObject poller;
    bool stopped = false;
    std::function<void()> poll = [&] {
      const bool asked = ucn::LinkOf(ucn::Shots()).UcnDownloadRequest != 0;
      if (asked && !c.served && !stopped) {
        stopped = true;
        run.stop();
      } else {
        tick();
        if (asked && c.served && !ucn::LinkOf(ucn::Shots()).UcnDownloadRequest &&
            !std::exchange(stopped, true)) {
          run.stop();
        }
      }
      clock.callAfter(5, &poller, poll);
    };
    clock.callAfter(5, &poller, poll);
    run.runClick(true);
    run.tick();
    ASSERT_TRUE(stopped) << "no download asked for";
    if (!c.runAtOnce) {
      clock.runFor(2000);
      model([](sim::UcnControllerModel& m) { EXPECT_FALSE(m.autoMode()); });
      EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnFireRequest, 0);
    }
    // A download the poll served is armed by the same pass (and left again by the Stop's
    // request); one withdrawn before it never is.
    if (!c.served) {
      const std::vector<int> before = commands();
      EXPECT_EQ(std::count(before.begin(), before.end(), 50), 0) << "the controller was armed";
    }
    for (const std::string& text : boxes.texts()) ADD_FAILURE() << "box: " << text;

    std::atomic<int> synchros{0};
    model([&](sim::UcnControllerModel& m) { m.onSynchro1 = [&] { ++synchros; }; });
    clearCommands();
    run.runClick(true);
    for (int i = 0; i < 40 && run.TimerEnabled; ++i) {
      run.tick();
      clock.runFor(500);
      sim.advance(500);
    }
    EXPECT_EQ(synchros.load(), 1);
    EXPECT_EQ(run.statusCaption, kReadyCaption);
    const std::vector<int> after = commands();
    EXPECT_EQ(std::count(after.begin(), after.end(), 6),
              std::clamp<int>(ucn::gSyringeCount, 1, ucn::kMaxPositions))
        << "one whole download, each syringe's table once";
    for (const std::string& text : boxes.texts()) ADD_FAILURE() << "box: " << text;
    clock.runFor(2000);
    model([](sim::UcnControllerModel& m) {
      m.onSynchro1 = nullptr;
      EXPECT_FALSE(m.autoMode());
      EXPECT_FALSE(m.running());
    });
  }
}

// A titrator run deleted while its line's download waits for the poll; then at once, the
// program editor's own load (compiled, downloaded, shot mode entered, without a condition) and
// the ratio window's download: each goes whole, as with no run before them, without a message.
TEST_F(TitrationOnController, OtherDownloadsGoWholeAfterARunGoneInItsDownload) {
  ASSERT_TRUE(connect());
  TitratorGrid& g = gTitratorGrid;
  g.at(1, 2) = "5";
  RefreshLineTimes(g, &*shots);
  ASSERT_TRUE(CheckTitratorLines(g, &*shots)) << boxes.texts()[0];
  auto run = std::make_unique<TitratorRun>(fxtest::InstalledController());
  run->setClock(&clock);
  ucn::PhaseCells cells;
  std::int16_t rows = 0, cols = 0;
  const auto compile = run->compile;
  run->compile = [&](const ucn::PhaseCells& c, std::int16_t r, std::int16_t k) {
    cells = c;
    rows = r;
    cols = k;
    return compile(c, r, k);
  };
  timer.stop();
  QObject poller;
  bool gone = false;
  std::function<void()> poll = [&] {
    if (ucn::LinkOf(ucn::Shots()).UcnDownloadRequest && !std::exchange(gone, true)) {
      run.reset();
    } else {
      tick();
    }
    clock.callAfter(5, &poller, poll);
  };
  clock.callAfter(5, &poller, poll);
  TitratorRun* const running = run.get();
  running->runClick(true);
  running->tick();
  ASSERT_TRUE(gone) << "no download asked for";
  ASSERT_GT(rows, 0);
  for (const std::string& text : boxes.texts()) ADD_FAILURE() << "box: " << text;

  clearCommands();
  ucn::ShotController& controller = *fxtest::InstalledController();
  EXPECT_TRUE(ucn::CompileAndLoadProgram(controller, cells, rows, cols, ucn::ProgramGridView{},
                                         "1(1:20)", core::kTrue, -1))
      << "the editor's load";
  std::vector<int> sent = commands();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 6),
            std::clamp<int>(ucn::gSyringeCount, 1, ucn::kMaxPositions))
      << "the editor's download";
  clock.runFor(500);
  model([](sim::UcnControllerModel& m) {
    EXPECT_TRUE(m.sequenceLoaded());
    EXPECT_TRUE(m.autoMode()) << "the editor's program armed";
  });
  for (const std::string& text : boxes.texts()) ADD_FAILURE() << "box: " << text;

  // Out of shot mode again, as before the ratio window's Ready.
  controller.raiseLeaveAutoRequest();
  clock.runFor(1000);
  model([](sim::UcnControllerModel& m) { EXPECT_FALSE(m.autoMode()); });
  clearCommands();
  EXPECT_EQ(ucn::RequestDownload(controller), ucn::DownloadOutcome::Loaded) << "the ratio's";
  sent = commands();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 6),
            std::clamp<int>(ucn::gSyringeCount, 1, ucn::kMaxPositions))
      << "the ratio window's download";
  controller.raiseLeaveAutoRequest();
  clock.runFor(1000);
}

TEST_F(TitrationOnController, LinesAreCheckedAgainstTheReportedContents) {
  // Syringe A nearly empty, as the controller reports it.
  model([](sim::UcnControllerModel& m) {
    m.setPosition(1, static_cast<std::int64_t>(12 / ucn::SyringeStepVolume(1)));
  });
  ASSERT_TRUE(connect());
  const double content = ucn::LinkOf(ucn::Shots()).SyringePositions[1] * ucn::SyringeStepVolume(1);
  ASSERT_GT(content, 0);
  TitratorGrid& g = gTitratorGrid;
  const std::string twoFifths = std::to_string(content / 2.5);
  for (int r = 1; r <= 3; ++r) g.at(r, 2) = twoFifths;
  double a = 0, b = 0;
  EXPECT_EQ(TestLine(g, 1, a, b, &*shots), kLineValid);
  EXPECT_FALSE(CheckTitratorLines(g, &*shots));
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"There is not enough volume to push syringe 1 on line 3 !"});
  g.at(1, 2) = std::to_string(content * 1.2);
  boxes.clear();
  EXPECT_EQ(TestLine(g, 1, a, b, &*shots), kLineWrong);
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"Line 1 : there is not enough volume to push syringe 1 !"});
}

}  // namespace
