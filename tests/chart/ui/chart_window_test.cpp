// The chart recorder window on the simulated board: the set-up it takes, its controls following
// the run's states, the run's timer, points, warnings and end reaching the window (trimmed strips,
// recorded files read back), markers, the shell's refusals and the saving commands. The run itself
// is tested without a window (chart_acquisition_test.cpp).

#include "chart/ui/chart_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <functional>
#include <optional>

#include "app/instrument_bench.h"
#include "app/ui/main_window.h"
#include "chart/chart_state.h"
#include "chart/ui/set_up_chart.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/settings_access.h"
#include "daq/daq_state.h"
#include "data/binary_trace.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "fake_instruments.h"
#include "graph/graph_state.h"
#include "graph/plot_slots.h"
#include "graph/save_dispatch.h"
#include "graph/ui/graph_image.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/graph_widget.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "platform/beep.h"
#include "platform/board_in_use.h"
#include "platform/process_reset.h"
#include "sim/sim_board.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectrometer_services.h"
#include "tests/app/catalogue_fixture.h"
#include "tests/chart/chart_test_setup.h"
#include "titrator/titrator_state.h"
#include "ucn/ucn_state.h"

namespace chart {
namespace {

namespace fs = std::filesystem;
using fxtest::MsgBoxAnswerer;
using State = platform::AnalogInput::State;

class Graph5Test : public fxtest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    app::ReadDeviceSettings();
    SetSteadyBoard(board);
    previousBoard = platform::SetCurrentBoard(&board);
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    core::gUseBoard = core::kTrue;
    core::gBoardPresent = core::kTrue;
    folder = fs::temp_directory_path() /
             ("chart-window-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder / "tmp");
    fs::create_directories(folder / "plus");
    data::gTempFolder = (folder / "tmp").string();
    data::gTempFiles.Letters = "AB";
    data::gTempFiles.Number = 41;
    data::gSavePlus.Folder = (folder / "plus").string();
    data::gSavePlus.Prefix = "run";
    bench = std::make_unique<app::InstrumentBench>();
    main = std::make_unique<app::startMDI>(*bench);
    main->show();
    RegisterChartWindow(*bench);
  }
  void TearDown() override {
    if (w && w->Acquisition->active()) w->EndChartAcquisition();
    if (w) w->state().DataSaved = core::kTrue;
    {
      MsgBoxAnswerer quiet;
      graph::RegisterWindowFactory(graph::kChartWindow, nullptr);
      app::startMDI::setProcessEndHandler([] {});
      main.reset();
      bench.reset();
    }
    platform::SetBeepHandler(previousBeep);
    platform::SetCurrentBoard(previousBoard);
    fs::remove_all(folder);
    CatalogueTest::TearDown();
    platform::RemoveInstalledParts();
  }

