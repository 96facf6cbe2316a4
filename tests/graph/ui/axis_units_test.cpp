// Milli display, logarithmic axes and the grid on a window holding traces.

#include "graph/ui/axis_units.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>

#include "core/app_state.h"
#include "graph/graph_state.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "msgbox_answerer.h"
#include "trace_window.h"

namespace graph {
namespace {

using fxtest::FakeMainWindow;
using fxtest::MsgBoxAnswerer;
using fxtest::TraceWindow;
using platform::MsgResult;

// Checks the switching of graph axes between plain and milli units and between linear and log
// scales, and of the grid on and off. The tests put traces into slots, call the function that a
// menu item stands for, then compare the slot data, the plotted points and captions, and the
// menu's check marks. Slot arrays count from 1 with a filler at index 0, and the trace at legend
// position n is drawn as plot n + 3. A unit change rewrites the slot data, whereas log X cuts only
// the plotted points.
constexpr int X = GraphWidget::kXAxis;
constexpr int Y = GraphWidget::kYAxis;

class AxisUnitsTest : public ::testing::Test {
 protected:
  // The graph settings are globals that outlive the fixture, so they are reset for the next test.
  // This runs before the members below are destroyed, while the window still exists.
  void TearDown() override { ResetGraphState(); }
  data::PlotSet& set() { return w.state().Plots; }
  data::AxisRange& range() { return w.state().Current; }
  GraphWidget& graph() { return *w.CWGraph1; }
  // Stores the limits first and then sets the axes from them, since a unit change must convert
  // both. The axis setters take the maximum before the minimum, the reverse of the order in
  // AxisRange.
  void showRange(double xMin, double xMax, double yMin, double yMax) {
    range() = {xMin, xMax, yMin, yMax};
    SetXAxisRange(graph(), range().XMax, range().XMin);
    SetYAxisRange(graph(), range().YMax, range().YMin);
  }
  // Plotted points count from 1 up to and including plotPointCount, while the returned vector
  // counts from 0.
  std::vector<double> plotXs(int n) {
    std::vector<double> xs;
    for (int i = 1; i <= graph().plotPointCount(n); ++i) xs.push_back(graph().plotX(n, i));
    return xs;
  }

