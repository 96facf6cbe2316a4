// The display commands of the Acquire Kinetics window: the scale commands and the zoom on the
// curves of each view, the measuring cursor with its read-outs and keys, the Comments window of
// the view's active curve, the recent-file entries and the menu items.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <memory>

#include "acq/ui/kinetics_window.h"
#include "app/instrument_bench.h"
#include "app/main_commands.h"
#include "app/ui/main_window.h"
#include "core/app_state.h"
#include "core/numeric.h"
#include "daq/daq_state.h"
#include "data/data_state.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/measuring_cursor.h"
#include "graph/plot_slots.h"
#include "graph/recent_files_menu.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/slot_plots.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"
#include "platform/ui/colors.h"
#include "tests/app/catalogue_fixture.h"
#include "titrator/titrator_state.h"
#include "ucn/ucn_state.h"

namespace acq {
namespace {

using graph::GraphWidget;

constexpr int kX = GraphWidget::kXAxis;
constexpr int kY = GraphWidget::kYAxis;

// Channels 1 and 3 on one time axis 0..4 s; their last shots and their averages differ widely.
const std::vector<double> kTime = {0, 0, 1, 2, 3, 4};
// Samples count from 1: each vector has six elements for PointCount 5, and element 0 is no sample.
// So sample 2 of this curve is the point (1, 2), from kTime[2] and kShot1[2].
const std::vector<double> kShot1 = {0, 1, 2, 3, 4, 5};
const std::vector<double> kAverage1 = {0, 10, 20, 30, 40, 50};
const std::vector<double> kShot3 = {0, 0, 0.5, 1, 1.5, 2};
const std::vector<double> kAverage3 = {0, -5, -4, -3, -2, -1};

// Opens a real Kinetics window inside a main window and fills its slots by hand, so the tests need
// no acquisition. Tests drive it through ribbons, menu items, graph signals or direct calls, then
// read back the graph, the plot set and the main window's read-outs.
class Graph3CommandsTest : public fxtest::CatalogueTest {
 protected:
  // The instruments the windows acquire from; they outlive the windows.
  std::unique_ptr<app::InstrumentBench> bench;
  // The order matters: the main window and the window factory both take the bench, and the factory
  // must be registered before OpenModeWindow can build the window.
  void SetUp() override {
    CatalogueTest::SetUp();
    app::ReadDeviceSettings();
    bench = std::make_unique<app::InstrumentBench>();
    main = std::make_unique<app::startMDI>(*bench);
    main->resize(1100, 800);
    main->show();
    RegisterKineticsWindow(*bench);

    // The scope settings are filled before the window opens on them: channels 1 and 3 listed from
    // index 1, on one time base of 5 points.
    ScopeSettings& s = gScopeSettings;
    s.Channels.fill(0);
    s.Channels[1] = 1;
    s.Channels[2] = 3;
    s.ChannelCount = 2;
    s.TimeBasesNb = 1;
    s.Period[1] = 1;
    s.Points[1] = 5;
    // A failed assertion here skips the test body, but TearDown still runs; it therefore does not
    // touch w.
    w = dynamic_cast<Graph3*>(graph::OpenModeWindow(graph::kKineticsWindow));
    ASSERT_NE(w, nullptr);
    data::PlotSet& set = w->state().Plots;
    // Indexed by channel number, so entries 0 and 2 are null; the loop below reads 1 and 3 alone.
    const std::vector<double>* shots[] = {nullptr, &kShot1, nullptr, &kShot3};
    const std::vector<double>* averages[] = {nullptr, &kAverage1, nullptr, &kAverage3};
    for (int c : {1, 3}) {
      data::DataSet& shot = set.Slot[c];
      shot.X = kTime;
      shot.Y = *shots[c];
      shot.PointCount = 5;
      shot.Header.FirstX = 0;
      shot.Header.LastX = 4;
      shot.Header.Comment = "shot " + std::to_string(c);
      // The average of channel c lives four slots above its shot: channel 1 in slot 5, channel 3
      // in slot 7.
      data::DataSet& average = set.Slot[c + 4];
      average.X = kTime;
      average.Y = *averages[c];
      average.FileName = "Average" + std::to_string(c);
      // Copied once the shot's header is complete, so the average gets the same first and last X;
      // just the comment is then replaced, to tell the two apart.
      average.Header = shot.Header;
      average.Header.Comment = "average " + std::to_string(c);
    }
    draw();
    w->CWGraph1->setAxisRange(kX, 0, 4);
    w->CWGraph1->setAxisRange(kY, -10, 60);
    // Copies the axes just set into the window's state, so that Current starts out equal to what
    // the graph shows. The zoom test takes its starting range from there.
    graph::ReadAxisRange(w->state().Current, *w->CWGraph1);
    QCoreApplication::processEvents();
  }
  // The services go first because tests install lambdas that capture their own local variables,
  // which are gone by now. The factory is withdrawn and the process-end handler replaced before
  // the main window is destroyed; the bench is a fixture member and goes later.
  void TearDown() override {
    graph::UnloadCommentsWindow();
    graph::gGraphWindowServices = graph::GraphWindowServices{};
    graph::gMainWindowServices = graph::MainWindowServices{};
    graph::RegisterWindowFactory(graph::kKineticsWindow, nullptr);
    app::startMDI::setProcessEndHandler([] {});
    main.reset();
    CatalogueTest::TearDown();
    platform::RemoveInstalledParts();
  }