  // The window with signals shown on inputs (signal n measured on board input n).
  Graph5* open(float period, std::int16_t points, std::initializer_list<std::int16_t> shown,
               bool trigger = false) {
    SetShownSignals(gChartSettings, period, points, shown, trigger);
    w = dynamic_cast<Graph5*>(graph::OpenModeWindow(graph::kChartWindow));
    QCoreApplication::processEvents();
    return w;
  }
  bool idle() {
    return w->brun->isEnabled() && !w->bpause->isEnabled() && !w->bstop->isEnabled() &&
           w->AcqState->text().isEmpty() && !w->Acquisition->active() &&
           !bench->acquisitionRight().held() && !instruments.right.held() &&
           !w->Acquisition->hearsBoard() && board.analogInput().state() == State::Idle;
  }
  void blocks(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(board.deliverBlock()) << "block " << i;
  }
  const data::DataSet& slot(int k) const {
    return w->state().Plots.Slot[static_cast<std::size_t>(k)];
  }
  // A run of one block on the window, stopped: its curve left unsaved.
  void curveLeftUnsaved() {
    RegisterChartWindow(instruments);
    ASSERT_TRUE(open(0.1f, 101, {1}));
    w->brun->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->Acquisition->active());
    blocks(1);
    w->bstop->click();
    ASSERT_TRUE(idle());
  }
  // A Run clicked during a move waits for it, a curve left unsaved; `ask` then makes the window
  // ask about that curve (its close, a new set-up), answered with the reply given (the
  // answerer's own without one), and the move ends while the question is up. Says whether the
  // Run started inside that question; `w` is null if the window went.
  void askWithARunWaitingForAMove(MsgBoxAnswerer& answers,
                                  std::optional<platform::MsgResult> reply,
                                  const std::function<void()>& ask, bool& startedInside) {
    ASSERT_NO_FATAL_FAILURE(curveLeftUnsaved());
    answers.clear();
    if (reply) answers.answer(*reply);
    spectro::SpectrometerServices& drive = *instruments.services;
    std::optional<spectro::MonochromatorMotion::Move> move = drive.findings().beginMove();
    ASSERT_TRUE(move);
    w->brun->click();
    QCoreApplication::processEvents();
    ASSERT_FALSE(w->Acquisition->active());
    // The question's own loop: the move ends while it is up.
    startedInside = false;
    platform::MsgHandler answer;
    answer = platform::SetMsgHandler([&](const platform::MsgRequest& request) {
      move.reset();
      QCoreApplication::processEvents();
      startedInside = startedInside || w->Acquisition->active();
      return answer(request);
    });
    const QPointer<Graph5> window(w);
    ask();
    platform::SetMsgHandler(answer);
    QCoreApplication::processEvents();
    if (!window) w = nullptr;
  }
  void closeWithARunWaitingForAMove(MsgBoxAnswerer& answers,
                                    std::optional<platform::MsgResult> reply,
                                    bool& startedInside) {
    askWithARunWaitingForAMove(answers, reply, [this] { w->close(); }, startedInside);
  }
  // Hands the window drivers over a board of the test's (the drive's) before it opens: the
  // excitation at 350.5 nm, the emission at 420 nm and in use.
  spectro::SpectrometerServices& handADrive(sim::SimBoard& driveBoard,
                                            spectro::SpectrometerServices& drive) {
    driveBoard.digitalIO().setLineDirections(0, 87);  // the drive's lines
    drive.position().ready() = core::kTrue;
    drive.position().wavelengths() = {350.5f, 420};
    drive.findings().emissionMonoInUse = core::kTrue;
    instruments.installed = core::InstallationFromProfile();
    instruments.installed.zel450 = true;
    instruments.services = &drive;
    RegisterChartWindow(instruments);
    return drive;
  }
  std::string bytesOf(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  sim::SimBoard board;
  std::unique_ptr<app::startMDI> main;
  // The program's instruments, over what the profile says is installed; they outlive the window.
  std::unique_ptr<app::InstrumentBench> bench;
  // Instruments a test hands the window in place of the program's.
  fxtest::FakeInstruments instruments;
  Graph5* w = nullptr;
  int beeps = 0;
  fs::path folder;
  platform::Board* previousBoard = nullptr;
  std::function<void()> previousBeep;
};

TEST_F(Graph5Test, LoadTakesTheSetUpWithItsAdjustedStripAndNames) {
  ASSERT_TRUE(open(0.001f, 1001, {1, 3, 5}));
  EXPECT_EQ(w->windowTitle(), "Chart Recorder 1");
  EXPECT_EQ(w->Settings.Points, 1500);
  EXPECT_EQ(w->Acquisition->timing().ScansPerBlock, 500);
  EXPECT_EQ(w->Acquisition->timing().BlocksPerWindow, 3);
  EXPECT_EQ(w->state().Plots.PlotCount, 3);
  EXPECT_EQ(slot(1).FileName, "Channel1");
  EXPECT_EQ(slot(5).FileName, "Excit1");
  EXPECT_EQ(w->AcqFrame->title(), "Scope");
  EXPECT_DOUBLE_EQ(w->state().Current.XMin, 0);
  EXPECT_NEAR(w->state().Current.XMax, 1.499, 1e-6);
  EXPECT_TRUE(w->state().DataSaved);
  EXPECT_FALSE(w->Menus.mSaveAs->isEnabled());
  // A second chart window is refused.
  MsgBoxAnswerer answers;
  EXPECT_EQ(graph::OpenModeWindow(graph::kChartWindow), nullptr);
  EXPECT_TRUE(answers.sawText("Device already open"));
}

TEST_F(Graph5Test, TheSetUpDialogsOkGivesTheWindowItsNewSetUp) {
  core::gExternalDeviceInstalled = core::kTrue;
  ASSERT_TRUE(open(0.05f, 100, {1}));
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<SetUpChart*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->CN[3]->click();
    d->ComboPeriod->setCurrentIndex(4);  // 1 ms
    d->TextPts->setText("1001");
    d->bOK->click();
  });
  w->bSetup();
  EXPECT_EQ(w->Settings.Period, 0.001f);
  EXPECT_EQ(w->Settings.Points, 1500);  // three blocks of 500
  EXPECT_EQ(w->state().Plots.PlotCount, 2);
  EXPECT_EQ(slot(3).FileName, "Channel3");
  EXPECT_NEAR(w->state().Current.XMax, 1.499, 1e-6);
  EXPECT_EQ(gChartSettings.Points, 1001);  // the window's copy goes back at its next activation
}

TEST_F(Graph5Test, RunPauseResumeStopAndABoardErrorFollowTheStateTable) {
  ASSERT_TRUE(open(0.05f, 100, {1}));
  w->brun->click();
  EXPECT_EQ(w->AcqState->text(), "Running");
  EXPECT_FALSE(w->brun->isEnabled());
  EXPECT_TRUE(w->bpause->isEnabled());
  EXPECT_TRUE(w->bstop->isEnabled());
  EXPECT_TRUE(w->Acquisition->hearsBoard());
  EXPECT_FALSE(w->RecordScan->isEnabled());
  blocks(2);
  EXPECT_EQ(w->Acquisition->counters().Acquired, 20);
  EXPECT_DOUBLE_EQ(slot(1).Y[100], 1.5);

  w->bpause->click();
  EXPECT_EQ(w->AcqState->text(), "Paused");
  EXPECT_FALSE(w->bstop->isEnabled());
  EXPECT_EQ(board.analogInput().state(), State::Idle);
  w->bstop->click();  // disabled: nothing
  EXPECT_TRUE(w->Acquisition->active());
  w->Acquisition->boardError();  // a board error while paused ends nothing
  EXPECT_TRUE(w->Acquisition->active());
  w->bpause->click();
  EXPECT_EQ(w->AcqState->text(), "Running");
  EXPECT_TRUE(w->bstop->isEnabled());
  blocks(1);
  EXPECT_EQ(w->Acquisition->counters().Acquired, 30);

  {
    MsgBoxAnswerer answers;
    board.injectError(platform::kBoardOverrun, "test");
    QCoreApplication::processEvents();
    EXPECT_FALSE(answers.shown().empty());
  }
  EXPECT_TRUE(idle());
  EXPECT_TRUE(w->RecordScan->isEnabled());
  const int afterEnd = beeps;
  w->Acquisition->boardError();  // a second end does nothing
  EXPECT_EQ(beeps, afterEnd);
}