  // Declared before w, so the main window is built first and destroyed last.
  FakeMainWindow main;
  TraceWindow w;
};

TEST_F(AxisUnitsTest, SecondsToMillisecondsAndBackKeepTheDataExact) {
  set().XUnit = "s";
  std::vector<double> t, v;
  for (int i = 0; i < 200; ++i) {
    // The value for i = 1 lands at index 2 of the slot: 0.0007 + 0.0001 = 0.0008 s, the 0.8 ms
    // expected below.
    t.push_back(0.0007 * i + 0.0001);
    v.push_back(0.37 * i);
  }
  w.addTrace(1, t, v, "a.fxw");
  // Slot 5 is only the second trace in the legend, so it is plot 5 because 2 + 3 = 5, not because
  // of its slot number.
  w.addTrace(5, t, v, "b.fxw");
  const data::PlotSet start = set();
  showRange(0.1, 0.9, 0, 50);
  // Zoom mode is on beforehand so that the trackMode check below shows the unit change ending it.
  ZoomModeOn(graph(), w);

  SetXDisplayUnit(kSetMilliUnit, w);
  // The flag holds -1 for milli units and 0 for plain ones.
  EXPECT_EQ(set().XMilli, -1);
  EXPECT_DOUBLE_EQ(set().Slot[5].X[2], 0.8);
  EXPECT_DOUBLE_EQ(graph().plotX(5, 2), 0.8);  // legend position 2 redrawn
  EXPECT_EQ(graph().axisCaption(X), "Time (ms)");
  EXPECT_DOUBLE_EQ(graph().axisMinimum(X), 100);
  EXPECT_DOUBLE_EQ(graph().axisMaximum(X), 900);
  EXPECT_EQ(w.TextXmax->text(), "900");
  EXPECT_EQ(graph().trackMode(), GraphWidget::kTrackNormal);
  EXPECT_TRUE(w.item("mMilliUnitX")->isChecked());
  EXPECT_FALSE(w.item("mUnitX")->isChecked());

  // A second request for the same units converts nothing.
  SetXDisplayUnit(kSetMilliUnit, w);
  EXPECT_DOUBLE_EQ(set().Slot[5].X[2], 0.8);

  SetXDisplayUnit(kSetUnits, w);
  // EXPECT_EQ demands identical doubles. Multiplying by 1000 and dividing again can change the
  // last digit, and such a drift would fail here.
  EXPECT_EQ(set().Slot[1].X, start.Slot[1].X);
  EXPECT_EQ(set().Slot[5].X, start.Slot[5].X);
  EXPECT_EQ(range().XMin, 0.1);
  EXPECT_EQ(range().XMax, 0.9);
  EXPECT_EQ(graph().plotX(4, 200), start.Slot[1].X[200]);
  EXPECT_EQ(graph().axisCaption(X), "Time (s)");
  EXPECT_TRUE(w.item("mUnitX")->isChecked());
}

// The check marks go to the items the window built into its menus, not to another action of
// the window that bears the same name.
TEST_F(AxisUnitsTest, CheckMarksGoToTheItemsTheWindowHandsOver) {
  set().XUnit = "s";
  w.addTrace(1, {0.1, 0.2}, {1, 2}, "a.fxw");
  // Fetched before a second action of the same name exists, so this is the window's first one.
  QAction* sameName = w.item("mMilliUnitX");
  auto* menu = new QWidget(&w);
  auto* own = new QAction(menu);
  own->setObjectName("mMilliUnitX");
  own->setCheckable(true);
  // From here on the window hands over the new action, and a search by name would have two
  // candidates.
  w.Panels.Units.mMilliUnitX = own;

  SetXDisplayUnit(kSetMilliUnit, w);
  EXPECT_TRUE(own->isChecked());
  EXPECT_FALSE(sameName->isChecked());
  EXPECT_FALSE(w.Panels.Units.mUnitX->isChecked());
}

TEST_F(AxisUnitsTest, WavelengthsShowAsAscendingWavenumbersAndComeBack) {
  set().XUnit = "nm";
  w.addTrace(2, {400, 500, 600, 700, 800}, {1, 2, 3, 4, 5}, "spectrum.fxw");
  const data::PlotSet start = set();
  showRange(400, 800, 0, 6);

  SetXDisplayUnit(kSetMilliUnit, w);
  // A wavenumber is 1e7 divided by the wavelength in nm, so ascending wavelengths give descending
  // wavenumbers. The points are reversed to keep X ascending, which puts 800 nm first as 12500.
  EXPECT_EQ(plotXs(4),
            (std::vector<double>{1e7 / 800, 1e7 / 700, 1e7 / 600, 1e7 / 500, 1e7 / 400}));
  // Y is reversed along with X so that each value stays with its point; the leading 0 is the
  // filler and does not move.
  EXPECT_EQ(set().Slot[2].Y, (std::vector<double>{0, 5, 4, 3, 2, 1}));
  // The limits trade places too: the old maximum of 800 gives the new minimum, and 400 gives
  // 25000.
  EXPECT_DOUBLE_EQ(range().XMin, 12500);
  EXPECT_DOUBLE_EQ(range().XMax, 25000);
  EXPECT_EQ(graph().axisCaption(X), "Wavenumber (cm-1)");

  SetXDisplayUnit(kSetUnits, w);
  EXPECT_EQ(set().Slot[2].X, start.Slot[2].X);
  EXPECT_EQ(set().Slot[2].Y, start.Slot[2].Y);
  EXPECT_EQ(range().XMin, 400);
  EXPECT_EQ(range().XMax, 800);
}

TEST_F(AxisUnitsTest, WavenumbersAreRefusedForAWavelengthAtOrBelowZero) {
  set().XUnit = "nm";
  w.addTrace(1, {400, 500}, {1, 2}, "a.fxw");
  // One zero in the second trace refuses the change for the whole set; slot 1, which could be
  // converted, must stay as it was.
  w.addTrace(2, {0, 500}, {1, 2}, "b.fxw");
  graph().setAxisCaption(X, "Wavelength (nm)");
  const data::PlotSet start = set();
  MsgBoxAnswerer boxes;
  SetXDisplayUnit(kSetMilliUnit, w);
  ASSERT_EQ(boxes.texts(), std::vector<std::string>{
                               "There are negative or null wavelength values, can not convert data "
                               "into wavenumber values."});
  EXPECT_EQ(boxes.shown()[0].title, " Fluxora V1.08");
  EXPECT_EQ(set().XMilli, 0);
  EXPECT_EQ(set().Slot[1].X, start.Slot[1].X);
  EXPECT_FALSE(w.item("mMilliUnitX")->isChecked());
}

TEST_F(AxisUnitsTest, MilliYScalesTracesTitleAndRange) {
  set().YUnit = "Volt";
  w.addTrace(3, {1, 2, 3}, {0.0123, -0.5, 0.7}, "a.fxw");
  const data::PlotSet start = set();
  showRange(1, 3, -0.6, 0.8);
  SetYDisplayUnit(kSetMilliUnit, w);
  EXPECT_DOUBLE_EQ(graph().plotY(4, 1), 12.3);
  EXPECT_EQ(graph().axisCaption(Y), "mVolt");
  EXPECT_DOUBLE_EQ(range().YMin, -600);
  EXPECT_EQ(w.TextYmin->text(), "-600");
  SetYDisplayUnit(kSetUnits, w);
  EXPECT_EQ(set().Slot[3].Y, start.Slot[3].Y);
  EXPECT_EQ(range().YMax, 0.8);
  EXPECT_EQ(graph().axisCaption(Y), "Volt");
}

TEST_F(AxisUnitsTest, LogXShowsOnlyThePositiveTail) {
  w.addTrace(1, {-2, -1, 0, 1, 2, 3}, {1, 2, 3, 4, 5, 6}, "a.fxw");
  std::vector<double> x, y;
  for (int i = 1; i <= 100; ++i) {
    // x runs from -69 to 30, so the first positive value is 1 at i = 71 and 30 points remain.
    x.push_back(i - 70.0);  // the first 70 at or below 0
    y.push_back(i);
  }
  w.addTrace(2, x, y, "b.fxw");
  w.addTrace(3, {0.5, 1, 2}, {1, 1, 1}, "c.fxw");
  showRange(-2, 30, 0, 100);

  {
    // Answering No must leave both the linear axis and all six plotted points alone.
    MsgBoxAnswerer boxes({MsgResult::No});
    SetXLog(graph(), range(), w, set());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(boxes.texts()[0],
              "There are X values negative or null. Arrays must be truncated to keep only "
              "positives values. Do you want to continue axis X logarithm scaling ?");
  }
  EXPECT_FALSE(graph().axisLog(X));
  EXPECT_EQ(graph().plotPointCount(4), 6);

  {
    MsgBoxAnswerer boxes({MsgResult::Yes});
    SetXLog(graph(), range(), w, set());
  }
  EXPECT_TRUE(graph().axisLog(X));
  EXPECT_TRUE(w.item("mXLog")->isChecked());
  EXPECT_FALSE(w.item("mXLinear")->isChecked());
  EXPECT_EQ(plotXs(4), (std::vector<double>{1, 2, 3}));
  // The Y values are cut together with X: x = 1 was the fourth point, so its y of 4 now comes
  // first.
  EXPECT_EQ(graph().plotY(4, 1), 4);
  EXPECT_EQ(graph().plotPointCount(5), 30);
  EXPECT_EQ(graph().plotX(5, 1), 1);
  EXPECT_EQ(graph().plotPointCount(6), 3);
  EXPECT_EQ(set().Slot[1].PointCount, 6);  // the slots keep every point
  EXPECT_EQ(set().Slot[2].X[1], -69);
  EXPECT_EQ(range().XMin, -2);  // limits kept as they were

  // The full plots can come back because the slots were never cut.
  SetXLinear(graph(), range(), w, set());
  EXPECT_FALSE(graph().axisLog(X));
  EXPECT_EQ(graph().plotPointCount(4), 6);
  EXPECT_EQ(graph().plotPointCount(5), 100);
  EXPECT_TRUE(w.item("mXLinear")->isChecked());
}

TEST_F(AxisUnitsTest, LogYIsRefusedWhileAValueIsAtOrBelowZero) {
  w.addTrace(1, {1, 2}, {0.5, 2}, "a.fxw");
  // The only offending value is the last one of the second trace, so a check of the first trace or
  // first points alone would miss it.
  w.addTrace(2, {1, 2}, {0.1, 0}, "b.fxw");
  {
    MsgBoxAnswerer boxes;
    SetYLog(graph(), range(), w, set());
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"There are negatives or null Y values, can "
                                                      "not change Y scale to logarithm."});
  }
  EXPECT_FALSE(graph().axisLog(Y));
  EXPECT_FALSE(w.item("mYLog")->isChecked());

