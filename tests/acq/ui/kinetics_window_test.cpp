// The Acquire Kinetics window inside the main window: opening with the profile's set-up, a new
// set-up, the curves sent to analysis, closing, its keys and legend, and the graph's picture.

#include "acq/ui/kinetics_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>
#include <memory>

#include "analysis/ui/analysis_window.h"
#include "app/instrument_bench.h"
#include "app/settings_catalogue.h"
#include "app/ui/main_window.h"
#include "app/ui/window_handlers.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/daq_state.h"
#include "daq/signal_conversion.h"
#include "data/data_state.h"
#include "data/loaded_file.h"
#include "data/trace_file.h"
#include "graph/display_units.h"
#include "graph/graph_state.h"
#include "graph/ui/file_dialogs.h"
#include "graph/ui/graph_image.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/load_dialog.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/save_dialog.h"
#include "graph/window_registry.h"
#include "loaded_traces.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"
#include "scaled_font.h"
#include "tests/acq/scripted_source.h"
#include "tests/app/catalogue_fixture.h"
#include "tests/graph/ui/dialog_fixture.h"
#include "titrator/titrator_state.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace acq {
namespace {

using fxtest::MsgBoxAnswerer;
using platform::MsgResult;

// Stands in for the analysis window: keeps what the exchange buffer holds when it opens and
// empties the buffer, as the analysis window does.
class ReceivingWindow : public graph::GraphWindow {
 public:
  std::int16_t windowMode() const override { return graph::kAnalysisWindow; }
  QWidget* widget() override { return nullptr; }
  graph::GraphWidget* graph() override { return nullptr; }
};

// Fixture with a real main window whose kinetics windows come out of the window registry. Members
// are destroyed in reverse order of declaration, so the bench and the scripted instruments,
// declared first, are still there when the windows go. Analysis windows are replaced by
// ReceivingWindow, which lets a test look at what was handed over.
class Graph3Test : public fxtest::CatalogueTest {
 protected:
  // The instruments the windows acquire from; they outlive the windows.
  std::unique_ptr<app::InstrumentBench> bench;
  fxtest::ScriptedInstruments scripted;  // for the tests whose windows must be acquiring
  void SetUp() override {
    CatalogueTest::SetUp();
    app::InstallAcquisitionServices();  // as the program wires them at start-up
    app::ReadDeviceSettings();          // the profile's defaults: channel 1, 101 points every 10 ms
    bench = std::make_unique<app::InstrumentBench>();
    main = std::make_unique<app::startMDI>(*bench);
    main->show();
    // Windows opened from now on acquire from the bench. A test that has to run an acquisition
    // registers again with `scripted`, and must do so before open(), because the instruments are
    // bound when the window is made.
    RegisterKineticsWindow(*bench);
    // The factory being replaced is kept so that TearDown can put it back. The new one captures
    // the fixture, so it must not stay registered after the test has ended.
    previousAnalysis = graph::RegisterWindowFactory(
        graph::kAnalysisWindow, [this](std::int16_t, const graph::WindowSource&) {
          // The copy has to come before the clear. It is the only record of the hand-over, and the
          // sender must have filled the buffer before it opens the window, or this copy would be
          // empty.
          received.push_back(graph::gPlotExchange);
          graph::ClearPlotExchange();
          analysisWindows.push_back(std::make_unique<ReceivingWindow>());
          return analysisWindows.back().get();
        });
  }
  void TearDown() override {
    // The order matters: the factories go first so that nothing can open another window, then the
    // main window goes while its instruments still exist, and the base fixture cleans up last.
    graph::RegisterWindowFactory(graph::kKineticsWindow, nullptr);
    graph::RegisterWindowFactory(graph::kAnalysisWindow, previousAnalysis);
    graph::SetSaveFileNameChooser(nullptr);
    // An empty end handler is in place before the main window is destroyed, so no handler set
    // earlier can run during the tear-down.
    app::startMDI::setProcessEndHandler([] {});
    main.reset();
    CatalogueTest::TearDown();
    platform::RemoveInstalledParts();
  }

  // The window as the Device menu opens it.
  Graph3* open() {
    // The cast gives null both when no window was opened and when the factory made another type,
    // so callers check the result with ASSERT_NE before using it.
    auto* w = dynamic_cast<Graph3*>(graph::OpenModeWindow(graph::kKineticsWindow));
    QCoreApplication::processEvents();
    return w;
  }
  // The MDI area wraps each window in a QMdiSubWindow, which is therefore the window's parent. The
  // result is null for a window that was not put in an MDI area.
  static QMdiSubWindow* frame(Graph3* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }
  // Closes the window as its close box does; false when it stays open.
  static bool closeWindow(Graph3* w) {
    // QWidget::close() returns false when the close event was ignored, which is how a refusal by
    // the window shows up here.
    const bool closed = frame(w)->close();
    QCoreApplication::processEvents();
    // processEvents() leaves deferred deletions alone, so they are delivered explicitly. After a
    // true result the Graph3 pointer must be taken as dangling; the tests then look only at the
    // registry, the shared settings or the profile.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closed;
  }

  // A set-up of the given channels on the given time bases.
  static void setUp(std::initializer_list<std::int16_t> channels,
                    std::initializer_list<std::pair<float, std::int16_t>> bases) {
    // Only the shared record is written. A window opened afterwards starts from it, while one that
    // is already open takes it over at its next InitDMA call.
    ScopeSettings& s = gScopeSettings;
    // Channel entries beyond the new count would otherwise keep the previous set-up's numbers. Old
    // periods and points may stay, as TimeBasesNb says how many of them count.
    s.Channels.fill(0);
    s.ChannelCount = 0;
    // The arrays count from 1, hence the increment before the index. For {3, 1} this gives
    // Channels[1] = 3, Channels[2] = 1 and ChannelCount = 2.
    for (std::int16_t c : channels) s.Channels[static_cast<std::size_t>(++s.ChannelCount)] = c;
    s.TimeBasesNb = 0;
    for (const auto& [period, points] : bases) {
      ++s.TimeBasesNb;
      s.Period[static_cast<std::size_t>(s.TimeBasesNb)] = period;
      s.Points[static_cast<std::size_t>(s.TimeBasesNb)] = points;
    }
  }