// The run says whether the window acquires and alone marks the acquisition busy for the other
// windows: closing is refused while it runs or pauses, the mark goes with its end, and a mark
// held by another window's run keeps Run from starting without being cleared.
TEST_F(Graph5Test, TheRunHoldsTheWindowAndTheBusyMarkUntilItEnds) {
  ASSERT_TRUE(open(0.05f, 100, {1}));
  const auto refusesClose = [this] {
    MsgBoxAnswerer answers;
    std::int16_t cancel = core::kFalse;
    w->Form_QueryUnload(cancel, 0);
    return cancel != 0 && answers.sawText(
                              "Acquisition is still running,\n\ryou must stop "
                              "acquisition\n\rbefore exiting.");
  };
  w->brun->click();
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "running");
    if (paused) w->bpause->click();
    EXPECT_TRUE(bench->acquisitionRight().held());
    EXPECT_TRUE(refusesClose());
  }
  w->bpause->click();
  w->bstop->click();
  EXPECT_TRUE(idle());
  EXPECT_FALSE(refusesClose());

  daq::AcquisitionHold other = bench->acquisitionRight().take();  // another window's run
  w->brun->click();
  EXPECT_FALSE(w->Acquisition->active());
  EXPECT_TRUE(bench->acquisitionRight().held());
  other.release();
}

TEST_F(Graph5Test, RunAsksBeforeTracesNotSavedGo) {
  ASSERT_TRUE(open(0.05f, 100, {1}));
  w->brun->click();
  blocks(1);
  w->bstop->click();
  ASSERT_FALSE(w->state().DataSaved);
  {
    MsgBoxAnswerer answers({platform::MsgResult::No});
    w->brun->click();
    EXPECT_EQ(answers.shown().size(), 1u);
  }
  EXPECT_TRUE(idle());
  EXPECT_EQ(slot(1).PointCount, 10);
  {
    MsgBoxAnswerer answers({platform::MsgResult::Yes});
    w->brun->click();
    EXPECT_EQ(answers.shown().size(), 1u);
  }
  EXPECT_EQ(w->AcqState->text(), "Running");
}

TEST_F(Graph5Test, AnUnrecordedRunTrimsItsStrips) {
  ASSERT_TRUE(open(0.1f, 101, {1, 3}));
  ASSERT_EQ(w->Settings.Points, 105);  // blocks of 5 points
  w->brun->click();
  blocks(6);
  w->bstop->click();
  EXPECT_TRUE(idle());
  for (int k : {1, 3}) EXPECT_EQ(slot(k).PointCount, 30) << k;
  EXPECT_FALSE(w->state().DataSaved);
  EXPECT_TRUE(w->Menus.mSaveAs->isEnabled());
  // With neither ZEL spectrometer the comment is empty.
  EXPECT_EQ(slot(1).Header.Comment, "");
}

// What is installed is what the window is handed, not what the profile holds: a ZEL-250 there
// names itself in the comment of a run.
TEST_F(Graph5Test, TheRunsCommentNamesTheSpectrometerOfTheInstrumentsHanded) {
  instruments.installed = core::InstallationFromProfile();
  ASSERT_FALSE(instruments.installed.zel250);
  instruments.installed.zel250 = true;
  RegisterChartWindow(instruments);
  ASSERT_TRUE(open(0.1f, 101, {1}));
  w->brun->click();
  blocks(1);
  w->bstop->click();
  EXPECT_TRUE(idle());
  EXPECT_EQ(slot(1).Header.Comment.rfind("ZEL-250 Spectrometer\r\n", 0), 0u)
      << slot(1).Header.Comment;
}

// The board stopped a move of the excitation monochromator part-way after the window opened (a
// typed wavelength's move): nobody knows where it stands until a search, and the record still
// says where it stood before. A run's comment, stored with its traces, does not give that
// wavelength as where the excitation stood; the emission, still known, is given.
TEST_F(Graph5Test, TheRunsCommentGivesNoWavelengthForAnExcitationWhosePositionIsUnknown) {
  sim::SimBoard otherBoard;
  spectro::SpectrometerServices other(otherBoard);
  spectro::SpectrometerServices& drive = handADrive(otherBoard, other);
  ASSERT_TRUE(open(0.1f, 101, {1}));
  drive.position().lost[0] = true;  // as the board's failure left it
  const std::string comment = w->SampleComment();
  EXPECT_EQ(comment.find("350.5"), std::string::npos) << comment;
  EXPECT_NE(comment.find("Excitation position unknown, Emission at 420 nm"), std::string::npos)
      << comment;
  instruments.services = &instruments.plainServices;
}

// A Run clicked while a monochromator of the drive handed moves (a typed wavelength's move in its
// wait) starts once the move has ended: its comment stores where the move left the drive, not
// where the move began.
TEST_F(Graph5Test, ARunClickedDuringAMoveStartsOnceItHasEndedAndStoresWhereItLeftTheDrive) {
  MsgBoxAnswerer answers;
  sim::SimBoard otherBoard;
  spectro::SpectrometerServices other(otherBoard);
  spectro::SpectrometerServices& drive = handADrive(otherBoard, other);
  ASSERT_TRUE(open(0.1f, 101, {1}));
  {
    const std::optional<spectro::MonochromatorMotion::Move> move = drive.findings().beginMove();
    ASSERT_TRUE(move);
    w->brun->click();
    w->brun->click();  // clicked again while it waits: one run all the same
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->Acquisition->active()) << "started inside the move";
    drive.position().wavelengths()[0] = 360;  // where the move leaves the excitation
  }
  QCoreApplication::processEvents();
  ASSERT_TRUE(w->Acquisition->active());
  blocks(1);
  w->bstop->click();
  EXPECT_TRUE(idle());
  EXPECT_TRUE(answers.texts().empty());
  EXPECT_NE(slot(1).Header.Comment.find("Excitation at 360 nm, Emission at 420 nm"),
            std::string::npos)
      << slot(1).Header.Comment;
  instruments.services = &instruments.plainServices;
}

