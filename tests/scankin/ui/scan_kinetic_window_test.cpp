// The scan-kinetic window in the main window, on the simulated board: a whole scan with the
// ZEL-450's monochromator stepped through its wavelengths and a triggered shot at each, the
// refusals of Run, Stop, a deferred shot, a board error, the status panel, keys, the reference
// display, Save +, closing and the hand-over to analysis.

#include "platform/board_in_use.h"
#include "scankin/ui/scan_kinetic_window.h"
#include "app/instrument_bench.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/ui/analysis_window.h"
#include "app/ui/main_window.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/settings_access.h"
#include "daq/daq_state.h"
#include "daq/ui/special_setup.h"
#include "data/data_state.h"
#include "fake_instruments.h"
#include "graph/graph_state.h"
#include "graph/ui/graph_widget.h"
#include "graph/window_events.h"
#include "graph/window_registry.h"
#include "installed_shots.h"
#include "msgbox_answerer.h"
#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/process_reset.h"
#include "scankin/scan_setup.h"
#include "scankin/scankin_state.h"
#include "scankin/ui/scan_kinetic_setup.h"
#include "scripted_clock.h"
#include "sim/scan_kinetic_signal.h"
#include "sim/sim_board.h"
#include "spectro/driver_wait.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_drive.h"
#include "tests/app/catalogue_fixture.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace scankin {
namespace {

using fxtest::MsgBoxAnswerer;
using platform::MsgResult;

constexpr double kRate = 60;  // 1/s of the simulated kinetic

// A scripted clock for the drivers' timers while it lives: an averaging window of the
// reference recording ends after a few reads, as time moves on by the window at every third
// turn of the event loop.
class WindowClock {
 public:
  WindowClock() : previous_(spectro::SetDriverClock(&clock_)) {
    QObject::connect(&ticker_, &QTimer::timeout, [this] {
      if (moving_ || ++reads_ % 3 != 0) return;
      moving_ = true;
      clock_.runFor(kWindowMs);
      moving_ = false;
    });
    ticker_.start(0);
  }
  ~WindowClock() {
    ticker_.stop();
    spectro::SetDriverClock(previous_);
  }

 private:
  static constexpr int kWindowMs = 100;
  fxtest::ScriptedClock clock_;
  platform::Clock* previous_;
  QTimer ticker_;
  int reads_ = 0;
  bool moving_ = false;
};

// A clock whose timers' events are held up (other work keeps the event loop busy: they never
// come here) while its time moves on by 40 ms at each turn of the event loop.
class HeldUpClock final : public platform::Clock {
 public:
  HeldUpClock() : previous_(spectro::SetDriverClock(this)) {
    QObject::connect(&ticker_, &QTimer::timeout, [this] { now_ += 40; });
    ticker_.start(0);
  }
  ~HeldUpClock() override {
    ticker_.stop();
    spectro::SetDriverClock(previous_);
  }
  std::int64_t nowMs() override { return now_; }
  void callAfter(int, QObject*, std::function<void()>) override {}
  platform::WaitResult waitUntil(const std::function<bool()>& done, int ms, bool) override {
    return blockUntil(done, ms);
  }
  platform::WaitResult blockUntil(const std::function<bool()>& ready, int ms) override {
    now_ += ms;
    return ready() ? platform::WaitResult::Done : platform::WaitResult::TimedOut;
  }

 private:
  std::int64_t now_ = 0;
  platform::Clock* previous_;
  QTimer ticker_;
};

class GraphgkTest : public fxtest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    board.setManualClock(true);
    board.setNoiseEnabled(false);
    board.setAutoTriggerDelayMs(-1);
    previousBoard = platform::SetCurrentBoard(&board);
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    instruments.installed.boardPresent = true;
    instruments.installed.zel450 = true;
    spectro::gMonochromatorsReady = core::kTrue;  // referenced when the program started
    spectro::SetMonochromatorPosition(instruments.plainServices.findings(), 0, 0);
    board.setStepperPosition(0, 0);
    // The ZEL-450's lines: latch, clock, data and the two step lines are outputs.
    board.digitalIO().setLineDirections(0, 0x57);
    board.setSignal(0, sim::MonochromatorKinetic(board, 0, kRate));

    // One channel on board input 1, 100 points of 1 ms.
    spectro::ScopeSettings& s = daq::gScopeSettings;
    s = spectro::ScopeSettings{};
    s.Channels[1] = 1;
    s.ChannelCount = 1;
    s.Ch[1] = 1;
    s.ChCount = 1;
    s.Chsetnb = 1;
    s.TimeBasesNb = 1;
    s.Period[1] = 0.001f;
    s.Points[1] = 100;
    s.Trigger = -1;
    setScan(400, 420, 10, 2);

