// The Acquire Kinetics window's wiring of its run, on the simulated board driven by its manual
// clock: the controls locked and freed, the label, the points drawn and the read-outs, the
// window's logarithmic axis, the messages of the board and of a run without a source, the
// set-up dialogs and the titration's new set-up. The run itself is tested without a window
// (tests/acq/kinetics_run_test.cpp).

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <cmath>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acq/kinetics_run.h"
#include "acq/setup_dialogs.h"
#include "acq/ui/kinetics_window.h"
#include "app/instrument_bench.h"
#include "app/ui/main_window.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "daq/daq_state.h"
#include "data/file_dialog_hooks.h"
#include "graph/acquisition_window.h"
#include "graph/display_units.h"
#include "graph/main_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/window_registry.h"
#include "missing_seams.h"
#include "msgbox_answerer.h"
#include "platform/beep.h"
#include "platform/board_in_use.h"
#include "platform/process_reset.h"
#include "scripted_clock.h"
#include "sim/sim_board.h"
#include "spectro/monochromator_motion.h"
#include "spectro/serial_link.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "tests/acq/j810_link.h"
#include "tests/acq/scripted_source.h"
#include "tests/app/catalogue_fixture.h"
#include "tests/support/nothing_installed.h"
#include "titrator/titrator_state.h"
#include "ucn/controller_in_use.h"
#include "ucn/shot_controller.h"
#include "ucn/shot_mode.h"
#include "ucn/ucn_state.h"
#include "ucn/ui/acquisition_end.h"

namespace acq {
namespace {

using fxtest::MsgBoxAnswerer;
using State = platform::AnalogInput::State;

constexpr double kRate = 6.0;  // 1/s, the simulated first-order kinetic

// Least squares of y = a + b (1 - exp(-k t)): for each k the best a and b are linear, and k is
// found by a golden-section search of the residual over log k.
struct FirstOrderFit {
  double a = 0, b = 0, k = 0;
};

double Residual(const std::vector<double>& t, const std::vector<double>& y, double k,
                FirstOrderFit* fit) {
  double n = 0, sf = 0, sff = 0, sy = 0, sfy = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const double f = 1 - std::exp(-k * t[i]);
    n += 1;
    sf += f;
    sff += f * f;
    sy += y[i];
    sfy += f * y[i];
  }
  const double det = n * sff - sf * sf;
  const double b = (n * sfy - sf * sy) / det;
  const double a = (sy - b * sf) / n;
  double r = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const double e = y[i] - a - b * (1 - std::exp(-k * t[i]));
    r += e * e;
  }
  if (fit) *fit = {a, b, k};
  return r;
}

FirstOrderFit FitFirstOrder(const std::vector<double>& t, const std::vector<double>& y) {
  double lo = std::log(0.1), hi = std::log(1000.0);
  const double g = (std::sqrt(5.0) - 1) / 2;
  for (int i = 0; i < 200; ++i) {
    const double m1 = hi - g * (hi - lo);
    const double m2 = lo + g * (hi - lo);
    if (Residual(t, y, std::exp(m1), nullptr) < Residual(t, y, std::exp(m2), nullptr)) {
      hi = m2;
    } else {
      lo = m1;
    }
  }
  FirstOrderFit fit;
  Residual(t, y, std::exp((lo + hi) / 2), &fit);
  return fit;
}

class Graph3RunTest : public fxtest::CatalogueTest {
 protected:
  // The instruments the windows acquire from; they outlive the windows.
  std::unique_ptr<app::InstrumentBench> bench;
  void SetUp() override {
    CatalogueTest::SetUp();
    app::ReadDeviceSettings();
    board.setManualClock(true);
    board.setAutoTriggerDelayMs(-1);
    board.setSeed(11);
    board.setSignal(0, sim::SimSignal::FirstOrder(1.0, 2.0, kRate, 0.002));
    previousBoard = platform::SetCurrentBoard(&board);
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    core::gUseBoard = core::kTrue;
    core::gBoardPresent = core::kTrue;
    bench = std::make_unique<app::InstrumentBench>();
    main = std::make_unique<app::startMDI>(*bench);
    main->show();
    RegisterKineticsWindow(*bench);
  }
  void TearDown() override {
    if (w && w->Acquisition->measuring()) w->bstopnow_Click();
    if (w) w->state().DataSaved = core::kTrue;
    graph::RegisterWindowFactory(graph::kKineticsWindow, nullptr);
    app::startMDI::setProcessEndHandler([] {});
    main.reset();
    platform::SetBeepHandler(previousBeep);
    platform::SetCurrentBoard(previousBoard);
    CatalogueTest::TearDown();
    platform::RemoveInstalledParts();
  }

  // The window with channels (channel n on board input n) on time bases.
  Graph3* open(std::initializer_list<std::int16_t> channels,
               std::initializer_list<std::pair<float, std::int16_t>> bases, bool trigger) {
    ScopeSettings& s = gScopeSettings;
    s.ChannelCount = s.ChCount = 0;
    for (std::int16_t c : channels) {
      s.Channels[static_cast<std::size_t>(++s.ChannelCount)] = c;
      s.Ch[static_cast<std::size_t>(++s.ChCount)] = c;
    }
    s.Chsetnb = s.ChCount;
    s.TimeBasesNb = 0;
    for (const auto& [period, points] : bases) {
      ++s.TimeBasesNb;
      s.Period[static_cast<std::size_t>(s.TimeBasesNb)] = period;
      s.Points[static_cast<std::size_t>(s.TimeBasesNb)] = points;
    }
    s.Trigger = trigger ? core::kTrue : core::kFalse;
    w = dynamic_cast<Graph3*>(graph::OpenModeWindow(graph::kKineticsWindow));
    QCoreApplication::processEvents();
    return w;
  }

