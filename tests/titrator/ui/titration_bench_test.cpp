// A titration on the simulated bench: the kinetics window acquires in titration mode, starts
// the titrator run after its first point, and each shot of the simulated controller triggers
// the simulated board through its synchro line for one point.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <functional>

#include <cstdlib>
#include <memory>
#include "app/instrument_bench.h"
#include "platform/board_in_use.h"
#include "platform/clock.h"

#include "acq/kinetics_run.h"
#include "acq/ui/kinetics_window.h"
#include "app/ui/main_window.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/settings_access.h"
#include "daq/daq_state.h"
#include "daq/kinetics_setup.h"
#include "graph/window_registry.h"
#include "installed_controller.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"
#include "platform/serial_port.h"
#include "sim/sim_board.h"
#include "sim/ucn_controller.h"
#include "tests/app/catalogue_fixture.h"
#include "tests/ucn/ucn_fixture.h"
#include "titrator/auto_sequence.h"
#include "titrator/line_checks.h"
#include "titrator/titrator_state.h"
#include "titrator/ui/run_titrator.h"
#include "titrator/ui/titrator_editor.h"
#include "ucn/catalogues.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/mixing_program.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_settings.h"
#include "ucn/ucn_state.h"

namespace {

// The run clock follows the loop's simulated time (static: the window may outlive the test).
struct LoopClock final : platform::Clock {
  std::int64_t now = 0;
  std::int64_t nowMs() override { return now; }
  void callAfter(int, QObject*, std::function<void()>) override {}
  platform::WaitResult waitUntil(const std::function<bool()>& done, int, bool) override {
    return done() ? platform::WaitResult::Done : platform::WaitResult::TimedOut;
  }
  platform::WaitResult blockUntil(const std::function<bool()>& ready, int) override {
    return ready() ? platform::WaitResult::Done : platform::WaitResult::TimedOut;
  }
};

LoopClock& loopClock() {
  static LoopClock clock;
  return clock;
}

LoopClock& startLoopClock() {
  loopClock().now = 0;
  return loopClock();
}

class TitrationBench : public fxtest::CatalogueTest {
 protected:
  // The instruments the windows acquire from; they outlive the windows.
  std::unique_ptr<app::InstrumentBench> bench;
  void SetUp() override {
    CatalogueTest::SetUp();
    ASSERT_TRUE(controller.ok());
    setenv("FLUXORA_COM7", controller.device().c_str(), 1);
    board.setManualClock(true);
    board.setAutoTriggerDelayMs(-1);
    board.setSignal(0, sim::SimSignal::Constant(2.5));
    previousBoard = platform::SetCurrentBoard(&board);
    core::gUseBoard = core::kTrue;
    core::gBoardPresent = core::kTrue;
    bench = std::make_unique<app::InstrumentBench>();
    main = std::make_unique<app::startMDI>(*bench);
    main->show();
    acq::RegisterKineticsWindow(*bench);
    // Ready opens the run window, as in the program.
    titrator::gEditorSeams.openRunWindow = [] {
      titrator::ShowRunTitrator(fxtest::InstalledController());
    };
    // The controller's catalogues and settings as the main window's load reads them.
    core::gUcnSettingsPath = dir.file("fxucn.ini");
    fxtest::StartUcnAsTheMainWindowDoes();
    ucn::LinkOf(ucn::Shots()).UcnComm = &port;
    ucn::gUcnPortNumber = 7;
    ucn::gUcnReceiveTimeout = 1;
    ucn::LinkOf(ucn::Shots()).UcnHelloWaitMs = 300;
    ucn::gAutoAcceleration = 0;
    ucn::gAutoPulse = 0;
    controller.with([this](sim::UcnControllerModel& m) {
      for (int k = 1; k <= 5; ++k) m.setPosition(k, 60000);
      m.onSynchro1 = [this] { board.trigger(); };
      return 0;
    });
    // The controller poll and the 200 ms countdowns, fast.
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [] { pollPass(); });
    poll.start();
  }
  void TearDown() override {
    poll.stop();
    if (auto* run = titrator::RunTitratorWindow()) run->close();
    if (auto* editor = titrator::TitratorWindow()) {
      ucn::gMixingProgram.modified = 0;
      editor->close();
    }
    if (w && w->Acquisition->measuring()) w->bstopnow_Click();
    if (w) w->state().DataSaved = core::kTrue;
    controller.with([](sim::UcnControllerModel& m) {
      m.onSynchro1 = nullptr;
      return 0;
    });
    graph::RegisterWindowFactory(graph::kKineticsWindow, nullptr);
    app::startMDI::setProcessEndHandler([] {});
    ucn::CloseUcnPort();
    ucn::LinkOf(ucn::Shots()).UcnComm = nullptr;
    main.reset();
    platform::SetCurrentBoard(previousBoard);
    unsetenv("FLUXORA_COM7");
    titrator::gAutoSequenceBoxes = {};  // the editor keeps the boxes a test typed
    titrator::ResetTitratorState();
    ucn::ResetUcnState();
    CatalogueTest::TearDown();
    platform::RemoveInstalledParts();
  }

