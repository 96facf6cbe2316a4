// A scan-kinetic run without a window, on the simulated board, a scripted spectrometer and the
// scripted clock: a whole scan through its states, the refusals of Run, Stop in each state, the
// shot left to the controller poll, every way a run fails, and the reference recording.

#include "scankin/scan_kinetic_run.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core_app.h"
#include "daq/daq_state.h"
#include "data/data_state.h"
#include "fake_instruments.h"
#include "installed_shots.h"
#include "msgbox_answerer.h"
#include "nothing_installed.h"
#include "platform/beep.h"
#include "scripted_clock.h"
#include "sim/sim_board.h"
#include "spectro/driver_wait.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_drive.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace scankin {
namespace {

using State = ScanKineticRun::State;
using End = ScanKineticRun::End;
using Kind = ScanKineticRun::MessageKind;
using Result = ScanKineticRun::StartResult;
using BoardState = platform::AnalogInput::State;

// The spectrometer as the run drives it: where each monochromator stands, every move, and a
// wavelength at which the scanned monochromator does not arrive.
class ScriptedSpectrometer final : public ScanKineticInstruments {
 public:
  bool moveMonochromator(std::int16_t m, float nm) override {
    moves.emplace_back(m, nm);
    // What runs while the move lets events run.
    if (onMove) onMove(moves.size() - 1);
    if (m == 0 && nm == failAt) return false;
    if (m == 1 && nm == failEmissionAt) return false;
    at[m == 1 ? 1 : 0] = nm;
    return true;
  }
  void setUpDetectors(double) override { ++detectorSetUps; }
  bool moveForReference(float nm) override {
    referenceMoves.push_back(nm);
    if (onReferenceMove) onReferenceMove(nm);
    return nm != failAt;
  }
  void setReferenceGain() override {}

  std::vector<std::pair<std::int16_t, float>> moves;
  std::function<void(std::size_t index)> onMove;
  std::function<void(float nm)> onReferenceMove;
  std::vector<float> referenceMoves;
  float at[2] = {0, 0};
  float failAt = -1;
  float failEmissionAt = -1;
  int detectorSetUps = 0;
};

class ScanKineticRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board.setManualClock(true);
    board.setNoiseEnabled(false);
    board.setAutoTriggerDelayMs(-1);
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    installed.devices.board = &board;
    installed.installed.boardPresent = true;
    installed.installed.zel450 = true;
    // Shot n reads nm / 1000 + n / 2 V on input 1.
    board.setSignal(0, sim::SimSignal::Custom([this](double) { return level(); }));

    request.Setup.Channels[1] = 1;
    request.Setup.ChannelCount = 1;
    request.Setup.Ch[1] = 1;
    request.Setup.ChCount = 1;
    request.Setup.Chsetnb = 1;
    request.Setup.TimeBasesNb = 1;
    request.Setup.Period[1] = 0.001f;
    request.Setup.Points[1] = 100;
    request.Setup.Trigger = -1;
    setScan(400, 420, 10, 2);
    plots.PlotCount = 1;
    plots.SlotOrder[1] = 1;

    fxtest::ReadyForShots(100);
    QObject::connect(&ucn::Shots(), &ucn::ShotController::shotRequested, &peer,
                     [this] { ++shots; });
    QObject::connect(&run, &ScanKineticRun::stateChanged, &peer, [this](State s, State previous) {
      EXPECT_EQ(previous, lastState);
      lastState = s;
      states.push_back(s);
    });
    QObject::connect(
        &run, &ScanKineticRun::message, &peer,
        [this](const std::string& text, Kind kind) { shown.emplace_back(text, kind); });
    QObject::connect(&run, &ScanKineticRun::ended, &peer, [this](End how) { ends.push_back(how); });
    QObject::connect(&run, &ScanKineticRun::progress, &peer,
                     [this](float nm, float average, std::int32_t shot) {
                       progress.push_back({nm, average, static_cast<float>(shot)});
                     });
  }
  void TearDown() override { platform::SetBeepHandler(previousBeep); }

  double level() const { return instruments.at[0] / 1000.0 + 0.5 * shots; }

  void setScan(float low, float high, float step, std::int16_t averages) {
    request.Scan.LowScanWave = low;
    request.Scan.HighScanWave = high;
    request.Scan.StepScanWave = step;
    request.Scan.NbScanAverage = averages;
    request.Scan.ScanMono = 0;
    request.Scan.FixedMono = 1;
    request.Scan.FixedWave = 600;
  }

  // The controller fires the shot asked for: its synchro triggers the armed board, whose blocks
  // then all arrive. False when no shot was waiting.
  bool fireShot() {
    if (shots == served) return false;
    served = shots;
    if (!board.trigger()) return false;
    while (board.deliverBlock()) {
    }
    return true;
  }

  // A case of a table starts from a board at rest, on the test's clock, triggered only by
  // fireShot(), with the controller ready for a shot.
  void restartForACase() {
    board.restart();
    board.setManualClock(true);
    board.setAutoTriggerDelayMs(-1);
    ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
    shots = served = 0;
    ends.clear();
  }

  // What the run had done when Stop was pressed: nothing may follow it.
  struct AtStop {
    std::size_t log = 0;
    std::size_t moves = 0;
    int shots = 0;
  };
  AtStop pressStop() {
    run.stop();
    return {board.log().size(), instruments.moves.size(), shots};
  }
  void expectNothingAfter(const AtStop& at) {
    EXPECT_TRUE(atRest());
    EXPECT_EQ(instruments.moves.size(), at.moves) << "a monochromator moved after the Stop";
    EXPECT_EQ(shots, at.shots) << "a shot was asked for after the Stop";
    for (std::size_t i = at.log; i < board.log().size(); ++i)
      ADD_FAILURE() << "the board was called after the Stop: " << board.log()[i];
  }

  bool atRest() {
    return run.state() == State::Idle && !installed.right.held() &&
           !ucn::ShotControlOf(ucn::Shots()).GlobalShotPending &&
           board.simAnalogInput().state() == BoardState::Idle;
  }

  fxtest::InstalledShots controller;
  sim::SimBoard board;
  fxtest::FakeInstruments installed;  // what is installed: the run asks it, not the profile
  ScriptedSpectrometer instruments;
  ScanRun scan;
  data::PlotSet plots;
  ScanKineticRun run{installed, instruments, scan, plots};
  ScanKineticRun::StartRequest request;
  QObject peer;  // what the window and the controller would be
  int shots = 0;
  int served = 0;
  int beeps = 0;
  std::vector<State> states;
  State lastState = State::Idle;
  std::vector<std::pair<std::string, Kind>> shown;
  std::vector<End> ends;
  std::vector<std::vector<float>> progress;
  std::function<void()> previousBeep;
};