    main = std::make_unique<app::startMDI>(instruments);
    main->show();
    // The shots asked of the main window's controller, on line with its sequence armed, are
    // counted; the poll stays still, as no controller is behind the closed port.
    main->shots().stopPolling();
    fxtest::ReadyForShots(100);
    QObject::connect(&ucn::Shots(), &ucn::ShotController::shotRequested, &shotControl,
                     [this] { ++shotRequests; });
    ucn::Shots().setRunEnabled(true);
    RegisterScanKineticWindow(instruments);
  }
  void TearDown() override {
    graph::RegisterWindowFactory(graph::kGlobalModeWindow, nullptr);
    graph::RegisterWindowFactory(graph::kAnalysisWindow, nullptr);
    app::startMDI::setProcessEndHandler([] {});
    main.reset();
    platform::SetBeepHandler(previousBeep);
    platform::SetCurrentBoard(previousBoard);
    CatalogueTest::TearDown();
    platform::RemoveInstalledParts();
  }

  static void setScan(float low, float high, float step, std::int16_t averages) {
    GlobalModeSettings& g = gGlobalModeSettings;
    g.LowScanWave = low;
    g.HighScanWave = high;
    g.StepScanWave = step;
    g.NbScanAverage = averages;
    g.ScanMono = 0;
    g.FixedMono = 1;
  }

  Graphgk* open() {
    graph::OpenModeWindow(graph::kGlobalModeWindow);
    QCoreApplication::processEvents();
    return dynamic_cast<Graphgk*>(graph::WindowAt(graph::kGlobalModeWindow, 1));
  }

  // The controller fires the requested shot: its synchro triggers the armed board, whose
  // blocks then all arrive. False when no shot was waiting.
  bool fireShot(int& served) {
    if (shotRequests == served) return false;
    served = shotRequests;
    if (!board.trigger()) return false;
    while (board.deliverBlock()) QCoreApplication::processEvents();
    return true;
  }

  // Fires every shot the window asks for, up to a limit.
  int runToEnd(Graphgk* w, int limit = 100) {
    int served = 0;
    int shots = 0;
    while (w->Acquisition->active() && shots < limit && fireShot(served)) ++shots;
    return shots;
  }

  static double expected(double nm, double t) {
    return sim::kScanKineticBaseline +
           sim::MonochromatorKineticAmplitude(nm) * (1 - std::exp(-kRate * t));
  }

  sim::SimBoard board;
  // What the window is handed: a ZEL-450 and the board.
  fxtest::FakeInstruments instruments;
  platform::Board* previousBoard = nullptr;
  std::function<void()> previousBeep;
  int beeps = 0;
  int shotRequests = 0;
  // What the main window's shot control would be: it counts the shots asked for.
  QObject shotControl;
  std::unique_ptr<app::startMDI> main;
};

TEST_F(GraphgkTest, AWholeScanFillsEveryRowFromTheMonochromatorsWavelength) {
  MsgBoxAnswerer boxes;
  Graphgk* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Global mode1");
  w->brun->click();
  ASSERT_TRUE(w->Acquisition->active()) << (boxes.texts().empty() ? "" : boxes.texts()[0]);
  EXPECT_EQ(shotRequests, 1);
  EXPECT_EQ(w->Labelshots->text(), "1/6");

  EXPECT_EQ(runToEnd(w), 6);  // 3 wavelengths x 2 averages
  EXPECT_FALSE(w->Acquisition->active());
  EXPECT_TRUE(w->Data3DReady);
  EXPECT_EQ(board.stepperPosition(0), 420 * 16);
  EXPECT_TRUE(w->brun->isEnabled());
  EXPECT_TRUE(w->Menus.mAnalysis->isEnabled());

  data::Data3D d;
  ASSERT_TRUE(w->Get_3D_Data(d));
  ASSERT_EQ(d.wavelengthCount(), 3u);
  ASSERT_EQ(d.timeCount(), 100u);
  EXPECT_EQ(d.Wavelengths, (std::vector<double>{400, 410, 420}));
  EXPECT_EQ(d.Times[0], 1e-300);
  EXPECT_NEAR(d.Times[99], 0.099, 1e-9);
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t t : {0u, 20u, 99u}) {
      EXPECT_NEAR(d.value(r, t), expected(d.Wavelengths[r], d.Times[t]), 1e-9) << r << " " << t;
    }
  }
  EXPECT_EQ(d.Header.YUnit, w->state().Plots.Slot[1].Header.YUnit);
  EXPECT_NE(d.Header.Comment.find("Timebase  1 =  .001 s   100 pts"), std::string::npos);
  EXPECT_TRUE(boxes.shown().empty());
}

// Each refusal is the run's (its own tests); here the window hands it the controller, its set-up
// and the reference, and shows what it says. A scan the window holds unsaved is not asked about
// first: a Yes would lead to the refusal all the same.
TEST_F(GraphgkTest, RunRefusalsAreShownAndChangeNothing) {
  Graphgk* w = open();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* message;
  };
  const Case cases[] = {
      {"controller not ready",
       [] { ucn::Shots().setShotState(ucn::ShotController::ShotState::Running); },
       kUcnNotReadyMessage},
      {"no reference", [] { daq::gScopeSettings.Mode1 = 2; }, kNoReferenceMessage},
  };
  for (const bool unsaved : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (unsaved ? ", a scan unsaved" : ""));
      ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
      ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 100;
      daq::gScopeSettings.Mode1 = 0;
      c.arrange();
      w->InitDMA(1);
      w->Data3DReady = unsaved ? core::kTrue : core::kFalse;
      MsgBoxAnswerer boxes({MsgResult::Yes});
      w->brun->click();
      ASSERT_EQ(boxes.texts().size(), 1u);
      EXPECT_EQ(boxes.texts()[0], c.message);
      EXPECT_FALSE(w->Acquisition->active());
      EXPECT_FALSE(instruments.right.held());
      EXPECT_EQ(shotRequests, 0);
      EXPECT_EQ(board.simAnalogInput().state(), platform::AnalogInput::State::Idle);
    }
  }
  w->Data3DReady = core::kFalse;
}