  static void fillY(data::DataSet& d, double base) {
    // Y counts from 1 like the other arrays and must already hold PointCount + 1 entries. With
    // base 0.25 and 4 points the values are 1.25, 2.25, 3.25 and 4.25, so curves with different
    // bases cannot be mistaken for each other.
    for (std::int32_t i = 1; i <= d.PointCount; ++i) d.Y[static_cast<std::size_t>(i)] = base + i;
  }

  std::unique_ptr<app::startMDI> main;
  graph::WindowFactory previousAnalysis;
  std::vector<graph::PlotExchange> received;
  std::vector<std::unique_ptr<ReceivingWindow>> analysisWindows;
};

TEST_F(Graph3Test, DeviceMenuOpensTheWindowWithTheProfilesSetUp) {
  Graph3* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->objectName(), "Graph3");
  EXPECT_EQ(w->windowTitle(), "Acquire Kinetics 1");
  ASSERT_NE(frame(w), nullptr);
  EXPECT_EQ(frame(w)->mdiArea(), main->mdiArea());
  EXPECT_EQ(graph::WindowAt(graph::kKineticsWindow, 1), w);

  const data::PlotSet& set = w->state().Plots;
  EXPECT_EQ(set.PlotCount, 1);
  EXPECT_EQ(set.SlotOrder[1], 1);
  EXPECT_EQ(set.ActiveSlot, 1);
  EXPECT_EQ(w->CWGraph1->plotCount(), 4);  // three fixed plots and channel 1
  EXPECT_TRUE(w->Filesname[1]->isVisibleTo(w));
  EXPECT_EQ(w->Filesname[1]->text(), "Channel1");
  EXPECT_FALSE(w->Filesname[2]->isVisibleTo(w));

  EXPECT_DOUBLE_EQ(w->CWGraph1->axisMinimum(graph::GraphWidget::kXAxis), 0);
  // 101 points from time 0 put the last one at 100 × 0.01 s = 1 s, which is also where the axis
  // ends.
  EXPECT_DOUBLE_EQ(w->CWGraph1->axisMaximum(graph::GraphWidget::kXAxis), 1);
  EXPECT_EQ(w->TextXmin->text(), "0");
  EXPECT_EQ(w->TextXmax->text(), "1");
  ASSERT_EQ(set.Slot[1].PointCount, 101);
  EXPECT_NEAR(set.Slot[1].X[101], 1.0, 1e-12);

  // Nothing acquired yet: at rest, nothing to save, no average.
  EXPECT_EQ(w->state().DataSaved, core::kTrue);
  EXPECT_EQ(w->ScopeFrame->title(), "Scope");
  EXPECT_EQ(w->ShowHideAverage->text(), "Show");
  EXPECT_EQ(w->AverageLabel->text(), "Number : 0");
  EXPECT_FALSE(w->AddToAverage->isEnabled());
  EXPECT_FALSE(w->ShowHideAverage->isEnabled());
  EXPECT_TRUE(w->Menus.mFile->menuAction()->isEnabled());
  EXPECT_FALSE(w->Menus.mExit->isEnabled());
  EXPECT_FALSE(w->Menus.mSave->isEnabled());
  EXPECT_FALSE(w->Menus.mSavePlus->isEnabled());

  // Opening the window also makes it the active one, without any click.
  EXPECT_EQ(core::gActiveWindowMode, graph::kKineticsWindow);
}

