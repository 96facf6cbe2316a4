// The scale commands of the graph windows on a table of traces (margins, milli and wavenumber
// display, a reversed range, flat traces), what every command does around its fit, and the end
// of a rubber-band zoom.

#include "graph/ui/autoscale.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "core/app_state.h"
#include "graph/axis_ticks.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "trace_window.h"

namespace graph {
namespace {

using fxtest::FakeMainWindow;
using fxtest::TraceWindow;

// Runs the six scale commands and the end of a rubber-band zoom against a real graph widget in a
// test window, then reads the outcome back from the axes, the limit boxes, the window's current
// range and its list of scale changes. A test fills a window with traces, sets the range shown,
// issues a command or key strokes or a drag, and compares. The order matters: the range held by
// the window has to match the axes before a command runs, because the range kept as the previous
// one is checked against it. The Zoom and cursor buttons are reached through Controls() and not
// through the window, so the fixture resets the graph state after a test.
enum class Command { AllX, AllY, AllXY, ActiveX, ActiveY, ActiveXY };

// Hands the command the window's own Current and Previous, so a test finds the resulting ranges in
// w.state() afterwards. The callers pass that same window's Plots as `set`.
void RunCommand(Command c, TraceWindow& w, const data::PlotSet& set) {
  GraphWindowState& s = w.state();
  GraphWidget& g = *w.CWGraph1;
  switch (c) {
    case Command::AllX:
      return AutoscaleAllX(g, w, set, s.Current, s.Previous);
    case Command::AllY:
      return AutoscaleAllY(g, w, set, s.Current, s.Previous);
    case Command::AllXY:
      return AutoscaleAllXY(g, w, set, s.Current, s.Previous);
    case Command::ActiveX:
      return AutoscaleActiveX(g, w, set, s.Current, s.Previous);
    case Command::ActiveY:
      return AutoscaleActiveY(g, w, set, s.Current, s.Previous);
    case Command::ActiveXY:
      return AutoscaleActiveXY(g, w, set, s.Current, s.Previous);
  }
}

// The samples and the header's X limits are given apart because they may differ in unit and in
// extent. With a ms display of seconds, x runs 0 to 1000 while firstX and lastX are 0 and 1; for
// nm shown as wavenumbers, 400 and 800 nm stand beside x of 25000 and 12500, which is 10^7 divided
// by the wavelength.
struct Trace {
  int slot;
  std::vector<double> x, y;  // display units
  float firstX, lastX;       // file units
};

struct Case {
  const char* name;
  std::vector<Trace> traces;
  std::string xUnit;
  // -1 turns the converted display on and 0 turns it off. What it converts to depends on xUnit: ms
  // for "s", wavenumbers for "nm".
  std::int16_t xMilli;
  int activeSlot;
  Command command;
  data::AxisRange shown;     // the range the graph shows before the command
  data::AxisRange expected;  // the axes afterwards
};

class AutoscaleTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetGraphState(); }

  // Brings a window to the state just before the command. The header limits are written after
  // addTrace, which is given the samples but not these limits, so a case can make them disagree
  // with the samples.
  void load(TraceWindow& w, const Case& c) {
    for (const Trace& t : c.traces) {
      w.addTrace(t.slot, t.x, t.y, "/data/t" + std::to_string(t.slot) + ".fxw");
      w.state().Plots.Slot[t.slot].Header.FirstX = t.firstX;
      w.state().Plots.Slot[t.slot].Header.LastX = t.lastX;
    }
    data::PlotSet& set = w.state().Plots;
    set.XUnit = c.xUnit;
    set.XMilli = c.xMilli;
    set.ActiveSlot = static_cast<std::int16_t>(c.activeSlot);
    // Local copies go to the range setters, so the case's own `shown` stays as written whatever
    // happens to the arguments.
    double xMax = c.shown.XMax, xMin = c.shown.XMin, yMax = c.shown.YMax, yMin = c.shown.YMin;
    SetXAxisRange(*w.CWGraph1, xMax, xMin);
    SetYAxisRange(*w.CWGraph1, yMax, yMin);
    // Has to follow both setters: Current is read from the graph, and would otherwise hold the
    // axes from before the case's range was set.
    ReadAxisRange(w.state().Current, *w.CWGraph1);
  }