TEST_F(ScanKineticRunTest, AWholeScanAveragesTheShotsOfEachWavelengthIntoItsRow) {
  installed.installed.stoppedFlow = true;
  ucn::gShotMixerText = "mixer";
  data::gSavePlus.AutoSaveTraces = core::kTrue;
  data::gSavePlus.ConfirmOverwrite = core::kTrue;
  std::vector<double> savedLastPoint;
  QObject::connect(&run, &ScanKineticRun::autoSaveDue, &peer, [&] {
    EXPECT_FALSE(data::gSavePlus.ConfirmOverwrite);
    savedLastPoint.push_back(plots.Slot[1].Y[100]);
  });
  int redraws = 0;
  QObject::connect(&run, &ScanKineticRun::pointsReady, &peer, [&](std::int32_t drawEnd) {
    EXPECT_EQ(drawEnd, 101);
    ++redraws;
  });

  ASSERT_EQ(run.start(request), Result::Started);
  EXPECT_EQ(run.state(), State::WaitingForShot);
  EXPECT_TRUE(installed.right.held());
  EXPECT_EQ(instruments.detectorSetUps, 1);
  EXPECT_EQ(shots, 1);
  EXPECT_EQ(board.simAnalogInput().state(), BoardState::Armed);
  int fired = 0;
  while (run.active() && fired < 10 && fireShot()) ++fired;

  EXPECT_EQ(fired, 6);  // 3 wavelengths x 2 averages
  EXPECT_EQ(ends, std::vector<End>{End::Completed});
  EXPECT_TRUE(atRest());
  EXPECT_EQ(redraws, 6);
  // The fixed monochromator first, then the scanned one before each shot.
  using Move = std::pair<std::int16_t, float>;
  EXPECT_EQ(
      instruments.moves,
      (std::vector<Move>{{1, 600}, {0, 400}, {0, 400}, {0, 410}, {0, 410}, {0, 420}, {0, 420}}));
  ASSERT_EQ(progress.size(), 6u);
  EXPECT_EQ(progress[3], (std::vector<float>{410, 2, 4}));
  const std::vector<State> expected{State::WaitingForShot,
                                    State::AcquiringShot,
                                    State::WaitingForShot,
                                    State::AcquiringShot,
                                    State::WaitingForShot,
                                    State::AcquiringShot,
                                    State::WaitingForShot,
                                    State::AcquiringShot,
                                    State::WaitingForShot,
                                    State::AcquiringShot,
                                    State::WaitingForShot,
                                    State::AcquiringShot,
                                    State::Idle};
  EXPECT_EQ(states, expected);

  // Shots 1 and 2 at 400 nm read 0.9 and 1.4 V, 3 and 4 at 410 nm 1.91 and 2.41 V, ...
  data::Data3D d;
  CopyScanData(scan, d);
  ASSERT_TRUE(d.isConsistent());
  EXPECT_EQ(d.Wavelengths, (std::vector<double>{400, 410, 420}));
  ASSERT_EQ(d.timeCount(), 100u);
  EXPECT_EQ(d.Times[0], 1e-300);
  const double means[] = {1.15, 2.16, 3.17};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t t : {0u, 50u, 99u}) EXPECT_NEAR(d.value(r, t), means[r], 1e-6) << r;
  }
  EXPECT_EQ(savedLastPoint.size(), 3u);
  EXPECT_NEAR(savedLastPoint.back(), 3.17, 1e-6);
  EXPECT_TRUE(data::gSavePlus.ConfirmOverwrite);
  EXPECT_EQ(d.Header.SfTitle, "mixer");
  EXPECT_NE(d.Header.Comment.find("Timebase  1 =  .001 s   100 pts"), std::string::npos);
}

TEST_F(ScanKineticRunTest, RefusalsChangeNothing) {
  ReferenceSpectrum shortReference;
  shortReference.RefPointCount = 2;
  shortReference.RefX = {0, 400, 401};
  shortReference.RefY = {0, 1, 1};
  struct Case {
    const char* name;
    std::function<void(ScanKineticRun::StartRequest&)> arrange;
    Result result;
    const char* message;  // null: none
  };
  daq::AcquisitionHold other;  // another window's right to acquire
  const Case cases[] = {
      {"another acquisition", [&](auto&) { other = installed.right.take(); }, Result::Busy,
       nullptr},
      {"controller not ready",
       [](auto&) { ucn::Shots().setShotState(ucn::ShotController::ShotState::Running); },
       Result::Refused, kUcnNotReadyMessage},
      {"no shot mode",
       [](auto&) { ucn::Shots().setShotState(ucn::ShotController::ShotState::Off); },
       Result::Refused, kUcnNotReadyMessage},
      {"no reference", [](auto& r) { r.Setup.Mode1 = 2; }, Result::Refused, kNoReferenceMessage},
      {"reference too short",
       [&](auto& r) {
         r.Setup.Mode1 = 1;
         r.ReferenceAvailable = true;
         r.Reference = shortReference;
       },
       Result::Refused, kReferenceMismatchMessage},
      {"too few shots", [](auto&) { ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 5; }, Result::Refused,
       kNotEnoughShotsMessage},
      {"input the board lacks", [](auto& r) { r.Setup.Ch[1] = 9; }, Result::BoardRefused, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    other.release();
    ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
    ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 100;
    ScanKineticRun::StartRequest r = request;
    c.arrange(r);
    shown.clear();
    const std::vector<double> times = plots.Slot[1].X;
    EXPECT_EQ(run.start(r), c.result);
    if (c.message) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].first, c.message);
      EXPECT_EQ(shown[0].second, Kind::Refusal);
      EXPECT_EQ(plots.Slot[1].X, times);  // the traces were not touched
    } else {
      EXPECT_TRUE(shown.empty());
    }
    EXPECT_EQ(run.state(), State::Idle);
    EXPECT_EQ(installed.right.held(), c.result == Result::Busy);
    EXPECT_EQ(shots, 0);
    EXPECT_TRUE(instruments.moves.empty());
    EXPECT_EQ(board.simAnalogInput().state(), BoardState::Idle);
  }
  EXPECT_TRUE(states.empty());
  EXPECT_TRUE(ends.empty());
}

