// The titrator run: the one-shot program of a line, its refusals, the run clock with its shot
// times, pause and guard, the status panel; with a controller played by the test.

#include <gmock/gmock.h>

#include <QTimer>
#include <functional>
#include <utility>

#include "core_app.h"
#include "installed_controller.h"
#include "msgbox_answerer.h"
#include "nothing_installed.h"
#include "scripted_clock.h"
#include "titrator/line_checks.h"
#include "titrator/titrator_run.h"
#include "titrator_fixture.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace {

using namespace titrator;
using fxtest::TitratorTest;

class RunTest : public TitratorTest {
 protected:
  void SetUp() override {
    TitratorTest::SetUp();
    run.compile = [this](const ucn::PhaseCells& c, std::int16_t r, std::int16_t k) {
      cells = c;
      rows = r;
      cols = k;
      fired.push_back(run.ElapsedSeconds);
      ucn::LinkOf(ucn::Shots()).UcnAutoMode = -1;
      return compileResult;
    };
    run.waitTenths = [](std::int16_t) {};
    run.statusChanged = [this] { ++repaints; };
    run.setClock(&clock);
    ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 10;
  }
  // The controller poll: a requested shot runs for one tick, then automatic mode is left.
  void poll() {
    if (ucn::LinkOf(ucn::Shots()).UcnStopRequest) {
      ucn::LinkOf(ucn::Shots()).UcnRunning = 0;
      ucn::LinkOf(ucn::Shots()).UcnStopRequest = 0;
      ++stops;
    }
    if (ucn::LinkOf(ucn::Shots()).UcnFireRequest) {
      ucn::LinkOf(ucn::Shots()).UcnFireRequest = 0;
      ucn::LinkOf(ucn::Shots()).UcnRunning = -1;
      return;
    }
    if (ucn::LinkOf(ucn::Shots()).UcnRunning && !holdShot) {
      ucn::LinkOf(ucn::Shots()).UcnRunning = 0;
      return;
    }
    if (ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest && !ucn::LinkOf(ucn::Shots()).UcnRunning) {
      ucn::LinkOf(ucn::Shots()).UcnAutoMode = 0;
      ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest = 0;
    }
  }
  // A tick of the 500 ms timer, then the time to the next one.
  void tick() {
    run.tick();
    clock.runFor(500);
  }
  void ticks(int n) {
    for (int i = 0; i < n && run.TimerEnabled; ++i) {
      tick();
      poll();
    }
  }

  fxtest::ScopedCoreApp app;
  fxtest::ScriptedClock clock;
  TitratorRun run{fxtest::InstalledController()};
  ucn::PhaseCells cells;
  std::int16_t rows = 0, cols = 0;
  std::vector<double> fired;
  bool compileResult = true;
  bool holdShot = false;
  int repaints = 0, stops = 0;
};

TEST_F(RunTest, ProgramOfALineOnAStoppedFlowAndAnotherMixer) {
  line(1, "50");
  gTitratorLineCount = 1;
  ASSERT_TRUE(run.ShotLine(1));
  EXPECT_EQ(rows, 8);
  EXPECT_EQ(cols, 7);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnFireRequest, -1);
  const std::vector<std::string> durations{"", "500.0", "10000.0", "500.0", "1000.0", "1.0", ""};
  for (int p = 1; p <= 6; ++p) EXPECT_EQ(cells[1][p], durations[p]) << p;
  EXPECT_EQ(cells[2][1], "50.0");
  EXPECT_EQ(cells[5][3], "-50.0");
  EXPECT_EQ(cells[6][5], "On");
  EXPECT_EQ(cells[6][4], "Off");
  EXPECT_EQ(cells[7][20], "Off");
  EXPECT_EQ(cells[8][1], "");

  // Quench-flow HVX-3 /Q, two volume columns, a measurement in the middle.
  writeIni("[UcnDevice]\r\nIndex=2\r\n");
  startUp();
  ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 10;
  SetTitratorSyringes();
  gSyr2As1 = 0;
  LayOutVolumeColumns(grid(), false);
  grid().at(1, 2) = "12.5";
  grid().at(1, 3) = "7.25";
  gTitratorSteps.StepAction[1] = kMeasure;
  gTitratorSteps.StepParam[0] = 25;
  ucn::LinkOf(ucn::Shots()).UcnFireRequest = 0;
  ASSERT_TRUE(run.ShotLine(1));
  EXPECT_EQ(rows, 7);
  EXPECT_EQ(cells[1][1], "500.0");
  EXPECT_EQ(cells[1][2], "10000.0");
  EXPECT_EQ(cells[4][3], "-7.25");
  EXPECT_EQ(cells[5][1], "Waste");
  EXPECT_EQ(cells[6][5], "On");
  EXPECT_EQ(cells[6][4], "Off");
}