  // A shot run on the window, its curve left unsaved; the source's calls cleared.
  void curveLeftUnsaved() {
    RegisterKineticsWindow(instruments);
    ASSERT_TRUE(openSingleShotOffTheBoard());
    w->brun->click();
    instruments.source.deliver(w->Kinetics.TotalScans, 1.5);
    ASSERT_TRUE(atRest());
    instruments.source.calls.clear();
  }
  // Run clicked during a move begun here, which the Run waits for (none if no move could begin).
  std::optional<spectro::MonochromatorMotion::Move> runClickedDuringAMove() {
    std::optional<spectro::MonochromatorMotion::Move> move =
        instruments.spectrometers().findings().beginMove();
    if (!move) return move;
    w->brun->click();
    QCoreApplication::processEvents();
    return move;
  }

  // A Run clicked during a move waits for it, a curve left unsaved; `ask` then makes the window
  // ask about that curve (its close, a new set-up), and the move ends while the question is up.
  // `startedInside` says whether a run started inside that question; `w` is null if the window
  // went.
  void askWithARunWaitingForAMove(const std::function<void()>& ask, bool& startedInside) {
    ASSERT_NO_FATAL_FAILURE(curveLeftUnsaved());
    std::optional<spectro::MonochromatorMotion::Move> move = runClickedDuringAMove();
    ASSERT_TRUE(move);
    ASSERT_TRUE(instruments.source.calls.empty());
    // The question's own loop: the move ends while it is up.
    startedInside = false;
    platform::MsgHandler answer;
    answer = platform::SetMsgHandler([&](const platform::MsgRequest& request) {
      move.reset();
      QCoreApplication::processEvents();
      startedInside = startedInside || !instruments.source.calls.empty();
      return answer(request);
    });
    const QPointer<Graph3> window(w);
    ask();
    platform::SetMsgHandler(answer);
    QCoreApplication::processEvents();
    if (!window) w = nullptr;
  }
  void closeWithARunWaitingForAMove(bool& startedInside) {
    askWithARunWaitingForAMove([this] { w->close(); }, startedInside);
  }

  // A single shot of one channel, 20 points, on the instruments handed the window, with no
  // board in the profile to fall back on.
  Graph3* openSingleShotOffTheBoard() {
    core::gUseBoard = core::kFalse;
    core::gBoardPresent = core::kFalse;
    if (open({1}, {{1e-3f, 20}}, false) == nullptr) return nullptr;
    w->cSingleShot->setChecked(true);
    return w;
  }

  // The first shown channel's curve as points (t, y).
  std::pair<std::vector<double>, std::vector<double>> curve(int channel) const {
    const data::DataSet& d = w->state().Plots.Slot[static_cast<std::size_t>(channel)];
    return {std::vector<double>(d.X.begin() + 1, d.X.begin() + 1 + d.PointCount),
            std::vector<double>(d.Y.begin() + 1, d.Y.begin() + 1 + d.PointCount)};
  }

  // Some run holds a right to acquire: the bench's, or that of the fakes.
  bool acquisitionHeld() { return bench->acquisitionRight().held() || instruments.right.held(); }
  bool atRest() {
    return w->brun->isEnabled() && !w->bstopnow->isEnabled() && !w->bstopend->isEnabled() &&
           w->AcqState->text().isEmpty() && !w->Acquisition->measuring() && !acquisitionHeld() &&
           !w->Acquisition->hearsBoard() && board.analogInput().state() == State::Idle;
  }

  // Lets the board's clock run, taking each block as it comes (as the event loop does).
  void pass(double seconds) {
    const int steps = static_cast<int>(std::lround(seconds / 0.05));
    for (int i = 0; i < steps; ++i) board.advance(0.05);
  }

  // A read-out of the main window's voltmeter, as shown.
  QString mainText(const char* name) const {
    return main->findChild<QLabel*>(QString::fromLatin1(name))->text();
  }

  int count(const std::string& entry) {
    int n = 0;
    for (const std::string& e : board.log()) n += e == entry;
    return n;
  }

  sim::SimBoard board;
  fxtest::ScriptedInstruments instruments;  // a bench of fakes, for the tests that open on it
  std::unique_ptr<app::startMDI> main;
  Graph3* w = nullptr;
  int beeps = 0;
  platform::Board* previousBoard = nullptr;
  std::function<void()> previousBeep;
};