// A run deleted during a monochromator's move (its window closed meanwhile) is not touched again:
// the fixed monochromator's move at Run, the scanned one's first move, and its move after a shot.
TEST_F(ScanKineticRunTest, ARunDeletedDuringAMoveIsNotTouchedAgain) {
  struct Case {
    const char* name;
    std::size_t moveIndex;  // the move during which the run goes
  };
  const Case cases[] = {{"the fixed monochromator at Run", 0},
                        {"the first wavelength", 1},
                        {"the next shot's wavelength", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    instruments.moves.clear();
    auto* doomed = new ScanKineticRun(installed, instruments, scan, plots);
    instruments.onMove = [&](std::size_t index) {
      if (index == c.moveIndex) delete std::exchange(doomed, nullptr);
    };
    doomed->start(request);
    for (int i = 0; doomed && i < 3 && fireShot(); ++i) {
    }
    instruments.onMove = nullptr;
    ASSERT_EQ(doomed, nullptr);
    EXPECT_FALSE(installed.right.held());
    board.simAnalogInput().stop();
    ucn::ShotControlOf(ucn::Shots()).GlobalShotPending = 0;
  }
}

// The handlers of a run's signals that show a box or save: the question about an unsaved scan,
// the start's handler, the board's refusal to start, the handler of a wavelength's progress, the
// request of a shot (whose download lets events run), the autosave of a wavelength's shots, a
// board error's message and the end.
enum class At {
  Discard,
  Starting,
  BoardRefusal,
  Progress,
  ShotRequest,
  Autosave,
  BoardMessage,
  Ended
};
struct HandlerWait {
  const char* name;
  At at;
  const char* failing = "";  // the board call that refuses Run
};
const HandlerWait kHandlerWaits[] = {
    {"the question about an unsaved scan", At::Discard},
    {"the start's handler", At::Starting},
    {"the board's refusal to configure", At::BoardRefusal, "ai.configure"},
    {"the board's refusal to start", At::BoardRefusal, "ai.start"},
    {"the handler of a wavelength's progress", At::Progress},
    {"the request of a shot", At::ShotRequest},
    {"the autosave of a wavelength", At::Autosave},
    {"a board error's message", At::BoardMessage},
    {"the handler of the end", At::Ended}};

// A run deleted (its window closed) in any of those handlers is not touched again, and leaves
// the board at rest and the right free.
TEST_F(ScanKineticRunTest, ARunDeletedInAHandlerOfItsSignalsIsNotTouchedAgain) {
  data::gSavePlus.AutoSaveTraces = core::kTrue;
  data::gSavePlus.ConfirmOverwrite = core::kTrue;
  for (const HandlerWait& c : kHandlerWaits) {
    SCOPED_TRACE(c.name);
    board.restart();
    board.setManualClock(true);
    board.setAutoTriggerDelayMs(-1);
    shots = served = 0;
    QObject window;
    auto* doomed = new ScanKineticRun(installed, instruments, scan, plots);
    const auto closeAt = [&](At where) {
      if (where == c.at && doomed) delete std::exchange(doomed, nullptr);
    };
    doomed->confirmDiscardUnsaved = [&] {
      closeAt(At::Discard);
      return true;
    };
    QObject::connect(doomed, &ScanKineticRun::starting, &window, [&] { closeAt(At::Starting); });
    QObject::connect(doomed, &ScanKineticRun::message, &window, [&](const std::string&, Kind kind) {
      closeAt(kind == Kind::BoardError ? At::BoardRefusal : At::BoardMessage);
    });
    QObject::connect(doomed, &ScanKineticRun::progress, &window, [&] { closeAt(At::Progress); });
    QObject::connect(&ucn::Shots(), &ucn::ShotController::shotRequested, &window,
                     [&] { closeAt(At::ShotRequest); });
    QObject::connect(doomed, &ScanKineticRun::autoSaveDue, &window, [&] { closeAt(At::Autosave); });
    QObject::connect(doomed, &ScanKineticRun::ended, &window, [&](End) { closeAt(At::Ended); });
    if (*c.failing) board.failOn(c.failing, platform::kBoardOverrun);
    doomed->start(request);
    for (int i = 0; doomed && i < 2 && fireShot(); ++i) {
    }
    if (doomed && board.trigger()) board.injectError(platform::kBoardOverrun, "test");
    if (doomed) doomed->stop();
    EXPECT_EQ(doomed, nullptr);
    EXPECT_TRUE(data::gSavePlus.ConfirmOverwrite);
    EXPECT_FALSE(installed.right.held());
    EXPECT_EQ(board.simAnalogInput().state(), BoardState::Idle);
    delete doomed;
    board.clearFailures();
    ucn::ShotControlOf(ucn::Shots()).GlobalShotPending = 0;
  }
  data::gSavePlus.AutoSaveTraces = core::kFalse;
}

// Stop then Run pressed in any of those handlers: what the stopped run does after the handler
// touches nothing of the new run (its board, its right, its shots, its end), which asks for its
// own first shot and takes it. In the question and the start's handler nothing has started: Stop
// ends nothing, Run is refused as busy with the start under way, and that start goes on.
TEST_F(ScanKineticRunTest, StopThenRunInAHandlerOfItsSignalsLeavesTheNewRunItsOwn) {
  data::gSavePlus.AutoSaveTraces = core::kTrue;
  data::gSavePlus.ConfirmOverwrite = core::kTrue;
  for (const HandlerWait& c : kHandlerWaits) {
    SCOPED_TRACE(c.name);
    restartForACase();
    shown.clear();
    bool pressed = false;
    std::optional<Result> again;
    std::size_t logAtRestart = 0, endsAtRestart = 0;
    int shotsBeforeRestart = 0;
    const auto pressAt = [&](At where) {
      if (where != c.at || std::exchange(pressed, true)) return;
      run.stop();
      board.clearFailures();
      ucn::ShotControlOf(ucn::Shots()).GlobalShotPending = 0;
      ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
      served = shotsBeforeRestart = shots;
      again = run.start(request);
      logAtRestart = board.log().size();
      endsAtRestart = ends.size();
    };
    QObject window;
    run.confirmDiscardUnsaved = [&] {
      pressAt(At::Discard);
      return true;
    };
    QObject::connect(&run, &ScanKineticRun::starting, &window, [&] { pressAt(At::Starting); });
    QObject::connect(&run, &ScanKineticRun::message, &window, [&](const std::string&, Kind kind) {
      pressAt(kind == Kind::BoardError ? At::BoardRefusal : At::BoardMessage);
    });
    QObject::connect(&run, &ScanKineticRun::progress, &window, [&] { pressAt(At::Progress); });
    QObject::connect(&ucn::Shots(), &ucn::ShotController::shotRequested, &window,
                     [&] { pressAt(At::ShotRequest); });
    QObject::connect(&run, &ScanKineticRun::autoSaveDue, &window, [&] { pressAt(At::Autosave); });
    QObject::connect(&run, &ScanKineticRun::ended, &window, [&](End) { pressAt(At::Ended); });
    if (*c.failing) board.failOn(c.failing, platform::kBoardOverrun);
    const Result first = run.start(request);
    for (int i = 0; !pressed && i < 2 && fireShot(); ++i) {
    }
    if (!pressed && board.trigger()) board.injectError(platform::kBoardOverrun, "test");
    if (!pressed) run.stop();
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(again.has_value());
    if (c.at == At::Discard || c.at == At::Starting) {
      EXPECT_EQ(*again, Result::Busy);
      EXPECT_EQ(first, Result::Started);
      logAtRestart = board.log().size();
    } else {
      EXPECT_EQ(*again, Result::Started);
    }
    EXPECT_EQ(run.state(), State::WaitingForShot) << "the stopped run ended the new one";
    EXPECT_TRUE(installed.right.held()) << "the stopped run gave the new one's right back";
    EXPECT_EQ(ends.size(), endsAtRestart) << "the stopped run ended the new one";
    EXPECT_EQ(shots, shotsBeforeRestart + 1) << "not the new run's one shot asked for";
    for (std::size_t i = logAtRestart; i < board.log().size(); ++i)
      ADD_FAILURE() << "the stopped run called the new run's board: " << board.log()[i];
    EXPECT_EQ(board.simAnalogInput().state(), BoardState::Armed);
    // The new run's own shot.
    EXPECT_TRUE(fireShot());
    run.confirmDiscardUnsaved = nullptr;
    run.stop();
    EXPECT_TRUE(atRest());
    board.clearFailures();
    ucn::ShotControlOf(ucn::Shots()).GlobalShotPending = 0;
  }
  data::gSavePlus.AutoSaveTraces = core::kFalse;
}

// Stop alone pressed in a handler of the running scan's signals: the run ends there, once, and
// acquires nothing after its Stop (no move to the next wavelength, no shot asked for, no call of
// the board).
TEST_F(ScanKineticRunTest, StopInAHandlerOfItsSignalsEndsTheRunAndAcquiresNothingAfter) {
  data::gSavePlus.AutoSaveTraces = core::kTrue;
  data::gSavePlus.ConfirmOverwrite = core::kTrue;
  for (const HandlerWait& c : kHandlerWaits) {
    // Nothing has started in the question and the start's handler: Stop ends nothing there.
    if (c.at == At::Discard || c.at == At::Starting) continue;
    SCOPED_TRACE(c.name);
    restartForACase();
    instruments.moves.clear();
    bool pressed = false;
    AtStop atStop;
    QObject window;
    const auto pressAt = [&](At where) {
      if (where != c.at || std::exchange(pressed, true)) return;
      atStop = pressStop();
    };
    QObject::connect(&run, &ScanKineticRun::message, &window, [&](const std::string&, Kind kind) {
      pressAt(kind == Kind::BoardError ? At::BoardRefusal : At::BoardMessage);
    });
    QObject::connect(&run, &ScanKineticRun::progress, &window, [&] { pressAt(At::Progress); });
    QObject::connect(&ucn::Shots(), &ucn::ShotController::shotRequested, &window,
                     [&] { pressAt(At::ShotRequest); });
    QObject::connect(&run, &ScanKineticRun::autoSaveDue, &window, [&] { pressAt(At::Autosave); });
    QObject::connect(&run, &ScanKineticRun::ended, &window, [&](End) { pressAt(At::Ended); });
    if (*c.failing) board.failOn(c.failing, platform::kBoardOverrun);
    (void)run.start(request);
    for (int i = 0; !pressed && i < 2 && fireShot(); ++i) {
    }
    if (!pressed && board.trigger()) board.injectError(platform::kBoardOverrun, "test");
    if (!pressed) run.stop();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(ends.size(), 1u) << "the run ended more than once";
    expectNothingAfter(atStop);
    board.clearFailures();
    ucn::ShotControlOf(ucn::Shots()).GlobalShotPending = 0;
  }
  data::gSavePlus.AutoSaveTraces = core::kFalse;
}

// The signals whose handlers run no events may still end the run: Stop called from one of them
// (a window stopping on what it was shown) leaves nothing acquired after it either.
TEST_F(ScanKineticRunTest, StopInAHandlerThatRunsNoEventsEndsTheRunAndAcquiresNothingAfter) {
  enum class Signal { DataEvent, AcquiringShot, PointsReady, ShotComplete, WaitingForShot };
  const struct {
    const char* name;
    Signal at;
  } cases[] = {{"a data event", Signal::DataEvent},
               {"the state's change to acquiring a shot", Signal::AcquiringShot},
               {"points ready to redraw", Signal::PointsReady},
               {"a shot complete", Signal::ShotComplete},
               {"the state's change to waiting for the next shot", Signal::WaitingForShot}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restartForACase();
    instruments.moves.clear();
    bool pressed = false;
    AtStop atStop;
    QObject window;
    const auto pressAt = [&](Signal where) {
      if (where != c.at || std::exchange(pressed, true)) return;
      atStop = pressStop();
    };
    QObject::connect(&run, &ScanKineticRun::dataEvent, &window,
                     [&] { pressAt(Signal::DataEvent); });
    QObject::connect(&run, &ScanKineticRun::pointsReady, &window,
                     [&] { pressAt(Signal::PointsReady); });
    QObject::connect(&run, &ScanKineticRun::shotComplete, &window,
                     [&] { pressAt(Signal::ShotComplete); });
    QObject::connect(&run, &ScanKineticRun::stateChanged, &window, [&](State now, State before) {
      if (now == State::AcquiringShot) pressAt(Signal::AcquiringShot);
      if (now == State::WaitingForShot && before == State::AcquiringShot)
        pressAt(Signal::WaitingForShot);
    });
    ASSERT_EQ(run.start(request), Result::Started);
    for (int i = 0; !pressed && i < 2 && fireShot(); ++i) {
    }
    ASSERT_TRUE(pressed);
    EXPECT_EQ(ends, std::vector<End>{End::Stopped});
    expectNothingAfter(atStop);
    ucn::ShotControlOf(ucn::Shots()).GlobalShotPending = 0;
  }
}

TEST_F(ScanKineticRunTest, StopInEachStateEndsTheRunAndNoShotFollows) {
  // Shots of 1 s come in two events: a run is in AcquiringShot between them.
  request.Setup.Points[1] = 1000;
  setScan(400, 500, 10, 1);
  struct Case {
    const char* name;
    std::function<void()> reach;
    State before;
  };
  const Case cases[] = {
      {"waiting for the first shot", [] {}, State::WaitingForShot},
      {"acquiring a shot",
       [this] {
         served = shots;
         ASSERT_TRUE(board.trigger());
         ASSERT_TRUE(board.deliverBlock());
       },
       State::AcquiringShot},
      {"waiting for the controller poll",
       [this] {
         ucn::Shots().setShotState(ucn::ShotController::ShotState::Running);
         ASSERT_TRUE(fireShot());
         ASSERT_TRUE(ucn::ShotControlOf(ucn::Shots()).GlobalShotPending);
       },
       State::WaitingForShot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
    shots = served = 0;
    ends.clear();
    ASSERT_EQ(run.start(request), Result::Started);
    c.reach();
    ASSERT_EQ(run.state(), c.before);
    const int requested = shots;
    const int beepsBefore = beeps;
    run.stop();
    EXPECT_EQ(ends, std::vector<End>{End::Stopped});
    EXPECT_TRUE(atRest());
    EXPECT_EQ(beeps, beepsBefore + 1);
    // The poll's late call and a late block find the run at rest.
    ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
    run.shotDue();
    EXPECT_EQ(shots, requested);
    EXPECT_FALSE(board.trigger());
    run.stop();  // at rest: nothing
    EXPECT_EQ(ends.size(), 1u);
  }
}

// Stop then Run pressed while a monochromator's move lets events run: the move's caller goes no
// further, and the new run is left its own start: one shot asked for, its board armed, no
// message, the progress of its own first wavelength only.
TEST_F(ScanKineticRunTest, StopThenRunInsideAMoveLeavesTheNewRunItsOwnStart) {
  setScan(400, 500, 10, 1);
  struct Case {
    const char* name;
    std::size_t moveIndex;  // the move during which Stop and Run are pressed
  };
  const Case cases[] = {{"the fixed monochromator at Run", 0},
                        {"the first wavelength", 1},
                        {"the next shot's wavelength", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
    instruments.moves.clear();
    shots = served = 0;
    shown.clear();
    progress.clear();
    bool pressed = false;
    int shotsAtRun = 0;
    instruments.onMove = [&](std::size_t index) {
      if (index != c.moveIndex || pressed) return;
      pressed = true;
      run.stop();
      board.simAnalogInput().stop();
      ucn::ShotControlOf(ucn::Shots()).GlobalShotPending = 0;
      shotsAtRun = shots;
      progress.clear();
      ASSERT_EQ(run.start(request), Result::Started);
    };
    ASSERT_EQ(run.start(request), Result::Started);
    for (int i = 0; !pressed && i < 3 && fireShot(); ++i) {
    }
    instruments.onMove = nullptr;
    ASSERT_TRUE(pressed);
    EXPECT_EQ(run.state(), State::WaitingForShot);
    EXPECT_EQ(shots, shotsAtRun + 1) << "a shot asked for by the stopped run's move";
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0][0], 400);
    EXPECT_EQ(board.simAnalogInput().state(), BoardState::Armed);
    run.stop();
    board.simAnalogInput().stop();
    ucn::ShotControlOf(ucn::Shots()).GlobalShotPending = 0;
  }
}

TEST_F(ScanKineticRunTest, AShotTheControllerIsNotReadyForIsLeftToItsPoll) {
  ASSERT_EQ(run.start(request), Result::Started);
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Running);
  ASSERT_TRUE(fireShot());
  EXPECT_TRUE(ucn::ShotControlOf(ucn::Shots()).GlobalShotPending);
  EXPECT_EQ(shots, 1);
  EXPECT_EQ(run.state(), State::WaitingForShot);
  EXPECT_EQ(board.simAnalogInput().state(), BoardState::Armed);
  // The poll asks for it once the controller is ready; the run hears the poll itself.
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
  ucn::ShotControlOf(ucn::Shots()).GlobalShotPending = 0;
  emit ucn::Shots().globalShotDue();
  EXPECT_EQ(shots, 2);
  EXPECT_EQ(progress.back(), (std::vector<float>{400, 2, 2}));
  ASSERT_TRUE(fireShot());
  EXPECT_FALSE(ucn::ShotControlOf(ucn::Shots()).GlobalShotPending);
  EXPECT_EQ(shots, 3);
  run.stop();
  // Once the run has ended, the poll's call asks for nothing.
  emit ucn::Shots().globalShotDue();
  EXPECT_EQ(shots, 3);
}