// A run handed a controller of its own while none is installed for the process: its line is
// compiled for that controller, which is off line and is not the one whose link can be
// connected, so the line is refused with the message; nothing reaches for an installed one.
TEST_F(RunTest, ALineOverAHandedControllerIsRefusedWhenItCannotBeConnected) {
  line(1, "50");
  gTitratorLineCount = 1;
  ucn::ShotController own;
  const fxtest::NothingInstalled nothingInstalled;
  fxtest::MsgBoxAnswerer answers;
  TitratorRun handed{&own};
  handed.waitTenths = [](std::int16_t) {};
  EXPECT_FALSE(handed.ShotLine(1));
  EXPECT_EQ(answers.texts(),
            std::vector<std::string>{"Impossible to establish connection with UCN Device"});
  EXPECT_FALSE(own.firePending());
  EXPECT_FALSE(own.link().UcnDownloadRequest);
}

TEST_F(RunTest, ShotLineRefusals) {
  line(1, "50");
  line(2, "50");
  gTitratorLineCount = 2;
  struct Case {
    std::function<void()> set;
    std::string text;
  };
  const std::vector<Case> cases{
      {[] { gTitratorLineCount = 0; }, "Invalid Titrator line : 1 !"},
      {[] { gTitratorSteps.StepAction[2] = kNone; }, "Step 3 invalid action !"},
      {[] { gTitratorSteps.StepParam[0] = 0; }, "Step 1 invalid Parameter !"},
      {[] { gTitratorSteps.StepParam[3] = 0; }, "Step 4 invalid Parameter !"},
      {[] { ucn::LinkOf(ucn::Shots()).UcnRunning = -1; },
       "The UCN is still running (previous line shot not finished) !"},
      {[this] { compileResult = false; }, ""},
      {[this] { run.compile = [](auto&, auto, auto) { return true; }; },
       "Line  1: can not switch to Automatic mode !"},
      {[] { ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 0; }, "No shot avaliable !"},
  };
  const auto compile = run.compile;
  for (const Case& c : cases) {
    run.compile = compile;
    LoadTriggerSteps();
    gTitratorLineCount = 2;
    ucn::LinkOf(ucn::Shots()).UcnRunning = ucn::LinkOf(ucn::Shots()).UcnAutoMode =
        ucn::LinkOf(ucn::Shots()).UcnFireRequest = 0;
    ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 10;
    compileResult = true;
    boxes.clear();
    c.set();
    EXPECT_FALSE(run.ShotLine(1)) << c.text;
    EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnFireRequest, 0);
    if (c.text.empty()) {
      EXPECT_TRUE(boxes.shown().empty());
    } else {
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.text});
      EXPECT_EQ(boxes.shown()[0].title, ucn::MixerName());
    }
  }
  // A measurement of 0 s as the last step is no phase and no refusal.
  LoadTriggerSteps();
  gTitratorSteps.StepParam[5] = 0;
  run.compile = compile;
  ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 10;
  EXPECT_TRUE(run.ShotLine(2));
}