  set().Slot[2].Y[2] = 3;
  // With the zero replaced by 3, the same call now succeeds.
  SetYLog(graph(), range(), w, set());
  EXPECT_TRUE(graph().axisLog(Y));
  EXPECT_TRUE(w.item("mYLog")->isChecked());
  SetYLinear(graph(), range(), w);
  EXPECT_FALSE(graph().axisLog(Y));
  EXPECT_TRUE(w.item("mYLinear")->isChecked());
}

TEST_F(AxisUnitsTest, GridFollowsItsMenuItem) {
  std::int16_t grid = 0;
  // Set before the toggle, because switching the grid on gives both axes this colour.
  gGridColor = 4210752;
  ToggleGrid(grid, graph(), w, w.item("SetGrid"));
  EXPECT_EQ(grid, -1);
  for (int axis : {X, Y}) {
    EXPECT_TRUE(graph().axisMajorGrid(axis));
    EXPECT_EQ(graph().axisGridColor(axis), 4210752);
  }
  EXPECT_TRUE(w.item("SetGrid")->isChecked());
  ToggleGrid(grid, graph(), w, w.item("SetGrid"));
  EXPECT_EQ(grid, 0);
  EXPECT_FALSE(graph().axisMajorGrid(X));
  EXPECT_FALSE(graph().axisMajorGrid(Y));
  EXPECT_FALSE(w.item("SetGrid")->isChecked());
}

}  // namespace
}  // namespace graph