TEST_F(ScanKineticRunTest, EachFailureEndsTheRunAndKeepsTheRowsFilled) {
  struct Case {
    const char* name;
    std::function<void()> arrange;  // before Run
    std::function<void()> act;      // after Run
    End end;
    std::size_t rows;     // rows filled
    const char* context;  // of the board's message; null: no message
    Kind kind = Kind::BoardError;
  };
  const Case cases[] = {
      {"board configuration", [this] { board.failOn("ai.configure", platform::kBoardOverrun); },
       [] {}, End::BoardError, 0, "Context: Analog input configuration"},
      {"board start", [this] { board.failOn("ai.start", platform::kBoardOverrun); }, [] {},
       End::BoardError, 0, "Context: Analog input start"},
      {"board error during a shot", [] {},
       [this] {
         ASSERT_TRUE(fireShot());
         ASSERT_TRUE(fireShot());
         ASSERT_TRUE(board.trigger());
         board.injectError(platform::kBoardOverrun, "test");
       },
       End::BoardError, 1, "Context: test", Kind::BoardEvent},
      {"monochromator stuck at 410 nm", [this] { instruments.failAt = 410; },
       [this] {
         ASSERT_TRUE(fireShot());
         ASSERT_TRUE(fireShot());
       },
       End::MonochromatorFailed, 1, nullptr},
      {"monochromator stuck at the first wavelength", [this] { instruments.failAt = 400; },
       [this] { EXPECT_EQ(shots, 0); }, End::MonochromatorFailed, 0, nullptr},
      {"value not above 0 on a log axis",
       [this] {
         board.setSignal(0, sim::SimSignal::Constant(-1));
         run.setLogY(true);
       },
       [this] { ASSERT_TRUE(fireShot()); }, End::LogAxisError, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board.restart();
    board.setManualClock(true);
    board.setNoiseEnabled(false);
    board.setAutoTriggerDelayMs(-1);
    board.setSignal(0, sim::SimSignal::Custom([this](double) { return level(); }));
    instruments.failAt = -1;
    run.setLogY(false);
    shots = served = 0;
    ends.clear();
    shown.clear();
    c.arrange();
    ASSERT_EQ(run.start(request), Result::Started);
    c.act();
    EXPECT_EQ(ends, std::vector<End>{c.end});
    EXPECT_TRUE(atRest());
    data::Data3D d;
    CopyScanData(scan, d);
    ASSERT_EQ(d.wavelengthCount(), 3u);  // the planned rows, those not filled at 0
    EXPECT_NEAR(d.value(0, 99), c.rows >= 1 ? 1.15 : 0, 1e-6);
    EXPECT_EQ(d.value(1, 99), 0);
    if (c.context) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].second, c.kind);
      if (c.kind == Kind::BoardError) {
        EXPECT_EQ(shown[0].first.rfind("Acquisition error : ", 0), 0u) << shown[0].first;
      }
      EXPECT_NE(shown[0].first.find(c.context), std::string::npos) << shown[0].first;
    } else {
      EXPECT_TRUE(shown.empty());
    }
  }
}