TEST_F(Graph3Test, NewSetUpWithTwoTimeBasesBuildsTheirTimeAxis) {
  Graph3* w = open();
  ASSERT_NE(w, nullptr);
  // The first base takes 100 points every 50 µs and the second 100 points every 2 ms. Channel 3 is
  // listed before channel 1 on purpose, to tell list order from channel number.
  setUp({3, 1}, {{50e-6f, 100}, {0.002f, 100}});
  gScopeSettings.Mode1 = kSignalAbsorbance;
  gScopeSettings.Mode2 = kSignalFluorescence;
  gScopeSettings.Trigger = core::kTrue;
  w->InitDMA(0);  // nothing acquired: no question

  const data::PlotSet& set = w->state().Plots;
  ASSERT_EQ(set.PlotCount, 2);
  // SlotOrder follows the order of the set-up, while the slots themselves are indexed by channel
  // number. The first channel listed becomes the active one.
  EXPECT_EQ(set.SlotOrder[1], 3);
  EXPECT_EQ(set.SlotOrder[2], 1);
  EXPECT_EQ(set.ActiveSlot, 3);
  EXPECT_EQ(w->CWGraph1->plotCount(), 5);
  EXPECT_EQ(w->Filesname[1]->text(), "Channel3");
  EXPECT_EQ(w->Filesname[2]->text(), "Channel1");
  EXPECT_EQ(set.Slot[3].Header.YUnit, "Volt");
  EXPECT_EQ(set.Slot[1].Header.YUnit, "UA");
  // The set as a whole takes the unit of its active slot, here channel 3, and not that of channel
  // 1.
  EXPECT_EQ(set.YUnit, "Volt");

  // The set-up stores periods as float, and 50e-6f merely widened to double would miss this
  // comparison, so the window has to recover the decimal value.
  EXPECT_DOUBLE_EQ(w->Kinetics.SamplePeriod, 50e-6);
  EXPECT_EQ(w->Kinetics.Oversampling[1], 1);
  // The whole run is sampled at the fastest period, and a slower base uses several samples for
  // each point: 0.002 / 50e-6 = 40.
  EXPECT_EQ(w->Kinetics.Oversampling[2], 40);
  EXPECT_EQ(w->Kinetics.TotalPoints, 200);
  for (int c : {1, 3}) {
    const data::DataSet& d = set.Slot[static_cast<std::size_t>(c)];
    ASSERT_EQ(d.PointCount, 200) << c;
    // 200 points and the unused entry 0.
    ASSERT_EQ(d.X.size(), 201u) << c;
    // The first point would lie at time 0 and holds the no-data mark instead of a time.
    EXPECT_EQ(d.X[1], kNoDataValue) << c;
    // Point i of the first base lies at (i - 1) × 50 µs, so point 100 is at 99 × 50 µs = 4.95 ms.
    EXPECT_NEAR(d.X[100], 4.95e-3, 1e-12) << c;
    // The second base starts at 100 × 50 µs = 5 ms, and its points lie in the middle of their 40
    // samples: 5 ms + 19.5 × 50 µs = 5.975 ms. From there each point is 2 ms after the one before.
    EXPECT_NEAR(d.X[101], 5.975e-3, 1e-12) << c;
    EXPECT_NEAR(d.X[150], 5.975e-3 + 49 * 0.002, 1e-12) << c;
    // The last point is 99 steps after the first of this base: 5.975 ms + 99 × 2 ms = 203.975 ms.
    // The axis checked below ends just beyond it.
    EXPECT_NEAR(d.X[200], 0.203975, 1e-12) << c;
    EXPECT_EQ(d.Y[200], kNoDataValue) << c;
    EXPECT_EQ(d.Header.XUnit, "s") << c;
    EXPECT_EQ(d.Header.FileKind, data::kInNoFile) << c;
  }
  EXPECT_DOUBLE_EQ(w->CWGraph1->axisMinimum(graph::GraphWidget::kXAxis), 0);
  EXPECT_NEAR(w->CWGraph1->axisMaximum(graph::GraphWidget::kXAxis), 0.204, 1e-12);
  EXPECT_EQ(w->ScopeFrame->title(), "Scope (with Trigger)");
}

TEST_F(Graph3Test, SetUpWithoutChannelsLeavesOnlyTheFixedPlots) {
  Graph3* w = open();
  ASSERT_NE(w, nullptr);
  setUp({}, {{0.01f, 101}});
  w->InitDMA(0);
  EXPECT_EQ(w->state().Plots.PlotCount, 0);
  // Slots count from 1, so 0 means that no curve is active.
  EXPECT_EQ(w->state().Plots.ActiveSlot, 0);
  EXPECT_EQ(w->CWGraph1->plotCount(), 3);
  EXPECT_TRUE(w->Filesname[1]->isHidden());
}

TEST_F(Graph3Test, TitrationSetUpGivesTheConcentrationAxis) {
  titrator::AutoTitration& t = titrator::gAutoTitration;
  t.Mode = 1;
  t.InitialConcentration = 10;
  t.FinalConcentration = 5;
  // From 10 down to 5 in steps of 1 makes 5 steps and therefore 6 concentrations.
  t.ConcentrationStep = 1;
  t.StepNumber = 5;
  t.Defined = core::kTrue;
  Graph3* w = open();
  ASSERT_NE(w, nullptr);
  gScopeSettings.TitrationMode = core::kTrue;

  MsgBoxAnswerer answers;
  w->InitDMA(1);
  // No titrator program measures yet: the point takes 10 s.
  EXPECT_EQ(answers.texts(),
            std::vector<std::string>{"Acquisition time is not correct in titrator steps"});
  const ScopeSettings& s = w->Kinetics.ScopeCopy;
  EXPECT_EQ(s.TitrationTime, 10);
  EXPECT_EQ(s.TimeBasesNb, 1);
  // The 10 s of a titration point are spread over one time base: 1000 points × 0.01 s. This
  // replaces the 101 points that the profile had given.
  EXPECT_EQ(s.Points[1], 1000);
  EXPECT_FLOAT_EQ(s.Period[1], 0.01f);

  const data::PlotSet& set = w->state().Plots;
  EXPECT_EQ(set.XUnit, "mM");
  // Entry 0 is unused and the six concentrations follow in rising order, although the titration
  // itself runs from 10 down to 5.
  EXPECT_EQ(set.Slot[1].X, (std::vector<double>{0, 5, 6, 7, 8, 9, 10}));
  EXPECT_DOUBLE_EQ(w->CWGraph1->axisMinimum(graph::GraphWidget::kXAxis), 5);
  EXPECT_DOUBLE_EQ(w->CWGraph1->axisMaximum(graph::GraphWidget::kXAxis), 10);

  // Without a defined sequence its own message comes first, and the acquisition time is still
  // checked after it, so two boxes appear in this order.
  t.Defined = core::kFalse;
  answers.clear();
  w->InitDMA(1);
  EXPECT_EQ(answers.texts(),
            (std::vector<std::string>{"Titration sequence is not defined !",
                                      "Acquisition time is not correct in titrator steps"}));
}

