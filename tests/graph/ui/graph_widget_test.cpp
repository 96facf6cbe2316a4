// The graph widget: plot data and order, cursor snapping and mouse events in axis units.

#include "graph/ui/graph_widget.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>

namespace graph {
namespace {

class GraphWidgetTest : public ::testing::Test {
 protected:
  GraphWidgetTest() {
    g.resize(600, 400);
    g.setAxisRange(GraphWidget::kXAxis, 0, 10);
    g.setAxisRange(GraphWidget::kYAxis, 0, 10);
  }
  GraphWidget g;
};

TEST_F(GraphWidgetTest, PlotsFromOneBasedArraysKeepTheirOrder) {
  const std::vector<double> x = {99, 1, 2, 3, 4}, y = {99, 10, 20, 30, 40};
  const int n = g.addPlot();
  g.plotXY(n, x, y, 2, 4);
  ASSERT_EQ(g.plotPointCount(n), 3);
  EXPECT_EQ(g.plotX(n, 1), 2);
  EXPECT_EQ(g.plotY(n, 3), 40);
  g.plotXY(n, x, y, 1, 100);  // clipped to the arrays, index 0 never read
  EXPECT_EQ(g.plotPointCount(n), 4);
  EXPECT_EQ(g.plotX(n, 1), 1);

  const std::vector<double> loopX = {0, 3, 1, 2, 0.5}, loopY = {0, 1, 2, 3, 4};
  g.plotXY(n, loopX, loopY, 1, 4);  // X not ascending: drawn in the order given
  EXPECT_EQ(g.plotX(n, 1), 3);
  EXPECT_EQ(g.plotX(n, 4), 0.5);
}

TEST_F(GraphWidgetTest, RemovingAPlotMovesTheLaterOnesDownAndKeepsTheirNames) {
  for (int i = 0; i < 3; ++i) g.addPlot();
  g.setPlotLineColor(3, 255);
  const QString third = g.plotName(3);
  g.removePlot(1);
  EXPECT_EQ(g.plotCount(), 2);
  EXPECT_EQ(g.plotLineColor(2), 255);
  EXPECT_EQ(g.plotName(2), third);
  g.removePlot(7);  // no such plot
  EXPECT_EQ(g.plotCount(), 2);
}

TEST_F(GraphWidgetTest, SnappingCursorLandsOnNearestVisiblePoint) {
  const std::vector<double> x = {0, 1, 2, 3}, y1 = {0, 1, 1, 1}, y2 = {0, 8, 8, 8};
  g.addPlot();
  g.addPlot();
  g.plotXY(1, x, y1, 1, 3);
  g.plotXY(2, x, y2, 1, 3);
  const int c = g.addCursor();

  g.moveCursorTo(c, 2.2, 7);  // floating
  EXPECT_EQ(g.cursorSnappedPlot(c), 0);
  EXPECT_EQ(g.cursorX(c), 2.2);

  g.setCursorSnapMode(c, 1);
  g.moveCursorTo(c, 2.2, 7);
  EXPECT_EQ(g.cursorSnappedPlot(c), 2);
  EXPECT_EQ(g.cursorSnappedPoint(c), 2);
  EXPECT_EQ(g.cursorX(c), 2);
  EXPECT_EQ(g.cursorY(c), 8);

  g.removePlot(1);  // the snapped plot is now number 1
  EXPECT_EQ(g.cursorSnappedPlot(c), 1);
  g.setPlotVisible(1, false);
  g.moveCursorTo(c, 2.2, 7);  // nothing visible to snap to
  EXPECT_EQ(g.cursorSnappedPlot(c), 0);
}

TEST_F(GraphWidgetTest, AxesKeepTheGivenLimitsAndFixedStep) {
  g.setAxisRange(GraphWidget::kXAxis, 1e-300, 3e-300);  // narrower than the display can show
  EXPECT_EQ(g.axisMinimum(GraphWidget::kXAxis), 1e-300);
  g.setAxisAutoTickDivision(GraphWidget::kXAxis, false);
  g.setAxisMajorTickInterval(GraphWidget::kXAxis, 2e-301);
  g.setAxisLog(GraphWidget::kYAxis, true);
  g.setAxisRange(GraphWidget::kYAxis, -5, 100);
  EXPECT_EQ(g.axisMinimum(GraphWidget::kYAxis), -5);
  g.replotNow();  // draws without hanging on the tick count
  SUCCEED();
}

TEST_F(GraphWidgetTest, MouseEventsReportAxisUnitsAndWhatWasHit) {
  g.show();
  g.replotNow();
  QWidget* area = g.findChild<QWidget*>("plotArea");
  ASSERT_NE(area, nullptr);
  const std::vector<double> x = {0, 2, 8}, y = {0, 2, 8};
  g.addPlot();
  g.plotXY(1, x, y, 1, 2);
  const int c = g.addCursor();
  g.setCursorCrosshairStyle(c, 2);
  g.moveCursorTo(c, 6, 0);
  g.replotNow();

  struct Event {
    QString kind;
    int button, shift, index;
    double x, y;
  };
  std::vector<Event> events;
  QObject::connect(&g, &GraphWidget::plotAreaMouseDown, [&](int b, int s, double x, double y) {
    events.push_back({"area", b, s, -1, x, y});
  });
  QObject::connect(&g, &GraphWidget::plotMouseDown,
                   [&](int b, int s, double x, double y, int plot, int) {
                     events.push_back({"plot", b, s, plot, x, y});
                   });
  QObject::connect(&g, &GraphWidget::cursorMouseDown,
                   [&](int b, int s, double x, double y, int cursor) {
                     events.push_back({"cursor", b, s, cursor, x, y});
                   });
  auto press = [&](double ax, double ay, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    const QPointF pos(g.axisToPixel(GraphWidget::kXAxis, ax),
                      g.axisToPixel(GraphWidget::kYAxis, ay));
    QMouseEvent e(QEvent::MouseButtonPress, pos, area->mapToGlobal(pos), button, button, mods);
    QApplication::sendEvent(area, &e);
    QMouseEvent r(QEvent::MouseButtonRelease, pos, area->mapToGlobal(pos), button, Qt::NoButton,
                  mods);
    QApplication::sendEvent(area, &r);
  };
  press(3, 8, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
  press(2, 2, Qt::LeftButton, Qt::NoModifier);
  press(6, 4, Qt::LeftButton, Qt::AltModifier);

  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, "area");
  EXPECT_EQ(events[0].button, 2);
  EXPECT_EQ(events[0].shift, 3);
  EXPECT_NEAR(events[0].x, 3, 0.05);
  EXPECT_NEAR(events[0].y, 8, 0.05);
  EXPECT_EQ(events[1].kind, "plot");
  EXPECT_EQ(events[1].index, 0);
  EXPECT_EQ(events[2].kind, "cursor");
  EXPECT_EQ(events[2].index, 0);
  EXPECT_EQ(events[2].shift, 4);

  // Rubber-band zoom: the graph handles presses itself and reports none.
  g.setTrackMode(GraphWidget::kTrackZoom);
  press(3, 8, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(events.size(), 3u);
}

}  // namespace
}  // namespace graph
