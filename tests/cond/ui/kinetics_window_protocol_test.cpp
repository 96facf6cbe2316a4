// Impedance spectra and Vorlex runs of the kinetics window against the simulated potentiostat,
// through the built library: polling, the end of a run, the plots, a Vorlex run with its
// averaging and automatic saving, the refusals' messages and oversized runs. The Vorlex series
// itself (End and Stop Now, refusals of a re-run, failing polls) is tested with the run
// (tests/acq/kinetics_run_sources_test.cpp).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "acq/ui/kinetics_window.h"
#include "app/instrument_bench.h"
#include "app/ui/main_window.h"
#include "chart/chart_acquisition.h"
#include "chart/chart_markers.h"
#include "cond/ui/conductimetry_window.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/daq_state.h"
#include "data/data_state.h"
#include "graph/ui/graph_widget.h"
#include "graph/unsaved_data.h"
#include "graph/window_events.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"
#include "tests/app/catalogue_fixture.h"
#include "tests/cond/cond_fixture.h"

namespace acq {
namespace {

class Graph3ProtocolTest : public fxtest::CondLinkTest {
 protected:
  // The instruments the windows acquire from; they outlive the windows.
  std::unique_ptr<app::InstrumentBench> bench;
  void SetUp() override {
    fxtest::ResetAllSettingsState();
    CondLinkTest::SetUp();
    core::gSettingsFolder = dir.path().string();
    core::gConductimeterInstalled = core::kTrue;
    core::gBoardPresent = core::kFalse;
    core::gUseBoard = core::kFalse;
    QObject::connect(&graph::WindowSignals(), &graph::WindowEvents::statusMessageShown,
                     [this](const std::string& t) { status.push_back(t); });
    QObject::connect(&graph::WindowSignals(), &graph::WindowEvents::statusMessageHidden,
                     [this] { status.push_back("(hidden)"); });
    startSim();
    loadSettings();
    cond::ConnectPotentiostat();
    ASSERT_EQ(cond::gConductimeterConnected, 1);
    bench = std::make_unique<app::InstrumentBench>();
    main = std::make_unique<app::startMDI>(*bench);
    main->show();
    RegisterKineticsWindow(*bench);
    w = dynamic_cast<Graph3*>(graph::OpenModeWindow(graph::kKineticsWindow));
    ASSERT_NE(w, nullptr);
    QCoreApplication::processEvents();
    w->Acquisition->setClock(&clock);
    // The Vorlex curves are channels 1 and 2, as the measurement window's OK sets them.
    ScopeSettings& s = w->Kinetics.ScopeCopy;
    s.ChannelCount = 2;
    s.Channels[1] = 1;
    s.Channels[2] = 2;
  }
  void TearDown() override {
    if (w) {
      if (w->bstopnow->isEnabled()) w->bstopnow_Click();
      w->StopProtocol();
      w->state().DataSaved = core::kTrue;
    }
    graph::RegisterWindowFactory(graph::kKineticsWindow, nullptr);
    app::startMDI::setProcessEndHandler([] {});
    main.reset();
    graph::WindowSignals().reset();
    CondLinkTest::TearDown();
    fxtest::ResetAllSettingsState();
    platform::RemoveInstalledParts();
  }

  // Ticks Timer1 as its 100 ms interval would, until it stops or `max` ticks have passed.
  int tickUntilIdle(int max = 200) {
    int n = 0;
    while (w->Timer1->isActive() && n < max) {
      w->Timer1_Timer();
      clock.now += 100;
      ++n;
    }
    return n;
  }
  int startsReceived() {
    int n = 0;
    for (const auto& m : sim_->messages(1)) n += !m.empty() && m[0] == 6;
    return n;
  }
  bool atRest() {
    return w->brun->isEnabled() && !w->bstopnow->isEnabled() && !w->Acquisition->measuring() &&
           !bench->acquisitionRight().held() && !w->Timer1->isActive();
  }
  const data::DataSet& slot(int k) { return w->state().Plots.Slot[std::size_t(k)]; }