TEST_F(Graph3RunTest, TriggeredShotsAreShownDrawnAndReArmed) {
  // 105 points every 1 ms, then 150 every 10 ms: four events of 500 scans a shot.
  ASSERT_TRUE(open({1, 2}, {{1e-3f, 105}, {1e-2f, 150}}, true));
  w->brun->click();
  EXPECT_EQ(w->AcqState->text(), "Waiting for Trigger");
  EXPECT_TRUE(w->IsAcqReady());
  EXPECT_TRUE(w->Acquisition->hearsBoard());
  EXPECT_FALSE(w->brun->isEnabled());
  EXPECT_TRUE(w->bstopnow->isEnabled());
  EXPECT_TRUE(w->bstopend->isEnabled());
  // Locked meanwhile: the window's limits and menus, the main window's set-up and cursor.
  auto* scanbutton = main->findChild<QPushButton*>("scanbutton");
  ASSERT_NE(scanbutton, nullptr);
  EXPECT_FALSE(w->TextXmin->isEnabled());
  EXPECT_FALSE(w->Menus.mFile->menuAction()->isEnabled());
  EXPECT_FALSE(scanbutton->isEnabled());
  EXPECT_FALSE(w->cSingleShot->isEnabled());

  ASSERT_TRUE(board.trigger());
  pass(0.6);  // one event
  EXPECT_EQ(w->AcqState->text(), "Running");
  EXPECT_FALSE(w->IsAcqReady());
  // 0.5 s acquired: the 144 points complete so far are drawn (plot 4 is channel 1's).
  EXPECT_EQ(w->CWGraph1->plotPointCount(4), 105 + 39);
  const data::PlotSet& set = w->state().Plots;
  EXPECT_EQ(mainText("LabelMeasure_1").toStdString(),
            core::FormatSignificant(set.Slot[1].Y[144], 3, true));
  EXPECT_EQ(mainText("LabelMeasure_2").toStdString(),
            core::FormatSignificant(set.Slot[2].Y[144], 3, true));
  EXPECT_EQ(mainText("LabelUnit_1").toStdString(),
            graph::ShortYUnitLabel(set.Slot[1].Header.YUnit, 0));
  EXPECT_TRUE(mainText("LabelMeasure_3").isEmpty());
  EXPECT_FALSE(ucn::Shots().leaveAutoPending());

  pass(1.5);                                              // the rest of the shot
  EXPECT_EQ(w->AcqState->text(), "Waiting for Trigger");  // re-armed for the next shot
  EXPECT_EQ(w->CWGraph1->plotPointCount(4), 255);
  EXPECT_TRUE(w->AddToAverage->isEnabled());
  EXPECT_TRUE(ucn::Shots().leaveAutoPending());  // the controller's Stop at the end of the shot
  auto [t, y] = curve(1);
  const FirstOrderFit fit = FitFirstOrder(t, y);
  EXPECT_NEAR(fit.k, kRate, 0.01 * kRate);

  // Stop at End: the next shot completes, then the window is at rest.
  w->bstopend->click();
  ASSERT_TRUE(board.trigger());
  pass(2.1);
  EXPECT_TRUE(atRest());
  EXPECT_TRUE(w->TextXmin->isEnabled());
  EXPECT_TRUE(scanbutton->isEnabled());
  EXPECT_TRUE(w->cSingleShot->isEnabled());
  EXPECT_EQ(w->CWGraph1->plotPointCount(4), 255);
}

TEST_F(Graph3RunTest, SingleShotKeepsEndDisabledAndANewRunAsksAboutTheShot) {
  ASSERT_TRUE(open({1}, {{1e-3f, 1200}}, false));  // three events a shot
  w->cSingleShot->setChecked(true);
  w->brun->click();
  EXPECT_EQ(w->AcqState->text(), "Running");
  EXPECT_FALSE(w->bstopend->isEnabled());
  EXPECT_FALSE(w->cSingleShot->isEnabled());
  pass(5.0);
  EXPECT_TRUE(atRest());
  EXPECT_EQ(count("ai.start"), 1);

  // Without Single Shot the shots follow one another, with neither Add nor saving.
  w->cSingleShot->setChecked(false);
  {
    MsgBoxAnswerer answers({platform::MsgResult::Yes});  // the new run replaces the shot
    w->brun->click();
    EXPECT_EQ(answers.shown().size(), 1u);
  }
  EXPECT_TRUE(w->bstopend->isEnabled());
  pass(3.2);  // two shots and a part of the third
  EXPECT_EQ(w->AcqState->text(), "Running");
  EXPECT_FALSE(w->AddToAverage->isEnabled());
  w->bstopnow->click();
  EXPECT_TRUE(atRest());
}

TEST_F(Graph3RunTest, StopNowBeforeAnyDataLeavesNothingToSave) {
  ASSERT_TRUE(open({1}, {{1e-3f, 200}}, true));
  w->state().DataSaved = core::kFalse;  // the previous run's curves
  {
    MsgBoxAnswerer answers({platform::MsgResult::Yes});  // lose them for the new run
    w->brun->click();
    ASSERT_EQ(answers.shown().size(), 1u);
  }
  w->bstopnow->click();
  EXPECT_TRUE(atRest());
  EXPECT_TRUE(w->Menus.mFile->menuAction()->isEnabled());
  EXPECT_FALSE(w->AddToAverage->isEnabled());  // stopped: the average controls, without Add
  // Closing asks nothing: there is nothing to lose.
  MsgBoxAnswerer answers;
  std::int16_t cancel = 0;
  w->Form_QueryUnload(cancel, 0);
  EXPECT_FALSE(cancel);
  EXPECT_TRUE(answers.shown().empty());
}