  // Steps of a short titration: push A, wait 1 s, pull B, trigger, measure 2 s (1 s a point).
  static void useShortSteps() {
    titrator::SetTitratorSyringes();
    titrator::TitratorSteps& s = titrator::gTitratorSteps;
    s.StepCount = 5;
    s.StepAction = {1, 4, 2, 6, 5, 7, 7, 7, 7, 7};
    s.StepParam = {100, 1, 100, 1, 2, 0, 0, 0, 0, 0};
    titrator::UpdateActionUsed(s);
  }
  // The kinetics window in titration mode: channel 1 on input 1, one time base.
  void openTitrationWindow(float period, std::int16_t points, std::int16_t trigger) {
    daq::ScopeSettings& set = daq::gScopeSettings;
    set.ChannelCount = set.ChCount = 1;
    set.Channels[1] = set.Ch[1] = 1;
    set.Chsetnb = 1;
    set.TimeBasesNb = 1;
    set.Period[1] = period;
    set.Points[1] = points;
    set.Trigger = trigger;
    set.TitrationMode = core::kTrue;
    w = dynamic_cast<acq::Graph3*>(graph::OpenModeWindow(graph::kKineticsWindow));
    ASSERT_NE(w, nullptr);
    w->InitDMA(1);
  }

  // The titrator run on the loop's clock, each line it fires kept (line, run clock).
  void recordShots(titrator::RunTitrator& run) {
    fired.clear();
    run.run.setClock(&startLoopClock());
    run.run.compile = [this, &run, compile = run.run.compile](
                          const ucn::PhaseCells& c, std::int16_t rows, std::int16_t cols) {
      fired.emplace_back(run.run.CurLine, run.run.ElapsedSeconds);
      return compile(c, rows, cols);
    };
  }
  // Run in the kinetics window in titration mode (10 points every 1 ms), the titrator's lines
  // recorded from then on.
  void startShortTitration(titrator::RunTitrator& run) {
    openTitrationWindow(1e-3f, 10, core::kFalse);
    ASSERT_NE(w, nullptr);
    w->brun->click();
    ASSERT_TRUE(boxes.shown().empty()) << boxes.texts()[0];
    recordShots(run);
  }
  std::vector<int> firedLines() const {
    std::vector<int> lines;
    for (const auto& f : fired) lines.push_back(f.first);
    return lines;
  }

  // 50 ms of the bench on the simulated clock: the board, the controller, the titrator's
  // 500 ms tick (its own timer stopped) and the controller poll.
  void step(titrator::RunTitrator& run, int i) {
    board.advance(0.05);
    controller.advance(50);
    loopClock().now += 50;
    if (i % 10 == 0 && run.run.TimerEnabled) {
      run.TimerTitrator.stop();
      run.run.tick();
    }
    pollPass();
    QCoreApplication::processEvents();
  }

  static void pollPass() {
    ucn::Shots().tick();
    if (core::gTickCountdown1 > 0) --core::gTickCountdown1;
    ucn::CountDownShotTicks();
  }

  sim::UcnControllerSim controller{true};
  sim::SimBoard board;
  platform::SerialPort port;
  std::unique_ptr<app::startMDI> main;
  acq::Graph3* w = nullptr;
  std::vector<std::pair<int, double>> fired;  // the lines fired (recordShots)
  platform::Board* previousBoard = nullptr;
  QTimer poll;
  fxtest::MsgBoxAnswerer boxes;
};