  std::unique_ptr<app::startMDI> main;
  Graph3* w = nullptr;
  std::vector<std::string> status;
  fxtest::PollClock clock;  // the test ticks Timer1
  fxtest::MsgBoxAnswerer answers;
};

TEST_F(Graph3ProtocolTest, SpectrumIsPolledThenDrawnAsNyquistAndAsReZImZ) {
  cond::ConductimetrySettings& s = cond::gConductimetrySettings;
  s.Zpotnbpoints = 30;
  s.ZpotInitFreq = 100000;
  s.ZpotFinalFreq = 1;
  s.ZpotAmplitude = 10;
  s.ZpotTs = 1;
  EXPECT_FALSE(w->Framedcond->isEnabled());
  w->RunZpot();
  EXPECT_TRUE(w->Timer1->isActive());
  EXPECT_EQ(w->Acquisition->protocol().cond_Protocol, cond::kProtocolZpot);
  // The spectrum is the run's state of its own: no kinetics acquisition, but the window measures.
  EXPECT_EQ(w->Acquisition->state(), KineticsRun::State::ImpedanceSpectrum);
  EXPECT_FALSE(w->Acquisition->active());
  EXPECT_TRUE(w->Acquisition->measuring());
  tickUntilIdle();
  ASSERT_FALSE(w->Timer1->isActive());
  EXPECT_EQ(w->Acquisition->state(), KineticsRun::State::Idle);
  ASSERT_GE(status.size(), 3u);
  EXPECT_EQ(status[0], "Protocol running");
  EXPECT_EQ(status[1], "Running (0/30)");  // the count before the block just stored
  EXPECT_EQ(status[2], "Running (8/30)");
  EXPECT_EQ(status.back(), "(hidden)");
  EXPECT_EQ(w->Acquisition->protocol().ReceivedRows, 30);

  const data::PlotSet& set = w->state().Plots;
  EXPECT_TRUE(w->Framedcond->isEnabled());
  EXPECT_TRUE(w->Optionny->isChecked());
  EXPECT_EQ(set.PlotCount, 1);
  EXPECT_EQ(slot(1).PointCount, 30);
  EXPECT_EQ(slot(1).FileName, "Nyquist");
  EXPECT_EQ(slot(1).Header.XUnit, "ReZ(ohm)");
  EXPECT_EQ(slot(1).Header.YUnit, "-ImZ(ohm)");
  EXPECT_EQ(slot(1).Header.Comment, cond::ZpotHeaderText());
  EXPECT_FALSE(w->CWGraph1->axisLog(graph::GraphWidget::kXAxis));
  // The simulated R-C cell: 100 Ohm at high frequency, 1100 Ohm at low, capacitive.
  EXPECT_NEAR(slot(1).X[1], 100, 5);
  EXPECT_NEAR(slot(1).X[30], 1100, 5);
  for (int i = 1; i <= 30; ++i) EXPECT_GE(slot(1).Y[std::size_t(i)], -1e-6) << i;
  EXPECT_NEAR(slot(1).Header.FirstX, 100, 5);
  EXPECT_NEAR(slot(1).Header.LastX, 1100, 5);
  EXPECT_FALSE(w->Acquisition->measuring());

  w->OptionReIm->click();
  EXPECT_EQ(set.PlotCount, 2);
  EXPECT_EQ(slot(1).FileName, "ReZ");
  EXPECT_EQ(slot(2).FileName, "ImZ");
  EXPECT_EQ(slot(2).PointCount, 30);
  EXPECT_EQ(slot(1).Header.YUnit, "Ohm");
  EXPECT_EQ(slot(2).Header.XUnit, "Hz");
  EXPECT_NEAR(slot(1).X[1], 100000, 1);
  EXPECT_NEAR(slot(2).X[30], 1, 1e-3);
  EXPECT_NEAR(slot(1).Header.FirstX, 1, 1e-3);
  EXPECT_TRUE(w->CWGraph1->axisLog(graph::GraphWidget::kXAxis));

  // The views redraw from the kept spectrum, whatever slot 1 holds meanwhile.
  w->state().Plots.Slot[1].PointCount = 5000;
  w->Optionny->click();
  EXPECT_EQ(slot(1).PointCount, 30);
  EXPECT_FALSE(w->CWGraph1->axisLog(graph::GraphWidget::kXAxis));
  EXPECT_TRUE(answers.shown().empty());
}

TEST_F(Graph3ProtocolTest, ASpectrumCutShortIsDrawnForTheExpectedPoints) {
  cond::gConductimetrySettings.Zpotnbpoints = 20;
  w->RunZpot();
  w->Timer1_Timer();
  sim_->withChannel(1, [](sim::SimChannel& ch) { ch.cellRows = 11; });
  tickUntilIdle();
  EXPECT_EQ(w->Acquisition->protocol().ReceivedRows, 11);
  EXPECT_EQ(slot(1).PointCount, 20);
  EXPECT_EQ(w->ZpotKept.Freq[12], 0.0f);
  // The spectrum says it was cut.
  EXPECT_EQ(answers.texts(), std::vector<std::string>{kImpedanceSpectrumCutText});
  EXPECT_TRUE(atRest());
}

// An impedance spectrum is a run: while it measures, Run in its window, Get Spectrum again and
// another mode's Run are refused (the first two with a message), and the spectrum goes on to its
// end and is drawn whole.
TEST_F(Graph3ProtocolTest, RunDuringASpectrumIsRefusedAndTheSpectrumIsDrawn) {
  cond::gConductimetrySettings.Zpotnbpoints = 30;
  w->RunZpot();
  w->Timer1_Timer();
  clock.now += 100;
  ASSERT_TRUE(bench->acquisitionRight().held());
  ASSERT_TRUE(w->brun->isEnabled());
  w->brun->click();
  w->RunZpot();
  chart::ChartSettings chartSettings;
  data::PlotSet chartPlots;
  chart::ChartMarkers markers;
  chart::ChartAcquisition chartRun{*bench, chartSettings, chartPlots, markers};
  EXPECT_EQ(chartRun.start({}), chart::ChartAcquisition::StartResult::Busy);
  EXPECT_EQ(answers.texts(), (std::vector<std::string>{kImpedanceSpectrumRunsMessage,
                                                       kImpedanceSpectrumRunsMessage}));
  EXPECT_EQ(startsReceived(), 1);
  EXPECT_EQ(w->Acquisition->protocol().cond_Protocol, cond::kProtocolZpot);
  EXPECT_EQ(w->Acquisition->state(), KineticsRun::State::ImpedanceSpectrum);
  tickUntilIdle();
  EXPECT_EQ(slot(1).PointCount, 30);
  EXPECT_EQ(slot(1).FileName, "Nyquist");
  EXPECT_TRUE(atRest());
  EXPECT_EQ(answers.shown().size(), 2u);
}

// A spectrum stopped before its end says so, draws nothing and gives the right back.
TEST_F(Graph3ProtocolTest, ASpectrumStoppedSaysSoAndDrawsNothing) {
  cond::gConductimetrySettings.Zpotnbpoints = 30;
  slot(1);
  const std::int32_t before = slot(1).PointCount;
  w->RunZpot();
  w->Timer1_Timer();
  w->StopProtocol();
  EXPECT_EQ(answers.texts(), std::vector<std::string>{kImpedanceSpectrumStoppedText});
  EXPECT_EQ(slot(1).PointCount, before);
  EXPECT_TRUE(atRest());
}

TEST_F(Graph3ProtocolTest, SingleShotVorlexRunAveragesSavesAndEnds) {
  cond::ConductimetrySettings& s = cond::gConductimetrySettings;
  s.Vorlexrepeat = 12;
  data::gSavePlus.Folder = dir.file("plus");
  data::gSavePlus.Prefix = "vx";
  std::filesystem::create_directory(data::gSavePlus.Folder);
  w->cSingleShot->setChecked(true);
  w->Checkautoavg->setChecked(true);
  w->Checktrace->setChecked(true);
  w->brun->click();
  EXPECT_EQ(w->AcqState->text(), "Waiting for Trigger");
  EXPECT_TRUE(w->IsAcqReady());
  w->Timer1_Timer();
  EXPECT_EQ(w->AcqState->text(), "Running");
  tickUntilIdle();
  EXPECT_TRUE(atRest());
  EXPECT_EQ(startsReceived(), 1);
  EXPECT_EQ(w->Kinetics.AverageCount, 1);
  EXPECT_EQ(w->state().Plots.PlotCount, 2);
  EXPECT_EQ(slot(1).PointCount, 12);
  EXPECT_EQ(slot(1).FileName.empty(), false);
  EXPECT_EQ(slot(1).Header.XUnit, "s");
  EXPECT_EQ(slot(1).Header.YUnit, "Ohm");
  EXPECT_EQ(slot(1).Header.Comment, cond::VorlexHeaderText());
  EXPECT_EQ(slot(1).Header.FirstX, 0.0f);
  EXPECT_NEAR(slot(1).Header.LastX, 11 * 0.05, 1e-4);
  EXPECT_NEAR(slot(1).Y[1], 500, 1);  // the simulated cell's resistance
  EXPECT_FALSE(w->Framedcond->isEnabled());
  int saved = 0;
  for (const auto& e : std::filesystem::directory_iterator(data::gSavePlus.Folder)) {
    (void)e;
    ++saved;
  }
  EXPECT_EQ(saved, 2);  // ReZ and -ImZ of the run
  EXPECT_TRUE(answers.shown().empty());
}

// The measurement window's OK with a new repeat count empties the window's averages: asked first,
// as the window's Clear asks; No keeps them and the dialog open with nothing stored, Yes goes on.
TEST_F(Graph3ProtocolTest, ANewRepeatCountAsksBeforeTheAveragesGo) {
  cond::ConductimetrySettings& s = cond::gConductimetrySettings;
  s.Vorlexrepeat = 12;
  w->cSingleShot->setChecked(true);
  w->Checkautoavg->setChecked(true);
  w->brun->click();
  w->Timer1_Timer();
  tickUntilIdle();
  ASSERT_EQ(w->Kinetics.AverageCount, 1);
  const std::vector<std::string> question = {"Do you really want to clear average ?"};
  {
    cond::condspectrum dialog(nullptr, w);
    dialog.Textkrepeat->setText("20");
    answers.clear();
    answers.answer(platform::MsgResult::No);
    dialog.Commandok->click();
    ASSERT_EQ(answers.texts(), question);
    EXPECT_EQ(answers.shown().front().title, w->windowTitle().toStdString());
    EXPECT_EQ(w->Kinetics.AverageCount, 1);
    EXPECT_EQ(s.Vorlexrepeat, 12);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    answers.clear();
    answers.answer(platform::MsgResult::Yes);
    dialog.Commandok->click();
    EXPECT_EQ(answers.texts(), question);
    EXPECT_EQ(w->Kinetics.AverageCount, 0);
    EXPECT_EQ(s.Vorlexrepeat, 20);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  // With no average to lose, nothing is asked.
  cond::condspectrum dialog(nullptr, w);
  dialog.Textkrepeat->setText("30");
  answers.clear();
  dialog.Commandok->click();
  EXPECT_TRUE(answers.texts().empty());
  EXPECT_EQ(s.Vorlexrepeat, 30);
}

// A received spectrum is not saved until the user saves it: closing the window, or the program,
// asks first, and No keeps the window and its curves.
TEST_F(Graph3ProtocolTest, ASpectrumReceivedIsAskedForBeforeTheWindowOrTheProgramCloses) {
  struct Case {
    const char* name;
    std::function<bool(app::startMDI&, QMdiSubWindow&)> close;  // true when it closed
    const char* words;
  };
  const Case cases[] = {
      {"the window's close box", [](app::startMDI&, QMdiSubWindow& f) { return f.close(); },
       "close window"},
      {"the main window", [](app::startMDI& m, QMdiSubWindow&) { return m.close(); }, "exit"},
  };
  cond::gConductimetrySettings.Zpotnbpoints = 12;
  w->RunZpot();
  tickUntilIdle();
  ASSERT_EQ(slot(1).PointCount, 12);
  auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_NE(frame, nullptr);
  for (const Case& c : cases) {
    answers.clear();
    answers.answer(platform::MsgResult::No);
    EXPECT_FALSE(c.close(*main, *frame)) << c.name;
    ASSERT_EQ(answers.shown().size(), 1u) << c.name;
    EXPECT_EQ(answers.shown()[0].text,
              std::string("WARNING : Nyquist not saved.\r\nDo you still want to ") + c.words + " ?")
        << c.name;
    EXPECT_TRUE(frame->isVisible()) << c.name;
    EXPECT_EQ(slot(1).PointCount, 12) << c.name;
  }
}

// Closing the impedance window while a spectrum runs is refused with a message about closing the
// window; at the program's exit the message speaks of exiting.
TEST_F(Graph3ProtocolTest, ClosingWhileASpectrumRunsIsRefusedInTheWordsOfWhatIsClosed) {
  struct Case {
    const char* name;
    std::function<bool(app::startMDI&, QMdiSubWindow&)> close;  // true when it closed
    const char* lastLine;
  };
  const Case cases[] = {
      {"the window's close box", [](app::startMDI&, QMdiSubWindow& f) { return f.close(); },
       "before closing window."},
      {"the main window", [](app::startMDI& m, QMdiSubWindow&) { return m.close(); },
       "before exiting."},
  };
  cond::gConductimetrySettings.Zpotnbpoints = 30;
  w->RunZpot();
  ASSERT_TRUE(w->Acquisition->measuring());
  auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_NE(frame, nullptr);
  for (const Case& c : cases) {
    answers.clear();
    answers.answer(platform::MsgResult::Ok);
    EXPECT_FALSE(c.close(*main, *frame)) << c.name;
    ASSERT_EQ(answers.shown().size(), 1u) << c.name;
    EXPECT_EQ(answers.shown()[0].text,
              std::string("Acquisition is still running,\n\ryou must stop acquisition\n\r") +
                  c.lastLine)
        << c.name;
    EXPECT_TRUE(frame->isVisible()) << c.name;
    EXPECT_TRUE(w->Acquisition->measuring()) << c.name;
  }
  tickUntilIdle();
}

// Each new run's curves are new data, in no file yet, even where the run before was saved: the
// question comes back after a Vorlex run that Save + wrote, and after a spectrum that follows it.
TEST_F(Graph3ProtocolTest, CurvesThatReplaceSavedOnesAreUnsavedAgain) {
  cond::gConductimetrySettings.Vorlexrepeat = 6;
  cond::gConductimetrySettings.Zpotnbpoints = 8;
  data::gSavePlus.Folder = dir.file("plus");
  data::gSavePlus.Prefix = "vx";
  std::filesystem::create_directory(data::gSavePlus.Folder);
  w->cSingleShot->setChecked(true);
  // What the window's close box would ask (answered No, so the window stays either way).
  auto askedOnClose = [&] {
    answers.clear();
    answers.answer(platform::MsgResult::No);
    std::int16_t cancel = core::kFalse;
    w->Form_QueryUnload(cancel, graph::kCloseBoxAction);
    return answers.shown().empty() ? std::string() : answers.shown()[0].text;
  };

  // A run kept by the automatic Save +: nothing to ask.
  w->Checktrace->setChecked(true);
  w->brun->click();
  tickUntilIdle();
  ASSERT_TRUE(atRest());
  EXPECT_EQ(askedOnClose(), "");

  // The next run, not saved.
  w->Checktrace->setChecked(false);
  w->brun->click();
  tickUntilIdle();
  ASSERT_TRUE(atRest());
  EXPECT_EQ(askedOnClose(), "WARNING : ReZ not saved.\r\nDo you still want to close window ?");

  // Saved with Save +, then replaced by a spectrum.
  w->Menus.mSavePlus->trigger();
  EXPECT_EQ(askedOnClose(), "");
  w->RunZpot();
  tickUntilIdle();
  EXPECT_EQ(askedOnClose(), "WARNING : Nyquist not saved.\r\nDo you still want to close window ?");
}

// Over a Vorlex run's curves in no file, Run and Get Spectrum say first what refuses their
// protocol whatever the instrument says (the potentiostat not connected, the technique files
// gone), asking nothing: the curves stay. Once nothing refuses, a spectrum, whose curves replace
// the run's, asks about them first: No measures nothing, Yes measures it.
TEST_F(Graph3ProtocolTest, ProtocolRefusalsComeBeforeTheQuestionAboutTheCurves) {
  cond::ConductimetrySettings& s = cond::gConductimetrySettings;
  s.Vorlexrepeat = 6;
  s.Zpotnbpoints = 8;
  w->cSingleShot->setChecked(true);
  w->Checktrace->setChecked(false);
  w->brun->click();
  tickUntilIdle();
  ASSERT_TRUE(atRest());
  ASSERT_EQ(w->state().DataSaved, core::kFalse);
  const std::int32_t points = slot(1).PointCount;
  const int starts = startsReceived();
  const std::string files[] = {cond::TechniqueFilePath(s.vorlex_file),
                               cond::TechniqueFilePath(s.zpot_file)};
  const struct {
    const char* what;
    std::function<void()> make, undo;
  } refusals[] = {
      {"the potentiostat not connected", [] { cond::DisconnectPotentiostat(); },
       [] { cond::ConnectPotentiostat(); }},
      {"the technique files gone",
       [&] {
         for (const std::string& f : files) std::filesystem::rename(f, f + ".away");
       },
       [&] {
         for (const std::string& f : files) std::filesystem::rename(f + ".away", f);
       }},
  };
  const struct {
    const char* what;
    std::function<void()> click;
  } commands[] = {
      {"Run", [&] { w->brun->click(); }},
      {"Get Spectrum", [&] { w->RunZpot(); }},
  };
  for (const auto& r : refusals) {
    r.make();
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(r.what) + ", " + c.what);
      answers.clear();
      answers.answer(platform::MsgResult::Yes);
      c.click();
      tickUntilIdle();
      EXPECT_EQ(answers.texts(), std::vector<std::string>{kProtocolNotLoadedText});
      EXPECT_TRUE(atRest());
      EXPECT_EQ(startsReceived(), starts);
      EXPECT_EQ(slot(1).PointCount, points);
      EXPECT_EQ(w->state().DataSaved, core::kFalse);
    }
    r.undo();
  }
  ASSERT_EQ(cond::gConductimeterConnected, 1);