TEST_F(Graph3RunTest, ValueNotAboveZeroOnALogAxisEndsTheRun) {
  board.setSignal(0, sim::SimSignal::Constant(-0.5));
  ASSERT_TRUE(open({1}, {{1e-3f, 1200}}, true));
  w->CWGraph1->setAxisLog(graph::GraphWidget::kYAxis, true);
  w->brun->click();
  board.trigger();
  pass(0.6);
  EXPECT_TRUE(atRest());
  EXPECT_EQ(beeps, 2);  // the value, then the end
  EXPECT_EQ(w->state().Plots.Slot[1].Y[1], kNoDataValue);
  EXPECT_FALSE(w->state().DataSaved);  // the points acquired are kept
}

TEST_F(Graph3RunTest, FailedBoardCallIsReportedAndTheNextRunWorks) {
  struct Case {
    const char* operation;  // failing board operation, or none: a set-up without inputs
    platform::BoardStatus status;
  };
  const Case cases[] = {
      {"ai.configure", platform::kBoardBadRate},
      {"ai.start", platform::kBoardBusy},
      {nullptr, platform::kBoardBadChannel},
  };
  ASSERT_TRUE(open({1}, {{1e-3f, 200}}, true));
  for (const Case& c : cases) {
    ScopeSettings& s = w->Kinetics.ScopeCopy;
    const ScopeSettings kept = s;
    if (c.operation) {
      board.failOn(c.operation, c.status);
    } else {
      s.ChCount = 0;
    }
    {
      MsgBoxAnswerer answers;
      w->brun->click();
      ASSERT_EQ(answers.shown().size(), 1u) << c.status;
      EXPECT_EQ(answers.shown()[0].text.rfind("Acquisition error : " + std::to_string(c.status), 0),
                0u)
          << answers.shown()[0].text;
    }
    EXPECT_TRUE(atRest()) << c.status;
    EXPECT_TRUE(w->state().DataSaved);
    s = kept;
    w->brun->click();
    EXPECT_EQ(w->AcqState->text(), "Waiting for Trigger") << c.status;
    EXPECT_EQ(board.analogInput().state(), State::Armed);
    w->bstopnow->click();
  }
}

// The window acquires from the instruments it was opened on, whatever the profile's flags say.
TEST_F(Graph3RunTest, TheWindowRunsOnTheInstrumentsItIsHanded) {
  RegisterKineticsWindow(instruments);
  ASSERT_TRUE(openSingleShotOffTheBoard());
  w->brun->click();
  EXPECT_EQ(w->AcqState->text(), "Running");
  EXPECT_FALSE(w->brun->isEnabled());
  EXPECT_TRUE(instruments.right.held());
  EXPECT_EQ(instruments.detectorPeriods, std::vector<double>{w->Kinetics.SamplePeriod});
  instruments.source.deliver(w->Kinetics.TotalScans, 1.5);
  const auto [t, y] = curve(1);
  ASSERT_EQ(y.size(), 20u);
  for (double v : y) EXPECT_NEAR(v, 1.5, 1e-9);
  EXPECT_TRUE(w->brun->isEnabled());
  EXPECT_TRUE(w->AcqState->text().isEmpty());
  EXPECT_FALSE(instruments.right.held());
  EXPECT_EQ(instruments.source.calls,
            (std::vector<std::string>{"prepare", "arm", "hold", "release"}));
  EXPECT_TRUE(board.log().empty());  // the board of the profile is not touched
}

// A Run clicked while a monochromator moves (a typed wavelength's move in its wait) starts once
// the move has ended: the comments store the wavelength the main window's box then shows, where
// the move left the monochromator, not the one it began from.
TEST_F(Graph3RunTest, ARunClickedDuringAMoveStartsOnceItHasEndedAndStoresTheBoxThen) {
  MsgBoxAnswerer answers;
  RegisterKineticsWindow(instruments);
  instruments.installed.zel450 = true;  // a spectrometer: the comments give its wavelengths
  instruments.board().digitalIO().setLineDirections(0, 87);  // the drive's lines
  instruments.spectrometers().position().ready() = core::kTrue;
  ASSERT_TRUE(openSingleShotOffTheBoard());
  graph::Controls().setPanelText(graph::MainPanel::TextWave0, QStringLiteral("350"));
  {
    const std::optional<spectro::MonochromatorMotion::Move> move =
        instruments.spectrometers().findings().beginMove();
    ASSERT_TRUE(move);
    w->brun->click();
    w->brun->click();  // clicked again while it waits: one run all the same
    QCoreApplication::processEvents();
    EXPECT_TRUE(instruments.source.calls.empty()) << "started inside the move";
    graph::Controls().setPanelText(graph::MainPanel::TextWave0, QStringLiteral("360"));
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(instruments.source.calls, (std::vector<std::string>{"prepare", "arm"}));
  instruments.source.deliver(w->Kinetics.TotalScans, 1.5);
  EXPECT_TRUE(answers.texts().empty());
  const std::string& comment = w->state().Plots.Slot[1].Header.Comment;
  EXPECT_NE(comment.find("Excitation wavelength : 360 nm"), std::string::npos) << comment;
}

// A Run clicked during a move waits for it; the window is then closed, and its question about the
// unsaved curves is up when the move ends. The waiting Run must not start inside the question of
// a window that is going: answered Yes, the window closes with no run under way.
TEST_F(Graph3RunTest, ARunWaitingForAMoveDoesNotStartInsideTheClosingWindowsQuestion) {
  MsgBoxAnswerer answers;
  bool startedInside = false;
  ASSERT_NO_FATAL_FAILURE(closeWithARunWaitingForAMove(startedInside));
  // The close's question alone: no run asked about its own.
  ASSERT_EQ(answers.texts().size(), 1u);
  EXPECT_NE(answers.texts()[0].find("close window"), std::string::npos) << answers.texts()[0];
  EXPECT_TRUE(instruments.source.calls.empty()) << "a run started in a closing window";
}

// The same wait, the close then answered No: the window stays, and the Run clicked in it starts
// once the question is over; the move's end inside the question does not lose the click.
TEST_F(Graph3RunTest, ARunWaitingForAMoveStartsWhenTheClosingWindowsQuestionIsAnsweredNo) {
  // No to the close; Yes to the Run's own question about the unsaved curve.
  MsgBoxAnswerer answers({platform::MsgResult::No, platform::MsgResult::Yes});
  bool startedInside = true;
  ASSERT_NO_FATAL_FAILURE(closeWithARunWaitingForAMove(startedInside));
  ASSERT_FALSE(answers.texts().empty());
  EXPECT_NE(answers.texts()[0].find("close window"), std::string::npos) << answers.texts()[0];
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->isVisible()) << "the close was answered No";
  EXPECT_FALSE(startedInside);
  EXPECT_FALSE(instruments.source.calls.empty()) << "the Run clicked during the move was lost";
  instruments.source.deliver(w->Kinetics.TotalScans, 1.5);
  EXPECT_TRUE(atRest());
}