TEST_F(Graph3Test, NewSetUpIsRefusedWhileAcquiringOrWhenTheUserKeepsTheCurves) {
  // `shift` is passed to InitDMA, where a non-zero value asks for the titration set-up. `answers`
  // are the replies given to the boxes in turn, and `taken` tells whether the window should end up
  // with the new set-up.
  struct Case {
    const char* name;
    std::int16_t running, dataSaved, shift;
    std::deque<MsgResult> answers;
    std::vector<std::string> texts;
    bool taken;
  };
  const std::string unsaved =
      "WARNING : Channel1 not saved.\r\nDo you still want to change the acquisition parameters ?";
  const std::string running =
      "Acquisition is still running,\n\ryou must stop acquisition\n\rbefore exiting.";
  const Case cases[] = {
      {"acquiring", -1, 0, 0, {}, {running}, false},
      {"unsaved, No", 0, 0, 0, {MsgResult::No}, {unsaved}, false},
      {"unsaved, Yes", 0, 0, 0, {MsgResult::Yes}, {unsaved}, true},
      {"titration run asks nothing", 0, 0, 1, {}, {}, true},
  };
  // The runs acquire from a source the test drives.
  RegisterKineticsWindow(scripted);
  for (const Case& c : cases) {
    // The refused cases are recognised by the window still having channel 1 and 101 points, so the
    // settings are read again before each window rather than left as the previous case set them.
    app::ReadDeviceSettings();
    Graph3* w = open();
    ASSERT_NE(w, nullptr) << c.name;
    if (c.running) w->brun->click();
    ASSERT_EQ(w->Acquisition->measuring(), c.running != 0) << c.name;
    // Set after Run, so that each case decides for itself whether the curves count as saved. The
    // acquiring case has saved curves and is refused all the same.
    w->state().DataSaved = c.dataSaved;
    // Channel 2 with 10 points differs from the profile in both values that are compared below.
    setUp({2}, {{0.001f, 10}});
    MsgBoxAnswerer answers(c.answers);
    w->InitDMA(c.shift);
    EXPECT_EQ(answers.texts(), c.texts) << c.name;
    EXPECT_EQ(w->state().Plots.SlotOrder[1], c.taken ? 2 : 1) << c.name;
    EXPECT_EQ(w->Kinetics.ScopeCopy.Points[1], c.taken ? 10 : 101) << c.name;
    // A window that is still acquiring, or that has unsaved curves, would refuse to close or ask
    // first, so both states are cleared before the next case.
    if (w->Acquisition->active()) w->bstopnow->click();
    w->state().DataSaved = core::kTrue;
    ASSERT_TRUE(closeWindow(w)) << c.name;
  }
}

TEST_F(Graph3Test, AnalysisHandsTheCurvesShownToANewAnalysisWindowInFileUnits) {
  setUp({3, 1}, {{0.001f, 4}});
  Graph3* w = open();
  ASSERT_NE(w, nullptr);
  data::PlotSet& set = w->state().Plots;
  fillY(set.Slot[3], 0.25);
  fillY(set.Slot[1], 0.5);
  // Kept before the conversion as the reference for what must arrive. The comparison below is
  // exact, so scaling to the display units and back may not change a value.
  const data::PlotSet fileUnits = set;
  // The window shows milliseconds and millivolts.
  graph::ConvertPlotsX(set, true);
  // The conversions change only the numbers. The two flags set next record that the plots are now
  // in milli-units, and all of it together imitates a window whose display was switched.
  graph::ConvertPlotsY(set, true);
  set.XMilli = core::kTrue;
  set.YMilli = core::kTrue;
  const data::PlotSet shown = set;

  w->Menus.mAnalysis->trigger();
  ASSERT_EQ(received.size(), 1u);
  const graph::PlotExchange& got = received[0];
  EXPECT_EQ(got.PlotCount, 2);
  EXPECT_EQ(got.SlotOrder[1], 3);
  EXPECT_EQ(got.SlotOrder[2], 1);
  for (int c : {1, 3}) {
    EXPECT_EQ(got.Slot[c].X, fileUnits.Slot[c].X) << c;
    EXPECT_EQ(got.Slot[c].Y, fileUnits.Slot[c].Y) << c;
    EXPECT_EQ(got.Slot[c].FileName, "Channel" + std::to_string(c));
    EXPECT_EQ(set.Slot[c].X, shown.Slot[c].X) << c;  // the window keeps its display
  }
  // The receiving factory emptied the buffer, so nothing is left for an analysis window opened
  // later.
  EXPECT_EQ(graph::gPlotExchange.PlotCount, 0);
}

TEST_F(Graph3Test, AnalysisFromTheAveragesViewSendsTheAverages) {
  setUp({3, 1}, {{0.001f, 4}});
  Graph3* w = open();
  ASSERT_NE(w, nullptr);
  data::PlotSet& set = w->state().Plots;
  for (int c : {1, 3}) {
    // The average of channel c is kept four slots further on: channel 1 in slot 5 and channel 3 in
    // slot 7.
    data::DataSet& avg = set.Slot[static_cast<std::size_t>(c + 4)];
    // Four points and the unused entry 0. No times are filled in here, because the hand-over is
    // expected to supply those of the channel, as the check on slot 7 shows.
    avg.Y.assign(5, 0.0);
    avg.PointCount = 4;
    fillY(avg, 10.0 * c);
    avg.FileName = "Average" + std::to_string(c);
  }
  w->Kinetics.AverageCount = 2;
  // The caption of this button tells which view is shown. "Hide" means that the averages are on
  // screen, so setting the text is enough to switch the view for this test.
  w->ShowHideAverage->setText("Hide");

  w->Menus.mAnalysis->trigger();
  ASSERT_EQ(received.size(), 1u);
  const graph::PlotExchange& got = received[0];
  EXPECT_EQ(got.PlotCount, 2);
  EXPECT_EQ(got.SlotOrder[1], 7);
  EXPECT_EQ(got.SlotOrder[2], 5);
  EXPECT_EQ(got.Slot[7].X, set.Slot[3].X);
  EXPECT_EQ(got.Slot[7].Y, set.Slot[7].Y);
  EXPECT_EQ(got.Slot[5].FileName, "Average1");
  // The channel's own curve stays behind; only the slots listed in SlotOrder carry data.
  EXPECT_EQ(got.Slot[3].PointCount, 0);
}

