// The shared graph-window code on a test window: initialisation, slots drawn as graph plots,
// typed limits, step and shift buttons and the zoom mode.

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "core/app_state.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/slot_plots.h"
#include "test_graph_window.h"

namespace graph {
namespace {

using fxtest::FakeMainWindow;
using fxtest::TestGraphWindow;

// Sends only the press, directly to the widget and not through the window system. It is handled
// before the call returns, so results can be checked at once.
void TypeKey(QWidget* target, int qtKey, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
}

// Fills both boxes with setText, which does not go through key handling, then presses Return in
// just one. The limits are applied as a pair whichever box gets the key.
void TypeLimits(QLineEdit* minBox, QLineEdit* maxBox, const QString& lo, const QString& hi,
                QLineEdit* enterBox) {
  minBox->setText(lo);
  maxBox->setText(hi);
  TypeKey(enterBox, Qt::Key_Return);
}

class GraphWindowTest : public ::testing::Test {
 protected:
  // Created before the test body and destroyed after it, so it outlives the graph windows that the
  // tests make as local objects.
  FakeMainWindow main;
};

TEST_F(GraphWindowTest, InitGivesFixedPlotsHiddenCursorsAndTicks) {
  // The index and colours must be set before the window is built, because its initialisation reads
  // them: 3 becomes "Analyse 3".
  core::gNewWindowIndex[kAnalysisWindow] = 3;
  gPlotAreaColor = 9437185;
  gCursorColor = 8421504;
  // Checked beforehand so that the later check proves the initialisation releases it.
  Controls().setButtonChecked(MainButton::MouseCursor, true);
  TestGraphWindow w;
  GraphWidget& g = *w.CWGraph1;

  EXPECT_EQ(w.windowTitle(), "Analyse 3");
  EXPECT_EQ(w.state().WindowIndex, 3);
  EXPECT_EQ(core::gOpenWindowCount, 1);
  EXPECT_EQ(g.plotAreaColor(), 9437185);
  EXPECT_EQ(g.frameColor(), gGraphColor);

  // These three plots belong to the window itself. Plots for data slots come after them, from
  // number 4 on.
  ASSERT_EQ(g.plotCount(), 3);
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(g.plotVisible(n)) << n;
  for (int n : {1, 2}) {
    EXPECT_EQ(g.plotLineStyle(n), 5);
    EXPECT_EQ(g.plotLineColor(n), gBaseLineColor);
  }
  EXPECT_EQ(g.plotLineStyle(3), 0);
  EXPECT_EQ(g.plotPointStyle(3), 2);
  EXPECT_EQ(g.plotPointColor(3), 255);
  EXPECT_TRUE(g.plotFillToBase(3));
  // The base lies far below the ranges used here, so the fill is not cut off at a level inside the
  // view.
  EXPECT_EQ(g.plotBaseValue(3), -1e10);

  ASSERT_EQ(g.cursorCount(), 8);
  for (int n = 1; n <= 8; ++n) {
    EXPECT_FALSE(g.cursorVisible(n)) << n;
    EXPECT_FALSE(g.cursorEnabled(n)) << n;
    EXPECT_EQ(g.cursorSnapMode(n), 0);
    EXPECT_EQ(g.cursorColor(n), 8421504);
    // Cursors 7 and 8 have crosshair styles of their own; the first six share style 2.
    EXPECT_EQ(g.cursorCrosshairStyle(n), n == 7 ? 6 : (n == 8 ? 8 : 2)) << n;
  }
  EXPECT_EQ(g.cursorPointStyle(8), 14);

  // X step from the empty display's range; the X limits themselves are not set here.
  EXPECT_EQ(w.state().Current.XMin, 0);
  EXPECT_EQ(w.state().Current.XMax, 1000);
  // The range 0..1000 gives a step of 100, ten intervals.
  EXPECT_DOUBLE_EQ(g.axisMajorTickInterval(GraphWidget::kXAxis), 100);
  EXPECT_FALSE(g.axisAutoTickDivision(GraphWidget::kXAxis));
  // Without a Y range of its own the window takes what the graph shows, and its ticks follow it
  // (an empty range would otherwise leave fifty ticks of 0.2 on the graph's 0..10).
  EXPECT_EQ(w.state().Current.YMin, 0);
  EXPECT_EQ(w.state().Current.YMax, 10);
  EXPECT_DOUBLE_EQ(g.axisMajorTickInterval(GraphWidget::kYAxis), 1);
  EXPECT_EQ(g.axisMinimum(GraphWidget::kYAxis), 0);
  EXPECT_EQ(g.axisMaximum(GraphWidget::kYAxis), 10);

  // Pointer mode and the main window's ribbons.
  EXPECT_FALSE(Controls().buttonChecked(MainButton::MouseCursor));
  EXPECT_TRUE(Controls().buttonEnabled(MainButton::ScaleAllXY));
  EXPECT_TRUE(Controls().buttonEnabled(MainButton::Zoom));
  EXPECT_TRUE(Controls().panelVisible(MainPanel::CoordX));
  EXPECT_EQ(w.TextXmin->toolTip(), "Enter minimum and hit return");
  EXPECT_EQ(w.TextYmax->toolTip(), "Enter maximum and hit return");
}

TEST_F(GraphWindowTest, CaptionsAndEmptyRangePerKind) {
  struct Case {
    std::int16_t mode;
    std::int16_t index;
    float firstX, lastX;
    const char* caption;
    double xMin, xMax;
  };
  // The analysis case starts with equal first and last X, which is no usable range, so the window
  // falls back to 0..1. The other cases keep the X values they are given, such as 200..800.
  for (const Case& c : {Case{kAnalysisWindow, 2, 5, 5, "Analyse 2", 0, 1},
                        Case{kGlobalModeWindow, 1, 0, 1000, "Global mode1", 0, 1000},
                        Case{kKineticsWindow, 1, 0, 1000, "Acquire Kinetics 1", 0, 1000},
                        Case{kSpectraWindow, 1, 200, 800, "Acquire Spectra 1", 200, 800},
                        Case{kChartWindow, 1, 0, 1000, "Chart Recorder 1", 0, 1000}}) {
    // The index is looked up by window kind and must be in place before the window is built.
    core::gNewWindowIndex[static_cast<size_t>(c.mode)] = c.index;
    TestGraphWindow w(c.mode, c.firstX, c.lastX);
    EXPECT_EQ(w.windowTitle(), c.caption);
    EXPECT_EQ(w.state().Current.XMin, c.xMin) << c.caption;
    EXPECT_EQ(w.state().Current.XMax, c.xMax) << c.caption;
  }
  // For this kind the initialisation leaves the title alone, so one set beforehand survives. It
  // also runs with a null second argument.
  GraphWindowBase dad(kDiodeArrayWindow);
  dad.setWindowTitle("Diode Array");
  float first = 0, last = 1000;
  InitGraphWindow(dad, nullptr, first, last);
  EXPECT_EQ(dad.windowTitle(), "Diode Array");
}

TEST_F(GraphWindowTest, SlotsThreeOneSevenBecomePlotsFourFiveSixInSlotColours) {
  TestGraphWindow w;
  GraphWidget& g = *w.CWGraph1;
  data::PlotSet& set = w.state().Plots;
  // The slots are added out of numerical order, to show that plots follow the order of adding and
  // not the slot number.
  for (int k : {3, 1, 7}) {
    set.Slot[k].X = {0, 1, 2, 3, 4};
    // The last value is four times the slot number (12, 4 and 28), so each plot can be traced back
    // to its slot.
    set.Slot[k].Y = {0, 1.0 * k, 2.0 * k, 3.0 * k, 4.0 * k};
    set.Slot[k].PointCount = 4;
    set.Slot[k].FileName = "t" + std::to_string(k);
    AddSlotPlot(set, g, k, gTraceColors[k], set.Slot[k].PointCount);
  }
  EXPECT_EQ(set.PlotCount, 3);
  // SlotOrder counts from 1 and holds the slot number at each position. Position i is drawn as
  // plot 3 + i, so slot 7 in third place is plot 6.
  EXPECT_EQ(set.SlotOrder[1], 3);
  EXPECT_EQ(set.SlotOrder[2], 1);
  EXPECT_EQ(set.SlotOrder[3], 7);
  ASSERT_EQ(g.plotCount(), 6);
  const int order[] = {3, 1, 7};
  for (int i = 0; i < 3; ++i) {
    const int n = 4 + i, k = order[i];
    EXPECT_EQ(g.plotLineColor(n), gTraceColors[k]) << n;
    EXPECT_TRUE(g.plotVisible(n));
    ASSERT_EQ(g.plotPointCount(n), 4);
    EXPECT_EQ(g.plotY(n, 4), 4.0 * k);
  }
  EXPECT_EQ(GetSlotColor(g, set, 7), gTraceColors[7]);

  // A slot that is not shown, even with a stale order entry, touches no plot.
  set.SlotOrder[4] = 9;
  // PlotCount is still 3, so position 4 does not count and slot 9 is not shown. A search that went
  // past PlotCount would take the stale entry for a match.
  SetSlotColor(g, set, 9, 12345);
  SetSlotColor(g, set, 0, 12345);
  for (int n = 1; n <= 6; ++n) EXPECT_NE(g.plotLineColor(n), 12345) << n;

  // DrawPlotAt: plot n itself, or plot n + 3 with the offset.
  const std::vector<double> x = {0, 10, 20}, y = {0, 5, 6};
  DrawPlotAt(g, 3, x, y, 2, false);
  // Plot 3 now has the two new points, while plot 6 still has its four: without the offset the
  // number is used as it is.
  EXPECT_EQ(g.plotPointCount(3), 2);
  EXPECT_EQ(g.plotPointCount(6), 4);
  DrawPlotAt(g, 3, x, y, 2, true);
  EXPECT_EQ(g.plotX(6, 2), 20);

  ClearDataPlots(g);
  // Clearing starts at plot 3, one of the window's own, and empties plots without removing them.
  // Plots 1 and 2 are left out of it.
  for (int n = 3; n <= 6; ++n) EXPECT_EQ(g.plotPointCount(n), 0) << n;
  EXPECT_EQ(g.plotCount(), 6);
  RemoveDataPlots(g);
  EXPECT_EQ(g.plotCount(), 3);
  // With no data plots left a second call changes nothing; the first three plots must always stay.
  RemoveDataPlots(g);
  EXPECT_EQ(g.plotCount(), 3);
}

TEST_F(GraphWindowTest, TypedLimitsWithEnterApplyWithRoundedStep) {
  TestGraphWindow w;
  GraphWidget& g = *w.CWGraph1;
  const data::AxisRange before = w.state().Current;

  // The number at the start of the text counts and the rest is dropped, so the box is rewritten as
  // "0.35". Seven steps of 0.05 fill the range.
  TypeLimits(w.TextXmin, w.TextXmax, "0", "0.35abc", w.TextXmax);
  EXPECT_EQ(g.axisMinimum(GraphWidget::kXAxis), 0);
  EXPECT_EQ(g.axisMaximum(GraphWidget::kXAxis), 0.35);
  EXPECT_DOUBLE_EQ(g.axisMajorTickInterval(GraphWidget::kXAxis), 0.05);
  EXPECT_EQ(w.TextXmax->text(), "0.35");
  EXPECT_EQ(w.state().Current.XMax, 0.35);
  ASSERT_EQ(w.scaleChanges.size(), 1u);
  // The report carries the range from before the change, which is why it was copied at the start
  // of the test.
  EXPECT_EQ(w.scaleChanges[0].previous.XMax, before.XMax);

  // A span of 0.001 on top of 1000 gives a step of 0.0001, so the step follows the span and not
  // the size of the limits.
  TypeLimits(w.TextYmin, w.TextYmax, "1000", "1000.001", w.TextYmin);
  EXPECT_DOUBLE_EQ(g.axisMajorTickInterval(GraphWidget::kYAxis), 0.0001);
  EXPECT_EQ(w.state().Current.YMin, 1000);
  EXPECT_EQ(g.axisMinimum(GraphWidget::kXAxis), 0);  // the other axis is left alone
}

TEST_F(GraphWindowTest, RefusedLimitsRestoreTheBoxesAndStillReport) {
  TestGraphWindow w;
  GraphWidget& g = *w.CWGraph1;
  TypeLimits(w.TextXmin, w.TextXmax, "2", "8", w.TextXmin);
  // Equal limits make an empty range, so the earlier 2..8 stays on the axis and returns to the
  // boxes. The refusal is reported as well, which makes two reports.
  TypeLimits(w.TextXmin, w.TextXmax, "5", "5", w.TextXmin);
  EXPECT_EQ(g.axisMinimum(GraphWidget::kXAxis), 2);
  EXPECT_EQ(g.axisMaximum(GraphWidget::kXAxis), 8);
  EXPECT_EQ(w.TextXmin->text(), "2");
  EXPECT_EQ(w.TextXmax->text(), "8");
  EXPECT_EQ(w.scaleChanges.size(), 2u);

  // A box that holds no number reads 0 and pairs with the other box like any number.
  TypeLimits(w.TextYmin, w.TextYmax, "junk", "3", w.TextYmax);
  EXPECT_EQ(g.axisMinimum(GraphWidget::kYAxis), 0);
  EXPECT_EQ(g.axisMaximum(GraphWidget::kYAxis), 3);
  EXPECT_EQ(w.TextYmin->text(), "0");
}

TEST_F(GraphWindowTest, LimitBoxesRefuseCharactersThatAreNoNumber) {
  TestGraphWindow w;
  w.TextXmin->setText("");
  w.TextXmin->setFocus();
  // The capital E, the semicolon and the plus sign are refused one by one, while the small e and
  // the minus get through. What remains is "1e-5".
  for (auto [key, text] :
       {std::pair{Qt::Key_1, "1"}, std::pair{Qt::Key_E, "E"}, std::pair{Qt::Key_Semicolon, ";"},
        std::pair{Qt::Key_Plus, "+"}, std::pair{Qt::Key_E, "e"}, std::pair{Qt::Key_Minus, "-"},
        std::pair{Qt::Key_5, "5"}}) {
    TypeKey(w.TextXmin, key, QString::fromLatin1(text));
  }
  EXPECT_EQ(w.TextXmin->text(), "1e-5");
  // Typing alone applies nothing; a limit takes effect on Return.
  EXPECT_TRUE(w.scaleChanges.empty());
}

TEST_F(GraphWindowTest, StepButtonsMoveOneLimitByTheTickStep) {
  TestGraphWindow w;
  GraphWidget& g = *w.CWGraph1;
  TypeLimits(w.TextXmin, w.TextXmax, "0", "5", w.TextXmin);
  ASSERT_DOUBLE_EQ(g.axisMajorTickInterval(GraphWidget::kXAxis), 0.5);
  // The box is changed without Return, so the axis still ends at 5. The button starts from the
  // number in the box: 2.3 + 0.5 gives 2.8, not 5.5.
  w.TextXmax->setText("2.3");
  w.xmaxplus->click();
  EXPECT_EQ(w.TextXmax->text(), "2.8");
  EXPECT_EQ(g.axisMaximum(GraphWidget::kXAxis), 2.8);
  EXPECT_EQ(w.state().Current.XMin, 0);

  // A step too small to show still moves the limit, by the smallest visible amount.
  TypeLimits(w.TextXmin, w.TextXmax, "1000", "1000.001", w.TextXmin);
  ASSERT_DOUBLE_EQ(g.axisMajorTickInterval(GraphWidget::kXAxis), 0.0001);
  // Adding the step of 0.0001 to 1 would leave the shown text the same, so the limit moves by
  // 0.001 to 1.001.
  w.TextXmin->setText("1");
  w.xminplus->click();
  EXPECT_EQ(w.TextXmin->text(), "1.001");
  EXPECT_DOUBLE_EQ(g.axisMinimum(GraphWidget::kXAxis), 1.001);

  TypeLimits(w.TextYmin, w.TextYmax, "0", "10", w.TextYmin);
  w.ymaxminus->click();
  EXPECT_EQ(g.axisMaximum(GraphWidget::kYAxis), 9);
  // The range 0..9 still has a step of 1, so the minimum goes from 0 to -1. Previous then holds
  // the 0 from just before this click.
  w.yminminus->click();
  EXPECT_EQ(g.axisMinimum(GraphWidget::kYAxis), -1);
  EXPECT_EQ(w.state().Previous.YMin, 0);
}

TEST_F(GraphWindowTest, ShiftButtonsMoveTheWholeRange) {
  TestGraphWindow w;
  GraphWidget& g = *w.CWGraph1;
  // A reference to the window's own range, so each check below sees the latest click.
  data::AxisRange& current = w.state().Current;
  TypeLimits(w.TextXmin, w.TextXmax, "0", "10", w.TextXmin);
  // Overrides the step of 1 that the typed range gave. The first click moves by this 2, and the
  // shift then works out the step afresh.
  g.setAxisMajorTickInterval(GraphWidget::kXAxis, 2);
  w.Xshift1[1]->click();
  EXPECT_EQ(current.XMin, -2);
  EXPECT_EQ(current.XMax, 8);
  w.Xshift1[2]->click();  // the step of -2..8 is 1
  EXPECT_EQ(current.XMin, -1);
  EXPECT_EQ(current.XMax, 9);

  TypeLimits(w.TextXmin, w.TextXmax, "0", "10", w.TextXmin);
  // Half of the span of 10 is 5, and the direction 1 lowers both limits as button 1 does.
  ShiftXRange(g, w, 1, 2, current, w.state().Previous);  // half the span
  EXPECT_EQ(current.XMin, -5);
  EXPECT_EQ(current.XMax, 5);

  TypeLimits(w.TextYmin, w.TextYmax, "0", "10", w.TextYmin);
  // Button 1 raises the Y range, whereas button 1 of the X axis lowers its range. Button 2 undoes
  // it in both cases.
  w.yshift1[1]->click();
  EXPECT_EQ(current.YMin, 1);
  EXPECT_EQ(current.YMax, 11);
  w.yshift1[2]->click();
  EXPECT_EQ(current.YMin, 0);
  EXPECT_EQ(g.axisMaximum(GraphWidget::kYAxis), 10);
}

TEST_F(GraphWindowTest, ScaleChangeEndsZoomModeWithoutAZoomClick) {
  TestGraphWindow w;
  GraphWidget& g = *w.CWGraph1;
  // Holds the flag's value at the moment the Zoom button is released. That value cannot be seen
  // afterwards, because the flag is set back before the call returns.
  std::vector<std::int16_t> clickEnabledAtRelease;
  // Serves as the connection's context. Controls() is shared between windows, so the connection
  // must end with this test; declared after the vector, this object is destroyed first and the
  // lambda never writes to a vector that is gone.
  QObject released;
  QObject::connect(&Controls(), &MainControls::buttonCheckedChanged, &released,
                   [&](MainButton id, bool on) {
                     if (id == MainButton::Zoom && !on)
                       clickEnabledAtRelease.push_back(gZoomClickEnabled);
                   });
  ZoomModeOn(g, w);
  EXPECT_EQ(g.trackMode(), GraphWidget::kTrackZoom);
  EXPECT_TRUE(Controls().buttonChecked(MainButton::Zoom));

  TypeLimits(w.TextXmin, w.TextXmax, "1", "2", w.TextXmin);
  EXPECT_EQ(g.trackMode(), GraphWidget::kTrackNormal);
  EXPECT_FALSE(Controls().buttonChecked(MainButton::Zoom));
  ASSERT_EQ(clickEnabledAtRelease.size(), 1u);
  // The flag is 0 while the button is released by the program, so that the release can be told
  // from a user's click, and is back at -1 once the scale change is done.
  EXPECT_EQ(clickEnabledAtRelease[0], 0);
  EXPECT_EQ(gZoomClickEnabled, -1);
}

}  // namespace
}  // namespace graph