TEST_F(TitrationBench, OnePointPerShot) {
  useShortSteps();
  // The lines editor: two lines, then Ready connects, checks them and opens the run window.
  titrator::ShowTitratorEditor(0, bench->shotController());
  titrator::Titrator* editor = titrator::TitratorWindow();
  ASSERT_NE(editor, nullptr);
  titrator::TitratorGrid& g = titrator::gTitratorGrid;
  g.at(1, 2) = "5";
  g.at(2, 2) = "5";
  g.at(3, 3) = "4";  // a repeat alone: not a line
  editor->showModel();
  editor->bShot->click();
  ASSERT_TRUE(boxes.shown().empty()) << boxes.texts()[0];
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnConnected, -1);
  EXPECT_EQ(titrator::gTitratorLineCount, 2);
  EXPECT_EQ(g.at(2, 1), "0:07");
  EXPECT_EQ(g.at(3, 3), "") << "blanked after the last line";
  titrator::gAutoTitration = {2, 0, 0.4f, 0.2f, 2, -1, 8, 2};  // 0, 0.2, 0.4 mM
  titrator::RunTitrator* run = titrator::RunTitratorWindow();
  ASSERT_NE(run, nullptr);

  ASSERT_NO_FATAL_FAILURE(startShortTitration(*run));
  for (int i = 0; i < 1200 && !(run->run.statusCaption == titrator::kReadyCaption &&
                                !w->Acquisition->measuring());
       ++i) {
    step(*run, i);
  }
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts()[0];
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0], std::make_pair(1, 0.0));
  EXPECT_EQ(fired[1], std::make_pair(2, 7.0));
  EXPECT_EQ(run->run.statusCaption, titrator::kReadyCaption);
  const std::vector<double>& Y = w->state().Plots.Slot[1].Y;
  ASSERT_GE(Y.size(), 4u);
  for (int p = 1; p <= 3; ++p) EXPECT_NEAR(Y[static_cast<std::size_t>(p)], 2.5, 1e-6) << p;
}

// The bench's syringes start half full: the automatic sequence with the README's volume is
// ready on them, while the dialog's own 2 ml do not fit in the free volume of the last syringe.
TEST_F(TitrationBench, TheReadmeSequenceFitsTheBenchSyringes) {
  struct Case {
    const char* volume;
    const char* message;  // empty: ready
  };
  const Case cases[] = {{"2", "Not enough free volume on syringe 3 !"}, {"1", ""}};
  for (const Case& c : cases) {
    controller.with([](sim::UcnControllerModel& m) {
      for (int k = 1; k <= 5; ++k) m.setPosition(k, 100000);
      return 0;
    });
    titrator::SetTitratorSyringes();
    titrator::ShowTitratorEditor(0, bench->shotController());
    titrator::Titrator* editor = titrator::TitratorWindow();
    ASSERT_NE(editor, nullptr);
    // The dialog's own 8 to 2 mM by 0.2 mM, with the volume to titrate of the case.
    auto* volume = editor->findChild<QLineEdit*>("voltotitr");
    ASSERT_NE(volume, nullptr);
    volume->setText(c.volume);
    editor->findChild<QPushButton*>("createseq")->click();
    EXPECT_TRUE(boxes.shown().empty()) << c.volume << ": " << boxes.texts()[0];
    EXPECT_EQ(titrator::gAutoTitration.StepNumber, 30) << c.volume;
    editor->bShot->click();  // Ready
    if (*c.message != 0) {
      EXPECT_TRUE(boxes.sawText(c.message)) << c.volume;
      EXPECT_EQ(titrator::RunTitratorWindow(), nullptr) << c.volume;
    } else {
      EXPECT_TRUE(boxes.shown().empty()) << c.volume << ": " << boxes.texts()[0];
      EXPECT_EQ(titrator::gTitratorLineCount, 30) << c.volume;
      EXPECT_NE(titrator::RunTitratorWindow(), nullptr) << c.volume;
    }
    boxes.clear();
    if (auto* run = titrator::RunTitratorWindow()) run->close();
    ucn::gMixingProgram.modified = 0;
    editor->close();
    QCoreApplication::processEvents();
  }
}