// Whether the headers take the stopped flow's texts is what the instruments handed say is
// installed; the profile's flag, set the other way, changes nothing.
TEST_F(ScanKineticRunTest, TheShotTextsFollowTheStoppedFlowOfTheInstrumentsHanded) {
  ucn::gShotMixerText = "mixer";
  for (const bool stoppedFlow : {true, false}) {
    SCOPED_TRACE(stoppedFlow);
    installed.installed.stoppedFlow = stoppedFlow;
    core::SetInstalledDevices(stoppedFlow ? 0 : core::kStoppedFlowDevice);
    plots.Slot[1].Header.SfTitle.clear();
    ASSERT_EQ(run.start(request), Result::Started);
    EXPECT_EQ(plots.Slot[1].Header.SfTitle, stoppedFlow ? "mixer" : "");
    run.stop();
  }
}

// The spectrometer of the instruments handed: a move is checked only on a scanning spectrometer
// (and the emission monochromator only when it is in use), the detectors set up only on a
// ZEL-450, whatever the profile says.
TEST(InstalledSpectrometerTest, ChecksAndSetsUpWhatTheInstallationHas) {
  class Drivers final : public fxtest::BoardServices {
   public:
    bool MoveMonochromator(std::int16_t index, float nm, const spectro::MotionClaim*) override {
      if (arrives) spectro::gCurrentWavelengths[index == 1 ? 1 : 0] = nm;
      // As the drive: a move of an emission monochromator not in use is no move, and done.
      return arrives || (index == 1 && !emission);
    }
    bool emissionMonochromatorInUse() const override { return emission; }
    void ApplyDetectorSettings(std::int16_t, std::int16_t&, std::int16_t&, std::int16_t&,
                               std::int16_t&, std::int16_t&, std::int16_t&,
                               std::int16_t&) override {
      ++settings;
    }
    void ApplyDetectorGain(std::int16_t code) override { gains.push_back(code); }
    bool arrives = false;
    bool emission = false;
    int settings = 0;
    std::vector<std::int16_t> gains;
  };
  struct Case {
    const char* name;
    bool zel450, zel200, emission;
    std::int16_t monochromator;
    bool arrives;
    bool moved;  // what moveMonochromator says
  };
  const Case cases[] = {
      {"no scanning spectrometer", false, false, true, 0, false, true},
      {"ZEL-450, excitation stuck", true, false, false, 0, false, false},
      {"ZEL-200/M, excitation stuck", false, true, false, 0, false, false},
      {"ZEL-450, excitation there", true, false, false, 0, true, true},
      {"ZEL-450, emission not in use", true, false, false, 1, false, true},
      {"ZEL-450, emission in use and stuck", true, false, true, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spectro::gCurrentWavelengths = {0, 0};
    Drivers drivers;
    drivers.arrives = c.arrives;
    drivers.emission = c.emission;
    fxtest::FakeInstruments handed;
    handed.services = &drivers;
    handed.installed.zel450 = c.zel450;
    handed.installed.zel200 = c.zel200;
    // The profile says the opposite of what is handed.
    core::SetInstalledDevices((c.zel450 ? 0 : core::kZel450Device) |
                              (c.zel200 ? 0 : core::kZel200Device));
    InstalledSpectrometer spectrometer(handed);
    EXPECT_EQ(spectrometer.moveMonochromator(c.monochromator, 450), c.moved);
    spectrometer.setUpDetectors(0.001);
    EXPECT_EQ(drivers.settings, c.zel450 ? 1 : 0);
    EXPECT_EQ(drivers.gains, c.zel450 ? std::vector<std::int16_t>{spectro::GetFilterCode(0.001)}
                                      : std::vector<std::int16_t>{});
  }
}

// Two runs made over one spectrometer (a window's run made again), the later one deleted: a run
// that is only made takes no moves over, and none is made under the claim of a deleted run.
TEST(InstalledSpectrometerTest, ARunMadeOrDeletedLeavesTheSpectrometersMovesAsTheyWere) {
  class Drivers final : public fxtest::BoardServices {
   public:
    bool MoveMonochromator(std::int16_t, float, const spectro::MotionClaim* claim) override {
      claims.push_back(claim);
      return true;
    }
    std::vector<const spectro::MotionClaim*> claims;
  };
  Drivers drivers;
  fxtest::FakeInstruments handed;
  handed.services = &drivers;
  InstalledSpectrometer spectrometer(handed);
  ScanRun scan;
  data::PlotSet plots;
  ScanKineticRun first{handed, spectrometer, scan, plots};
  auto second = std::make_unique<ScanKineticRun>(handed, spectrometer, scan, plots);
  ASSERT_TRUE(spectrometer.moveMonochromator(0, 450));
  EXPECT_EQ(drivers.claims.back(), nullptr) << "a run only made took the moves over";
  second.reset();
  ASSERT_TRUE(spectrometer.moveMonochromator(0, 460));
  EXPECT_EQ(drivers.claims.back(), nullptr) << "moved under the claim of a deleted run";
}

// The run's move asked while a typed move still turns the excitation monochromator (its motor
// settling a new direction, events running): the mover refuses it, and where the drive says the
// monochromator stands is still where the typed move began, which may be the very wavelength the
// run asked for. The run must not take the refusal for a move done: its shots would be stored at
// that wavelength while the monochromator goes where the typed move goes.
TEST(InstalledSpectrometerTest, AMoveRefusedInsideAnotherIsNotTakenForAMoveDone) {
  fxtest::ScriptedClock clock;
  platform::Clock* previousClock = spectro::SetDriverClock(&clock);
  sim::SimBoard board;
  board.setNoiseEnabled(false);
  board.digitalIO().setLineDirections(0, 87);
  fxtest::BoardServices drivers(board);
  drivers.findings().speedFactor() = 1;
  spectro::SetMonochromatorPosition(drivers.findings(), 0, 400);
  board.setStepperPosition(0, 400 * 16);
  drivers.findings().position().direction = {0, 0};  // last moved upwards
  fxtest::FakeInstruments handed;
  handed.services = &drivers;
  handed.installed.zel450 = true;
  InstalledSpectrometer spectrometer(handed);
  fxtest::MsgBoxAnswerer answers;

  std::optional<bool> runMoved;
  QObject context;
  clock.callAfter(50, &context, [&] { runMoved = spectrometer.moveMonochromator(0, 400); });
  ASSERT_TRUE(drivers.MoveMonochromator(0, 300));  // typed: down, the motor settles 250 ms
  ASSERT_TRUE(runMoved.has_value());
  EXPECT_FALSE(*runMoved) << "the run stores its shots at 400 nm; the monochromator stands at "
                          << board.stepperPosition(0) / 16.0 << " nm";
  EXPECT_EQ(answers.texts(), std::vector<std::string>{spectro::kMoveUnderWayText});
  spectro::SetDriverClock(previousClock);
}

// The reference: each averaging window ends on the scripted clock, as time moves on by a
// window at every third turn of the event loop.
class ReferenceRecordingTest : public ScanKineticRunTest {
 protected:
  void SetUp() override {
    ScanKineticRunTest::SetUp();
    board.setSignal(0, sim::SimSignal::Constant(2.5));
    board.analogInputPoint().addChannels({"0:7", 10.0, -10.0, 2, platform::kNoCoupling});
    run.setClock(&clock);
    QObject::connect(&ticker, &QTimer::timeout, [this] {
      if (++turns % 3 == 0) clock.runFor(100);
    });
    ticker.start(0);
  }
  void TearDown() override {
    ticker.stop();
    run.setClock(nullptr);
    ScanKineticRunTest::TearDown();
  }

  fxtest::ScopedCoreApp app;
  fxtest::ScriptedClock clock;
  QTimer ticker;
  int turns = 0;
};

// The waits of a reference recording: the emission monochromator's move, a move of the sweep,
// the wavelength shown, a point drawn, and the events served during a point's window.
enum class SweepAt { EmissionMove, SweepMove, Wavelength, Point, Window };
const std::pair<const char*, SweepAt> kSweepWaits[] = {
    {"the emission move", SweepAt::EmissionMove},
    {"a move of the sweep", SweepAt::SweepMove},
    {"the wavelength shown", SweepAt::Wavelength},
    {"a point drawn", SweepAt::Point},
    {"a point's window", SweepAt::Window}};

// A run deleted (its window closed) while it records its reference returns without touching
// itself again and gives the right back.
TEST_F(ReferenceRecordingTest, ARunDeletedDuringItsSweepIsNotTouchedAgain) {
  using At = SweepAt;
  for (const auto& [name, at] : kSweepWaits) {
    SCOPED_TRACE(name);
    QObject window;
    auto* doomed = new ScanKineticRun(installed, instruments, scan, plots);
    doomed->setClock(&clock);
    const auto closeAt = [&, at = at](At where) {
      if (where == at && doomed) delete std::exchange(doomed, nullptr);
    };
    instruments.onMove = [&](std::size_t) { closeAt(At::EmissionMove); };
    instruments.onReferenceMove = [&](float nm) {
      if (nm == 301) closeAt(At::SweepMove);
    };
    QObject::connect(doomed, &ScanKineticRun::referenceWavelength, &window,
                     [&](std::int16_t) { closeAt(At::Wavelength); });
    QObject::connect(doomed, &ScanKineticRun::referencePoint, &window,
                     [&](const ReferenceSpectrum&, std::int32_t) { closeAt(At::Point); });
    if (at == At::Window) QTimer::singleShot(0, &window, [&] { closeAt(At::Window); });
    ReferenceSpectrum ref;
    EXPECT_FALSE(doomed->recordReference(ref, 300, 302, 0, 450.f));
    EXPECT_EQ(doomed, nullptr);
    EXPECT_FALSE(installed.right.held());
    EXPECT_EQ(ref.RefPointCount, 0) << "a sweep cut by the close records nothing";
    instruments.onMove = nullptr;
    instruments.onReferenceMove = nullptr;
  }
}

// Stop then Run pressed in any of those waits: the recording is no scan that Stop ends, and Run
// is refused as busy with it; the reference is recorded whole, and Run then starts.
TEST_F(ReferenceRecordingTest, StopThenRunDuringItsSweepIsRefusedUntilTheReferenceIsRecorded) {
  using At = SweepAt;
  for (const auto& [name, at] : kSweepWaits) {
    SCOPED_TRACE(name);
    QObject window;
    bool pressed = false;
    std::optional<Result> again;
    const auto pressAt = [&, at = at](At where) {
      if (where != at || std::exchange(pressed, true)) return;
      run.stop();
      again = run.start(request);
    };
    instruments.onMove = [&](std::size_t) { pressAt(At::EmissionMove); };
    instruments.onReferenceMove = [&](float nm) {
      if (nm == 301) pressAt(At::SweepMove);
    };
    QObject::connect(&run, &ScanKineticRun::referenceWavelength, &window,
                     [&](std::int16_t) { pressAt(At::Wavelength); });
    QObject::connect(&run, &ScanKineticRun::referencePoint, &window,
                     [&](const ReferenceSpectrum&, std::int32_t) { pressAt(At::Point); });
    if (at == At::Window) QTimer::singleShot(0, &window, [&] { pressAt(At::Window); });
    ReferenceSpectrum ref;
    EXPECT_TRUE(run.recordReference(ref, 300, 302, 0, 450.f));
    instruments.onMove = nullptr;
    instruments.onReferenceMove = nullptr;
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, Result::Busy);
    EXPECT_EQ(ref.RefPointCount, 3) << "the reference not recorded whole";
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(run.state(), State::Idle);
    EXPECT_FALSE(installed.right.held());
    request.ReferenceAvailable = true;
    request.Reference = ref;
    ASSERT_EQ(run.start(request), Result::Started);
    run.stop();
    EXPECT_TRUE(atRest());
    ends.clear();
  }
}