  data::PlotSet& set() { return w->state().Plots; }
  GraphWidget& graph() { return *w->CWGraph1; }
  // The curves of the view drawn, as the averaging draws them.
  void draw() {
    // The view changes just the slot the Y values come from. The plot is still drawn under channel
    // number c, with the shot's X, which is why ActiveSlot and SlotOrder hold 1 and 3 in both
    // views.
    const bool averages = w->averagesShown();
    for (int c : {1, 3}) {
      graph::DrawSlotPlot(graph(), set(), c, set().Slot[c].X, set().Slot[averages ? c + 4 : c].Y,
                          5);
    }
    graph().replotNow();
  }
  // The button's text carries the view: "Hide" means the averages are on show. It must be set
  // before draw(), which asks averagesShown() which curves to take.
  void showAverages() {
    w->ShowHideAverage->setText("Hide");
    draw();
  }
  // The main window's ribbons call the active window's members.
  QAbstractButton* ribbon(const char* name) {
    auto* b = main->findChild<QAbstractButton*>(name);
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  void cursorMode(bool on) { ribbon("bMouseCursor")->setChecked(on); }
  // Reads the text through Qt's property system, so the read-out can be any widget class that has
  // a text property.
  QString readout(const char* name) {
    return main->findChild<QWidget*>(name)->property("text").toString();
  }
  // Calls the handler directly, so no keyboard focus is needed. The shift argument is a bit mask,
  // tested with kShiftBit and kCtrlBit.
  void key(int code, int shift = 0) { w->Form_KeyDown(code, shift); }
  // Truncates to whole pixels, so a point converted back to axis units can be off by up to a
  // pixel.
  QPoint pixel(double x, double y) {
    return QPoint(static_cast<int>(graph().axisToPixel(kX, x)),
                  static_cast<int>(graph().axisToPixel(kY, y)));
  }

  // Declared after the bench, so even without the reset in TearDown it would be destroyed first.
  std::unique_ptr<app::startMDI> main;
  // Not owned by the fixture, and not to be used once the main window has been reset.
  Graph3* w = nullptr;
};

// The Y fits leave a margin of a tenth of the span on both sides. All averages run from -5 to 50,
// a span of 55, which gives -10.5 to 55.5; the active average alone runs from 10 to 50, which
// gives 6 to 54.
TEST_F(Graph3CommandsTest, ScaleCommandsMeasureTheCurvesOfTheView) {
  struct Case {
    bool averages;
    void (Graph3::*command)();
    data::AxisRange expected;
  };
  // The Y fits take every sample inside the X shown, the last ones included.
  const Case cases[] = {
      {false, &Graph3::ScaleAllY, {0, 4, -0.5, 5.5}},
      {true, &Graph3::ScaleAllY, {0, 4, -10.5, 55.5}},
      {false, &Graph3::ScaleAllX, {0, 4, -10, 60}},
      {true, &Graph3::ScaleAllX, {0, 4, -10, 60}},
      {true, &Graph3::ScaleYButton, {0, 4, 6, 54}},  // the active channel's average
      {false, &Graph3::ScaleXY, {0, 4, 0.6, 5.4}},   // over all the active shot's samples
      {true, &Graph3::ScaleXY, {0, 4, 6, 54}},
      {true, &Graph3::ScaleAllXY, {0, 4, -10.5, 55.5}},
  };
  // Each case starts again from the same axes, so no result depends on the command before it, and
  // an axis that a command leaves alone shows its starting range: ScaleAllX keeps -10 to 60 in Y.
  for (const Case& c : cases) {
    w->ShowHideAverage->setText(c.averages ? "Hide" : "Show");
    graph().setAxisRange(kX, 0, 4);
    graph().setAxisRange(kY, -10, 60);
    (w->*c.command)();
    const std::string view = c.averages ? "averages" : "shots";
    EXPECT_DOUBLE_EQ(graph().axisMinimum(kX), c.expected.XMin) << view;
    EXPECT_DOUBLE_EQ(graph().axisMaximum(kX), c.expected.XMax) << view;
    EXPECT_DOUBLE_EQ(graph().axisMinimum(kY), c.expected.YMin) << view;
    EXPECT_DOUBLE_EQ(graph().axisMaximum(kY), c.expected.YMax) << view;
  }
  // The channels keep their own slot numbers whatever the view.
  EXPECT_EQ(set().ActiveSlot, 1);
  // The second curve drawn is listed as channel 3, not as slot 7, even after the last case
  // measured the averages.
  EXPECT_EQ(set().SlotOrder[2], 3);
}

TEST_F(Graph3CommandsTest, ZoomInAndOutTakeTheDraggedRange) {
  // A copy, not a reference: Current is rewritten by the zoom, and this range is needed at the end
  // to check Previous.
  const data::AxisRange before = w->state().Current;
  QAbstractButton* zoom = ribbon("Zoom");
  zoom->setChecked(true);
  EXPECT_EQ(graph().trackMode(), GraphWidget::kTrackZoom);
  EXPECT_TRUE(zoom->isChecked());

  // A rubber band from (1, 50) to (3, 0) in axis units.
  auto* plot = graph().findChild<QWidget*>("plotArea");
  // The mouse events go to this child widget, so the pixels are taken as positions in it.
  ASSERT_NE(plot, nullptr);
  const QPoint from = pixel(1, 50), to = pixel(3, 0);
  // sendEvent delivers at once, so press, move and release are each handled before the next line
  // runs.
  QMouseEvent press(QEvent::MouseButtonPress, from, plot->mapToGlobal(from), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(plot, &press);
  // A move has no button of its own but reports the left one as held; the release below names the
  // left button and reports none held.
  QMouseEvent move(QEvent::MouseMove, to, plot->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(plot, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, to, plot->mapToGlobal(to), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(plot, &release);
  // The range the graph really took, pixel rounding included. It is compared loosely with the band
  // drawn, then serves as the exact value for the checks on the window's state.
  const data::AxisRange dragged{graph().axisMinimum(kX), graph().axisMaximum(kX),
                                graph().axisMinimum(kY), graph().axisMaximum(kY)};
  // Within a pixel of the band.
  EXPECT_NEAR(dragged.XMin, 1, 0.05);
  EXPECT_NEAR(dragged.XMax, 3, 0.05);
  EXPECT_NEAR(dragged.YMin, 0, 0.5);
  EXPECT_NEAR(dragged.YMax, 50, 0.5);

  // From this point the state, the axes and the limit boxes must all agree with the dragged range.
  zoom->setChecked(false);  // the user releases the ribbon
  EXPECT_EQ(graph().trackMode(), GraphWidget::kTrackNormal);
  const data::AxisRange& now = w->state().Current;
  EXPECT_DOUBLE_EQ(now.XMin, dragged.XMin);
  EXPECT_DOUBLE_EQ(now.XMax, dragged.XMax);
  EXPECT_DOUBLE_EQ(now.YMin, dragged.YMin);
  EXPECT_DOUBLE_EQ(now.YMax, dragged.YMax);
  EXPECT_DOUBLE_EQ(graph().axisMinimum(kX), dragged.XMin);
  EXPECT_DOUBLE_EQ(graph().axisMaximum(kY), dragged.YMax);
  EXPECT_FALSE(graph().axisAutoTickDivision(kX));
  // The boxes show four significant digits, so they are compared as text made by the same
  // formatter and not as numbers.
  EXPECT_EQ(w->TextXmin->text().toStdString(), core::FormatSignificant(dragged.XMin, 4, true));
  EXPECT_EQ(w->TextYmax->text().toStdString(), core::FormatSignificant(dragged.YMax, 4, true));
  // Previous keeps the range from before the zoom, here an XMax of 4 and a YMin of -10.
  EXPECT_EQ(w->state().Previous.XMax, before.XMax);
  EXPECT_EQ(w->state().Previous.YMin, before.YMin);
}

TEST_F(Graph3CommandsTest, TheCursorSnapsToTheNearestPointAndShowsItsReadouts) {
  cursorMode(true);
  EXPECT_TRUE(graph().cursorVisible(graph::kMeasuringCursor));
  // On the middle sample of the active curve (5 points: sample 2), which is the reference.
  EXPECT_EQ(w->state().CursorIndex, 2);
  EXPECT_EQ(graph().cursorX(graph::kMeasuringCursor), 1);
  EXPECT_EQ(graph().cursorY(graph::kMeasuringCursor), 2);
  // The spaces are part of the check: a cursor placed by the window reads "X = 1 ", while a
  // pressed point or a mouse position reads "X= 3.04".
  EXPECT_EQ(readout("CoordX"), "X = 1 ");
  EXPECT_EQ(readout("CoordY"), "Y = 2 ");
  EXPECT_EQ(w->state().ReferenceX, 1);
  EXPECT_EQ(platform::QColorToBgr(
                main->findChild<QWidget*>("ZoomCoordX")->palette().color(QPalette::Window)),
            graph::kDeltaReadoutColor);

  // A press a little beside sample 4 of channel 3 (3, 1.5): the cursor sits on the sample, the
  // read-outs give the pressed point, channel 3 becomes active.
  const double px = 3.04, py = 1.9;
  // Emitting the signal gives exact axis values, free of pixel rounding. At x = 3 channel 1 lies
  // at 4, which is 2.1 above the press, and channel 3 at 1.5, just 0.4 below it, so channel 3 is
  // taken.
  emit graph().plotAreaMouseDown(1, 0, px, py);
  EXPECT_EQ(graph().cursorX(graph::kMeasuringCursor), 3);
  EXPECT_EQ(graph().cursorY(graph::kMeasuringCursor), 1.5);
  EXPECT_EQ(readout("CoordX"), "X= 3.04");
  EXPECT_EQ(readout("CoordY"), "Y= 1.9");
  // Zero and not 0.04: the distance counts from the pressed point, not from the sample the cursor
  // snapped to.
  EXPECT_EQ(readout("ZoomCoordX"), "DX= 0");
  EXPECT_EQ(set().ActiveSlot, 3);
  EXPECT_EQ(w->state().CursorIndex, 4);

  // Moving the mouse gives the distance from the pressed point.
  emit graph().plotAreaMouseMove(0, 0, 3.54, 0.9);
  // 3.54 - 3.04 = 0.5 in X, and 0.9 - 1.9 = -1 in Y.
  EXPECT_EQ(readout("ZoomCoordX"), "DX= 0.5");
  EXPECT_EQ(readout("ZoomCoordY"), "DY= -1");

  // The right button moves nothing.
  emit graph().plotAreaMouseDown(2, 0, 0.1, 0);
  // The press was beside the first sample, so a cursor that had followed it would now stand at 0.
  EXPECT_EQ(graph().cursorX(graph::kMeasuringCursor), 3);

  // Pointer mode: the cursor hidden, the mouse position read out.
  cursorMode(false);
  EXPECT_FALSE(graph().cursorVisible(graph::kMeasuringCursor));
  EXPECT_EQ(readout("ZoomCoordX"), "");
  emit graph().plotAreaMouseMove(0, 0, 2.5, 12.345);
  EXPECT_EQ(readout("CoordX"), "X= 2.5");
  // Read-outs keep three significant digits, so 12.345 shows as 12.3.
  EXPECT_EQ(readout("CoordY"), "Y= 12.3");
}

TEST_F(Graph3CommandsTest, ArrowKeysMoveTheCursorAndTheActiveCurve) {
  cursorMode(true);
  // Sets the point the key moves are measured from. The read-out is this X minus the cursor's:
  // with the cursor at 2 it gives 0.5 - 2 = -1.5.
  w->state().MouseX = 0.5;
  w->state().MouseY = 0;
  struct Step {
    int key, shift;
    std::int32_t index;
    double x, y;
    std::int16_t active, second;
    const char* dx;
  };
  // The steps build on one another, so their order matters. After the first Down channel 3 is
  // active, yet the cursor's Y stays 1, the value of channel 1, although sample 1 of channel 3 is
  // 0.
  const Step steps[] = {
      {graph::kKeyRight, 0, 3, 2, 3, 1, 0, "DX= -1.5"},
      {graph::kKeyLeft, 0, 2, 1, 2, 1, 0, "DX= -0.5"},
      {graph::kKeyLeft, 0, 1, 0, 1, 1, 0, "DX= 0.5"},
      {graph::kKeyLeft, 0, 1, 0, 1, 1, 0, "DX= 0.5"},                  // the first sample stays
      {graph::kKeyRight, graph::kShiftBit, 1, 0, 1, 1, 0, "DX= 0.5"},  // Shift alone: nothing
      {graph::kKeyDown, 0, 1, 0, 1, 3, 0, "DX= 0.5"},  // the active curve, the cursor stays
      {graph::kKeyDown, 0, 1, 0, 1, 1, 0, "DX= 0.5"},  // wraps round
      {graph::kKeyUp, 0, 1, 0, 1, 3, 0, "DX= 0.5"},
      {graph::kKeyUp, graph::kShiftBit, 1, 0, 1, 3, 1, "DX= 0.5"},  // the second curve
      {graph::kKeyUp, graph::kCtrlBit, 1, 0, 1, 3, 1, "DX= 0.5"},   // Ctrl alone: nothing
  };
  for (const Step& s : steps) {
    key(s.key, s.shift);
    EXPECT_EQ(w->state().CursorIndex, s.index) << s.key << "+" << s.shift;
    EXPECT_EQ(graph().cursorX(graph::kMeasuringCursor), s.x) << s.key << "+" << s.shift;
    EXPECT_EQ(graph().cursorY(graph::kMeasuringCursor), s.y) << s.key << "+" << s.shift;
    EXPECT_EQ(set().ActiveSlot, s.active) << s.key << "+" << s.shift;
    EXPECT_EQ(set().SecondSlot, s.second) << s.key << "+" << s.shift;
    EXPECT_EQ(readout("ZoomCoordX"), s.dx) << s.key << "+" << s.shift;
  }
  // At the last sample Right keeps the index, yet the reference moves onto the cursor.
  w->state().CursorIndex = 5;
  // No sample lies at -7, so a reference of 4 afterwards proves that the key rewrote it.
  w->state().ReferenceX = -7;
  key(graph::kKeyRight);
  EXPECT_EQ(w->state().CursorIndex, 5);
  EXPECT_EQ(w->state().ReferenceX, 4);
  EXPECT_EQ(readout("ZoomCoordX"), "DX= -3.5");
  // Delete erases nothing in this window.
  key(graph::kKeyDelete);
  EXPECT_EQ(set().PlotCount, 2);
}

TEST_F(Graph3CommandsTest, InTheAveragesViewKeysWorkOnTheAveragesAndKeepChannelNumbers) {
  showAverages();
  cursorMode(true);
  EXPECT_EQ(graph().cursorY(graph::kMeasuringCursor), 20);  // sample 2 of average 1
  key(graph::kKeyRight);
  EXPECT_EQ(graph().cursorY(graph::kMeasuringCursor), 30);
  // Down changes the curve and keeps index 3, so the next Right lands on sample 4 of the other
  // average.
  key(graph::kKeyDown);
  EXPECT_EQ(set().ActiveSlot, 3);
  key(graph::kKeyRight);
  EXPECT_EQ(graph().cursorY(graph::kMeasuringCursor), -2);  // sample 4 of average 3
  // Shift makes Down choose the second curve: the active one stays 3, and the second is given as
  // channel 1, not as slot 5.
  key(graph::kKeyDown, graph::kShiftBit);
  EXPECT_EQ(set().ActiveSlot, 3);
  EXPECT_EQ(set().SecondSlot, 1);

  // A scale change puts the cursor back on its sample of the average.
  w->state().CursorIndex = 1;
  // The index was changed by hand without moving the cursor, so the Y of -5 below, sample 1 of
  // average 3, can come just from this command.
  w->ScaleAllY();
  EXPECT_EQ(graph().cursorY(graph::kMeasuringCursor), -5);
  // An unchanged range leaves it alone.
  graph().moveCursorTo(graph::kMeasuringCursor, 0, 0);
  // With Previous equal to Current, bChgeScale sees no change. Had it placed the cursor again, Y
  // would be back at -5 instead of the 0 set by hand.
  w->state().Previous = w->state().Current;
  w->bChgeScale();
  EXPECT_EQ(graph().cursorY(graph::kMeasuringCursor), 0);
}

TEST_F(Graph3CommandsTest, CommentsFollowTheActiveCurveOfTheView) {
  w->CommentsButton->click();
  ASSERT_TRUE(graph::CommentsWindowOpen());
  EXPECT_EQ(graph::CommentsText(), "shot 1");
  // The same button opens and closes the Comments window, so it has to be clicked again below to
  // show the average's text.
  w->CommentsButton->click();
  EXPECT_FALSE(graph::CommentsWindowOpen());

  showAverages();
  w->CommentsButton->click();
  EXPECT_EQ(graph::CommentsText(), "average 1");
  graph::SetCommentsText("mean of 12 shots");
  w->CommentsOK();
  // Slot 5 is the average of channel 1; the shot's own comment, in slot 1, must not change with
  // it.
  EXPECT_EQ(set().Slot[5].Header.Comment, "mean of 12 shots");
  EXPECT_EQ(set().Slot[1].Header.Comment, "shot 1");

  // An edit not yet confirmed stays with the average it was typed for.
  graph::SetCommentsText("drift at the end");
  // The measuring cursor is off in this test: Down changes the active curve without it.
  key(graph::kKeyDown);
  EXPECT_EQ(set().Slot[5].Header.Comment, "drift at the end");
  EXPECT_EQ(graph::CommentsText(), "average 3");
}

TEST_F(Graph3CommandsTest, TheRecentFilesMenuShowsOneToFourEntries) {
  const std::string paths[] = {"", "/data/run1.fxw", "/data/run2.fxa", "/data/a&b.fxw",
                               "/data/run4.fxw"};
  std::vector<int> opened;
  graph::gGraphWindowServices.openRecentFile = [&](int index, graph::GraphWindow& window) {
    EXPECT_EQ(&window, static_cast<graph::GraphWindow*>(w));
    opened.push_back(index);
  };
  // Starts from an empty list, where neither an entry nor the action m2 may show. The list is
  // cleared on each pass, so exactly the first count entries are filled.
  for (int count = 0; count <= data::kRecentFileCount; ++count) {
    data::gLastFiles = {};
    for (int i = 1; i <= count; ++i) data::gLastFiles[i] = paths[i];
    graph::UpdateRecentFilesMenu(data::gLastFiles, w);
    for (int i = 1; i <= data::kRecentFileCount; ++i) {
      EXPECT_EQ(w->Menus.mLastFile[i]->isVisible(), i <= count) << count << " " << i;
    }
    EXPECT_EQ(w->findChild<QAction*>("m2")->isVisible(), count > 0) << count;
  }
  EXPECT_EQ(w->Menus.mLastFile[1]->text(), "&1 /data/run1.fxw");
  // Qt takes a single & in a menu text as the mark of a shortcut key, so one that belongs to the
  // path must be doubled to be displayed.
  EXPECT_EQ(w->Menus.mLastFile[3]->text(), "&3 /data/a&&b.fxw");
  // The loop ended with a full list, so entry 2 is live. The service receives the entry's number,
  // counted from 1.
  w->Menus.mLastFile[2]->trigger();
  EXPECT_EQ(opened, std::vector<int>{2});
}

TEST_F(Graph3CommandsTest, MenuItemsReachTheirServicesAndTheInertOnesDoNothing) {
  std::vector<std::string> calls;
  graph::GraphWindowServices& s = graph::gGraphWindowServices;
  s.showLoadFileDialog = [&](graph::GraphWindow&) { calls.push_back("load"); };
  s.showImportDialog = [&](bool clipboard, std::int16_t kind, std::int16_t index) {
    calls.push_back(std::string(clipboard ? "clipboard" : "text") + " " + std::to_string(kind) +
                    " " + std::to_string(index));
  };
  graph::MainWindowServices& m = graph::gMainWindowServices;
  m.showTramselImport = [&] { calls.push_back("tramsel"); };
  // Reads the opener's fields at the moment of the call, so the window must have filled in the
  // mode and the Y unit before it asks for the simulation.
  m.showSimulation = [&] {
    calls.push_back("simulation " + std::to_string(fit::gSimulationOpener.WindowMode) + " " +
                    fit::gSimulationOpener.YUnit);
  };
  m.showPeltierWindow = [&] { calls.push_back("peltier"); };
  set().YUnit = "Absorbance";

  fxtest::MsgBoxAnswerer answers;  // an inert item shows nothing either
  // The first five items are the inert ones. The other six must each leave one record, in the
  // order triggered, so an extra call or a missing one breaks the comparison below.
  for (QAction* item :
       {w->Menus.mAdd, w->Menus.mPrintGraphOption, w->Menus.mKinetics, w->Menus.mDiode,
        w->Menus.EditGraphArea, w->Menus.mLoad, w->Menus.mClipboard, w->Menus.mTextFile,
        w->Menus.mImpTramsel, w->Menus.mSimul, w->Menus.mPeltier}) {
    item->trigger();
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"load", "clipboard 3 1", "text 3 1", "tramsel",
                                             "simulation 3 Absorbance", "peltier"}));
  EXPECT_TRUE(answers.shown().empty());

  // Save + from the main window's ribbon, only for code 1.
  int savePlus = 0;
  QObject::connect(w->Menus.mSavePlus, &QAction::triggered, [&] { ++savePlus; });
  // A disabled QAction ignores trigger(), so without this line no code would be counted.
  w->Menus.mSavePlus->setEnabled(true);
  for (std::int16_t code : {std::int16_t{2}, std::int16_t{0}, std::int16_t{1}}) w->bExtCmde(code);
  EXPECT_EQ(savePlus, 1);
}

TEST_F(Graph3CommandsTest, GridZeroAxisAndStylesFollowTheirMenuItems) {
  w->Menus.SetGrid->trigger();
  EXPECT_TRUE(graph().axisMajorGrid(kX));
  EXPECT_TRUE(w->Menus.SetGrid->isChecked());
  w->Menus.SetGrid->trigger();
  EXPECT_FALSE(graph().axisMajorGrid(kY));
  EXPECT_FALSE(w->Menus.SetGrid->isChecked());

  w->Menus.mZeroAxis->trigger();
  // The zero axis is shown with two cursors of the graph, 6 and 7, which are separate from the
  // measuring cursor.
  EXPECT_TRUE(graph().cursorVisible(6));
  EXPECT_TRUE(graph().cursorVisible(7));
  EXPECT_TRUE(w->Menus.mZeroAxis->isChecked());
  w->Menus.mZeroAxis->trigger();
  EXPECT_FALSE(graph().cursorVisible(7));
  EXPECT_FALSE(w->Menus.mZeroAxis->isChecked());

  w->Menus.mBold->trigger();
  EXPECT_TRUE(w->Menus.mBold->isChecked());
  EXPECT_FALSE(w->Menus.mNone->isChecked());
  EXPECT_EQ(graph().plotLineWidth(graph::kFirstTracePlot), 2);      // channel 1, active
  // Plots are numbered by drawing position, not by channel: channel 3 is the second curve drawn,
  // hence + 1. Bold widens the active curve alone.
  EXPECT_EQ(graph().plotLineWidth(graph::kFirstTracePlot + 1), 1);  // channel 3
  w->Menus.mBold->trigger();                                        // already ticked: stays ticked
  EXPECT_TRUE(w->Menus.mBold->isChecked());
  w->Menus.mNone->trigger();
  EXPECT_TRUE(w->Menus.mNone->isChecked());
  EXPECT_EQ(graph().plotLineWidth(graph::kFirstTracePlot), 1);
}

}  // namespace
}  // namespace acq

namespace acq {
namespace {

// The unit change rewrites the stored samples, not just the axis labels. Shots and averages must
// be converted together, or the two views of a channel would differ by a factor of 1000.
TEST_F(Graph3CommandsTest, MilliDisplayConvertsTheAveragesWithTheShots) {
  showAverages();
  w->SetYDisplayUnit(graph::kSetMilliUnit);
  w->SetXDisplayUnit(graph::kSetMilliUnit);
  EXPECT_EQ(set().YMilli, core::kTrue);
  EXPECT_EQ(set().Slot[1].Y[2], 2000);
  EXPECT_EQ(set().Slot[5].Y[2], 20000);
  // Sample 5 of average 3 is -1, which becomes -1000 in slot 7, so the average of a channel that
  // is not active is converted too.
  EXPECT_EQ(set().Slot[7].Y[5], -1000);
  EXPECT_EQ(set().Slot[5].X[3], 2000);
  // The averages view shows the averages, converted.
  EXPECT_EQ(graph().plotX(graph::kFirstTracePlot, 3), 2000);
  // The graph's points count from 1 like the samples: point 3 of average 1 is 30, drawn as 30000.
  // Had the shot been drawn, it would be 3000.
  EXPECT_EQ(graph().plotY(graph::kFirstTracePlot, 3), 30000);
  EXPECT_EQ(graph().plotY(graph::kFirstTracePlot + 1, 1), -5000);

  w->SetYDisplayUnit(graph::kSetUnits);
  w->SetXDisplayUnit(graph::kSetUnits);
  // Whole vectors are compared for exact equality, element 0 included, so going to milli and back
  // may leave no rounding behind.
  EXPECT_EQ(set().Slot[5].Y, kAverage1);
  EXPECT_EQ(set().Slot[7].Y, kAverage3);
  EXPECT_EQ(set().Slot[1].Y, kShot1);
  EXPECT_EQ(set().Slot[5].X, kTime);
  // The curve on the graph has to be drawn again as well, not just the stored samples restored.
  EXPECT_EQ(graph().plotY(graph::kFirstTracePlot, 3), 30);
}

}  // namespace
}  // namespace acq