// The README's recipe on the bench: the automatic sequence of 30 lines for 1 ml, the default
// steps (push, wait 10 s, pull, wait 1 s, trigger, measure 20 s) and the kinetics window in
// titration mode, with the set-up's trigger off and on. Each line is fired on the titrator's
// clock, its trigger gives one point, and the controller leaves automatic mode after each shot.
TEST_F(TitrationBench, TheReadmeRecipeGivesOnePointPerLine) {
  for (const std::int16_t trigger : {core::kFalse, core::kTrue}) {
    SCOPED_TRACE(trigger ? "trigger on" : "trigger off");
    controller.with([](sim::UcnControllerModel& m) {
      for (int k = 1; k <= 5; ++k) m.setPosition(k, 100000);
      return 0;
    });
    titrator::SetTitratorSyringes();
    titrator::ShowTitratorEditor(0, bench->shotController());
    titrator::Titrator* editor = titrator::TitratorWindow();
    ASSERT_NE(editor, nullptr);
    editor->findChild<QLineEdit*>("voltotitr")->setText("1");
    editor->findChild<QPushButton*>("createseq")->click();
    editor->bShot->click();  // Ready
    ASSERT_TRUE(boxes.shown().empty()) << boxes.texts()[0];
    titrator::RunTitrator* run = titrator::RunTitratorWindow();
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(titrator::gTitratorGrid.at(2, 1), "0:35");

    daq::ScopeSettings& set = daq::gScopeSettings;
    set.ChannelCount = set.ChCount = 1;
    set.Channels[1] = set.Ch[1] = 1;
    set.Chsetnb = 1;
    set.TimeBasesNb = 2;
    set.Period[1] = 1e-2f;
    set.Points[1] = 101;
    set.Period[2] = 0.1f;
    set.Points[2] = 90;
    set.Trigger = trigger;
    set.TitrationMode = core::kTrue;
    w = dynamic_cast<acq::Graph3*>(graph::OpenModeWindow(graph::kKineticsWindow));
    ASSERT_NE(w, nullptr);
    w->brun->click();
    // The first round's Stop Now cut its titration: the next Run asks first (Yes by default).
    if (trigger) {
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{acq::kCutTitrationQuestion});
      boxes.clear();
    }
    ASSERT_TRUE(boxes.shown().empty()) << boxes.texts()[0];

    recordShots(*run);
    // Sample mode fills the concentration axis from its end: 8 mM is the last of 31 points.
    const std::vector<double>& Y = w->state().Plots.Slot[1].Y;
    const std::vector<double>& X = w->state().Plots.Slot[1].X;
    ASSERT_EQ(Y.size(), 32u);
    // Three lines, then the end of the fourth point (the third line's).
    for (int i = 0; i < 2400 && Y[28] == daq::kNoDataValue; ++i) step(*run, i);

    EXPECT_TRUE(boxes.shown().empty()) << boxes.texts()[0];
    const std::vector<std::pair<int, double>> expected = {{1, 0.0}, {2, 35.0}, {3, 70.0}};
    EXPECT_EQ(fired, expected);
    for (int p = 31; p >= 28; --p) {
      EXPECT_NEAR(X[static_cast<std::size_t>(p)], 8 - 0.2 * (31 - p), 1e-4) << p;
      EXPECT_NEAR(Y[static_cast<std::size_t>(p)], 2.5, 1e-6) << p;
    }
    EXPECT_EQ(Y[27], daq::kNoDataValue) << "one point per shot";
    EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnAutoMode, 0) << "the controller left automatic mode";
    EXPECT_EQ(run->run.statusCaption, "W A I T I N G   N E X T   S T E P ...");
    EXPECT_EQ(w->AcqState->text(), "Waiting for Trigger");
    // The points after the first wait for their shots' triggers: that is the run's, and the
    // set-up the window hands on (to the set-up dialog, to the profile) keeps the user's trigger.
    // So is the titration's time base (10 ms scans over the 19 s measure).
    w->Form_Activate();
    EXPECT_EQ(daq::gScopeSettings.Trigger, trigger);
    EXPECT_EQ(w->Kinetics.ScopeCopy.Points[1], 1900);
    EXPECT_EQ(daq::gScopeSettings.TimeBasesNb, 2);
    EXPECT_EQ(daq::gScopeSettings.Points[1], 101);
    EXPECT_EQ(daq::gScopeSettings.Points[2], 90);

    w->bstopnow_Click();
    EXPECT_EQ(w->Kinetics.ScopeCopy.Trigger, trigger);
    // Nothing records the lines any more: the titrator pauses and says why.
    EXPECT_TRUE(run->run.PauseRequested);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{std::string(acq::kTitrationCutText) + "\r\n" +
                                                      titrator::kCutPausedText});
    boxes.clear();
    w->state().DataSaved = core::kTrue;
    w->close();
    w = nullptr;
    // The window's close keeps the set-up for the next start: the user's own time base.
    EXPECT_EQ(daq::gScopeSettings.TimeBasesNb, 2);
    EXPECT_FLOAT_EQ(daq::gScopeSettings.Period[1], 1e-2f);
    EXPECT_EQ(daq::gScopeSettings.Points[1], 101);
    EXPECT_EQ(core::ReadIniInt16("Scope", "TimeBasesNb", 0, core::gProfilePath), 2);
    EXPECT_EQ(core::ReadIniInt16("Scope", "Points1", 0, core::gProfilePath), 101);
    run->close();
    ucn::gMixingProgram.modified = 0;
    editor->close();
    QCoreApplication::processEvents();
  }
}