// With a large font the control panel widens to what its groups need: the scope's Run, Now and End
// and every group beside them keep room for their captions.
TEST_F(Graph3Test, ControlPanelKeepsItsCaptionsWithALargeFont) {
  // The font has to be in force before the window opens, as the panel is measured while it is laid
  // out.
  const fxtest::ScaledAppFont font(1.5);
  QCoreApplication::processEvents();  // the main window takes the font
  Graph3* w = open();
  ASSERT_NE(w, nullptr);
  std::vector<QWidget*> controls{w->ScopeFrame,   w->brun,        w->bstopnow,
                                 w->bstopend,     w->cSingleShot, w->AverageFrame,
                                 w->CheckAddShow, w->fAutoRun,    w->CommentsButton};
  for (QWidget* c : controls) {
    SCOPED_TRACE(c->objectName().toStdString());
    EXPECT_TRUE(c->isVisibleTo(w));
    // The size hint follows the font, so this fails when a fixed width would cut a caption,
    // whatever the font's size on the test machine.
    EXPECT_GE(c->width(), c->minimumSizeHint().width());
  }
  for (QPushButton* b : {w->brun, w->bstopnow, w->bstopend}) {
    SCOPED_TRACE(b->objectName().toStdString());
    EXPECT_GE(b->height(), b->minimumSizeHint().height());
  }
  // The graph starts right of the wider panel.
  EXPECT_GE(w->CWGraph1->x(), w->ControlPanel->x() + w->ControlPanel->width());
}

TEST_F(Graph3Test, ClosingAsksNothingUntilDataWereAcquired) {
  Graph3* w = open();
  ASSERT_NE(w, nullptr);
  {
    MsgBoxAnswerer answers;
    EXPECT_TRUE(closeWindow(w));
    EXPECT_TRUE(answers.shown().empty());
  }
  EXPECT_TRUE(graph::NoWindowOfModeOpen(graph::kKineticsWindow));

  w = open();
  ASSERT_NE(w, nullptr);
  w->state().DataSaved = core::kFalse;  // a shot came in
  // The first attempt to close is answered No and the second Yes. The same window must survive the
  // first and be gone after the second.
  MsgBoxAnswerer answers({MsgResult::No, MsgResult::Yes});
  EXPECT_FALSE(closeWindow(w));
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].text,
            "WARNING : Channel1 not saved.\r\nDo you still want to close window ?");
  EXPECT_EQ(answers.shown()[0].title, "Acquire Kinetics 1");
  EXPECT_EQ(graph::WindowAt(graph::kKineticsWindow, 1), w);
  EXPECT_TRUE(closeWindow(w));
  EXPECT_TRUE(graph::NoWindowOfModeOpen(graph::kKineticsWindow));
}

TEST_F(Graph3Test, ClosingWhileAcquiringIsRefused) {
  RegisterKineticsWindow(scripted);
  Graph3* w = open();
  ASSERT_NE(w, nullptr);
  w->brun->click();
  ASSERT_TRUE(w->Acquisition->measuring());
  // With unsaved curves as well, both objections apply. Only the message about the running
  // acquisition is expected, so that check has to come first and end the attempt.
  w->state().DataSaved = core::kFalse;
  MsgBoxAnswerer answers;
  EXPECT_FALSE(closeWindow(w));
  EXPECT_EQ(answers.texts(),
            std::vector<std::string>{
                "Acquisition is still running,\n\ryou must stop acquisition\n\rbefore exiting."});
  EXPECT_EQ(graph::WindowAt(graph::kKineticsWindow, 1), w);
  // Stopping removes the first objection and marking the curves as saved removes the second, so
  // this close goes through without a box.
  w->bstopnow->click();
  w->state().DataSaved = core::kTrue;
  EXPECT_TRUE(closeWindow(w));
}

TEST_F(Graph3Test, CheckBoxesAndSetUpAreKeptInTheProfileAtUnload) {
  // The value is a sum of one bit per check box: 80 = 16 for "Add and Show" + 64 for "Auto Add".
  // The bit of Single Shot, 32, is not set.
  gScopeFormParam = 80;  // "Add and Show" and "Auto Add"
  data::gSavePlus.AutoSaveTraces = core::kTrue;
  data::gSavePlus.AverageNumber = 12;
  Graph3* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->CheckAddShow->isChecked());
  EXPECT_FALSE(w->cSingleShot->isChecked());
  EXPECT_TRUE(w->Checkautoavg->isChecked());
  EXPECT_TRUE(w->Checktrace->isChecked());
  EXPECT_FALSE(w->Checkaverage->isChecked());
  // Opening the window resets the number, so the 12 from before does not survive.
  EXPECT_EQ(data::gSavePlus.AverageNumber, -1);
  w->Checkaverage->setChecked(true);
  // This box writes to the shared options at once and does not wait for the window to close.
  EXPECT_EQ(data::gSavePlus.AutoSaveAverages, core::kTrue);

  // Another window's set-up dialog changed the shared record; activation gives it this one's.
  gScopeSettings.Points[1] = 7;
  // Each window keeps its own copy of the set-up, and activation writes that copy over the shared
  // record, so 7 gives way to 101.
  w->Form_Activate();
  EXPECT_EQ(gScopeSettings.Points[1], 101);

  w->cSingleShot->setChecked(true);
  w->CheckAddShow->setChecked(false);
  // Spoilt once more just before closing, to show that the unload saves the window's own copy and
  // not whatever the shared record holds.
  gScopeSettings.Points[1] = 7;
  ASSERT_TRUE(closeWindow(w));
  // Single Shot adds 32, "Auto Add" keeps its 64 and "Add and Show" has lost its 16, which gives
  // the 96 looked for in the profile.
  EXPECT_EQ(gScopeFormParam, 32 + 64);
  EXPECT_EQ(gScopeSettings.Points[1], 101);
  const std::string profile = fxtest::ReadBytes(prof);
  EXPECT_NE(profile.find("[Scope]"), std::string::npos);
  EXPECT_NE(profile.find("FormParam=96"), std::string::npos);
  EXPECT_NE(profile.find("Points1=101"), std::string::npos);
}

