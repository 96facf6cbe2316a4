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
    setUpBoard();
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    installed.devices.board = &board;
    installed.installed.boardPresent = true;
    installed.installed.zel450 = true;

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
  // On the test's clock, triggered only by fireShot(); shot n reads level() on input 1.
  void setUpBoard() {
    board.setManualClock(true);
    board.setNoiseEnabled(false);
    board.setAutoTriggerDelayMs(-1);
    board.setSignal(0, sim::SimSignal::Custom([this](double) { return level(); }));
  }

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
    setUpBoard();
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

// The handlers of every signal of a run, and the other calls of a scan that let events run: the
// question about an unsaved scan, a refusal's message, the start's handler, the state's change at
// Run, a wavelength's progress, the request of a shot (whose download lets events run), the
// board's refusal, a data event, the state's change to acquiring a shot, points ready to redraw,
// the autosave of a wavelength's shots, a shot complete, the state's change to waiting for the
// next shot, a board error's message, the state's change to rest and the end.
enum class At {
  Discard,
  Refusal,
  Starting,
  RunState,
  Progress,
  ShotRequest,
  BoardRefusal,
  DataEvent,
  Acquiring,
  Points,
  Autosave,
  ShotComplete,
  NextShotState,
  BoardMessage,
  IdleState,
  Ended
};
// Where the scan stands when the handler runs: before it started (a Stop ends nothing there),
// running, or ended already.
enum class Phase { Before, Running, Ended };
struct HandlerWait {
  const char* name;
  At at;
  Phase phase;
  const char* failing = "";  // the board call that refuses Run
};
const HandlerWait kHandlerWaits[] = {
    {"the question about an unsaved scan", At::Discard, Phase::Before},
    {"a refusal's message", At::Refusal, Phase::Before},
    {"the start's handler", At::Starting, Phase::Before},
    {"the state's change at Run", At::RunState, Phase::Running},
    {"the handler of a wavelength's progress", At::Progress, Phase::Running},
    {"the request of a shot", At::ShotRequest, Phase::Running},
    {"the board's refusal to configure", At::BoardRefusal, Phase::Running, "ai.configure"},
    {"the board's refusal to start", At::BoardRefusal, Phase::Running, "ai.start"},
    {"a data event", At::DataEvent, Phase::Running},
    {"the state's change to acquiring a shot", At::Acquiring, Phase::Running},
    {"points ready to redraw", At::Points, Phase::Running},
    {"the autosave of a wavelength", At::Autosave, Phase::Running},
    {"a shot complete", At::ShotComplete, Phase::Running},
    {"the state's change to waiting for the next shot", At::NextShotState, Phase::Running},
    {"a board error's message", At::BoardMessage, Phase::Running},
    {"the state's change to rest", At::IdleState, Phase::Ended},
    {"the handler of the end", At::Ended, Phase::Ended}};

// Calls at() from the handler of each of r's signals and waits, as the window's would run.
void OnEachWait(ScanKineticRun& r, QObject& window, const std::function<void(At)>& at) {
  r.confirmDiscardUnsaved = [at] {
    // A copy: the run, and this question with it, may go in the call.
    const std::function<void(At)> call = at;
    call(At::Discard);
    return true;
  };
  QObject::connect(&r, &ScanKineticRun::message, &window, [at](const std::string&, Kind kind) {
    at(kind == Kind::Refusal      ? At::Refusal
       : kind == Kind::BoardError ? At::BoardRefusal
                                  : At::BoardMessage);
  });
  QObject::connect(&r, &ScanKineticRun::starting, &window, [at] { at(At::Starting); });
  QObject::connect(&r, &ScanKineticRun::stateChanged, &window, [at](State now, State before) {
    if (now == State::WaitingForShot) at(before == State::Idle ? At::RunState : At::NextShotState);
    if (now == State::AcquiringShot) at(At::Acquiring);
    if (now == State::Idle) at(At::IdleState);
  });
  QObject::connect(&r, &ScanKineticRun::progress, &window, [at] { at(At::Progress); });
  QObject::connect(&ucn::Shots(), &ucn::ShotController::shotRequested, &window,
                   [at] { at(At::ShotRequest); });
  QObject::connect(&r, &ScanKineticRun::dataEvent, &window, [at] { at(At::DataEvent); });
  QObject::connect(&r, &ScanKineticRun::pointsReady, &window, [at] { at(At::Points); });
  QObject::connect(&r, &ScanKineticRun::autoSaveDue, &window, [at] { at(At::Autosave); });
  QObject::connect(&r, &ScanKineticRun::shotComplete, &window, [at] { at(At::ShotComplete); });
  QObject::connect(&r, &ScanKineticRun::ended, &window, [at](End) { at(At::Ended); });
}