  answers.clear();
  answers.answer(platform::MsgResult::No);
  w->RunZpot();
  ASSERT_EQ(answers.texts().size(), 1u);
  EXPECT_EQ(answers.texts()[0].rfind("WARNING : ", 0), 0u) << answers.texts()[0];
  EXPECT_NE(answers.texts()[0].find("Do you still want to run acquisition ?"), std::string::npos);
  EXPECT_TRUE(atRest());
  EXPECT_EQ(startsReceived(), starts);
  answers.clear();
  answers.answer(platform::MsgResult::Yes);
  w->RunZpot();
  EXPECT_EQ(answers.texts().size(), 1u);
  EXPECT_TRUE(w->Timer1->isActive());
  tickUntilIdle();
  EXPECT_EQ(startsReceived(), starts + 1);
  EXPECT_EQ(slot(1).PointCount, 8);

  // A refusal only the instrument gives comes after the question; the curves it leaves in place
  // are still in no file, and the window's close asks about them.
  ASSERT_EQ(w->state().DataSaved, core::kFalse);
  sim_->withChannel(1, [](sim::SimChannel& ch) { ch.refuseEnd = true; });
  answers.clear();
  answers.answer(platform::MsgResult::Yes);
  w->brun->click();
  tickUntilIdle();
  ASSERT_EQ(answers.texts().size(), 2u);
  EXPECT_EQ(answers.texts()[1], kProtocolNotLoadedText);
  EXPECT_TRUE(atRest());
  EXPECT_EQ(slot(1).PointCount, 8);
  EXPECT_EQ(w->state().DataSaved, core::kFalse);
}

TEST_F(Graph3ProtocolTest, RefusalsAreReportedAndEndTheRun) {
  cond::gConductimetrySettings.Vorlexrepeat = 10;
  sim_->withChannel(1, [](sim::SimChannel& ch) { ch.refuseEnd = true; });
  w->brun->click();
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].text, "Impossible to load protocol");
  EXPECT_EQ(answers.shown()[0].title, " Error");
  EXPECT_TRUE(atRest());

  sim_->withChannel(1, [](sim::SimChannel& ch) {
    ch.refuseEnd = false;
    ch.refuseStart = true;
  });
  w->RunZpot();
  ASSERT_EQ(answers.shown().size(), 2u);
  EXPECT_EQ(answers.shown()[1].text, "Impossible to start protocol");
  EXPECT_FALSE(w->Timer1->isActive());
  // The spectrum refused gives the right back.
  EXPECT_TRUE(atRest());
}