  // As a fixture member it exists before a test body creates its TraceWindow and is destroyed
  // after that window.
  FakeMainWindow main;
};

TEST_F(AutoscaleTest, FitsTheAxesToTheTraces) {
  const std::vector<double> ramp = {0, 1, 2, 3, 4};
  // The limits stand in the order XMin, XMax, YMin, YMax. An axis that the command should leave
  // alone must still show -100 to 100 afterwards, which is how the X cases prove that Y was not
  // touched.
  const data::AxisRange wide{-100, 100, -100, 100};
  // The Y limits add a tenth of the span at both ends. For "all Y with a tenth", X 0 to 2.5 admits
  // the values 2, 4 and 3; the span is 2, the margin 0.2, and the axis 1.8 to 4.2. A flat trace
  // has no span: at 5 it gets a tenth of its value, 4.5 to 5.5. For "all XY" the X range becomes 0
  // to 2 first, then Y 1 to 30 inside it gives a margin of 2.9, so -1.9 to 32.9.
  const Case cases[] = {
      {"all X over two traces, ms display of s",
       {{1, {0, 1000}, {0, 0}, 0, 1}, {2, {500, 2000}, {0, 0}, 0.5f, 2}},
       "s",
       -1,
       1,
       Command::AllX,
       wide,
       {0, 2000, -100, 100}},
      {"all X without milli",
       {{1, {0, 1}, {0, 0}, 0, 1}, {2, {0.5, 2}, {0, 0}, 0.5f, 2}},
       "s",
       0,
       1,
       Command::AllX,
       wide,
       {0, 2, -100, 100}},
      {"all X of nm in wavenumbers",
       {{3, {12500, 25000}, {1, 2}, 400, 800}},
       "nm",
       -1,
       3,
       Command::AllX,
       wide,
       {12500, 25000, -100, 100}},
      {"all Y with a tenth of the span on each side",
       {{1, {0, 1, 2, 3}, {2, 4, 3, 9}, 0, 3}},  // the last sample lies beyond the X shown
       "s",
       0,
       1,
       Command::AllY,
       {0, 2.5, 0, 1},
       {0, 2.5, 1.8, 4.2}},
      {"all Y over two traces inside the X shown",
       {{1, ramp, {50, 2, 3, 4, 0}, 0, 4}, {2, ramp, {0, 2.5, 5, 6, 0}, 0, 4}},
       "s",
       0,
       1,
       Command::AllY,
       {0.5, 3.5, 0, 1},
       {0.5, 3.5, 1.6, 6.4}},
      {"a flat trace at 5",
       {{1, ramp, {5, 5, 5, 5, 5}, 0, 4}},
       "s",
       0,
       1,
       Command::AllY,
       wide,
       {-100, 100, 4.5, 5.5}},
      {"a flat trace at 0 widened by the tick rule",
       {{1, ramp, {0, 0, 0, 0, 0}, 0, 4}},
       "s",
       0,
       1,
       Command::AllY,
       wide,
       {-100, 100, -1, 1}},
      {"active X of a reversed trace widened round its first X",
       {{1, {5, 4, 3, 2}, {1, 2, 3, 4}, 5, 2}},
       "s",
       0,
       1,
       Command::ActiveX,
       wide,
       {4, 6, -100, 100}},
      {"active X in ms",
       {{1, ramp, ramp, 0, 4}, {2, {0, 1}, {0, 1}, 0.25f, 0.75f}},
       "s",
       -1,
       2,
       Command::ActiveX,
       wide,
       {250, 750, -100, 100}},
      {"active Y of slot 10 inside the X shown",
       {{1, ramp, {9, 9, 9, 9, 9}, 0, 4}, {10, ramp, {-3, 1, 2, 3, 40}, 0, 4}},
       "s",
       0,
       10,
       Command::ActiveY,
       {1, 3, 0, 1},
       {1, 3, 0.8, 3.2}},
      {"active XY: X of the active trace, Y over all its samples",
       {{1, ramp, {9, 9, 9, 9, 9}, 0, 4}, {2, ramp, {-1, 0, 0, 0, 1}, 0, 4}},
       "s",
       0,
       2,
       Command::ActiveXY,
       {1, 2, 0, 1},
       {0, 4, -1.2, 1.2}},
      {"all XY: Y inside the new X range of all traces",
       {{1, {0, 1, 2}, {1, 2, 30}, 0, 1}, {2, {1, 2, 3}, {3, 4, 50}, 1, 2}},
       "s",
       0,
       1,
       Command::AllXY,
       wide,
       {0, 2, -1.9, 32.9}},  // (2, 30) lies on the right edge and counts
  };
  for (const Case& c : cases) {
    TraceWindow w;
    load(w, c);
    RunCommand(c.command, w, w.state().Plots);
    const GraphWidget& g = *w.CWGraph1;
    // All four limits are compared for every case, so a command that also moves the other axis
    // fails. The comparison allows for rounding in the last digits, which sums such as 4 + 0.2
    // need.
    EXPECT_DOUBLE_EQ(g.axisMinimum(GraphWidget::kXAxis), c.expected.XMin) << c.name;
    EXPECT_DOUBLE_EQ(g.axisMaximum(GraphWidget::kXAxis), c.expected.XMax) << c.name;
    EXPECT_DOUBLE_EQ(g.axisMinimum(GraphWidget::kYAxis), c.expected.YMin) << c.name;
    EXPECT_DOUBLE_EQ(g.axisMaximum(GraphWidget::kYAxis), c.expected.YMax) << c.name;
  }
}