// A window whose shared key handler and detector dialog record their calls.
class RecordingGraph3 : public Graph3 {
 public:
  explicit RecordingGraph3(KineticsInstruments& instruments) : Graph3(instruments) {}
  // The base handler is not called, so a key is only recorded and cannot change the graph during
  // these tests.
  void HandleGraphKeys(int KeyCode, int Shift) override { keys.push_back({KeyCode, Shift}); }
  void ShowSpecialSetup() override { ++specialSetups; }
  std::vector<std::pair<int, int>> keys;
  int specialSetups = 0;
};

class Graph3KeysTest : public Graph3Test {
 protected:
  void SetUp() override {
    Graph3Test::SetUp();
    // The window is built directly and not through the registry, so its index has to be set by
    // hand, before the constructor runs.
    core::gNewWindowIndex[graph::kKineticsWindow] = 1;
    w = std::make_unique<RecordingGraph3>(*bench);
    for (QPushButton* b : {w->brun, w->bstopnow, w->bstopend, w->AddToAverage, w->ClearAverage,
                           w->ShowHideAverage}) {
      // A new window has its average buttons disabled, and a disabled button ignores click(), so
      // all are enabled to make every key's target observable.
      b->setEnabled(true);
      b->disconnect(w.get());  // only the key routing is tested here, not what the buttons do
      QObject::connect(b, &QPushButton::clicked,
                       [this, b] { clicked.push_back(b->objectName().toStdString()); });
    }
  }
  void TearDown() override {
    // This window is not a child of the main window and uses the bench, so it has to go before the
    // base fixture takes both down. Its buttons also write to `clicked`, which must still exist.
    w.reset();
    Graph3Test::TearDown();
    platform::RemoveInstalledParts();
  }
  // A key typed in `target` (the hidden focus box unless told), with the text the keyboard gives.
  void type(int key, Qt::KeyboardModifiers mods, QWidget* target = nullptr,
            const QString& text = QString()) {
    if (!target) target = w->FalseText;
    // Qt offers a key to the focused widget as a shortcut override before the actual press. Both
    // are sent in that order, so code listening to either one sees what real typing gives.
    QKeyEvent override(QEvent::ShortcutOverride, key, mods, text);
    QApplication::sendEvent(target, &override);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
  }
  std::unique_ptr<RecordingGraph3> w;
  std::vector<std::string> clicked;
};

TEST_F(Graph3KeysTest, CtrlKeysPressTheControlPanelButtons) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    std::vector<std::string> clicked;
  };
  const auto ctrl = Qt::ControlModifier;
  const Case cases[] = {
      {Qt::Key_R, ctrl, {"brun"}},
      {Qt::Key_N, ctrl, {"bstopnow"}},
      {Qt::Key_E, ctrl, {"bstopend"}},
      {Qt::Key_A, ctrl, {"AddToAverage"}},
      {Qt::Key_S, ctrl, {"ShowHideAverage"}},
      {Qt::Key_H, ctrl, {"ShowHideAverage"}},
      {Qt::Key_C, ctrl, {"ClearAverage"}},
      {Qt::Key_R, ctrl | Qt::ShiftModifier, {}},
      {Qt::Key_R, Qt::NoModifier, {}},  // not in shot mode
      {Qt::Key_X, ctrl, {}},
  };
  for (const Case& c : cases) {
    clicked.clear();
    w->keys.clear();
    type(c.key, c.mods);
    EXPECT_EQ(clicked, c.clicked) << c.key;
    // Every key also reaches the shared key handler, Ctrl+S included.
    ASSERT_EQ(w->keys.size(), 1u) << c.key;
    EXPECT_EQ(w->keys[0].first, c.key) << c.key;
  }
  EXPECT_EQ(w->specialSetups, 0);
}

TEST_F(Graph3KeysTest, DisabledTargetsIgnoreTheirKeys) {
  w->brun->setEnabled(false);  // an acquisition runs
  // Takes away the add, show and clear buttons, which together with Run are the targets of the
  // four keys below. The shared handler must still receive all four.
  w->EnableAverageControls(false, false);
  for (int key : {Qt::Key_R, Qt::Key_A, Qt::Key_S, Qt::Key_C}) type(key, Qt::ControlModifier);
  EXPECT_TRUE(clicked.empty());
  EXPECT_EQ(w->keys.size(), 4u);
}