// The same wait, the window's set-up then replaced (InitDMA): its question about the unsaved
// curves is up when the move ends. The Run must not start inside that question either: the new
// set-up would empty the shots and the plots of a run under way.
TEST_F(Graph3RunTest, ARunWaitingForAMoveDoesNotStartInsideTheNewSetUpsQuestion) {
  MsgBoxAnswerer answers({platform::MsgResult::Yes, platform::MsgResult::Yes});
  bool startedInside = false;
  ASSERT_NO_FATAL_FAILURE(askWithARunWaitingForAMove([this] { w->InitDMA(0); }, startedInside));
  ASSERT_FALSE(answers.texts().empty());
  EXPECT_NE(answers.texts().back().find("acquisition parameters"), std::string::npos)
      << answers.texts().back();
  EXPECT_FALSE(startedInside) << "the Run started inside the new set-up's question";
  EXPECT_EQ(answers.texts().size(), 1u) << "the Run asked its own question inside: "
                                        << answers.texts().front();
}

// The same wait, Set-up then clicked: the move ends while its dialog is up. The Run must not
// start inside the dialog, whose OK would then take the new set-up (and set the detector) under a
// run under way; it starts once the dialog is closed, on the set-up the user gave.
TEST_F(Graph3RunTest, ARunWaitingForAMoveDoesNotStartInsideTheSetUpDialog) {
  MsgBoxAnswerer answers;
  RegisterKineticsWindow(instruments);
  ASSERT_TRUE(openSingleShotOffTheBoard());
  std::optional<spectro::MonochromatorMotion::Move> move =
      instruments.spectrometers().findings().beginMove();
  ASSERT_TRUE(move);
  w->brun->click();
  QCoreApplication::processEvents();
  ASSERT_TRUE(instruments.source.calls.empty());
  bool startedInside = false;
  gSetupDialogs.showSetUp3 = [&](graph::GraphWindow& caller, KineticsInstruments&) {
    // The dialog's own loop; then its OK, with 30 points.
    move.reset();
    QCoreApplication::processEvents();
    startedInside = !instruments.source.calls.empty();
    gScopeSettings.Points[1] = 30;
    dynamic_cast<graph::AcquisitionWindow&>(caller).InitDMA(0);
  };
  w->bSetup();
  gSetupDialogs = SetupDialogs{};
  QCoreApplication::processEvents();
  EXPECT_FALSE(startedInside) << "the Run started inside the set-up dialog";
  EXPECT_TRUE(answers.texts().empty()) << answers.texts().front();
  EXPECT_EQ(w->Kinetics.ScopeCopy.Points[1], 30) << "the set-up given was not taken";
  ASSERT_FALSE(instruments.source.calls.empty()) << "the Run clicked during the move was lost";
  instruments.source.deliver(w->Kinetics.TotalScans, 1.5);
  EXPECT_EQ(w->state().Plots.Slot[1].PointCount, 30);
  EXPECT_TRUE(atRest());
}

// The same wait, the new set-up then warning after its question (a titration whose measuring
// time the titrator's steps do not give): the Run must not start inside the warning, with the
// rest of the set-up still to come; it starts once the set-up is in place.
TEST_F(Graph3RunTest, ARunWaitingForAMoveDoesNotStartInsideTheNewSetUpsWarning) {
  titrator::gAutoTitration = {1, 10, 8, 1, 2, -1};
  titrator::gTitratorRunOpen = core::kTrue;
  board.setSignal(0, sim::SimSignal::Constant(2.5));
  ASSERT_TRUE(open({1}, {{1e-3f, 10}}, false));
  MsgBoxAnswerer answers;
  std::optional<spectro::MonochromatorMotion::Move> move =
      bench->spectrometers().findings().beginMove();
  ASSERT_TRUE(move);
  w->brun->click();
  QCoreApplication::processEvents();
  ASSERT_TRUE(w->brun->isEnabled()) << "started inside the move";
  gScopeSettings.TitrationMode = core::kTrue;
  bool startedInside = false;
  platform::MsgHandler answer;
  answer = platform::SetMsgHandler([&](const platform::MsgRequest& request) {
    move.reset();
    QCoreApplication::processEvents();
    startedInside = startedInside || !w->brun->isEnabled();
    return answer(request);
  });
  w->InitDMA(0);
  platform::SetMsgHandler(answer);
  ASSERT_FALSE(answers.texts().empty());
  EXPECT_EQ(answers.texts().front(), "Acquisition time is not correct in titrator steps");
  EXPECT_FALSE(startedInside) << "the Run started inside the new set-up's warning";
  QCoreApplication::processEvents();
  EXPECT_EQ(w->AcqState->text(), "Running") << "the Run clicked during the move was lost";
  w->bstopnow->click();
  EXPECT_TRUE(atRest());
}