TEST_F(Graph3ProtocolTest, ARunSendingMoreRowsAndColumnsThanExpectedEndsNormally) {
  cond::gConductimetrySettings.Vorlexrepeat = 10;
  w->cSingleShot->setChecked(true);
  w->brun->click();
  sim_->withChannel(1, [](sim::SimChannel& ch) {
    ch.cellExtraRows = 25;
    ch.cellColumns = 40;
    ch.cellRowsPerBlock = 7;
  });
  tickUntilIdle();
  EXPECT_TRUE(atRest());
  EXPECT_EQ(w->Acquisition->protocol().ReceivedRows, 10);
  EXPECT_EQ(w->Acquisition->protocol().RowColumns, 16);
  EXPECT_EQ(slot(1).PointCount, 10);
  EXPECT_NEAR(slot(1).Y[10], 500, 1);
}

TEST_F(Graph3ProtocolTest, UnloadWritesTheConductimetrySettings) {
  cond::gConductimetrySettings.Vorlexrepeat = 321;
  w->state().DataSaved = core::kTrue;
  auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frame->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  w = nullptr;
  const std::string ini = fxtest::ReadBytes(dir.file("fxcond.ini"));
  EXPECT_NE(ini.find("Vorlexrepeat=321"), std::string::npos);
  EXPECT_NE(ini.find("vorlex_file="), std::string::npos);
}

}  // namespace
}  // namespace acq