TEST_F(Graph3KeysTest, CtrlAltSOpensTheAdvancedSetUpAndNothingElse) {
  type(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(w->specialSetups, 1);
  EXPECT_TRUE(w->keys.empty());
  EXPECT_TRUE(clicked.empty());

  // Shift makes it a different combination: the dialog count stays at 1 and the key goes to the
  // shared handler like any other.
  type(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(w->specialSetups, 1);
  EXPECT_EQ(w->keys.size(), 1u);
}

TEST_F(Graph3KeysTest, RFiresAShotOnlyInShotModeWithTheRunButtonEnabled) {
  // The shots asked of a controller on line with its sequence armed; the poll stays still, as
  // no controller is behind the closed port.
  main->shots().stopPolling();
  ucn::LinkOf(ucn::Shots()).UcnAutoMode = ucn::LinkOf(ucn::Shots()).UcnConnected =
      ucn::LinkOf(ucn::Shots()).UcnPortOpen = core::kTrue;
  ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 5;
  int shots = 0;
  QObject::connect(&ucn::Shots(), &ucn::ShotController::shotRequested, main.get(),
                   [&] { ++shots; });
  struct Case {
    std::int16_t shotMode;
    bool enabled;
    Qt::KeyboardModifiers mods;
    int shots;
  };
  const Case cases[] = {{-1, true, Qt::NoModifier, 1},
                        {-1, false, Qt::NoModifier, 0},
                        {0, true, Qt::NoModifier, 0},
                        {-1, true, Qt::ShiftModifier, 0}};
  for (const Case& c : cases) {
    shots = 0;
    // A request left by the previous case could hide or imitate the next one, so each case starts
    // with none pending.
    ucn::LinkOf(ucn::Shots()).UcnFireRequest = 0;
    ucn::Shots().setShotState(c.shotMode ? ucn::ShotController::ShotState::Ready
                                         : ucn::ShotController::ShotState::Off);
    ucn::Shots().setRunEnabled(c.enabled);
    type(Qt::Key_R, c.mods);
    EXPECT_EQ(shots, c.shots) << c.shotMode << c.enabled;
  }
  ucn::Shots().setRunEnabled(false);
}

TEST_F(Graph3KeysTest, ACtrlCombinationNeverReachesALimitBox) {
  QApplication::clipboard()->setText("123");
  w->TextXmin->setText("4");
  w->TextXmin->setFocus();
  // Ctrl+V is tried both with its control character as text and without any text. In neither case
  // may the box paste "123" from the clipboard or insert a character.
  type(Qt::Key_V, Qt::ControlModifier, w->TextXmin, QString(QChar(0x16)));
  type(Qt::Key_V, Qt::ControlModifier, w->TextXmin);
  EXPECT_EQ(w->TextXmin->text(), "4");
  EXPECT_EQ(w->keys.size(), 2u);
  // Without Ctrl the box takes its characters.
  type(Qt::Key_5, Qt::NoModifier, w->TextXmin, "5");
  // The typed character goes in at the end, where setText() left the cursor: "4" becomes "45".
  EXPECT_EQ(w->TextXmin->text(), "45");
}

class Graph3LegendTest : public Graph3Test {
 protected:
  void click(Graph3* w, int position, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    QLabel* label = w->Filesname[static_cast<std::size_t>(position)];
    // Only the press is sent, so the legend has to react to it without waiting for the release.
    // Positions count from 1 in the order of the set-up, not by channel number.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)),
                      button, button, mods);
    QApplication::sendEvent(label, &press);
  }
};

TEST_F(Graph3LegendTest, ALegendClickMakesThatChannelActiveInBothViews) {
  setUp({3, 1}, {{0.001f, 4}});
  Graph3* w = open();
  ASSERT_NE(w, nullptr);
  data::PlotSet& set = w->state().Plots;
  ASSERT_EQ(set.ActiveSlot, 3);

  // Position 2 belongs to channel 1, because the set-up lists channel 3 first. The right button
  // selects just as the left one does.
  click(w, 2, Qt::RightButton, Qt::NoModifier);
  EXPECT_EQ(set.ActiveSlot, 1);

  for (int c : {1, 3}) {
    set.Slot[static_cast<std::size_t>(c + 4)].Y = set.Slot[static_cast<std::size_t>(c)].Y;
    set.Slot[static_cast<std::size_t>(c + 4)].FileName = "Average" + std::to_string(c);
  }
  w->ShowHideAverage->setText("Hide");
  click(w, 1, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(set.ActiveSlot, 3);  // a channel number, not the average's slot
  // With Shift the click chooses the second curve and leaves the active one as it was.
  click(w, 2, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(set.ActiveSlot, 3);
  EXPECT_EQ(set.SecondSlot, 1);
}

TEST_F(Graph3Test, ImageCopyPutsTheGraphOnTheClipboardAsSvgAndPng) {
  Graph3* w = open();
  ASSERT_NE(w, nullptr);
  QClipboard* clipboard = QApplication::clipboard();

  clipboard->setText("kept");
  // With false the picture is added to what the clipboard already holds, which is why the text put
  // there before must still be found.
  graph::CopyGraphToClipboard(*w->CWGraph1, false);
  const QMimeData* held = clipboard->mimeData();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->text(), "kept");
  EXPECT_TRUE(held->data("image/svg+xml").contains("<svg"));
  EXPECT_TRUE(held->data("image/png").startsWith("\x89PNG"));

  w->Menus.ImageCopy->trigger();  // the menu empties the clipboard first
  // The mime data has to be fetched again, since the clipboard replaces its object when the
  // content changes and the earlier pointer is no longer valid.
  held = clipboard->mimeData();
  ASSERT_NE(held, nullptr);
  EXPECT_FALSE(held->hasText());
  EXPECT_TRUE(held->data("image/svg+xml").contains("<svg"));
  EXPECT_FALSE(held->imageData().isNull());
}

TEST_F(Graph3Test, ImageSaveWritesAnSvgFileOrNothingWhenCancelled) {
  Graph3* w = open();
  ASSERT_NE(w, nullptr);
  const std::string old = dir.file("old.svg");
  fxtest::WriteBytes(old, "old picture");
  QString answer;
  // `answer` is captured by reference, so each assignment below decides what the next save dialog
  // returns.
  graph::SetSaveFileNameChooser([&](QWidget*, const QString&, const QString& filter) {
    EXPECT_TRUE(filter.contains("*.svg"));
    return answer;
  });

  answer = QString();  // cancelled
  w->Menus.ImageSave->trigger();
  EXPECT_EQ(fxtest::ReadBytes(old), "old picture");

  // The name is given without an extension, and ".svg" has to be added to it.
  answer = QString::fromStdString(dir.file("graph"));
  w->Menus.ImageSave->trigger();
  const std::string svg = fxtest::ReadBytes(dir.file("graph.svg"));
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);

  // A file there is replaced once the user agreed to.
  answer = QString::fromStdString(old);
  {
    MsgBoxAnswerer no({platform::MsgResult::No});
    w->Menus.ImageSave->trigger();
    EXPECT_EQ(no.texts(), std::vector<std::string>{data::ReplaceExistingFileQuestion(old)});
    EXPECT_EQ(fxtest::ReadBytes(old), "old picture");
  }
  {
    MsgBoxAnswerer yes({platform::MsgResult::Yes});
    w->Menus.ImageSave->trigger();
    EXPECT_EQ(yes.texts(), std::vector<std::string>{data::ReplaceExistingFileQuestion(old)});
    EXPECT_NE(fxtest::ReadBytes(old).find("<svg"), std::string::npos);
  }

  // The folder does not exist, so the file cannot be written. The function is called directly here
  // to see its false result as well as the one message that names the file.
  answer = QString::fromStdString(dir.file("missing/folder/graph.svg"));
  MsgBoxAnswerer answers;
  EXPECT_FALSE(graph::SaveGraphAsMetafile(*w->CWGraph1));
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_NE(answers.shown()[0].text.find("graph.svg"), std::string::npos);
}

// Makes a window the active child of the main window, as a click on it does.
void activate(QWidget* w) {
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_NE(sub, nullptr);
  sub->mdiArea()->setActiveSubWindow(sub);
}

// The file dialogs of an analysis window opened beside the kinetics window work for the window
// that opened them, though the kinetics window is activated while the dialog is open.
class DialogCallerTest : public Graph3Test {
 protected:
  void SetUp() override {
    Graph3Test::SetUp();
    // Registered after the base set-up, so it replaces the ReceivingWindow factory and these tests
    // get real analysis windows.
    analysis::RegisterAnalysisWindow();
    data::InstallFileDialogs();
    // The two traces differ in length and comment, 5 points and "a" against 4 points and "b", so a
    // file written later shows which trace it came from.
    fxtest::WriteTrace(dir.file("a.fxw"), 5, "a");
    fxtest::WriteTrace(dir.file("b.fxw"), 4, "b");
  }
  void TearDown() override {
    // The analysis windows are deleted here, before the dialog hooks are taken out and the base
    // fixture removes the main window.
    for (auto& [slot, window] : graph::OpenWindowsOfMode(graph::kAnalysisWindow))
      delete dynamic_cast<QWidget*>(window);
    graph::SetCommentsWindowFactory({});
    data::gFileDialogs = data::FileDialogHooks{};
    Graph3Test::TearDown();
  }
  // The analysis window holding a.fxw, opened after the kinetics window.
  analysis::Graph1* openAnalysis() { return fxtest::LoadInNewWindow(dir, {"a.fxw"}); }
};

// One command that opens a file dialog. `open` is a plain function pointer, so the lambdas given
// for it may not capture anything and get all they need as arguments.
struct CallerCase {
  const char* name;
  // Opens the dialog from the analysis window and, inside it, activates the kinetics window and
  // confirms; checks what the command wrote.
  void (*open)(analysis::Graph1& w, Graph3* kinetics, const std::string& folder);
  // The legend of the analysis window afterwards.
  std::vector<std::string> legend;
};

// GoogleTest finds this overload through the namespace and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const CallerCase& c, std::ostream* os) {
  *os << c.name;
}