TEST_F(GraphgkTest, StopKeepsTheFilledRowsAndEndsThePendingShot) {
  setScan(400, 500, 10, 1);
  Graphgk* w = open();
  w->brun->click();
  int served = 0;
  ASSERT_TRUE(fireShot(served));
  // The controller is busy at the end of the next shot: the window waits for the poll.
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Running);
  ASSERT_TRUE(fireShot(served));
  EXPECT_TRUE(ucn::ShotControlOf(ucn::Shots()).GlobalShotPending);
  EXPECT_EQ(shotRequests, 2);
  // The poll serves it once the controller is ready.
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
  w->Shot_Global();
  ucn::ShotControlOf(ucn::Shots()).GlobalShotPending = 0;
  ASSERT_TRUE(fireShot(served));
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Running);
  ASSERT_TRUE(fireShot(served));
  ASSERT_TRUE(ucn::ShotControlOf(ucn::Shots()).GlobalShotPending);

  w->bstopnow->click();
  EXPECT_FALSE(ucn::ShotControlOf(ucn::Shots()).GlobalShotPending);
  EXPECT_FALSE(w->Acquisition->active());
  EXPECT_FALSE(w->Data3DReady);
  EXPECT_FALSE(w->Acquisition->hearsBoard());
  data::Data3D d;
  w->Get_3D_Data(d);
  ASSERT_EQ(d.wavelengthCount(), 11u);
  EXPECT_EQ(d.Wavelengths[3], 430);
  EXPECT_NEAR(d.value(3, 99), expected(430, 0.099), 1e-9);
  EXPECT_EQ(d.Wavelengths[4], 0);
  EXPECT_EQ(d.value(10, 50), 0);
  MsgBoxAnswerer boxes;
  w->Menus.mAnalysis->trigger();
  EXPECT_TRUE(boxes.sawText(kNoDataMessage));
}

TEST_F(GraphgkTest, ABoardErrorEndsTheRun) {
  Graphgk* w = open();
  w->brun->click();
  ASSERT_TRUE(board.trigger());
  MsgBoxAnswerer boxes;
  board.injectError(platform::kBoardOverrun, "test");
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes.texts().size(), 1u);
  EXPECT_FALSE(w->Acquisition->active());
  EXPECT_FALSE(instruments.right.held());
  EXPECT_TRUE(w->brun->isEnabled());
}

TEST_F(GraphgkTest, AMonochromatorThatCannotMoveEndsTheRunBeforeItsFirstShot) {
  MsgBoxAnswerer boxes;
  Graphgk* w = open();
  board.failOn("pulse.start", platform::kBoardOverrun, -1);
  w->brun->click();
  EXPECT_FALSE(w->Acquisition->active());
  EXPECT_FALSE(instruments.right.held());
  EXPECT_EQ(shotRequests, 0);
  EXPECT_TRUE(w->brun->isEnabled());
  EXPECT_FALSE(w->bstopnow->isEnabled());
  EXPECT_FALSE(w->Acquisition->hearsBoard());
  EXPECT_EQ(board.simAnalogInput().state(), platform::AnalogInput::State::Idle);
}

TEST_F(GraphgkTest, TracesAreSavedAfterEachWavelengthWithoutQuestions) {
  data::gSavePlus.Folder = dir.path().string();
  data::gSavePlus.Prefix = "gk";
  data::gSavePlus.Counter = 0;
  data::gSavePlus.ConfirmOverwrite = core::kTrue;
  Graphgk* w = open();
  MsgBoxAnswerer boxes;
  w->SavePlus();  // nothing acquired yet: a beep, no file
  EXPECT_EQ(beeps, 1);
  w->Checktrace->setChecked(true);
  EXPECT_TRUE(data::gSavePlus.AutoSaveTraces);
  w->brun->click();
  runToEnd(w);
  EXPECT_TRUE(boxes.shown().empty());
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    files += e.path().filename().string().rfind("gk_ch1_", 0) == 0;
  }
  EXPECT_EQ(files, 3);
  EXPECT_EQ(data::gSavePlus.Counter, 3);
  EXPECT_TRUE(data::gSavePlus.ConfirmOverwrite);
}

TEST_F(GraphgkTest, AnalysisTakesTheCompleteScanAndRunNoLongerAsks) {
  analysis::RegisterAnalysisWindow();
  Graphgk* w = open();
  {
    MsgBoxAnswerer boxes;
    w->Menus.mAnalysis->setEnabled(true);
    w->Menus.mAnalysis->trigger();
    EXPECT_TRUE(boxes.sawText(kNoDataMessage));
  }
  w->brun->click();
  runToEnd(w);
  ASSERT_TRUE(w->Data3DReady);
  {
    // Not yet handed over: Run asks first, and No keeps the scan.
    MsgBoxAnswerer boxes({MsgResult::No});
    w->brun->click();
    EXPECT_TRUE(boxes.sawText(kDataNotSavedQuestion));
    EXPECT_FALSE(w->Acquisition->active());
  }
  w->Menus.mAnalysis->trigger();
  auto* a = dynamic_cast<analysis::Graph1*>(graph::WindowAt(graph::kAnalysisWindow, 1));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Fields.Data.Wavelengths, (std::vector<double>{400, 410, 420}));
  EXPECT_EQ(a->Fields.Data.timeCount(), 100u);
  EXPECT_EQ(a->state().Plots.XUnit, "s");
  EXPECT_FALSE(data::gSaveOptions.Save3D);
  // The first time of the set is the 1e-300 of a kinetic's first point: the time box of the 3-D
  // view reads 0 whichever command fills it.
  ASSERT_EQ(a->Fields.Data.Times.front(), 1e-300);
  a->CommandD_Click();
  a->CommandD_Click();
  ASSERT_NE(a->state().View3D, 0);
  EXPECT_EQ(a->TextXmin->text().toStdString(), "0");
  EXPECT_EQ(a->TextXmax->text().toStdString(), "0.099");
  a->TextXmin->clear();
  a->ScaleXButton();
  EXPECT_EQ(a->TextXmin->text().toStdString(), "0");
  MsgBoxAnswerer boxes;
  w->brun->click();
  EXPECT_FALSE(boxes.sawText(kDataNotSavedQuestion));
  EXPECT_TRUE(w->Acquisition->active());
  w->bstopnow->click();
}