TEST_F(AutoscaleTest, EachCommandKeepsThePreviousRangeEndsZoomAndShowsItsLimits) {
  // The fourth sample lies beyond the trace's last X: only the whole-trace fit sees it.
  const Case c{
      "", {{1, {0, 1, 2, 3}, {2, 3, 4, 4}, 0, 2}}, "s", 0, 1, Command::AllX, {-5, 5, -7, 7}, {}};
  for (Command command : {Command::AllX, Command::AllY, Command::AllXY, Command::ActiveX,
                          Command::ActiveY, Command::ActiveXY}) {
    TraceWindow w;
    load(w, c);
    // Taken after load, so it holds X -5 to 5 and Y -7 to 7, the range that the command must hand
    // on as the previous one.
    const data::AxisRange before = w.state().Current;
    // Emptied boxes show which axis a command wrote: one that is still empty afterwards was left
    // alone.
    for (QLineEdit* box : {w.TextXmin, w.TextXmax, w.TextYmin, w.TextYmax}) box->clear();
    ZoomModeOn(*w.CWGraph1, w);
    // Without this the later check that the Zoom button is up could pass although it had never
    // been down.
    ASSERT_TRUE(Controls().buttonChecked(MainButton::Zoom));

    RunCommand(command, w, w.state().Plots);
    // One command reports one change of scale. The check stops the test here on failure, as the
    // next line reads the first entry.
    ASSERT_EQ(w.scaleChanges.size(), 1u);
    const data::AxisRange& previous = w.scaleChanges[0].previous;
    EXPECT_EQ(previous.XMin, before.XMin);
    EXPECT_EQ(previous.YMax, before.YMax);
    EXPECT_EQ(w.CWGraph1->trackMode(), GraphWidget::kTrackNormal);
    EXPECT_FALSE(Controls().buttonChecked(MainButton::Zoom));
    // The boxes of each fitted axis show its new limits; the current range is what they show.
    const bool x = command != Command::AllY && command != Command::ActiveY;
    const bool y = command != Command::AllX && command != Command::ActiveX;
    EXPECT_EQ(w.TextXmin->text(), x ? "0" : "") << int(command);
    // The maximum is 2, the header's last X, and not 3, the X of the last sample.
    EXPECT_EQ(w.TextXmax->text(), x ? "2" : "") << int(command);
    // Y runs from 2 to 4 whether or not the fourth sample counts, as it repeats the value 4. The
    // span of 2 gives a margin of 0.2, so 1.8 and 4.2.
    EXPECT_EQ(w.TextYmin->text(), y ? "1.8" : "") << int(command);
    EXPECT_EQ(w.TextYmax->text(), y ? "4.2" : "") << int(command);
    if (y) {
      EXPECT_DOUBLE_EQ(w.state().Current.YMin, 1.8);
      EXPECT_DOUBLE_EQ(w.state().Current.YMax, 4.2);
    }
  }
}