// A Run clicked during a move waits for it; the window, its curve unsaved, is then closed with
// the given answers, and the move ends while the close's question is up. Says whether the Run
// started inside that question; `w` is null if the window went.
// The waiting Run does not start inside the question of a window that is going.
TEST_F(Graph5Test, ARunWaitingForAMoveDoesNotStartInsideTheClosingWindowsQuestion) {
  MsgBoxAnswerer answers;
  bool startedInside = true;
  ASSERT_NO_FATAL_FAILURE(closeWithARunWaitingForAMove(answers, std::nullopt, startedInside));
  EXPECT_FALSE(startedInside);
  ASSERT_FALSE(answers.texts().empty());
  EXPECT_NE(answers.texts().back().find("close window"), std::string::npos)
      << answers.texts().back();
}

// The close answered No: the window stays, and the Run clicked in it starts once the question is
// over; the move's end inside the question does not lose the click.
TEST_F(Graph5Test, ARunWaitingForAMoveStartsWhenTheClosingWindowsQuestionIsAnsweredNo) {
  MsgBoxAnswerer answers;
  bool startedInside = true;
  ASSERT_NO_FATAL_FAILURE(
      closeWithARunWaitingForAMove(answers, platform::MsgResult::No, startedInside));
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->isVisible()) << "the close was answered No";
  EXPECT_FALSE(startedInside);
  EXPECT_TRUE(w->Acquisition->active()) << "the Run clicked during the move was lost";
  if (w->Acquisition->active()) w->bstop->click();
}

// The same wait, the window's set-up then replaced (InitDMA): its question about the unsaved
// curve is up when the move ends. The Run must not start inside that question: the new set-up
// would replace the settings and the plots of a run under way.
TEST_F(Graph5Test, ARunWaitingForAMoveDoesNotStartInsideTheNewSetUpsQuestion) {
  MsgBoxAnswerer answers;
  bool startedInside = false;
  ASSERT_NO_FATAL_FAILURE(askWithARunWaitingForAMove(
      answers, std::nullopt, [this] { w->InitDMA(0); }, startedInside));
  ASSERT_FALSE(answers.texts().empty());
  EXPECT_FALSE(startedInside) << "the Run started inside the new set-up's question";
  if (w->Acquisition->active()) w->bstop->click();
}

// The same wait, Set-up then clicked: the move ends while its dialog is up. The Run must not
// start inside the dialog, whose OK would then be refused under a run under way; it starts once
// the dialog is closed, on the set-up the user gave.
TEST_F(Graph5Test, ARunWaitingForAMoveDoesNotStartInsideTheSetUpDialog) {
  MsgBoxAnswerer answers;
  RegisterChartWindow(instruments);
  ASSERT_TRUE(open(0.05f, 100, {1}));
  std::optional<spectro::MonochromatorMotion::Move> move =
      instruments.services->findings().beginMove();
  ASSERT_TRUE(move);
  w->brun->click();
  QCoreApplication::processEvents();
  ASSERT_FALSE(w->Acquisition->active());
  bool startedInside = true;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<SetUpChart*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    move.reset();
    QCoreApplication::processEvents();
    startedInside = w->Acquisition->active();
    d->TextPts->setText("1001");
    d->bOK->click();
  });
  w->bSetup();
  QCoreApplication::processEvents();
  EXPECT_FALSE(startedInside) << "the Run started inside the set-up dialog";
  EXPECT_EQ(w->Settings.Points, 1010) << "the set-up given was not taken";  // whole blocks
  EXPECT_TRUE(w->Acquisition->active()) << "the Run clicked during the move was lost";
  if (w->Acquisition->active()) w->bstop->click();
}

// The same wait, the graph printed meanwhile: the move ends while the printing asks for its
// file. The Run waits until the printing is over: inside it, the Run's question would come over
// it, and Yes would empty the curve before it is on the page.
TEST_F(Graph5Test, ARunWaitingForAMoveDoesNotStartInsideThePrinting) {
  MsgBoxAnswerer answers;
  ASSERT_NO_FATAL_FAILURE(curveLeftUnsaved());
  answers.clear();
  spectro::SpectrometerServices& drive = *instruments.services;
  std::optional<spectro::MonochromatorMotion::Move> move = drive.findings().beginMove();
  ASSERT_TRUE(move);
  w->brun->click();
  QCoreApplication::processEvents();
  ASSERT_FALSE(w->Acquisition->active());
  graph::gPrintToPdfOnly = true;
  const QString pdf = QString::fromStdString((folder / "chart.pdf").string());
  bool asked = false;
  bool startedInside = false;
  // The file dialog's own loop: the move ends while it is up.
  graph::gAskPdfPath = [&](const QString&, const QString&) {
    asked = true;
    move.reset();
    QCoreApplication::processEvents();
    startedInside = w->Acquisition->active() || !answers.texts().empty();
    return pdf;
  };
  QTimer::singleShot(0, [] {
    if (auto* d = qobject_cast<graph::PrintG*>(QApplication::activeModalWidget())) d->bOK->click();
  });
  w->Menus.mPrintGraph->trigger();
  graph::gPrintToPdfOnly = false;
  graph::gAskPdfPath = nullptr;
  ASSERT_TRUE(asked);
  EXPECT_FALSE(startedInside) << "the Run started inside the printing";
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->Acquisition->active()) << "the Run clicked during the move was lost";
  if (w->Acquisition->active()) w->bstop->click();
}

// The graph's logarithmic axis reaches the run, and its end warning is shown.
TEST_F(Graph5Test, OnALogarithmicAxisABadLogarithmEndsTheRunWithItsWarning) {
  board.setSignal(0, sim::SimSignal::Constant(-10.0));
  ASSERT_TRUE(open(1.0f, 100, {1}));
  w->CWGraph1->setAxisLog(graph::GraphWidget::kYAxis, true);
  MsgBoxAnswerer answers;
  w->brun->click();
  blocks(1);
  EXPECT_TRUE(idle());
  EXPECT_EQ(answers.texts(), std::vector<std::string>{"Scan stop : bad Log value"});
}