TEST_F(RunTest, ShotTimesAndTheClock) {
  line(3, "10", "4");
  grid().at(3, 1) = "10:00";
  grid().at(4, 1) = "14:00";
  line(4, "10");
  gTitratorLineCount = 4;
  for (int r = 1; r <= 4; ++r)
    EXPECT_EQ(run.ShotTime(3, static_cast<std::int16_t>(r)), 540 + 60 * r);
  // The last line's repeats spread over its own period (10 µl: 35 s), line 100 too.
  line(4, "10", "3");
  EXPECT_EQ(run.ShotTime(4, 2), 840 + 35);
  EXPECT_EQ(run.ShotTime(4, 3), 840 + 70);
  line(100, "10", "2");
  grid().at(100, 1) = "50:00";
  gTitratorLineCount = 100;
  EXPECT_EQ(run.ShotTime(100, 2), 3000 + 35);

  // Three repeats from 0:00, then a line at 1:30.
  Init_grid1(grid());
  line(1, "10", "3");
  line(2, "10");
  grid().at(2, 1) = "1:30";
  gTitratorLineCount = 2;
  run.runClick(true);
  ticks(1000);
  EXPECT_THAT(fired, ::testing::ElementsAre(0, 30, 60, 90));
  EXPECT_EQ(run.statusCaption, kReadyCaption);
  EXPECT_EQ(run.statusColor, kStatusGrey);
  EXPECT_FALSE(run.TimerEnabled);
  EXPECT_EQ(run.pCurLine, "2");
  EXPECT_THAT(run.pRunTime, ::testing::StartsWith("0:1:3"));
}

TEST_F(RunTest, PauseGuardAndStatus) {
  line(1, "10", "2");
  line(2, "10");
  grid().at(2, 1) = "2:00";
  gTitratorLineCount = 2;
  run.runClick(true);
  tick();  // line 1 at once
  EXPECT_EQ(run.statusCaption, "L O A D I N G   S E Q U E N C E ...");
  EXPECT_EQ(run.statusColor, kStatusRed);
  poll();
  holdShot = true;
  tick();
  EXPECT_EQ(run.statusCaption, "R U N N I N G ...");
  run.pauseClick(true);
  tick();
  EXPECT_EQ(run.statusCaption, "E N D I N G   S E Q U E N C E ...");
  EXPECT_EQ(run.statusColor, kStatusOrange);
  const int before = repaints;
  tick();
  EXPECT_EQ(repaints, before) << "an unchanged status is not written again";
  holdShot = false;
  poll();  // the shot ends
  poll();  // automatic mode left
  tick();
  EXPECT_EQ(run.statusCaption, "P A U S E  ...");
  EXPECT_EQ(run.ElapsedSeconds, 60) << "the clock is held at the next shot";
  ticks(10);
  EXPECT_EQ(fired.size(), 1u);
  run.runClick(true);  // resume
  EXPECT_FALSE(run.PauseRequested);
  tick();
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[1], 60);

  // The repeat runs on past the guard time of line 2 (119 s): stopped.
  poll();
  holdShot = true;
  while (run.ElapsedSeconds < 118) tick();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnStopRequest, 0);
  tick();
  tick();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnStopRequest, -1);
}