class DialogCallerCaseTest : public DialogCallerTest,
                             public ::testing::WithParamInterface<CallerCase> {};

TEST_P(DialogCallerCaseTest, TheDialogWorksForTheWindowThatOpenedIt) {
  const CallerCase& c = GetParam();
  Graph3* kinetics = open();
  ASSERT_NE(kinetics, nullptr);
  analysis::Graph1* w = openAnalysis();
  ASSERT_NE(w, nullptr);
  // The analysis window has to be the active one when its command starts; otherwise the switch
  // made inside the dialog would prove nothing.
  activate(w);
  ASSERT_EQ(core::gActiveWindowMode, graph::kAnalysisWindow);

  MsgBoxAnswerer boxes;
  // The dialogs are given bare file names, which are looked up in this folder.
  data::gFilePath = dir.path().string();
  c.open(*w, kinetics, dir.path().string());

  // Confirms that the switch inside the dialog really took place. The legend checked next must
  // nevertheless have changed in the analysis window.
  EXPECT_EQ(core::gActiveWindowMode, graph::kKineticsWindow);
  std::vector<std::string> expected;
  for (const std::string& name : c.legend) expected.push_back(dir.file(name));
  EXPECT_EQ(fxtest::LegendFiles(*w), expected);
  EXPECT_THAT(boxes.texts(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    LoadAndSave, DialogCallerCaseTest,
    ::testing::Values(CallerCase{"AddFile",
                                 [](analysis::Graph1& w, Graph3* kinetics, const std::string&) {
                                   // The handler is set up before the command, because the command
                                   // does not return until its modal dialog has been closed.
                                   fxtest::OnModal<data::LoadFile>([kinetics](data::LoadFile& d) {
                                     activate(kinetics);
                                     d.FilesNames->setText(QStringLiteral("b.fxw"));
                                     d.OK->click();
                                   });
                                   w.mFileAdd_Click();
                                 },
                                 {"a.fxw", "b.fxw"}},
                      CallerCase{
                          "SaveAs",
                          [](analysis::Graph1& w, Graph3* kinetics, const std::string& folder) {
                            fxtest::OnModal<data::SaveFile>([kinetics](data::SaveFile& d) {
                              activate(kinetics);
                              d.Filesnames->setText(QStringLiteral("copy.fxw"));
                              d.OK->click();
                            });
                            w.mSaveAs_Click();
                            // The analysis window's trace went into the file.
                            const data::TraceReadResult r =
                                data::ReadTraceFile(folder + "/copy.fxw");
                            // The read must have succeeded before the trace is looked at. Its 5
                            // points and comment "a" are those of a.fxw, so the kinetics window's
                            // curve was not written instead.
                            ASSERT_TRUE(r.ok());
                            EXPECT_EQ(r.trace.Count, 5);
                            EXPECT_EQ(r.trace.Header.Comment, "a");
                          },
                          {"copy.fxw"}}),
    [](const ::testing::TestParamInfo<CallerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace acq