TEST_F(Graph5Test, TheWindowsTimerTicksTheSlowRun) {
  ASSERT_TRUE(open(5.0f, 10, {1}));
  ASSERT_TRUE(w->Acquisition->timing().Slow);
  w->brun->click();
  EXPECT_TRUE(w->Timerch->isActive());
  blocks(1);  // the first point, measured at once
  EXPECT_EQ(w->Acquisition->counters().Acquired, 1);
  EXPECT_FALSE(board.deliverBlock());  // nothing runs until the timer starts the next point
  for (int tick = 0; tick < 4; ++tick) {
    w->Timerch_Timer();
    EXPECT_FALSE(board.deliverBlock()) << tick;
  }
  w->Timerch_Timer();
  blocks(1);
  EXPECT_EQ(w->Acquisition->counters().Acquired, 2);
  w->bstop->click();
  EXPECT_TRUE(idle());
  EXPECT_FALSE(w->Timerch->isActive());
}

TEST_F(Graph5Test, OnTheTriggerTheStateShowsWaitingUntilTheFirstPoint) {
  ASSERT_TRUE(open(2.0f, 10, {1}, true));
  w->brun->click();
  EXPECT_EQ(w->AcqState->text(), "Waiting for Trigger");
  EXPECT_EQ(w->AcqFrame->title(), "Scope (with Trigger)");
  w->bpause->click();  // no pause while waiting
  EXPECT_EQ(w->AcqState->text(), "Waiting for Trigger");
  ASSERT_TRUE(board.trigger());
  blocks(1);
  EXPECT_EQ(w->AcqState->text(), "Waiting for Trigger");
  EXPECT_TRUE(w->Timerch->isActive());
  blocks(1);
  EXPECT_EQ(w->Acquisition->counters().Acquired, 1);
  EXPECT_EQ(w->AcqState->text(), "Running");
}

TEST_F(Graph5Test, ShellRefusalsKeysAndFormParam) {
  gChartFormParam = 64;  // Show markers only
  ASSERT_TRUE(open(0.05f, 100, {1, 3}));
  EXPECT_TRUE(w->ShowMarkerOpt->isChecked());
  EXPECT_FALSE(w->RecordScan->isChecked());
  // No data: legend clicks and the graph keys change nothing.
  w->Filesname_MouseDown(2, 0);
  w->Form_KeyDown(40, 0);
  EXPECT_EQ(w->state().Plots.ActiveSlot, 1);
  EXPECT_EQ(w->ChartPointX(0, 1), 0);
  EXPECT_EQ(w->ChartPointY(11, 1), 0);
  // No data: the autoscales do nothing.
  const data::AxisRange before = w->state().Current;
  w->ScaleAllXY();
  w->ScaleYButton();
  EXPECT_EQ(w->state().Current.XMax, before.XMax);
  // Ctrl+E toggles the Record box while it is enabled.
  const bool record = w->RecordScan->isChecked();
  w->Form_KeyDown('E', 2);
  EXPECT_NE(w->RecordScan->isChecked(), record);
  w->RecordScan->setChecked(true);
  w->DisplayInfo->setChecked(true);
  w->ShowMarkerOpt->setChecked(false);

  w->brun->click();
  blocks(3);
  // Running: X autoscales refused; the set-up dialog refused.
  const double xmax = w->state().Current.XMax;
  w->ScaleAllX();
  EXPECT_EQ(w->state().Current.XMax, xmax);
  {
    MsgBoxAnswerer answers;
    w->bSetup();
    EXPECT_TRUE(answers.sawText(
        "Acquisition still running, you must stop acquisition to change D\\A board setup."));
  }
  w->Form_KeyDown('E', 2);  // disabled while running
  EXPECT_TRUE(w->RecordScan->isChecked());
  // While running the Y autoscale works and a legend click changes the active plot.
  w->ScaleYButton();
  EXPECT_GE(w->state().Current.YMax, 1.5);
  EXPECT_LT(w->state().Current.YMax, 2.0);
  w->Filesname_MouseDown(2, 0);
  EXPECT_EQ(w->state().Plots.ActiveSlot, 3);
  w->bstop->click();
  EXPECT_EQ(w->FileBytes->text(), "1159 Bytes");  // 30 points recorded
  EXPECT_EQ(w->FilePts->text(), "30 Points");
  w->state().DataSaved = core::kTrue;
  w->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(gChartFormParam, 144);
  // The last chart window writes the chart recorder's section itself.
  EXPECT_EQ(core::ReadIniInt16("ChartRecorder", "FormParam", -1, prof), 144);
  w = nullptr;
}

// ----- Record files ------------------------------------------------------------------------------