TEST_F(GraphgkTest, StatusPanelFromTheProfileScan) {
  struct Case {
    float low, high, step;
    std::int16_t avg;
    const char* scan;
    const char* shots;
  };
  for (const Case& c : {Case{250, 500, 10, 1, "250 nm - 500 nm", "26"},
                        Case{250, 505, 10, 2, "250 nm - 505 nm", "53"},
                        Case{250, 500, 0, 1, "250 nm - 500 nm", "26"},      // step 0: defaults
                        Case{500, 250, 10, 1, "250 nm - 500 nm", "26"}}) {  // reversed: defaults
    SCOPED_TRACE(c.scan);
    setScan(c.low, c.high, c.step, c.avg);
    Graphgk* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Labelcurscan->text(), c.scan);
    EXPECT_EQ(w->Labelcurstep->text(), "Step : 10 nm");
    EXPECT_TRUE(w->Labelcurwave->text().isEmpty());
    EXPECT_EQ(w->Labelshots->text(), c.shots);
    {
      MsgBoxAnswerer boxes;
      graph::OpenModeWindow(graph::kGlobalModeWindow);
      EXPECT_TRUE(boxes.sawText("Device already open"));
    }
    w->close();
    QCoreApplication::processEvents();
  }
}

TEST_F(GraphgkTest, KeysAndClosing) {
  Graphgk* w = open();
  auto press = [w](int key, Qt::KeyboardModifiers mods) {
    QKeyEvent e(QEvent::KeyPress, key, mods, QString(QChar(key)).toLower());
    QCoreApplication::sendEvent(w->FalseText, &e);
  };
  // R in shot mode fires a shot of the controller; outside shot mode nothing.
  press(Qt::Key_R, Qt::NoModifier);
  EXPECT_EQ(shotRequests, 1);
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Off);
  press(Qt::Key_R, Qt::NoModifier);
  EXPECT_EQ(shotRequests, 1);
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
  // Nor while the controller's Run cannot be used (a shot runs).
  ucn::Shots().setRunEnabled(false);
  press(Qt::Key_R, Qt::NoModifier);
  EXPECT_EQ(shotRequests, 1);
  ucn::Shots().setRunEnabled(true);
  // Ctrl+Alt+S opens the gain and offset dialog Special over the window; with Shift it does not.
  int special = 0;
  const auto closeSpecial = [&special] {
    QTimer::singleShot(0, [&special] {
      if (auto* d = qobject_cast<daq::Special*>(QApplication::activeModalWidget())) {
        ++special;
        d->reject();
      }
    });
  };
  closeSpecial();
  press(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(special, 1);
  closeSpecial();
  press(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(special, 1);
  // A character typed with Ctrl never reaches a text box.
  w->TextXmin->setText(QStringLiteral("1"));
  QKeyEvent ctrlQ(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("\x11"));
  QCoreApplication::sendEvent(w->TextXmin, &ctrlQ);
  EXPECT_EQ(w->TextXmin->text(), "1");

  // Ctrl+R runs; closing during the run is refused, Ctrl+R again does nothing.
  press(Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(w->Acquisition->active());
  {
    MsgBoxAnswerer boxes;
    w->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        boxes.sawText("Acquisition is still running,\n\ryou must stop acquisition\n\r"
                      "before exiting."));
    EXPECT_EQ(graph::WindowAt(graph::kGlobalModeWindow, 1), w);
  }
  press(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(shotRequests, 2);
  w->bstopnow->click();
  // After a stopped run the traces are unsaved: No keeps the window.
  {
    MsgBoxAnswerer boxes({MsgResult::No});
    w->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(boxes.shown().empty());
    EXPECT_EQ(graph::WindowAt(graph::kGlobalModeWindow, 1), w);
  }
}

TEST_F(GraphgkTest, TheReferenceOutlivesTheWindowAndIsShownInNmAndVolt) {
  board.setSignal(0, sim::SimSignal::Constant(2.5));
  // The single-point reads of all inputs, as the board's start-up prepares them.
  board.analogInputPoint().addChannels({"0:7", 10.0, -10.0, 2, platform::kNoCoupling});
  Graphgk* w = open();
  board.clearLog();
  {
    WindowClock windows;
    w->Record_scan(300, 310);
  }
  ASSERT_TRUE(ReferenceAvailable());
  EXPECT_EQ(gReferenceSpectrum.RefPointCount, 11);
  EXPECT_NEAR(gReferenceSpectrum.RefY[5], 2.5, 1e-9);
  EXPECT_EQ(board.stepperPosition(0), 310 * 16);
  EXPECT_FALSE(w->ReferenceShown);
  w->close();
  QCoreApplication::processEvents();

  w = open();
  SetSetupgkShower([](QWidget*, graph::GraphWindow&, daq::ModeInstruments&) {
  });  // cancelled: only the set-up's tail runs
  w->bSetup();
  SetSetupgkShower(nullptr);
  ASSERT_TRUE(w->ShowHideRef->isEnabled());
  double lo = 0, hi = 0;
  w->Get_ReadDataRef(lo, hi);
  EXPECT_EQ(lo, 300);
  EXPECT_EQ(hi, 310);
  w->ShowHideRef->click();
  EXPECT_EQ(w->ShowHideRef->text(), "Hide");
  EXPECT_EQ(w->CWGraph1->axisCaption(graph::GraphWidget::kXAxis), "nm");
  EXPECT_EQ(w->CWGraph1->axisCaption(graph::GraphWidget::kYAxis), "Volt");
  EXPECT_NEAR(w->state().Current.XMin, 300, 1e-9);
  // Every scale command follows the shown reference, the All-plot ones included.
  w->ScaleAllX();
  EXPECT_NEAR(w->state().Current.XMin, 300, 1e-9);
  EXPECT_NEAR(w->state().Current.XMax, 310, 1e-9);
  w->ShowHideRef->click();
  EXPECT_EQ(w->ShowHideRef->text(), "Show");
  EXPECT_EQ(w->CWGraph1->axisCaption(graph::GraphWidget::kXAxis), "Time (s)");

  // A transmittance scan inside the reference runs with V0 of each wavelength.
  setScan(300, 310, 10, 1);
  daq::gScopeSettings.Mode1 = 1;
  w->InitDMA(1);
  w->brun->click();
  ASSERT_TRUE(w->Acquisition->active());
  EXPECT_NEAR(spectro::gChannelReferences.V0[1], 2.5, 1e-6);
  w->bstopnow->click();
}

// Before the first run there are no kinetics to scale over: once the reference is recorded the
// axes are those the kinetics had, not an empty graph's -1 .. 1.
TEST_F(GraphgkTest, AfterRecordTheAxesAreTheKineticsOnesAgain) {
  board.setSignal(0, sim::SimSignal::Constant(2.5));
  board.analogInputPoint().addChannels({"0:7", 10.0, -10.0, 2, platform::kNoCoupling});
  Graphgk* w = open();
  graph::GraphWidget& g = *w->CWGraph1;
  using Axis = graph::GraphWidget;
  const auto axes = [&] {
    return std::vector<double>{g.axisMinimum(Axis::kXAxis), g.axisMaximum(Axis::kXAxis),
                               g.axisMinimum(Axis::kYAxis), g.axisMaximum(Axis::kYAxis)};
  };
  const auto boxes = [&] {
    return QStringList{w->TextXmin->text(), w->TextXmax->text(), w->TextYmin->text(),
                       w->TextYmax->text()};
  };
  const std::vector<double> before = axes();
  const QStringList beforeBoxes = boxes();
  ASSERT_NE(before, (std::vector<double>{-1, 1, -1, 1}));
  {
    WindowClock windows;
    w->Record_scan(300, 310);
  }
  ASSERT_TRUE(ReferenceAvailable());
  EXPECT_EQ(axes(), before) << "after Record";
  EXPECT_EQ(boxes().mid(0, 2), beforeBoxes.mid(0, 2));
}

TEST_F(GraphgkTest, RecordKeepsTheSetUpOpenAndModalWithWhatWasTyped) {
  board.setSignal(0, sim::SimSignal::Constant(2.5));
  board.analogInputPoint().addChannels({"0:7", 10.0, -10.0, 2, platform::kNoCoupling});
  Graphgk* w = open();
  auto windows = std::make_unique<WindowClock>();

  QObject scope;  // ends the calls below should they still wait when the test ends
  QPointer<Setupgk> dialog;
  bool shownAfterRecording = false;
  bool modalAfterRecording = false;
  QString stepAfterRecording;
  QRect before, after;
  QTimer::singleShot(0, &scope, [&] {
    dialog = qobject_cast<Setupgk*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->Textbegin->setText(QStringLiteral("300"));
    dialog->Textend->setText(QStringLiteral("302"));
    dialog->Textstep->setText(QStringLiteral("1"));
    // Moved and stretched by the user through the window manager (not by the program).
    dialog->windowHandle()->setGeometry(dialog->geometry().translated(37, 23).adjusted(0, 0, 0, 30));
    QCoreApplication::processEvents();
    before = dialog->geometry();
    dialog->Commandrecord->click();
    // Once events have run again: the same dialog, still modal, still holding the typing, where
    // and as large as it was (a second click at the same spot hits the same control).
    QTimer::singleShot(0, &scope, [&] {
      if (!dialog) return;
      after = dialog->geometry();
      shownAfterRecording = dialog->isVisible();
      modalAfterRecording = QApplication::activeModalWidget() == dialog;
      stepAfterRecording = dialog->Textstep->text();
      dialog->bOK->click();
    });
  });
  w->bSetup();
  QCoreApplication::processEvents();
  windows.reset();

  EXPECT_EQ(gReferenceSpectrum.RefPointCount, 3);
  EXPECT_TRUE(shownAfterRecording);
  EXPECT_TRUE(modalAfterRecording);
  EXPECT_EQ(stepAfterRecording, "1");
  EXPECT_EQ(after, before);
  EXPECT_EQ(gGlobalModeSettings.LowScanWave, 300);  // OK stored what was typed
  EXPECT_EQ(gGlobalModeSettings.HighScanWave, 302);
  // Nothing modal is left over: the other windows take the mouse again.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Record with the excitation scanned: the emission monochromator stands at the wavelength typed
// for it while the reference is recorded, as it will for the shots, and the main window's
// read-out of the spectrometer is told to follow it, as during a run.
TEST_F(GraphgkTest, RecordPutsTheEmissionMonochromatorWhereTheShotsWillHaveIt) {
  board.setSignal(0, sim::SimSignal::Constant(2.5));
  board.analogInputPoint().addChannels({"0:7", 10.0, -10.0, 2, platform::kNoCoupling});
  // The window and the main window's read-out share the program's drivers (installed here over the
  // test's board), whose record says the
  // emission monochromator is in use; the read-out shows the ZEL-450 the profile has.
  instruments.plainServices.setBoard(board);
  struct ProgramDrivers {
    explicit ProgramDrivers(spectro::SpectrometerServices& drivers)
        : previous(app::SetSpectrometers(&drivers)) {}
    ~ProgramDrivers() { app::SetSpectrometers(previous); }
    spectro::SpectrometerServices* previous;
  } programDrivers(instruments.plainServices);
  instruments.services->findings().emissionMonoInUse = core::kTrue;
  core::SetInstalledDevices(core::kZel450Device);
  spectro::SetMonochromatorPosition(instruments.plainServices.findings(), 1, 330);
  board.setStepperPosition(1, 330 * 16);
  Graphgk* w = open();
  auto windows = std::make_unique<WindowClock>();

  QObject scope;
  int emissionStepsWhileRecording = -1;
  // The panel is refreshed when a window says it is stale, as the application wires it.
  QObject::connect(&graph::WindowSignals(), &graph::WindowEvents::spectrometerPanelStale, &scope,
                   [] { spectro::UpdateSpectrometerPanel(); });
  auto* emBox = main->findChild<QLineEdit*>(QStringLiteral("TextWave_1"));
  ASSERT_NE(emBox, nullptr);
  std::string emShownWhileRecording;
  QTimer::singleShot(0, &scope, [&] {
    auto* dialog = qobject_cast<Setupgk*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->Textbegin->setText(QStringLiteral("300"));
    dialog->Textend->setText(QStringLiteral("302"));
    dialog->Textstep->setText(QStringLiteral("1"));
    dialog->Textfixedwave->setText(QStringLiteral("450"));
    QObject::connect(w->Acquisition, &ScanKineticRun::referencePoint, &scope, [&] {
      emissionStepsWhileRecording = board.stepperPosition(1);
      emShownWhileRecording = emBox->text().toStdString();
    });
    dialog->Commandrecord->click();
    QTimer::singleShot(0, &scope, [dialog] { dialog->bCancel->click(); });
  });
  w->bSetup();
  QCoreApplication::processEvents();
  windows.reset();

  EXPECT_EQ(gReferenceSpectrum.RefPointCount, 3);
  EXPECT_EQ(emissionStepsWhileRecording, 450 * 16);
  EXPECT_EQ(emShownWhileRecording, "450");
}

// While Record sweeps, the window is busy as in a run: the set-up does not open a second time
// (its Record would sweep inside this one, both writing the reference) and Start does nothing;
// once the sweep ends the reference holds every point and both work again.
TEST_F(GraphgkTest, RecordHoldsTheWindowUntilItsSweepEnds) {
  board.setSignal(0, sim::SimSignal::Constant(2.5));
  board.analogInputPoint().addChannels({"0:7", 10.0, -10.0, 2, platform::kNoCoupling});
  Graphgk* w = open();
  auto windows = std::make_unique<WindowClock>();

  QObject scope;
  QPointer<Setupgk> first;
  int setUpsOpenedWhileRecording = 0;
  bool startEnabledWhileRecording = true;
  bool runningAfterStart = false;
  bool tried = false;
  QTimer::singleShot(0, &scope, [&] {
    first = qobject_cast<Setupgk*>(QApplication::activeModalWidget());
    ASSERT_NE(first, nullptr);
    first->Textbegin->setText(QStringLiteral("300"));
    first->Textend->setText(QStringLiteral("304"));
    first->Textstep->setText(QStringLiteral("1"));
    QObject::connect(w->Acquisition, &ScanKineticRun::referencePoint, &scope, [&] {
      if (std::exchange(tried, true)) return;
      startEnabledWhileRecording = w->brun->isEnabled();
      w->brun->click();
      runningAfterStart = w->Acquisition->scanning();
      // A second set-up, should one open, presses its own Record and closes.
      QTimer::singleShot(0, &scope, [&] {
        auto* second = qobject_cast<Setupgk*>(QApplication::activeModalWidget());
        if (!second || second == first) return;
        ++setUpsOpenedWhileRecording;
        second->Textbegin->setText(QStringLiteral("310"));
        second->Textend->setText(QStringLiteral("311"));
        second->Commandrecord->click();
        second->bCancel->click();
      });
      w->bSetup();
    });
    first->Commandrecord->click();
    QTimer::singleShot(0, &scope, [&] {
      if (first) first->bCancel->click();
    });
  });
  w->bSetup();
  QCoreApplication::processEvents();
  windows.reset();

  EXPECT_EQ(setUpsOpenedWhileRecording, 0);
  EXPECT_FALSE(startEnabledWhileRecording);
  EXPECT_FALSE(runningAfterStart);
  ASSERT_EQ(gReferenceSpectrum.RefPointCount, 5);
  EXPECT_EQ(gReferenceSpectrum.RefX[1], 300);
  EXPECT_EQ(gReferenceSpectrum.RefX[5], 304);
  EXPECT_TRUE(w->brun->isEnabled());
  EXPECT_FALSE(instruments.right.held());
}

TEST_F(GraphgkTest, UnloadWritesScopeAndGlobalModeSections) {
  daq::gScopeFormParam = 16;
  Graphgk* w = open();
  setScan(300, 400, 5, 3);
  w->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(graph::WindowAt(graph::kGlobalModeWindow, 1), nullptr);
  EXPECT_EQ(daq::gScopeFormParam, 0);
  gGlobalModeSettings = GlobalModeSettings{};
  ReadGlobalModeSettings();
  EXPECT_EQ(gGlobalModeSettings.LowScanWave, 300);
  EXPECT_EQ(gGlobalModeSettings.StepScanWave, 5);
  EXPECT_EQ(gGlobalModeSettings.NbScanAverage, 3);
  EXPECT_EQ(core::ReadIniInt16("Scope", "FormParam", -1, prof), 0);
}

// A time-base box the set-up keeps in single precision that it cannot hold (its keys take digits
// only, so a number of forty digits) is refused, naming it, at OK and as an end time is left; the
// dialog stays and nothing is stored: such a count was taken for 0, such an end time for 0 s.
// (The wavelength boxes take three to six characters, which single precision always holds.)
TEST_F(GraphgkTest, ATimeBaseBoxSinglePrecisionCannotHoldIsRefused) {
  Graphgk* w = open();
  const std::string huge = "1" + std::string(39, '0');
  const std::string beyond = " lies beyond the range of single-precision numbers.";
  const std::int16_t pointsBefore = daq::gScopeSettings.Points[1];
  SetSetupgkShower([&](QWidget* parent, graph::GraphWindow& caller, daq::ModeInstruments& handed) {
    Setupgk d(handed, parent, &caller);
    const QString points = d.TextPts[1]->text(), end = d.TextT1[1]->text();
    {
      d.TextPts[1]->setText(QString::fromStdString(huge));
      MsgBoxAnswerer boxes;
      d.bOK->click();
      EXPECT_EQ(boxes.texts(),
                std::vector<std::string>{"The value " + huge +
                                         " of Number of Points of time base 1" + beyond});
      EXPECT_NE(d.result(), QDialog::Accepted);
      d.TextPts[1]->setText(points);
    }
    d.TextT1[1]->setText(QString::fromStdString(huge));
    MsgBoxAnswerer boxes;
    d.EndTimeEdited(1);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The value " + huge +
                                                      " of End Time of time base 1" + beyond});
    EXPECT_EQ(d.TextPts[1]->text(), points);
    d.TextT1[1]->setText(end);
    d.bCancel->click();
  });
  w->bSetup();
  SetSetupgkShower(nullptr);
  EXPECT_EQ(daq::gScopeSettings.Points[1], pointsBefore);
}

TEST_F(GraphgkTest, SetUpDialogStoresTheSnappedScanAndTheTimeBases) {
  Graphgk* w = open();
  SetSetupgkShower([](QWidget* parent, graph::GraphWindow& caller, daq::ModeInstruments& handed) {
    Setupgk d(handed, parent, &caller);
    EXPECT_EQ(d.Labelrefsp->text(), "Empty");
    EXPECT_EQ(d.ComboPeriod[1]->currentIndex(), 6);  // 1 ms
    EXPECT_EQ(d.TextPts[1]->text(), "100");
    d.TextT1[1]->setText(QStringLiteral("1"));
    d.EndTimeEdited(1);
    EXPECT_EQ(d.TextPts[1]->text(), "1001");
    d.TextT1[1]->setText(QStringLiteral("20"));
    d.EndTimeEdited(1);
    EXPECT_EQ(d.TextPts[1]->text(), "8000");
    EXPECT_EQ(d.TextT1[1]->text(), "7.999");
    // A second time base never samples faster than the first.
    d.SamplingPeriodOpt[2]->setChecked(true);
    d.ComboPeriod[2]->setCurrentIndex(3);
    EXPECT_EQ(d.ComboPeriod[2]->currentIndex(), 6);
    d.SamplingPeriodOpt[1]->setChecked(true);
    d.TextPts[1]->setText(QStringLiteral("1000"));
    d.Textbegin->setText(QStringLiteral("250"));
    d.Textend->setText(QStringLiteral("505"));
    d.Textstep->setText(QStringLiteral("10"));
    d.Textrepeat->setText(QStringLiteral("2"));
    d.ComboMode->setCurrentIndex(2);
    MsgBoxAnswerer boxes;
    d.bOK->click();
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"The end wavelength is 500 nm, not 505 nm: the "
                                       "scan goes from 250 nm in whole steps of 10 nm."});
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  w->bSetup();
  SetSetupgkShower(nullptr);
  EXPECT_EQ(gGlobalModeSettings.HighScanWave, 500);
  EXPECT_EQ(gGlobalModeSettings.NbScanAverage, 2);
  EXPECT_EQ(w->Labelcurscan->text(), "250 - 500 nm");
  EXPECT_EQ(w->Labelshots->text(), "52");
  EXPECT_EQ(w->WindowSetup.Points[1], 1000);
  EXPECT_EQ(w->WindowSetup.Mode1, 2);
  EXPECT_EQ(w->state().Plots.Slot[1].PointCount, 1000);
  EXPECT_EQ(daq::gScopeSettings.Points[1], 1000);
}

// The set-up's OK replaces the window's traces: once its checks passed, traces in no file are
// asked about. A check that refuses asks nothing; No keeps the dialog open, the traces and the
// stored scan; Yes takes the new set-up.
TEST_F(GraphgkTest, SetUpOverTracesInNoFileAsksOnceItsChecksPassed) {
  Graphgk* w = open();
  ASSERT_GE(w->state().Plots.PlotCount, 1);
  const int traced = w->state().Plots.SlotOrder[1];
  ASSERT_EQ(w->state().Plots.Slot[static_cast<std::size_t>(traced)].Header.FileKind,
            data::kInNoFile);
  w->state().DataSaved = core::kFalse;  // as after a run
  const float high = gGlobalModeSettings.HighScanWave;
  ASSERT_NE(high, 500);
  SetSetupgkShower([&](QWidget* parent, graph::GraphWindow& caller, daq::ModeInstruments& handed) {
    Setupgk d(handed, parent, &caller);
    d.Textbegin->setText(QStringLiteral("250"));
    d.Textend->setText(QStringLiteral("500"));
    d.Textstep->setText(QStringLiteral("10"));
    d.Textrepeat->setText(QStringLiteral("0"));
    {
      MsgBoxAnswerer boxes;
      d.bOK->click();
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{scankin::kAveragesMessage});
      EXPECT_NE(d.result(), QDialog::Accepted);
    }
    d.Textrepeat->setText(QStringLiteral("2"));
    {
      MsgBoxAnswerer no({MsgResult::No});
      d.bOK->click();
      ASSERT_EQ(no.texts().size(), 1u);
      EXPECT_EQ(no.texts()[0].rfind("WARNING : ", 0), 0u) << no.texts()[0];
      EXPECT_NE(d.result(), QDialog::Accepted);
      EXPECT_EQ(gGlobalModeSettings.HighScanWave, high);
    }
    MsgBoxAnswerer yes({MsgResult::Yes});
    d.bOK->click();
    EXPECT_EQ(yes.texts().size(), 1u);
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  w->bSetup();
  SetSetupgkShower(nullptr);
  EXPECT_EQ(gGlobalModeSettings.HighScanWave, 500);
  EXPECT_EQ(w->Labelcurscan->text(), "250 - 500 nm");
}

// At 10 µs, 1234 points end at 0.01233 s, shown 0.0123: Enter in that box keeps the 1234 points
// (read back, 0.0123 s gave 1231), and OK stores them; an end typed is read as typed.
TEST_F(GraphgkTest, AnEndTimeBoxNobodyChangedKeepsThePoints) {
  Graphgk* w = open();
  SetSetupgkShower([](QWidget* parent, graph::GraphWindow& caller, daq::ModeInstruments& handed) {
    Setupgk d(handed, parent, &caller);
    const auto enter = [](QLineEdit* box) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QCoreApplication::sendEvent(box, &key);
    };
    d.ComboPeriod[1]->setCurrentIndex(0);  // 10 µs
    d.TextPts[1]->setText(QStringLiteral("1234"));
    enter(d.TextPts[1]);
    ASSERT_EQ(d.TextT1[1]->text(), "0.0123");
    enter(d.TextT1[1]);
    EXPECT_EQ(d.TextPts[1]->text(), "1234");
    d.TextT1[1]->setText(QStringLiteral("0.01230"));
    enter(d.TextT1[1]);
    EXPECT_EQ(d.TextPts[1]->text(), "1231");
    d.TextPts[1]->setText(QStringLiteral("1234"));
    enter(d.TextPts[1]);
    enter(d.TextT1[1]);
    MsgBoxAnswerer boxes;
    d.bOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  w->bSetup();
  SetSetupgkShower(nullptr);
  EXPECT_EQ(daq::gScopeSettings.Points[1], 1234);
}

// "7,3" typed for the step: the decimal mark and the decimals after it are refused, so the step
// is not 73; a step that does not divide the range moves the end, and OK says why.
TEST_F(GraphgkTest, AWholeNumberBoxKeepsDecimalsOutAndAMovedEndIsExplained) {
  Graphgk* w = open();
  std::vector<std::string> told;
  SetSetupgkShower([&](QWidget* parent, graph::GraphWindow& caller, daq::ModeInstruments& handed) {
    Setupgk d(handed, parent, &caller);
    QLineEdit* step = d.Textstep;
    step->clear();
    beeps = 0;
    for (const char* c : {"7", ",", "3"}) {
      QKeyEvent key(QEvent::KeyPress, c[0], Qt::NoModifier, QString::fromLatin1(c));
      QCoreApplication::sendEvent(step, &key);
    }
    EXPECT_EQ(step->text(), "7");
    EXPECT_EQ(beeps, 2);
    d.Textbegin->setText(QStringLiteral("250"));
    d.Textend->setText(QStringLiteral("500"));
    step->setText(QStringLiteral("73"));
    MsgBoxAnswerer boxes;
    d.bOK->click();
    told = boxes.texts();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  w->bSetup();
  SetSetupgkShower(nullptr);
  EXPECT_EQ(told, std::vector<std::string>{"The end wavelength is 469 nm, not 500 nm: the scan "
                                           "goes from 250 nm in whole steps of 73 nm."});
  EXPECT_EQ(gGlobalModeSettings.HighScanWave, 469);
  EXPECT_EQ(gGlobalModeSettings.StepScanWave, 73);
}

// Record pressed again and again on the simulated board records every time, also when the
// averaging windows' timer events come late; a recording that fails says why and where, keeps
// the previous spectrum, and the next press records again.
TEST_F(GraphgkTest, RecordPressedAgainAndAgainRecordsOrSaysWhyNot) {
  board.setSignal(0, sim::SimSignal::Constant(2.5));
  board.analogInputPoint().addChannels({"0:7", 10.0, -10.0, 2, platform::kNoCoupling});
  Graphgk* w = open();
  {
    HeldUpClock late;
    for (int press = 1; press <= 14; ++press) {
      SCOPED_TRACE(press);
      gReferenceSpectrum = ReferenceSpectrum{};
      w->Record_scan(300, 305);
      ASSERT_EQ(gReferenceSpectrum.RefPointCount, 6);
      EXPECT_NEAR(gReferenceSpectrum.RefY[6], 2.5, 1e-9);
    }
  }
  WindowClock windows;
  board.failOn("aipoint.read", platform::kBoardNotConfigured);
  {
    MsgBoxAnswerer boxes;
    w->Record_scan(310, 312);
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{std::string(kReferenceFailedMessage) +
                                       "\rThe board gave no reading of the signal at 310 nm."});
  }
  EXPECT_EQ(gReferenceSpectrum.RefHeader.FirstX, 300);  // the previous one is kept
  w->Record_scan(310, 312);
  EXPECT_EQ(gReferenceSpectrum.RefHeader.FirstX, 310);
  EXPECT_EQ(gReferenceSpectrum.RefPointCount, 3);
}

}  // namespace
}  // namespace scankin