// Save As opened while a Run waits for a move, the move ending while the save dialog is up: the
// Run waits until the dialog is over. Inside it, the Run's question about the unsaved curve would
// come over the dialog, and Yes would empty the curve being saved.
TEST_F(Graph3RunTest, ARunWaitingForAMoveDoesNotStartInsideTheSaveDialog) {
  MsgBoxAnswerer answers({platform::MsgResult::Yes});
  ASSERT_NO_FATAL_FAILURE(curveLeftUnsaved());
  std::optional<spectro::MonochromatorMotion::Move> move = runClickedDuringAMove();
  ASSERT_TRUE(move);
  ASSERT_TRUE(instruments.source.calls.empty());
  bool shown = false;
  bool startedInside = false;
  std::size_t askedInside = 0;
  // The dialog's own loop: the move ends while it is up.
  data::gFileDialogs.showSaveDialog = [&](QObject*) {
    shown = true;
    move.reset();
    QCoreApplication::processEvents();
    startedInside = !instruments.source.calls.empty();
    askedInside = answers.texts().size();
  };
  w->Menus.mSaveAs->trigger();
  ASSERT_TRUE(shown);
  QCoreApplication::processEvents();
  EXPECT_FALSE(startedInside) << "the Run started inside the save dialog";
  EXPECT_EQ(askedInside, 0u) << "the Run asked over the save dialog: " << answers.texts().front();
  EXPECT_FALSE(instruments.source.calls.empty()) << "the Run clicked during the move was lost";
}

// Run clicked twice during a move: the first click's Run asks about the unsaved curve, and the
// second, put off while that question is up, is the same Run: answered No, it is not asked again.
TEST_F(Graph3RunTest, ARunClickedTwiceDuringAMoveAsksItsOwnQuestionOnce) {
  RegisterKineticsWindow(instruments);
  ASSERT_TRUE(openSingleShotOffTheBoard());
  w->brun->click();
  instruments.source.deliver(w->Kinetics.TotalScans, 1.5);  // a curve left unsaved
  ASSERT_TRUE(atRest());
  instruments.source.calls.clear();
  MsgBoxAnswerer answers({platform::MsgResult::No, platform::MsgResult::No});
  {
    const std::optional<spectro::MonochromatorMotion::Move> move =
        instruments.spectrometers().findings().beginMove();
    ASSERT_TRUE(move);
    w->brun->click();
    w->brun->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(answers.texts().empty());
  }
  // The question's own loop: the second click's Run comes while it is up.
  platform::MsgHandler answer;
  answer = platform::SetMsgHandler([&](const platform::MsgRequest& request) {
    QCoreApplication::processEvents();
    return answer(request);
  });
  QCoreApplication::processEvents();
  platform::SetMsgHandler(answer);
  QCoreApplication::processEvents();
  ASSERT_FALSE(answers.texts().empty());
  EXPECT_NE(answers.texts()[0].find("run acquisition"), std::string::npos) << answers.texts()[0];
  EXPECT_EQ(answers.texts().size(), 1u) << "asked again: " << answers.texts().back();
  EXPECT_TRUE(instruments.source.calls.empty());
  EXPECT_TRUE(atRest());
}

// The end of each shot asks the syringe controller the window's instruments hand for its Stop,
// not the one installed for the process (none here); instruments that hand none are asked
// nothing, and the shots go on.
TEST_F(Graph3RunTest, TheEndOfAShotStopsTheControllerTheWindowIsHanded) {
  RegisterKineticsWindow(instruments);
  core::gUseBoard = core::kFalse;
  core::gBoardPresent = core::kFalse;
  ucn::ShotController handed;
  instruments.devices.handOnly(board, &handed);
  ASSERT_TRUE(open({1}, {{1e-3f, 20}}, false));
  const fxtest::NothingInstalled nothingInstalled;
  w->brun->click();
  ASSERT_EQ(w->AcqState->text(), "Running");
  instruments.source.deliver(w->Kinetics.TotalScans, 1.5);
  EXPECT_TRUE(handed.leaveAutoPending());
  EXPECT_TRUE(w->Acquisition->measuring()) << "the next shot follows";

  instruments.devices.shots = nullptr;
  instruments.source.deliver(w->Kinetics.TotalScans, 1.5);
  EXPECT_TRUE(w->Acquisition->measuring());
  w->bstopnow_Click();
  EXPECT_TRUE(w->brun->isEnabled());
}