TEST_F(Graph5Test, ARecordedRunWritesItsFilesAndReadsThemBackWithItsMarkers) {
  ASSERT_TRUE(open(0.5f, 20, {1, 3}));
  w->RecordScan->setChecked(true);
  w->brun->click();
  const fs::path a = folder / "tmp" / "ab0041.tmp";
  const fs::path b = folder / "tmp" / "ab0042.tmp";
  EXPECT_EQ(data::gTempFiles.Number, 43);
  EXPECT_EQ(slot(1).FileName, a.string());
  EXPECT_EQ(slot(3).FileName, b.string());
  ASSERT_EQ(fs::file_size(a), 1039u);
  EXPECT_TRUE(w->RecordMarker->isEnabled());
  w->RecordMarker_Click();  // nothing recorded yet: no marker
  EXPECT_EQ(w->Markers.Count, 0);
  // 0.5 s: 50 samples a point, one point a block; markers at points 10 and 30.
  for (int point = 1; point <= 40; ++point) {
    blocks(1);
    if (point == 10 || point == 30) w->RecordMarker_Click();
  }
  EXPECT_EQ(fs::file_size(a), 1039u + 4 * 40);
  w->bstop->click();
  EXPECT_TRUE(idle());
  const std::string bytes = bytesOf(a);
  ASSERT_GE(bytes.size(), 1039u);
  double count = 0;
  std::memcpy(&count, bytes.data() + 1027, 8);
  EXPECT_EQ(count, 40.0);
  EXPECT_EQ(bytes[821], 2);
  float t1 = 0, t2 = 0;
  std::memcpy(&t1, bytes.data() + 823, 4);
  std::memcpy(&t2, bytes.data() + 827, 4);
  EXPECT_FLOAT_EQ(t1, 4.5f);
  EXPECT_FLOAT_EQ(t2, 14.5f);
  // The window's traces are the files now.
  EXPECT_EQ(slot(1).PointCount, 40);
  EXPECT_DOUBLE_EQ(slot(3).Y[40], -2.0);
  EXPECT_NEAR(slot(1).X[40], 19.5, 1e-6);
  EXPECT_EQ(w->Markers.Count, 2);
  EXPECT_TRUE(w->IncDecMarker[0]->isEnabled());

  // "-" and "+" at both ends.
  w->Markers.Selected = 2;
  const int before = beeps;
  w->IncDecMarker_MouseDown(1);
  EXPECT_EQ(beeps, before + 1);
  w->IncDecMarker_MouseDown(0);
  EXPECT_EQ(w->Markers.Selected, 1);
  EXPECT_EQ(w->MarkerTextBox->text(), "1");
  EXPECT_NEAR(w->state().Current.XMin, 4.5, 1e-6);
  w->MarkerTextBox->setText("0");
  w->MarkerTextBox_Enter();
  EXPECT_EQ(w->Markers.Selected, 1);
  EXPECT_EQ(beeps, before + 2);

  // Save + writes every trace with the window's markers.
  w->SavePlusChart();
  int saved = 0;
  for (const auto& entry : fs::directory_iterator(folder / "plus")) {
    const data::TraceReadResult r = data::ReadBinaryTrace(entry.path().string());
    if (!r.ok()) continue;  // a text file
    ++saved;
    EXPECT_EQ(r.trace.Markers.Count, 2) << entry.path();
  }
  EXPECT_EQ(saved, 2);
  // Analysis takes the markers with the traces (into a new analysis window, not made here).
  const graph::WindowFactory previous = graph::RegisterWindowFactory(
      graph::kAnalysisWindow,
      [](std::int16_t, const graph::WindowSource&) -> graph::GraphWindow* { return nullptr; });
  w->mAnalysis_Click();
  graph::RegisterWindowFactory(graph::kAnalysisWindow, previous);
  EXPECT_EQ(graph::gPlotExchange.MarkerCount, 2);
}

TEST_F(Graph5Test, ALongRecordedRunReadsBackDecimated) {
  ASSERT_TRUE(open(0.001f, 1000, {1}));
  w->RecordScan->setChecked(true);
  w->brun->click();
  blocks(40);  // 500 points each
  w->bstop->click();
  // Read back as a huge trace: never all 20000 points in memory; the end of the run takes the
  // range of the last strip, which the trace reads again from its file at full resolution.
  const data::DataSet& d = slot(1);
  EXPECT_EQ(d.Header.PointCount, 20000);
  EXPECT_LE(d.PointCount, 1001);
  EXPECT_EQ(d.Header.Decimation, 1);
  EXPECT_NEAR(d.X[static_cast<std::size_t>(d.PointCount)], 19.999, 2e-3);
  EXPECT_EQ(fs::file_size(folder / "tmp" / "ab0041.tmp"), 1039u + 4 * 20000);
}

TEST_F(Graph5Test, ARecordReplacedByALinkIsNotReadBackThroughIt) {
  ASSERT_TRUE(open(0.5f, 20, {1}));
  // Another trace file, with values no run here gives.
  const fs::path other = folder / "other.fxw";
  const std::vector<double> x = {0, 1, 2, 3}, y = {0, 99, 98, 97};
  ASSERT_TRUE(data::WriteBinaryData(other.string(), x, y, 1, 3, slot(1).Header, {}).ok());
  const std::string otherBytes = bytesOf(other);
  w->RecordScan->setChecked(true);
  w->brun->click();
  const fs::path a = folder / "tmp" / "ab0041.tmp";
  blocks(5);
  fs::remove(a);
  fs::create_symlink(other, a);
  MsgBoxAnswerer answers;
  w->bstop->click();
  EXPECT_TRUE(idle());
  EXPECT_TRUE(answers.sawText("The record file " + a.string() +
                              " is not read back: it is a link or not a plain file."));
  for (int i = 1; i <= slot(1).PointCount; ++i)
    EXPECT_NE(slot(1).Y[static_cast<std::size_t>(i)], 99.0) << i;
  EXPECT_EQ(bytesOf(other), otherBytes) << "the other file is left alone";
}

TEST_F(Graph5Test, AOnePointRunIsNeitherCompletedNorReadBack) {
  ASSERT_TRUE(open(1.0f, 20, {1}));
  w->RecordScan->setChecked(true);
  w->brun->click();
  blocks(1);
  w->bstop->click();
  const fs::path a = folder / "tmp" / "ab0041.tmp";
  EXPECT_EQ(fs::file_size(a), 1043u);
  double count = 1;
  const std::string bytes = bytesOf(a);
  std::memcpy(&count, bytes.data() + 1027, 8);
  EXPECT_EQ(count, 0.0);
  EXPECT_EQ(slot(1).PointCount, 20);  // the strip stays
}