TEST_F(AutoscaleTest, NothingHappensWithoutAPlot) {
  for (Command command : {Command::AllX, Command::AllY, Command::AllXY, Command::ActiveX,
                          Command::ActiveY, Command::ActiveXY}) {
    TraceWindow w;
    const data::AxisRange before = w.state().Current;
    // Recognisable values, so that a command overwriting Previous with the current range would
    // show.
    w.state().Previous = data::AxisRange{1, 2, 3, 4};
    ZoomModeOn(*w.CWGraph1, w);
    RunCommand(command, w, w.state().Plots);
    EXPECT_TRUE(w.scaleChanges.empty());
    EXPECT_EQ(w.state().Previous.XMin, 1);
    EXPECT_EQ(w.state().Current.XMax, before.XMax);
    // Zoom mode stays on here, whereas a command on a window with a trace ends it: without a plot
    // the command must stop before any of its side effects.
    EXPECT_EQ(w.CWGraph1->trackMode(), GraphWidget::kTrackZoom);
  }
}

TEST_F(AutoscaleTest, EndOfZoomKeepsTheDraggedRangeWithRoundedTicks) {
  TraceWindow w;
  w.addTrace(1, {0, 10}, {0, 10}, "/data/a.fxw");
  const data::AxisRange before = w.state().Current;
  ZoomModeOn(*w.CWGraph1, w);
  // The rubber band narrowed the axes.
  w.CWGraph1->setAxisRange(GraphWidget::kXAxis, 1.23456, 7.891);
  // The axes are now narrower than Current, which still holds the range from before the zoom. That
  // difference is what ApplyZoomedRange has to pick up and report.
  w.CWGraph1->setAxisRange(GraphWidget::kYAxis, 2, 3);
  Controls().setButtonChecked(MainButton::Zoom, false);  // the user released the ribbon

  ApplyZoomedRange(*w.CWGraph1, w.state().Current, w, w.state().Previous);
  const GraphWidget& g = *w.CWGraph1;
  EXPECT_EQ(g.trackMode(), GraphWidget::kTrackNormal);
  EXPECT_DOUBLE_EQ(g.axisMinimum(GraphWidget::kXAxis), 1.23456);
  EXPECT_DOUBLE_EQ(g.axisMaximum(GraphWidget::kXAxis), 7.891);
  // The tick interval is rounded to 1 for a span of about 6.66, yet the limits stay where the drag
  // left them and are not moved to a tick.
  EXPECT_EQ(g.axisMajorTickInterval(GraphWidget::kXAxis), 1);
  EXPECT_FALSE(g.axisAutoTickDivision(GraphWidget::kXAxis));
  EXPECT_EQ(w.TextXmin->text(), "1.235");
  EXPECT_EQ(w.TextXmax->text(), "7.891");
  EXPECT_EQ(w.TextYmin->text(), "2");
  EXPECT_EQ(w.TextYmax->text(), "3");
  // The current range keeps the full 1.23456, although the box shows the rounded 1.235.
  EXPECT_DOUBLE_EQ(w.state().Current.XMin, 1.23456);
  ASSERT_EQ(w.scaleChanges.size(), 1u);
  EXPECT_EQ(w.scaleChanges[0].previous.XMax, before.XMax);
  // Pointer mode: the default pointer; in measuring-cursor mode the cross-hair.
  EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
  Controls().setButtonChecked(MainButton::MouseCursor, true);
  ApplyZoomedRange(*w.CWGraph1, w.state().Current, w, w.state().Previous);
  EXPECT_EQ(w.cursor().shape(), Qt::CrossCursor);
}