TEST_F(Graph3RunTest, WithoutBoardOrJ810RunSaysSo) {
  ASSERT_TRUE(open({1}, {{1e-3f, 200}}, true));
  core::gBoardPresent = core::kFalse;
  MsgBoxAnswerer answers;
  w->brun->click();
  EXPECT_EQ(answers.texts(), std::vector<std::string>{kNoAcquisitionSourceMessage});
  EXPECT_TRUE(w->brun->isEnabled());
  EXPECT_FALSE(acquisitionHeld());
  EXPECT_FALSE(w->Acquisition->measuring());
  EXPECT_TRUE(board.log().empty());
}

TEST_F(Graph3RunTest, BoardErrorOrWarningEndsTheRunAndFreesTheBoard) {
  ASSERT_TRUE(open({1}, {{1e-3f, 1200}}, true));
  MsgBoxAnswerer answers;  // the board's messages; the new runs replace the curves
  for (bool warning : {false, true}) {
    answers.clear();
    w->brun->click();
    board.trigger();
    pass(0.6);
    ASSERT_TRUE(w->Acquisition->measuring());
    if (warning) {
      board.injectWarning(platform::kBoardDataLate, "Analog input acquisition");
    } else {
      board.injectError(platform::kBoardOverrun, "Analog input acquisition");
    }
    ASSERT_FALSE(answers.shown().empty());
    EXPECT_EQ(answers.shown().back().text.rfind(warning ? "Acquisition warning : " : "Overrun", 0),
              0u);
    EXPECT_TRUE(atRest()) << warning;  // a warning leaves the input running: it is stopped
    pass(2.0);
    EXPECT_TRUE(atRest()) << warning;
  }
  w->brun->click();
  EXPECT_EQ(w->AcqState->text(), "Waiting for Trigger");
}

// Another run over the program's instruments acquires from the board: the window's Run is
// refused as busy and its run hears nothing of that source, so one board error gives one
// message (the other run's), none from the window.
TEST_F(Graph3RunTest, ARunRefusedAsBusyHearsNoBoardError) {
  ASSERT_TRUE(open({1}, {{1e-3f, 1200}}, true));
  KineticsAcquisition k = w->Kinetics;
  graph::GraphWindowState window;
  window.Plots = w->state().Plots;
  KineticsRun other{*bench, k, window};
  int otherMessages = 0;
  QObject::connect(&other, &KineticsRun::message, &other,
                   [&](const std::string&, KineticsRun::MessageKind) { ++otherMessages; });
  ASSERT_EQ(other.start({}), KineticsRun::StartResult::Started);
  ASSERT_TRUE(other.hearsBoard());
  MsgBoxAnswerer answers;
  w->brun->click();
  EXPECT_FALSE(w->Acquisition->measuring());
  EXPECT_FALSE(w->Acquisition->hearsBoard());
  EXPECT_TRUE(w->brun->isEnabled());
  board.injectError(platform::kBoardOverrun, "Analog input acquisition");
  QCoreApplication::processEvents();
  EXPECT_EQ(otherMessages, 1);
  EXPECT_TRUE(answers.shown().empty()) << answers.texts()[0];
  EXPECT_FALSE(other.active());
  EXPECT_FALSE(bench->acquisitionRight().held());
}

TEST_F(Graph3RunTest, SetUpShowsItsDialogOnTheWindowsOwnSetUp) {
  ASSERT_TRUE(open({1}, {{1e-3f, 200}}, true));
  int shown = 0;
  gSetupDialogs.showSetUp3 = [&](graph::GraphWindow& caller, KineticsInstruments& instruments) {
    ++shown;
    EXPECT_EQ(gScopeSettings.Points[1], 200);
    EXPECT_EQ(&caller, static_cast<graph::GraphWindow*>(w));
    EXPECT_EQ(&instruments, static_cast<KineticsInstruments*>(bench.get()));
  };
  gSetupDialogs.showCondSpectrum = [&](graph::GraphWindow&) { gScopeSettings.Points[1] = 300; };
  gScopeSettings.Points[1] = 7;  // another window's set-up
  w->bSetup();
  EXPECT_EQ(shown, 1);
  // The conductimetry dialog edits the window's set-up.
  core::gConductimeterInstalled = core::kTrue;
  w->bSetup();
  EXPECT_EQ(w->Kinetics.ScopeCopy.Points[1], 300);
  EXPECT_EQ(shown, 1);
  gSetupDialogs = SetupDialogs{};
}

// Set-up with no dialog installed is reported by name, for either device; the set-up is kept.
TEST_F(Graph3RunTest, SetUpWithoutItsDialogIsReported) {
  ASSERT_TRUE(open({1}, {{1e-3f, 200}}, true));
  gSetupDialogs = SetupDialogs{};
  fxtest::MissingSeams missing;
  w->bSetup();
  core::gConductimeterInstalled = core::kTrue;
  w->bSetup();
  EXPECT_EQ(missing.seen, (std::vector<std::string>{"acq::gSetupDialogs.showSetUp3",
                                                    "acq::gSetupDialogs.showCondSpectrum"}));
  EXPECT_EQ(w->Kinetics.ScopeCopy.Points[1], 200);
}