// A name whose file is there (a record kept from an earlier run) is passed over: that file is
// neither asked about nor touched.
TEST_F(Graph5Test, ANameThatIsTakenIsPassedOver) {
  ASSERT_TRUE(open(0.05f, 100, {1, 3}));
  const fs::path taken = folder / "tmp" / "ab0042.tmp";
  { std::ofstream(taken) << "keep"; }
  w->RecordScan->setChecked(true);
  w->brun->click();
  EXPECT_EQ(data::gTempFiles.Number, 44);
  EXPECT_EQ(slot(1).FileName, (folder / "tmp" / "ab0041.tmp").string());
  EXPECT_EQ(slot(3).FileName, (folder / "tmp" / "ab0043.tmp").string());
  w->bstop->click();
  EXPECT_TRUE(idle());
  EXPECT_EQ(bytesOf(taken), "keep");
}

TEST_F(Graph5Test, AWriteFailureEndsTheRunAndIsShown) {
  ASSERT_TRUE(open(0.05f, 100, {1, 3}));
  w->RecordScan->setChecked(true);
  w->brun->click();
  blocks(2);
  MsgBoxAnswerer answers;
  ASSERT_TRUE(WithFileSizeLimit(ChartRecordFileSize(25), [this] { board.deliverBlock(); }));
  EXPECT_TRUE(idle());
  ASSERT_FALSE(answers.shown().empty());
  const platform::MsgRequest& shown = answers.shown()[0];
  EXPECT_NE(shown.text.find("ab0041.tmp"), std::string::npos) << shown.text;
  EXPECT_EQ(shown.icon, platform::MsgIcon::Critical);
  EXPECT_EQ(slot(1).PointCount, 25);  // the traces are the files' read back
}

TEST_F(Graph5Test, TheStripScrollsUnderFixedTimesAndTheBoxesShowItsEnds) {
  ASSERT_TRUE(open(1.0f, 100, {1}));
  w->brun->click();
  blocks(10);
  EXPECT_EQ(w->TextXmin->text(), "-89");
  EXPECT_EQ(w->TextXmax->text(), "10");
  EXPECT_EQ(slot(1).Y[90], 1e-300);
  EXPECT_DOUBLE_EQ(slot(1).Y[91], 1.5);
  EXPECT_NEAR(slot(1).X[100], 99.0, 1e-9);  // the X values never move during a run
  EXPECT_FALSE(w->state().DataSaved);
}

// While a run scrolls the strip, the drawn X axis is the run time the boxes show, and the graph
// holds only the points measured, each at its time; Stop leaves the axis and the curve where the
// run drew them.
TEST_F(Graph5Test, DuringARunTheAxisFollowsTheBoxesAndOnlyMeasuredPointsAreDrawn) {
  ASSERT_TRUE(open(1.0f, 100, {1, 3}));  // one point a block, a redraw each block
  graph::GraphWidget& g = *w->CWGraph1;
  constexpr int kX = graph::GraphWidget::kXAxis;
  w->brun->click();
  struct Step {
    int blocks;  // delivered before the check
    const char* min;
    const char* max;
    int drawn;
    double firstX, lastX;
  };
  const Step steps[] = {
      {1, "-98", "1", 1, 0, 0},          // the first point, and no placeholder before it
      {9, "-89", "10", 10, 0, 9},        // the strip not yet full
      {100, "11", "110", 100, 10, 109},  // full and scrolled
  };
  for (const Step& st : steps) {
    blocks(st.blocks);
    const std::string at = std::to_string(w->Acquisition->counters().Acquired) + " points";
    EXPECT_EQ(w->TextXmin->text().toStdString(), st.min) << at;
    EXPECT_EQ(w->TextXmax->text().toStdString(), st.max) << at;
    EXPECT_DOUBLE_EQ(g.axisMinimum(kX), std::stod(st.min)) << at;
    EXPECT_DOUBLE_EQ(g.axisMaximum(kX), std::stod(st.max)) << at;
    for (int position = 1; position <= 2; ++position) {
      const int plot = position + graph::kMarkerPlot;
      ASSERT_EQ(g.plotPointCount(plot), st.drawn) << at;
      EXPECT_NEAR(g.plotX(plot, 1), st.firstX, 1e-9) << at;
      EXPECT_NEAR(g.plotX(plot, st.drawn), st.lastX, 1e-9) << at;
      for (int i = 1; i <= st.drawn; ++i) {
        ASSERT_DOUBLE_EQ(g.plotY(plot, i), position == 1 ? 1.5 : -2.0) << at << ", point " << i;
      }
    }
  }
  EXPECT_NEAR(slot(1).X[100], 99.0, 1e-9);  // the strip's own X values stay fixed

  w->bstop->click();
  EXPECT_DOUBLE_EQ(g.axisMinimum(kX), 11);
  EXPECT_DOUBLE_EQ(g.axisMaximum(kX), 110);
  ASSERT_EQ(g.plotPointCount(4), 100);
  EXPECT_NEAR(g.plotX(4, 1), 10, 1e-9);
  EXPECT_NEAR(g.plotX(4, 100), 109, 1e-9);

  // The next run draws its own points only, from its first.
  {
    MsgBoxAnswerer answers({platform::MsgResult::Yes});  // the traces of the run before may go
    w->brun->click();
  }
  ASSERT_TRUE(w->Acquisition->active());
  EXPECT_EQ(g.plotPointCount(4), 0);
  blocks(1);
  ASSERT_EQ(g.plotPointCount(4), 1);
  EXPECT_EQ(g.plotX(4, 1), 0);
  EXPECT_DOUBLE_EQ(g.plotY(4, 1), 1.5);
}

// The markers of a run are drawn at their times, on the axis the strip is drawn on.
TEST_F(Graph5Test, ARunsMarkersAreDrawnAtTheirTimesAsTheStripScrolls) {
  ASSERT_TRUE(open(0.5f, 20, {1}));  // one point a block
  w->RecordScan->setChecked(true);
  w->ShowMarkerOpt->setChecked(true);
  w->brun->click();
  blocks(10);
  w->RecordMarker_Click();
  graph::GraphWidget& g = *w->CWGraph1;
  ASSERT_EQ(g.plotPointCount(graph::kMarkerPlot), 1);
  EXPECT_NEAR(g.plotX(graph::kMarkerPlot, 1), 4.5, 1e-6);
  blocks(15);  // the strip full and scrolled past its first positions
  EXPECT_NEAR(g.plotX(graph::kMarkerPlot, 1), 4.5, 1e-6);
  EXPECT_LT(g.axisMinimum(graph::GraphWidget::kXAxis), 4.5);
  EXPECT_NEAR(g.plotX(4, g.plotPointCount(4)), 12.0, 1e-6);  // the newest point, at 24 x 0.5 s
}