TEST_F(ReferenceRecordingTest, EveryNanometreIsTheMeanOfItsWindow) {
  std::vector<std::int16_t> shownWavelengths;
  std::vector<std::int32_t> points;
  QObject::connect(&run, &ScanKineticRun::referenceWavelength, &peer,
                   [&](std::int16_t nm) { shownWavelengths.push_back(nm); });
  QObject::connect(&run, &ScanKineticRun::referencePoint, &peer,
                   [&](const ReferenceSpectrum&, std::int32_t k) { points.push_back(k); });
  ReferenceSpectrum ref;
  ASSERT_TRUE(run.recordReference(ref, 300, 303, 0));
  EXPECT_EQ(ref.RefPointCount, 4);
  EXPECT_EQ(ref.RefX[4], 303);
  for (int k = 1; k <= 4; ++k) EXPECT_NEAR(ref.RefY[static_cast<std::size_t>(k)], 2.5, 1e-9);
  EXPECT_EQ(instruments.referenceMoves, (std::vector<float>{300, 301, 302, 303}));
  EXPECT_EQ(shownWavelengths, (std::vector<std::int16_t>{300, 301, 302, 303}));
  EXPECT_EQ(points, (std::vector<std::int32_t>{1, 2, 3, 4}));
  EXPECT_GE(clock.nowMs(), 400);
}