// Stop Now on the kinetics run of a titration: the titrator stops adding liquid that nothing
// records (its own Pause, with the reason), and the next Run says the sample is no longer at
// line 1 before it starts the lines again from there.
TEST_F(TitrationBench, StopNowOnTheRecordingPausesTheTitrator) {
  useShortSteps();
  titrator::ShowTitratorEditor(0, bench->shotController());
  titrator::Titrator* editor = titrator::TitratorWindow();
  ASSERT_NE(editor, nullptr);
  titrator::TitratorGrid& g = titrator::gTitratorGrid;
  for (int line = 1; line <= 5; ++line) g.at(line, 2) = "5";
  editor->showModel();
  editor->bShot->click();
  ASSERT_TRUE(boxes.shown().empty()) << boxes.texts()[0];
  ASSERT_EQ(titrator::gTitratorLineCount, 5);
  titrator::gAutoTitration = {2, 0, 1.0f, 0.2f, 5, -1, 8, 2};  // 0 to 1 mM by 0.2 mM
  titrator::RunTitrator* run = titrator::RunTitratorWindow();
  ASSERT_NE(run, nullptr);

  ASSERT_NO_FATAL_FAILURE(startShortTitration(*run));
  int i = 0;
  for (; i < 2400 && fired.size() < 2; ++i) step(*run, i);
  ASSERT_EQ(firedLines(), (std::vector<int>{1, 2}));

  w->bstopnow_Click();
  EXPECT_FALSE(w->Acquisition->measuring());
  EXPECT_TRUE(run->gPause->isChecked());
  EXPECT_FALSE(run->gRun->isChecked());
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{std::string(acq::kTitrationCutText) + "\r\n" +
                                                    titrator::kCutPausedText});
  boxes.clear();
  EXPECT_EQ(titrator::gTitrationCut, core::kTrue);
  // Long past the times of lines 3 to 5: nothing more is fired.
  for (const int end = i + 600; i < end; ++i) step(*run, i);
  EXPECT_EQ(firedLines(), (std::vector<int>{1, 2}));
  EXPECT_EQ(run->run.statusCaption, "P A U S E  ...");

  // Run again (the curves let go): refused when the user keeps the sample as it is, else the
  // lines start again from line 1.
  w->state().DataSaved = core::kTrue;
  boxes.answer(platform::MsgResult::No);
  w->brun->click();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{acq::kCutTitrationQuestion});
  EXPECT_FALSE(w->Acquisition->measuring());
  boxes.clear();
  boxes.answer(platform::MsgResult::Yes);
  w->brun->click();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{acq::kCutTitrationQuestion});
  boxes.clear();
  EXPECT_TRUE(w->Acquisition->measuring());
  for (const int end = i + 2400; i < end && fired.size() < 3; ++i) step(*run, i);
  EXPECT_EQ(firedLines(), (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(titrator::gTitrationCut, 0);
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts()[0];
}

}  // namespace