// A run deleted (its window closed) in any of those handlers is not touched again, and leaves
// the board at rest and the right free.
TEST_F(ScanKineticRunTest, ARunDeletedInAHandlerOfItsSignalsIsNotTouchedAgain) {
  data::gSavePlus.AutoSaveTraces = core::kTrue;
  data::gSavePlus.ConfirmOverwrite = core::kTrue;
  for (const HandlerWait& c : kHandlerWaits) {
    SCOPED_TRACE(c.name);
    restartForACase();
    if (c.at == At::Refusal) ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 5;
    QObject window;
    auto* doomed = new ScanKineticRun(installed, instruments, scan, plots);
    OnEachWait(*doomed, window, [&](At where) {
      if (where == c.at && doomed) delete std::exchange(doomed, nullptr);
    });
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
    ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 100;
    ucn::ShotControlOf(ucn::Shots()).GlobalShotPending = 0;
  }
  data::gSavePlus.AutoSaveTraces = core::kFalse;
}

// Stop, and Stop then Run, pressed in the handler of each of those. Stop: the run ends there,
// stopped, once, and nothing of it follows (no move, no shot asked for, no call of the board, no
// message); where the scan has not started yet Stop ends nothing and the start goes on, and where
// it has ended Stop does nothing. Stop then Run: what the stopped run does after the handler
// touches nothing of the new run, which runs its whole scan as its own: its rows are the means of
// its own shots, and it ends completed, once, with no message. Run is refused as busy while a
// start is under way, and that start goes on as the new run.
TEST_F(ScanKineticRunTest, StopOrStopThenRunInAHandlerOfEachSignal) {
  enum class Press { Stop, StopThenRun };
  data::gSavePlus.AutoSaveTraces = core::kTrue;
  data::gSavePlus.ConfirmOverwrite = core::kTrue;
  for (const HandlerWait& c : kHandlerWaits) {
    for (const Press press : {Press::Stop, Press::StopThenRun}) {
      SCOPED_TRACE(std::string(c.name) + (press == Press::Stop ? ": Stop" : ": Stop then Run"));
      restartForACase();
      instruments.moves.clear();
      shown.clear();
      if (c.at == At::Refusal) ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 5;
      bool pressed = false;
      std::optional<Result> again;
      AtStop at;  // what was done when the handler returns to the run
      std::size_t shownAt = 0, endsAt = 0;
      int heard = 0, heardAt = 0;  // the run's signals and questions
      QObject window;
      OnEachWait(run, window, [&](At where) {
        ++heard;
        if (where != c.at || std::exchange(pressed, true)) return;
        at = pressStop();
        if (press == Press::StopThenRun) {
          board.clearFailures();
          ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 100;
          ucn::ShotControlOf(ucn::Shots()).GlobalShotPending = 0;
          ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
          served = shots;
          again = run.start(request);
          at = {board.log().size(), instruments.moves.size(), shots};
        }
        shownAt = shown.size();
        endsAt = ends.size();
        heardAt = heard;
      });
      if (*c.failing) board.failOn(c.failing, platform::kBoardOverrun);
      const Result first = run.start(request);
      // Before the scan started, the start itself goes on after the handler.
      if (c.phase == Phase::Before) {
        at = {board.log().size(), instruments.moves.size(), shots};
        if (press == Press::Stop) {
          shownAt = shown.size();
          endsAt = ends.size();
        }
      }
      for (int i = 0; !pressed && i < 2 && fireShot(); ++i) {
      }
      if (!pressed && board.trigger()) board.injectError(platform::kBoardOverrun, "test");
      if (!pressed) run.stop();
      ASSERT_TRUE(pressed);
      for (std::size_t i = shownAt; i < shown.size(); ++i)
        ADD_FAILURE() << "shown after the handler: " << shown[i].first;
      EXPECT_EQ(instruments.moves.size(), at.moves) << "a monochromator moved after the handler";
      EXPECT_EQ(shots, at.shots) << "a shot was asked for after the handler";
      for (std::size_t i = at.log; i < board.log().size(); ++i)
        ADD_FAILURE() << "the board was called after the handler: " << board.log()[i];

      const bool refused = c.at == At::Refusal;
      const bool stopped = press == Press::Stop && (c.phase != Phase::Before || refused);
      if (stopped) {
        EXPECT_TRUE(atRest());
        if (refused) {
          EXPECT_EQ(first, Result::Refused);
          EXPECT_TRUE(ends.empty());
        } else if (c.phase == Phase::Running) {
          EXPECT_EQ(ends, std::vector<End>{End::Stopped});
          EXPECT_EQ(heard, heardAt) << "a signal of the run after its Stop";
        } else {
          EXPECT_EQ(ends.size(), 1u) << "the run ended more than once";
        }
      } else {
        // The new run (or, where Run was refused as busy, the start under way).
        if (c.phase == Phase::Before && !refused) {
          EXPECT_EQ(first, Result::Started);
          if (press == Press::StopThenRun) {
            EXPECT_EQ(again.value_or(Result::Started), Result::Busy);
          }
        } else {
          EXPECT_EQ(again.value_or(Result::Busy), Result::Started);
        }
        EXPECT_EQ(ends.size(), endsAt) << "the stopped run ended the new one";
        EXPECT_EQ(run.state(), State::WaitingForShot) << "the stopped run ended the new one";
        EXPECT_TRUE(installed.right.held()) << "the stopped run gave the new one's right back";
        EXPECT_EQ(board.simAnalogInput().state(), BoardState::Armed);
        // Its whole scan: 3 wavelengths of 2 shots, shot k reading nm / 1000 + (at.shots + k -
        // 1) / 2 V.
        int fired = 0;
        while (run.active() && fired < 10 && fireShot()) ++fired;
        EXPECT_EQ(fired, 6);
        EXPECT_EQ(std::vector<End>(ends.begin() + static_cast<std::ptrdiff_t>(endsAt), ends.end()),
                  std::vector<End>{End::Completed});
        EXPECT_TRUE(atRest());
        data::Data3D d;
        CopyScanData(scan, d);
        EXPECT_EQ(d.Wavelengths, (std::vector<double>{400, 410, 420}));
        for (std::size_t r = 0; r < d.Wavelengths.size() && d.timeCount() == 100; ++r) {
          const double mean =
              d.Wavelengths[r] / 1000 + 0.5 * (at.shots + 2.0 * static_cast<double>(r) + 0.5);
          for (std::size_t t : {0u, 99u}) EXPECT_NEAR(d.value(r, t), mean, 1e-6) << r;
        }
        for (std::size_t i = shownAt; i < shown.size(); ++i)
          ADD_FAILURE() << "shown in the new run: " << shown[i].first;
      }
      run.confirmDiscardUnsaved = nullptr;
      run.stop();
      board.clearFailures();
      ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 100;
      ucn::ShotControlOf(ucn::Shots()).GlobalShotPending = 0;
    }
  }
  data::gSavePlus.AutoSaveTraces = core::kFalse;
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

// Each shot is a turn of its own. The poll's call for a shot waits in the handler of its
// progress (a box, events running) while the controller is fired by hand: that shot is taken, and
// the next one asked for at the next wavelength. The waiting call then goes no further: it asks
// no second shot at a wavelength the monochromator has left.
TEST_F(ScanKineticRunTest, AShotsWaitGoesNoFurtherOnceTheNextShotBegan) {
  setScan(400, 420, 10, 1);
  ASSERT_EQ(run.start(request), Result::Started);
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Running);
  ASSERT_TRUE(fireShot());
  ASSERT_TRUE(ucn::ShotControlOf(ucn::Shots()).GlobalShotPending);
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
  ucn::ShotControlOf(ucn::Shots()).GlobalShotPending = 0;
  bool firedByHand = false;
  QObject window;
  QObject::connect(&run, &ScanKineticRun::progress, &window, [&](float nm) {
    if (nm != 410 || std::exchange(firedByHand, true)) return;
    ASSERT_TRUE(board.trigger());
    while (board.deliverBlock()) {
    }
  });
  emit ucn::Shots().globalShotDue();
  ASSERT_TRUE(firedByHand);
  EXPECT_EQ(shots, 2) << "a shot asked for by the call the shot fired by hand overtook";
  EXPECT_EQ(progress.back(), (std::vector<float>{420, 1, 3}));
  EXPECT_EQ(instruments.at[0], 420);
  EXPECT_EQ(board.simAnalogInput().state(), BoardState::Armed);
  served = shots - 1;
  ASSERT_TRUE(fireShot());
  EXPECT_EQ(ends, std::vector<End>{End::Completed});
  EXPECT_TRUE(atRest());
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
    setUpBoard();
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

// The waits of a reference recording: the state's change to recording, the emission
// monochromator's move, a move of the sweep, the wavelength shown, a point drawn, the events
// served during a point's window, and the state's change back to rest once the sweep is over.
enum class SweepAt { Recording, EmissionMove, SweepMove, Wavelength, Point, Window, Rest };
struct SweepWait {
  const char* name;
  SweepAt at;
  bool over = false;  // the sweep is over when the handler runs
};
const SweepWait kSweepWaits[] = {{"the state's change to recording", SweepAt::Recording},
                                 {"the emission move", SweepAt::EmissionMove},
                                 {"a move of the sweep", SweepAt::SweepMove},
                                 {"the wavelength shown", SweepAt::Wavelength},
                                 {"a point drawn", SweepAt::Point},
                                 {"a point's window", SweepAt::Window},
                                 {"the state's change to rest", SweepAt::Rest, true}};

// Calls at() from the handler of each of r's signals and waits while it records its reference.
void OnEachSweepWait(ScanKineticRun& r, ScriptedSpectrometer& instruments, QObject& window,
                     SweepAt only, const std::function<void(SweepAt)>& at) {
  using At = SweepAt;
  QObject::connect(&r, &ScanKineticRun::stateChanged, &window, [at](State now) {
    at(now == State::RecordingReference ? At::Recording : At::Rest);
  });
  instruments.onMove = [at](std::size_t) { at(At::EmissionMove); };
  instruments.onReferenceMove = [at](float nm) {
    if (nm == 301) at(At::SweepMove);
  };
  QObject::connect(&r, &ScanKineticRun::referenceWavelength, &window,
                   [at](std::int16_t) { at(At::Wavelength); });
  QObject::connect(&r, &ScanKineticRun::referencePoint, &window,
                   [at](const ReferenceSpectrum&, std::int32_t) { at(At::Point); });
  if (only == At::Window) QTimer::singleShot(0, &window, [at] { at(At::Window); });
}

// A run deleted (its window closed) while it records its reference returns without touching
// itself again and gives the right back; cut short, the sweep records nothing.
TEST_F(ReferenceRecordingTest, ARunDeletedDuringItsSweepIsNotTouchedAgain) {
  for (const SweepWait& c : kSweepWaits) {
    SCOPED_TRACE(c.name);
    QObject window;
    auto* doomed = new ScanKineticRun(installed, instruments, scan, plots);
    doomed->setClock(&clock);
    OnEachSweepWait(*doomed, instruments, window, c.at, [&](SweepAt where) {
      if (where == c.at && doomed) delete std::exchange(doomed, nullptr);
    });
    ReferenceSpectrum ref;
    EXPECT_EQ(doomed->recordReference(ref, 300, 302, 0, 450.f), c.over);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_FALSE(installed.right.held());
    EXPECT_EQ(ref.RefPointCount, c.over ? 3 : 0) << "a sweep cut by the close records nothing";
    instruments.onMove = nullptr;
    instruments.onReferenceMove = nullptr;
  }
}

// Stop, and Stop then Run, pressed in any of those waits: the recording is no scan that Stop
// ends, and Run is refused as busy with it; the reference is recorded whole, and Run then
// starts. Once the sweep is over, Run starts there.
TEST_F(ReferenceRecordingTest, StopOrStopThenRunDuringItsSweepLeaveTheReferenceWhole) {
  for (const SweepWait& c : kSweepWaits) {
    for (const bool thenRun : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (thenRun ? ": Stop then Run" : ": Stop"));
      QObject window;
      bool pressed = false;
      std::optional<Result> again;
      OnEachSweepWait(run, instruments, window, c.at, [&](SweepAt where) {
        if (where != c.at || std::exchange(pressed, true)) return;
        run.stop();
        if (thenRun) again = run.start(request);
      });
      ReferenceSpectrum ref;
      EXPECT_TRUE(run.recordReference(ref, 300, 302, 0, 450.f));
      instruments.onMove = nullptr;
      instruments.onReferenceMove = nullptr;
      ASSERT_TRUE(pressed);
      EXPECT_EQ(ref.RefPointCount, 3) << "the reference not recorded whole";
      EXPECT_TRUE(ends.empty());
      if (thenRun && c.over) {
        EXPECT_EQ(again.value_or(Result::Busy), Result::Started);
        EXPECT_EQ(run.state(), State::WaitingForShot);
        EXPECT_TRUE(installed.right.held());
      } else {
        if (thenRun) {
          EXPECT_EQ(again.value_or(Result::Started), Result::Busy);
        }
        EXPECT_EQ(run.state(), State::Idle);
        EXPECT_FALSE(installed.right.held());
        request.ReferenceAvailable = true;
        request.Reference = ref;
        ASSERT_EQ(run.start(request), Result::Started);
      }
      run.stop();
      EXPECT_TRUE(atRest());
      ends.clear();
    }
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