TEST_F(ReferenceRecordingTest, AFailureKeepsThePreviousSpectrum) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"board read", [this] { board.failOn("aipoint.read", platform::kBoardOverrun); }},
      {"monochromator", [this] { instruments.failAt = 301; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReferenceSpectrum ref;
    ref.RefPointCount = 1;
    ref.RefX = {0, 250};
    ref.RefY = {0, 1};
    c.arrange();
    EXPECT_FALSE(run.recordReference(ref, 300, 302, 0));
    EXPECT_EQ(ref.RefPointCount, 1);
    EXPECT_EQ(ref.RefX[1], 250);
    board.clearFailures();
    instruments.failAt = -1;
  }
}

// The reference is recorded with the emission monochromator where the shots will have it: it
// goes there before the first point, and a recording it cannot go there for records nothing.
TEST_F(ReferenceRecordingTest, TheEmissionMonochromatorStandsAtTheShotsWavelength) {
  // The detector sees the emission wavelength.
  board.setSignal(0, sim::SimSignal::Custom([this](double) { return instruments.at[1] / 100.0; }));
  instruments.at[1] = 330;
  ReferenceSpectrum ref;
  ASSERT_TRUE(run.recordReference(ref, 300, 302, 0, 450.f));
  EXPECT_EQ(instruments.moves, (std::vector<std::pair<std::int16_t, float>>{{1, 450.f}}));
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(ref.RefY[static_cast<std::size_t>(k)], 4.5, 1e-9) << k;

  instruments.failEmissionAt = 500;
  ReferenceSpectrum kept = ref;
  EXPECT_FALSE(run.recordReference(ref, 300, 302, 0, 500.f));
  EXPECT_EQ(ref.RefY, kept.RefY);
  EXPECT_EQ(instruments.referenceMoves.size(), 3u) << "no point recorded";
}