// The kinetics recording cut after lines were taken: a running titrator pauses, and a titrator
// the user paused already keeps the cut too, so that the next kinetics Run asks before it runs
// from line 1 again. Before any line was taken, or once the run is over, nothing is kept.
TEST_F(RunTest, ACutRecordingIsKeptWhetherTheTitratorRunsOrIsPaused) {
  line(1, "10", "2");
  line(2, "10");
  grid().at(2, 1) = "2:00";
  gTitratorLineCount = 2;
  struct Case {
    const char* name;
    bool pausedFirst;  // the user paused the titrator before the cut
    bool pauses;       // the cut pauses it
  } cases[] = {{"running", false, true}, {"paused by the user", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gTitrationCut = 0;
    run.startAgain();
    run.runClick(true);
    tick();  // line 1, its first repeat taken
    poll();
    poll();
    ASSERT_EQ(fired.size(), 1u);
    if (c.pausedFirst) run.pauseClick(true);
    EXPECT_EQ(run.cut(), c.pauses);
    EXPECT_TRUE(run.PauseRequested);
    EXPECT_NE(gTitrationCut, 0);
    run.stop();
    poll();
    poll();
    fired.clear();
  }
  // Before the first line, the cut keeps nothing.
  gTitrationCut = 0;
  EXPECT_FALSE(run.cut());
  EXPECT_EQ(gTitrationCut, 0);
}

// The clock follows the time that passes: ticks skipped while a shot's program is downloaded
// (1.5 s here) do not hold it back, so each line fires at its own time.
TEST_F(RunTest, DownloadTimeIsNotLostFromTheClock) {
  const char* starts[] = {"0:00", "0:05", "0:10", "0:15"};
  for (int l = 1; l <= 4; ++l) {
    line(l, "10");
    grid().at(l, 1) = starts[l - 1];
  }
  gTitratorLineCount = 4;
  std::vector<std::int64_t> firedMs;
  const auto compile = run.compile;
  run.compile = [&](const ucn::PhaseCells& c, std::int16_t r, std::int16_t k) {
    firedMs.push_back(clock.nowMs());
    clock.runFor(1500);  // the download; the timer's ticks meanwhile find the run busy
    return compile(c, r, k);
  };
  run.runClick(true);
  const std::int64_t origin = clock.nowMs();
  ticks(200);
  ASSERT_EQ(firedMs.size(), 4u);
  for (std::size_t i = 0; i < firedMs.size(); ++i) {
    const std::int64_t due = origin + 5000 * static_cast<std::int64_t>(i);
    EXPECT_GE(firedMs[i], due) << "line " << i + 1;
    EXPECT_LT(firedMs[i], due + 1000) << "line " << i + 1;
  }
  EXPECT_EQ(run.statusCaption, kReadyCaption);
}

TEST_F(RunTest, AFailedShotStopsTheClock) {
  line(1, "10");
  gTitratorLineCount = 1;
  compileResult = false;
  run.runClick(true);
  run.tick();
  EXPECT_FALSE(run.TimerEnabled);
  EXPECT_FALSE(run.TimerBusy);
}

// A run built over no syringe controller, with none installed for the process: its first shot
// says so and the run stops; its status, Pause and Stop go on without one.
TEST_F(RunTest, WithoutAControllerTheFirstShotSaysSoAndTheRunStops) {
  line(1, "50");
  gTitratorLineCount = 1;
  const fxtest::NothingInstalled nothingInstalled;
  TitratorRun alone{nullptr};
  alone.compile = run.compile;
  alone.waitTenths = [](std::int16_t) {};
  alone.runClick(true);
  ASSERT_TRUE(alone.TimerEnabled);
  boxes.clear();
  alone.tick();
  EXPECT_FALSE(alone.TimerEnabled);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{kNoControllerText});
  EXPECT_TRUE(fired.empty());
  alone.updateStatus();
  EXPECT_EQ(alone.statusCaption, "W A I T I N G   N E X T   S T E P ...");
  alone.pauseClick(true);
  alone.stop();
  EXPECT_EQ(alone.statusCaption, kReadyCaption);
}

// The waits of a run: the editor's and the panels' handlers (the panels' again once they show the
// line that is due), a line's download and the wait after it, the status' repaint (again once it
// shows the run ready), each as a tick or Stop meets them, and Stop's wait for a running shot.
const char* const kRunWaits[] = {"select line", "panels", "panels, line due", "compile",
                                 "wait",        "status", "status, ready",    "stop"};

// Tells `at` of the panels' repaint, and again when the panels show the line about to be shot.
// The run may be gone after the first.
void TellPanels(const TitratorRun& r, const std::function<void(const std::string&)>& at) {
  const bool due = r.pCurLine == std::to_string(r.CurLine);
  at("panels");
  if (due) at("panels, line due");
}
// Tells `at` of the status' repaint, and again when it shows the run ready.
void TellStatus(const TitratorRun& r, const std::function<void(const std::string&)>& at) {
  const bool ready = r.statusCaption == kReadyCaption;
  at("status");
  if (ready) at("status, ready");
}