TEST_F(Graph5Test, SaveAsWritesTheChosenTraceAndNothingWithoutAChoice) {
  ASSERT_TRUE(open(0.05f, 100, {1, 3, 4}));
  w->brun->click();
  blocks(3);
  w->bstop->click();
  graph::gPlotExchange.PlotCount = 3;
  data::gSaveOptions.Selected.fill(0);
  {
    MsgBoxAnswerer answers;
    w->SaveExternal({});
    EXPECT_TRUE(answers.sawText("No trace selected: nothing was saved."));
  }
  data::gSaveOptions.Selected[2] = -1;
  data::gSaveOptions.NameToSave = (folder / "second.fxw").string();
  data::gSaveOptions.SaveAsAscii = 0;
  data::gSaveOptions.SaveGraphArea = 0;
  w->SaveExternal({});
  const data::TraceReadResult r = data::ReadBinaryTrace((folder / "second.fxw").string());
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.trace.Count, 30);
  EXPECT_DOUBLE_EQ(r.trace.Y[1], -2.0);
  EXPECT_EQ(slot(3).FileName, (folder / "second.fxw").string());
  EXPECT_EQ(slot(1).FileName, "Channel1");
}

// Save As, as its dialog does it: OK saves the chosen trace, then the dialog closes. The saved
// trace is saved for the next run, which asks nothing about it.
TEST_F(Graph5Test, ATraceSavedThroughSaveAsIsNotAskedAboutAtTheNextRun) {
  ASSERT_TRUE(open(0.05f, 100, {1}));
  w->brun->click();
  blocks(3);
  w->bstop->click();
  const std::string path = (folder / "chart.fxw").string();
  const auto previous = data::gFileDialogs.showSaveDialog;
  data::gFileDialogs.showSaveDialog = [this, &path](QObject*) {
    data::gSaveOptions.Selected.fill(0);
    data::gSaveOptions.Selected[1] = -1;
    data::gSaveOptions.NameToSave = path;
    data::gSaveOptions.SaveAsAscii = 0;
    data::gSaveOptions.SaveGraphArea = 0;
    w->SaveExternal({});
  };
  w->Menus.mSaveAs->trigger();
  data::gFileDialogs.showSaveDialog = previous;
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(slot(1).FileName, path);

  MsgBoxAnswerer boxes({platform::MsgResult::No});
  w->brun->click();
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
  EXPECT_TRUE(w->Acquisition->active());
}

TEST_F(Graph5Test, TheAutomaticSavePlusNeverOverwritesSilently) {
  ASSERT_TRUE(open(0.05f, 100, {1}));
  w->Checktrace->setChecked(true);
  {
    MsgBoxAnswerer quiet;
    w->SavePlusChart();  // no data: a beep only
  }
  EXPECT_TRUE(fs::is_empty(folder / "plus"));
  // A file that already holds the counter's name.
  const std::string first =
      graph::SavePlusFileName(data::gSavePlus.Prefix, 1, data::gSavePlus.Counter, false, false);
  const fs::path taken = folder / "plus" / first;
  { std::ofstream(taken) << "keep"; }
  const int number = data::gSavePlus.Counter;
  w->brun->click();
  blocks(2);
  {
    MsgBoxAnswerer answers;
    w->bstop->click();
    EXPECT_FALSE(answers.sawText(graph::SavePlusOverwriteQuestion(taken.string())));
  }
  EXPECT_EQ(bytesOf(taken), "keep");
  const fs::path next =
      folder / "plus" /
      graph::SavePlusFileName(data::gSavePlus.Prefix, 1, number + 1, false, false);
  const data::TraceReadResult r = data::ReadBinaryTrace(next.string());
  ASSERT_TRUE(r.ok()) << next << ": " << r.message;
  EXPECT_EQ(r.trace.Count, 20);
  EXPECT_EQ(data::gSavePlus.ConfirmOverwrite, core::kTrue);
}

TEST_F(Graph5Test, PrintCopyAndSvgOfTheGraph) {
  ASSERT_TRUE(open(0.05f, 100, {1}));
  w->brun->click();
  blocks(2);
  w->bstop->click();

  graph::gPrintToPdfOnly = true;
  const QString pdf = QString::fromStdString((folder / "chart.pdf").string());
  graph::gAskPdfPath = [pdf](const QString&, const QString&) { return pdf; };
  QTimer::singleShot(0, [] {
    if (auto* d = qobject_cast<graph::PrintG*>(QApplication::activeModalWidget())) d->bOK->click();
  });
  w->Menus.mPrintGraph->trigger();
  graph::gPrintToPdfOnly = false;
  graph::gAskPdfPath = nullptr;
  EXPECT_EQ(bytesOf(pdf.toStdString()).substr(0, 4), "%PDF");

  w->Menus.ImageCopy->trigger();
  const QMimeData* held = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->data("image/svg+xml").contains("<svg"));

  const QString svg = QString::fromStdString((folder / "chart.svg").string());
  auto previous = graph::SetSaveFileNameChooser(
      [svg](QWidget*, const QString&, const QString&) { return svg; });
  w->Menus.ImageSave->trigger();
  graph::SetSaveFileNameChooser(previous);
  EXPECT_NE(bytesOf(svg.toStdString()).find("</svg>"), std::string::npos);
}

}  // namespace
}  // namespace chart