// The recording is a state of the run, which holds the board through it as through a scan: Run
// and a second recording are refused until it ends.
TEST_F(ReferenceRecordingTest, TheRecordingIsAStateOfTheRunThatHoldsTheBoard) {
  State during = State::Idle;
  bool busyDuring = false;
  Result startDuring = Result::Started;
  bool nestedRecorded = true;
  QObject::connect(&run, &ScanKineticRun::referencePoint, &peer,
                   [&](const ReferenceSpectrum&, std::int32_t k) {
                     if (k != 1) return;
                     during = run.state();
                     busyDuring = installed.right.held();
                     startDuring = run.start(request);
                     ReferenceSpectrum other;
                     nestedRecorded = run.recordReference(other, 400, 401, 0);
                   });
  ReferenceSpectrum ref;
  ASSERT_TRUE(run.recordReference(ref, 300, 302, 0));
  EXPECT_EQ(during, State::RecordingReference);
  EXPECT_TRUE(busyDuring);
  EXPECT_EQ(startDuring, Result::Busy);
  EXPECT_FALSE(nestedRecorded);
  EXPECT_EQ(shots, 0);
  EXPECT_EQ(instruments.referenceMoves, (std::vector<float>{300, 301, 302}));
  EXPECT_EQ(states, (std::vector<State>{State::RecordingReference, State::Idle}));
  EXPECT_FALSE(installed.right.held());
  // Stop and a late poll call find no scan to end.
  run.stop();
  run.shotDue();
  EXPECT_TRUE(ends.empty());
  EXPECT_EQ(shots, 0);
}

// Over the board it is handed and no syringe controller, with neither installed for the
// process: Run is refused with the message of a controller that is not ready (nothing armed,
// no shot asked), and the reference is recorded from the handed board.
TEST_F(ReferenceRecordingTest, WithoutAControllerRunIsRefusedAndTheReferenceIsRecorded) {
  const fxtest::NothingInstalled nothingInstalled;
  installed.devices.handOnly(board);
  EXPECT_EQ(run.start(request), Result::Refused);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, kUcnNotReadyMessage);
  EXPECT_FALSE(installed.right.held());
  EXPECT_EQ(board.simAnalogInput().state(), BoardState::Idle);
  EXPECT_TRUE(instruments.moves.empty());
  ReferenceSpectrum ref;
  ASSERT_TRUE(run.recordReference(ref, 300, 302, 0));
  ASSERT_EQ(ref.RefPointCount, 3);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(ref.RefY[static_cast<std::size_t>(k)], 2.5, 1e-9);
  EXPECT_FALSE(installed.right.held());
}

// While an acquisition holds the board, this run's scan or another window's, nothing is
// recorded and the previous spectrum is kept.
TEST_F(ReferenceRecordingTest, NothingIsRecordedWhileTheBoardIsHeld) {
  struct Case {
    const char* name;
    std::function<void()> hold;
    std::function<void()> release;
  };
  daq::AcquisitionHold other;  // another window's right to acquire
  const Case cases[] = {
      {"another window acquires", [&] { other = installed.right.take(); },
       [&] { other.release(); }},
      {"the run scans", [this] { ASSERT_EQ(run.start(request), Result::Started); },
       [this] { run.stop(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.hold();
    const State before = run.state();
    ReferenceSpectrum ref;
    ref.RefPointCount = 1;
    ref.RefX = {0, 250};
    ref.RefY = {0, 1};
    std::string why;
    EXPECT_FALSE(run.recordReference(ref, 300, 302, 0, 450.f, &why));
    EXPECT_EQ(ref.RefPointCount, 1);
    EXPECT_TRUE(why.empty());
    EXPECT_TRUE(instruments.referenceMoves.empty());
    EXPECT_EQ(run.state(), before);
    EXPECT_TRUE(installed.right.held());
    c.release();
  }
}

}  // namespace
}  // namespace scankin