// A run deleted (its window closed) in any of its waits, at the first line's tick or at a later
// line's, returns without touching itself again.
TEST_F(RunTest, ARunDeletedInAnyOfItsWaitsIsNotTouchedAgain) {
  for (const bool laterLine : {false, true}) {
    for (const std::string at : kRunWaits) {
      if (laterLine && at == "stop") continue;  // Stop's wait is the same at any line
      SCOPED_TRACE(at + (laterLine ? ", line 2" : ", line 1"));
      if (laterLine) {
        line(1, "10");
        line(2, "10");
        grid().at(2, 1) = "1:30";
        gTitratorLineCount = 2;
      } else {
        line(1, "50");
        gTitratorLineCount = 1;
      }
      ucn::LinkOf(ucn::Shots()).UcnRunning = 0;
      ucn::LinkOf(ucn::Shots()).UcnAutoMode = 0;
      auto* doomed = new TitratorRun{fxtest::InstalledController()};
      // At a later line, the window closes only once line 1 was shot.
      bool closes = !laterLine;
      const auto closeAt = [&](const std::string& where) {
        if (closes && where == at && doomed) delete std::exchange(doomed, nullptr);
      };
      doomed->selectLine = [&](int) { closeAt("select line"); };
      doomed->panelsChanged = [&] { TellPanels(*doomed, closeAt); };
      doomed->statusChanged = [&] { TellStatus(*doomed, closeAt); };
      doomed->compile = [&](const ucn::PhaseCells&, std::int16_t, std::int16_t) {
        // At a later line the controller takes each line, so that the next comes.
        if (laterLine) ucn::LinkOf(ucn::Shots()).UcnAutoMode = -1;
        closeAt("compile");
        return true;
      };
      doomed->waitTenths = [&](std::int16_t) { closeAt("wait"); };
      doomed->setClock(&clock);
      doomed->runClick(true);
      if (doomed) doomed->tick();
      if (laterLine) {
        ASSERT_NE(doomed, nullptr);
        ASSERT_EQ(doomed->CurLine, 2);
        closes = true;
        // Until line 2 is due: its waits come only at its time.
        for (int n = 0; n < 400 && doomed; ++n) {
          clock.runFor(500);
          poll();
          doomed->tick();
        }
      }
      if (doomed && !laterLine) {
        // A shot running when Stop comes: the window closes while Stop waits for its end.
        ucn::LinkOf(ucn::Shots()).UcnRunning = -1;
        QTimer::singleShot(0, [&] {
          closeAt("stop");
          ucn::LinkOf(ucn::Shots()).UcnRunning = 0;
        });
        doomed->stop();
      }
      EXPECT_EQ(doomed, nullptr);
      delete doomed;
      ucn::LinkOf(ucn::Shots()).UcnRunning = 0;
      ucn::LinkOf(ucn::Shots()).UcnStopRequest = 0;
      ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest = 0;
      ucn::LinkOf(ucn::Shots()).UcnFireRequest = 0;
    }
  }
}