TEST_F(Graph3RunTest, ATitrationTakesTheSetUpAgainBeforeItsRun) {
  titrator::gAutoTitration = {1, 10, 8, 1, 2, -1};  // 10, 9, 8 mM, filled from the end
  titrator::gTitratorRunOpen = core::kTrue;
  board.setSignal(0, sim::SimSignal::Constant(2.5));
  ASSERT_TRUE(open({1}, {{1e-3f, 10}}, false));
  gScopeSettings.TitrationMode = core::kTrue;
  MsgBoxAnswerer answers;  // no titrator step measures: 10 s a point
  w->InitDMA(1);
  answers.clear();
  w->brun->click();
  // Run prepared the window again (InitDMA 1), with its warning.
  EXPECT_EQ(answers.texts(),
            std::vector<std::string>{"Acquisition time is not correct in titrator steps"});
  EXPECT_EQ(w->AcqState->text(), "Running");  // the first point at once
  pass(10.0);
  EXPECT_NEAR(w->state().Plots.Slot[1].Y[3], 2.5, 1e-9);
  EXPECT_EQ(w->AcqState->text(), "Waiting for Trigger");
  EXPECT_EQ(w->CWGraph1->plotPointCount(4), 1);
  w->bstopnow->click();
  EXPECT_TRUE(atRest());
}

// The J-810 sampling on its own, its simulator on the spectrometer port, and the syringe
// controller in shot mode (as Shots > Multiple leaves it). The main window reads the instrument's
// meters each second; Run, pressed on the window while such a reading waits for its reply, is
// handled inside that wait. The triggered run still sends its settings, the trigger included,
// before it starts the instrument, and records nothing until the shot: the synchro line, fired
// as soon as the window reads "Waiting for Trigger" (by a user, or the autorun), or 2 s after the
// instrument was armed. Either shot is recorded, and Single Shot ends the run.
TEST_F(Graph3RunTest, ATriggeredJ810RunPressedDuringAMeterReadingWaitsForTheShot) {
  constexpr int kShotPoints = 20;
  core::gUseBoard = core::kFalse;
  core::gBoardPresent = core::kFalse;
  core::gJ810Installed = core::kTrue;
  main->TimerMeters->stop();  // its ticks are played below
  fxtest::ScriptedClock clock;
  fxtest::J810Link j810;
  struct Closed {
    fxtest::J810Link& link;
    ~Closed() {
      ucn::LeaveShotMode(ucn::Shots());
      link.close();
    }
  } closed{j810};
  j810.open(clock, app::Spectrometers());
  ASSERT_TRUE(open({2}, {{1e-3f, kShotPoints}}, true));
  w->Acquisition->setClock(&clock);
  w->cSingleShot->setChecked(true);
  ucn::EnterShotMode(ucn::Shots());

  for (const bool shotOnTheLabel : {true, false}) {
    SCOPED_TRACE(shotOnTheLabel ? "shot as the window waits" : "shot 2 s after the arming");
    QObject line;
    int drawnBeforeShot = 0;
    bool shotFired = false;
    QObject::connect(w->Acquisition, &KineticsRun::pointsReady, &line,
                     [&] { drawnBeforeShot += shotFired ? 0 : 1; });
    QString labelAtShot;
    const auto fire = [&] {
      labelAtShot = w->AcqState->text();
      shotFired = true;
      j810.sim.trigger();
    };
    std::function<void()> watch = [&] {
      if (shotOnTheLabel) {
        if (w->AcqState->text() != "Waiting for Trigger") return clock.callAfter(10, &line, watch);
        return fire();
      }
      if (!j810.sim.waitsForTrigger()) return clock.callAfter(10, &line, watch);
      clock.callAfter(2000, &line, fire);
    };
    clock.callAfter(10, &line, watch);
    bool pressedDuringTheReading = false;
    clock.callAfter(1, &line, [&] {
      pressedDuringTheReading = spectro::link::exchangeWaiting();
      w->brun->click();
    });
    // A shot that is lost leaves the instrument armed: the user gives up with Stop Now.
    bool stoppedByHand = false;
    clock.callAfter(30000, &line, [&] {
      if (!w->Acquisition->measuring()) return;
      stoppedByHand = true;
      w->bstopnow->click();
    });
    j810.sim.clearCommands();
    main->TimerMeters_Timer();
    ASSERT_TRUE(pressedDuringTheReading);
    ASSERT_TRUE(clock.runUntil([this] { return !w->Acquisition->measuring(); }, 60000));
    ASSERT_FALSE(stoppedByHand) << "the run still waited for its shot 30 s later";

    const std::vector<std::string> sent = j810.sim.commands();
    const auto at = [&](const std::string& command) {
      return std::find(sent.begin(), sent.end(), command) - sent.begin();
    };
    ASSERT_EQ(sent.front(), "JR");
    EXPECT_LT(at("PNext"), at("JS")) << "the trigger is set before the start";
    EXPECT_LT(at("PO" + std::to_string(kShotPoints)), at("JS"));
    EXPECT_TRUE(shotFired);
    EXPECT_EQ(labelAtShot, "Waiting for Trigger");
    EXPECT_EQ(drawnBeforeShot, 0) << "nothing is recorded before the shot";
    const data::DataSet& dc = w->state().Plots.Slot[2];
    for (int i = 1; i <= kShotPoints; ++i)
      EXPECT_NEAR(dc.Y[static_cast<std::size_t>(i)], (40000 - 32768) / 16384.0, 1e-9) << i;
    EXPECT_TRUE(w->brun->isEnabled());
    w->state().DataSaved = core::kTrue;
  }
}

}  // namespace
}  // namespace acq