// After a zoom the minimum 1.23456 shows as 1.235. A maximum typed into its box, Enter, leaves
// the minimum where the zoom put it (read back from its box it moved to 1.235), and Enter on a
// box nobody changed changes nothing; a minimum typed is taken as typed.
TEST_F(AutoscaleTest, EnterKeepsALimitWhoseBoxIsUnchanged) {
  TraceWindow w;
  w.addTrace(1, {0, 10}, {0, 10}, "/data/a.fxw");
  ZoomModeOn(*w.CWGraph1, w);
  w.CWGraph1->setAxisRange(GraphWidget::kXAxis, 1.23456, 7.891);
  Controls().setButtonChecked(MainButton::Zoom, false);
  ApplyZoomedRange(*w.CWGraph1, w.state().Current, w, w.state().Previous);
  const GraphWidget& g = *w.CWGraph1;
  ASSERT_EQ(w.TextXmin->text(), "1.235");
  // Types as a user would, by key events, after selecting the old text so that the new text
  // replaces it. It handles digits and the point: '7' becomes Qt::Key_0 + 7. sendEvent delivers at
  // once, so the events can live on the stack and the axes can be checked as soon as the call
  // returns.
  const auto typeLimit = [](QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    for (const QChar c : text) {
      const int code = c == QLatin1Char('.') ? Qt::Key_Period : Qt::Key_0 + (c.unicode() - '0');
      QKeyEvent key(QEvent::KeyPress, code, Qt::NoModifier, QString(c));
      QApplication::sendEvent(box, &key);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(box, &enter);
  };
  typeLimit(w.TextXmax, "7");
  EXPECT_EQ(g.axisMaximum(GraphWidget::kXAxis), 7);
  EXPECT_EQ(g.axisMinimum(GraphWidget::kXAxis), 1.23456);
  EXPECT_EQ(w.state().Current.XMin, 1.23456);
  EXPECT_EQ(w.TextXmin->text(), "1.235");
  // The text typed equals the text already shown, so Enter must not replace 1.23456 with the
  // rounded number.
  typeLimit(w.TextXmin, "1.235");
  EXPECT_EQ(g.axisMinimum(GraphWidget::kXAxis), 1.23456);
  // The same number as 1.235 but a different text, so it counts as typed and the minimum moves to
  // 1.235.
  typeLimit(w.TextXmin, "1.2350");
  EXPECT_EQ(g.axisMinimum(GraphWidget::kXAxis), 1.235);
  EXPECT_EQ(g.axisMaximum(GraphWidget::kXAxis), 7);
}

// The user drags rectangles with the Zoom ribbon down: the boxes, the ticks and the window follow
// each rectangle as it is let go, and releasing the ribbon changes nothing more.
TEST_F(AutoscaleTest, EachDraggedRectangleShowsItsRangeInTheBoxes) {
  TraceWindow w;
  w.addTrace(1, {0, 2}, {-0.2, 3.4}, "/data/a.fxw");
  GraphWidget& g = *w.CWGraph1;
  double xMax = 2, xMin = 0, yMax = 3.405, yMin = -0.2016;
  SetXAxisRange(g, xMax, xMin);
  SetYAxisRange(g, yMax, yMin);
  ShowAxisLimits(g, GraphWidget::kXAxis, w.state().Current.XMin, w.state().Current.XMax,
                 *w.TextXmin, *w.TextXmax);
  ShowAxisLimits(g, GraphWidget::kYAxis, w.state().Current.YMin, w.state().Current.YMax,
                 *w.TextYmin, *w.TextYmax);
  w.show();
  g.replotNow();
  const data::AxisRange before = w.state().Current;
  ZoomModeOn(g, w);

  // Compares the boxes with the axes through AxisLimitText, the rounded form, but Current with the
  // axes exactly: a range read back from the boxes would fail. The tick interval is worked out
  // afresh from hi and lo, copies of the limits.
  const auto expectBoxesShowTheAxes = [&](const char* when) {
    for (const int axis : {GraphWidget::kXAxis, GraphWidget::kYAxis}) {
      QLineEdit& minBox = axis == GraphWidget::kXAxis ? *w.TextXmin : *w.TextYmin;
      QLineEdit& maxBox = axis == GraphWidget::kXAxis ? *w.TextXmax : *w.TextYmax;
      EXPECT_EQ(minBox.text().toStdString(), AxisLimitText(g.axisMinimum(axis))) << when;
      EXPECT_EQ(maxBox.text().toStdString(), AxisLimitText(g.axisMaximum(axis))) << when;
      double hi = g.axisMaximum(axis), lo = g.axisMinimum(axis);
      EXPECT_DOUBLE_EQ(g.axisMajorTickInterval(axis), ComputeAxisTicks(hi, lo, false)) << when;
    }
    const data::AxisRange& now = w.state().Current;
    EXPECT_EQ(now.XMin, g.axisMinimum(GraphWidget::kXAxis)) << when;
    EXPECT_EQ(now.YMax, g.axisMaximum(GraphWidget::kYAxis)) << when;
  };

  // The corners are given in axis values: X 1.09 to 1.72, Y 2.52 down to 0.82. The test makes no
  // call to ApplyZoomedRange here; letting go of the rectangle has to update the window by itself.
  ASSERT_TRUE(fxtest::DragZoomRectangle(g, 1.09, 2.52, 1.72, 0.82));
  EXPECT_NEAR(g.axisMinimum(GraphWidget::kXAxis), 1.09, 0.02);
  EXPECT_NEAR(g.axisMaximum(GraphWidget::kYAxis), 2.52, 0.05);
  expectBoxesShowTheAxes("first rectangle");
  // Unlike the release of the ribbon, the end of one rectangle leaves zoom mode on, so the next
  // can be drawn straight away.
  EXPECT_EQ(g.trackMode(), GraphWidget::kTrackZoom);
  EXPECT_TRUE(Controls().buttonChecked(MainButton::Zoom));
  ASSERT_EQ(w.scaleChanges.size(), 1u);
  EXPECT_EQ(w.scaleChanges[0].previous.XMax, before.XMax);
  EXPECT_EQ(w.scaleChanges[0].previous.YMin, before.YMin);

  // Lies inside the first rectangle, which is now the range shown.
  ASSERT_TRUE(fxtest::DragZoomRectangle(g, 1.2, 2, 1.5, 1));
  EXPECT_NEAR(g.axisMinimum(GraphWidget::kXAxis), 1.2, 0.02);
  expectBoxesShowTheAxes("second rectangle");
  ASSERT_EQ(w.scaleChanges.size(), 2u);

  const data::AxisRange zoomed = w.state().Current;
  Controls().setButtonChecked(MainButton::Zoom, false);  // the user releases the ribbon
  // The axes already match Current, so this ends zoom mode but must not add a third scale change;
  // that would replace the previous range with the one already shown.
  ApplyZoomedRange(g, w.state().Current, w, w.state().Previous);
  EXPECT_EQ(g.trackMode(), GraphWidget::kTrackNormal);
  EXPECT_EQ(w.scaleChanges.size(), 2u);
  EXPECT_EQ(w.state().Current.XMin, zoomed.XMin);
  EXPECT_EQ(w.state().Current.YMax, zoomed.YMax);
  expectBoxesShowTheAxes("after the ribbon");
}

}  // namespace
}  // namespace graph