// Stop, then Run at once, in any of the run's waits, at the first line's tick and at a later
// line's: the stopped turn goes no further after the wait (no line of it is fired), and the new
// run starts at its own line 1, which its first tick fires. Inside Stop's own wait Run is refused
// and the run ends at rest.
TEST_F(RunTest, StopThenRunInAnyOfItsWaitsLeavesTheNewRunItsOwn) {
  ucn::UcnLinkState& link = ucn::LinkOf(ucn::Shots());
  const auto fixtureCompile = run.compile;
  const auto fixtureStatus = run.statusChanged;
  for (const bool laterLine : {false, true}) {
    for (const std::string at : kRunWaits) {
      if (laterLine && at == "stop") continue;  // Stop's wait is the same at any line
      SCOPED_TRACE(at + (laterLine ? ", line 2" : ", line 1"));
      line(1, "10");
      line(2, "10");
      grid().at(2, 1) = "1:30";
      gTitratorLineCount = 2;
      link.UcnRunning = link.UcnAutoMode = link.UcnFireRequest = 0;
      link.UcnStopRequest = link.UcnLeaveAutoRequest = 0;
      run.runClick(true);
      if (laterLine) {
        ticks(1);  // line 1 shot
        ASSERT_EQ(run.CurLine, 2);
      }
      bool pressed = false;
      const auto pressAt = [&](const std::string& where) {
        if (where != at || std::exchange(pressed, true)) return;
        run.stop();
        run.runClick(true);
        // What the stopped turn fired before the Stop is not looked for.
        link.UcnFireRequest = 0;
        fired.clear();
      };
      run.selectLine = [&](int) { pressAt("select line"); };
      run.panelsChanged = [&] { TellPanels(run, pressAt); };
      run.statusChanged = [&] {
        fixtureStatus();
        TellStatus(run, pressAt);
      };
      run.compile = [&](const ucn::PhaseCells& c, std::int16_t r, std::int16_t k) {
        const bool loaded = fixtureCompile(c, r, k);
        pressAt("compile");  // at the end of the download
        return loaded;
      };
      run.waitTenths = [&](std::int16_t) { pressAt("wait"); };
      if (at == "stop") {
        run.tick();
        poll();
        ASSERT_NE(link.UcnRunning, 0);
        QTimer::singleShot(0, [&] {
          pressAt("stop");
          link.UcnRunning = 0;
        });
        run.stop();
        ASSERT_TRUE(pressed);
        EXPECT_FALSE(run.TimerEnabled) << "Run inside Stop's wait was taken";
        EXPECT_EQ(run.statusCaption, kReadyCaption);
      } else {
        // Until the line is due: a later line's waits come only at its time.
        run.tick();
        for (int n = 0; n < 400 && !pressed; ++n) {
          clock.runFor(500);
          poll();
          run.tick();
        }
        ASSERT_TRUE(pressed);
        EXPECT_EQ(link.UcnFireRequest, 0) << "the stopped run's line was fired";
        EXPECT_TRUE(fired.empty()) << "the stopped run's line was downloaded";
        EXPECT_EQ(run.CurLine, 1) << "the new run does not start at its own line 1";
        EXPECT_EQ(run.RepeatLine, 1);
        EXPECT_TRUE(run.TimerEnabled);
        EXPECT_FALSE(run.TimerBusy);
        // The controller leaves the stopped run's automatic mode; the new run's first tick then
        // fires its line 1.
        run.selectLine = nullptr;
        run.panelsChanged = nullptr;
        run.statusChanged = fixtureStatus;
        run.compile = fixtureCompile;
        poll();
        poll();
        run.tick();
        EXPECT_EQ(fired.size(), 1u);
        EXPECT_NE(link.UcnFireRequest, 0);
        EXPECT_EQ(run.CurLine, 2);
      }
      run.selectLine = nullptr;
      run.panelsChanged = nullptr;
      run.statusChanged = fixtureStatus;
      run.compile = fixtureCompile;
      run.waitTenths = [](std::int16_t) {};
      run.stop();
      poll();
      poll();
      fired.clear();
    }
  }
}

// A run deleted (its window closed) while the shot it fired runs leaves the controller as Stop
// does: the shot stopped and automatic mode left, so that the next run fires its own line.
TEST_F(RunTest, ARunDeletedWhileItsShotRunsStopsTheShotAndLeavesAutomaticMode) {
  line(1, "50");
  gTitratorLineCount = 1;
  holdShot = true;
  auto* doomed = new TitratorRun{fxtest::InstalledController()};
  doomed->compile = [](const ucn::PhaseCells&, std::int16_t, std::int16_t) {
    ucn::LinkOf(ucn::Shots()).UcnAutoMode = -1;
    return true;
  };
  doomed->waitTenths = [](std::int16_t) {};
  doomed->setClock(&clock);
  doomed->runClick(true);
  doomed->tick();
  poll();
  ASSERT_NE(ucn::LinkOf(ucn::Shots()).UcnRunning, 0);
  ASSERT_NE(ucn::LinkOf(ucn::Shots()).UcnAutoMode, 0);

  delete doomed;
  EXPECT_NE(ucn::LinkOf(ucn::Shots()).UcnStopRequest, 0);
  EXPECT_NE(ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest, 0);
  poll();
  poll();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnRunning, 0);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnAutoMode, 0);

  holdShot = false;
  run.runClick(true);
  tick();
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnFireRequest, -1);
  ticks(20);
  EXPECT_FALSE(run.TimerEnabled);
}

// A run deleted (its window closed) while Stop waits for the running shot to end still takes
// the controller out of automatic mode, as the Stop would have.
TEST_F(RunTest, ARunDeletedInsideStopsWaitLeavesAutomaticMode) {
  line(1, "50");
  gTitratorLineCount = 1;
  holdShot = true;
  auto* doomed = new TitratorRun{fxtest::InstalledController()};
  doomed->compile = [](const ucn::PhaseCells&, std::int16_t, std::int16_t) {
    ucn::LinkOf(ucn::Shots()).UcnAutoMode = -1;
    return true;
  };
  doomed->waitTenths = [](std::int16_t) {};
  doomed->setClock(&clock);
  doomed->runClick(true);
  doomed->tick();
  poll();
  ASSERT_NE(ucn::LinkOf(ucn::Shots()).UcnRunning, 0);
  ASSERT_NE(ucn::LinkOf(ucn::Shots()).UcnAutoMode, 0);
  ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest = 0;  // the tick's request taken by the controller
  QObject ctx;
  bool deleted = false;
  QTimer::singleShot(0, &ctx, [&] {
    delete doomed;
    deleted = true;
  });
  doomed->stop();
  ASSERT_TRUE(deleted);
  EXPECT_NE(ucn::LinkOf(ucn::Shots()).UcnStopRequest, 0);
  poll();
  poll();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnRunning, 0);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnAutoMode, 0) << "the controller left in automatic mode";
}

// Stop, then Run at once, while a line's shot is downloaded (its compile lets events run): the
// stopped tick fires nothing and leaves the new run at line 1, whose first tick shoots line 1.
TEST_F(RunTest, StopThenRunInsideALinesDownloadLeavesTheNewRunItsOwnLines) {
  line(1, "10");
  line(2, "10");
  grid().at(2, 1) = "1:30";
  gTitratorLineCount = 2;
  run.runClick(true);
  ticks(1);  // line 1 shot
  ASSERT_EQ(fired.size(), 1u);
  ASSERT_EQ(run.CurLine, 2);
  const auto compileLine = run.compile;
  bool pressed = false;
  run.compile = [&](const ucn::PhaseCells& c, std::int16_t r, std::int16_t k) {
    if (!std::exchange(pressed, true)) {
      run.stop();
      run.runClick(true);
    }
    return compileLine(c, r, k);
  };
  // Line 2's time: its download, inside which Stop then Run come.
  for (int n = 0; n < 1000 && !pressed; ++n) {
    clock.runFor(500);
    poll();
    run.tick();
  }
  ASSERT_TRUE(pressed);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnFireRequest, 0) << "the stopped run's line was fired";
  EXPECT_EQ(run.CurLine, 1) << "the new run does not start at its first line";
  EXPECT_EQ(run.RepeatLine, 1);
  EXPECT_TRUE(run.TimerEnabled);
  EXPECT_FALSE(run.TimerBusy);
  poll();
  run.compile = compileLine;
  fired.clear();
  run.tick();  // the new run's first tick shoots its line 1
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_NE(ucn::LinkOf(ucn::Shots()).UcnFireRequest, 0);
  EXPECT_EQ(run.CurLine, 2);
}

// Run or Stop pressed again while Stop waits for the running shot to end: once Stop returns,
// the run is at rest, the shot stopped once and the controller told once to leave automatic
// mode; a Run then is refused, not left running on a controller leaving automatic mode.
TEST_F(RunTest, RunOrStopInsideStopsWaitLeavesTheRunAtRest) {
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"Run", [this] { run.runClick(true); }},
      {"Stop", [this] { run.stop(); }},
  };
  line(1, "50");
  gTitratorLineCount = 1;
  for (const auto& [name, press] : cases) {
    SCOPED_TRACE(name);
    stops = 0;
    holdShot = true;
    run.runClick(true);
    run.tick();
    poll();
    ASSERT_NE(ucn::LinkOf(ucn::Shots()).UcnRunning, 0);
    ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest =
        0;  // the tick's request taken by the controller
    int leaves = 0;
    QObject ctx;
    QTimer::singleShot(0, &ctx, [&] {
      press();
      leaves += ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest != 0;
      ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest = 0;
    });
    clock.callAfter(100, &ctx, [&] { poll(); });
    run.stop();
    leaves += ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest != 0;
    EXPECT_FALSE(run.TimerEnabled) << "running, with the controller told to leave automatic mode";
    EXPECT_FALSE(run.Stopping);
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(run.statusCaption, kReadyCaption);
    holdShot = false;
    poll();
  }
}

}  // namespace
