// The graph widget: plot data and order, cursor snapping, mouse events in axis units, and long
// traces drawn as a line through every sample would be.

#include "graph/ui/graph_widget.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <cmath>
#include <random>

#include "graph/axis_ticks.h"

namespace graph {
namespace {

// Every test starts from a 600 by 400 widget with both axes at 0..10, so one axis unit covers at
// most 60 pixels across and 40 down. The pixel tolerances below rest on these numbers.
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
  // The 99 at index 0 marks the unused element: it would show up as point 1 if a one-based index
  // were taken as zero-based. The last two arguments of plotXY are the first and last index, both
  // included, so 2..4 gives three points and point 1 is x[2].
  const std::vector<double> x = {99, 1, 2, 3, 4}, y = {99, 10, 20, 30, 40};
  const int n = g.addPlot();
  g.plotXY(n, x, y, 2, 4);
  ASSERT_EQ(g.plotPointCount(n), 3);
  EXPECT_EQ(g.plotX(n, 1), 2);
  EXPECT_EQ(g.plotY(n, 3), 40);
  g.plotXY(n, x, y, 1, 100);  // clipped to the arrays, index 0 never read
  EXPECT_EQ(g.plotPointCount(n), 4);
  EXPECT_EQ(g.plotX(n, 1), 1);

  // Sorting by X would put 0.5 first and 3 last, so checking both ends is enough to catch a
  // reordering.
  const std::vector<double> loopX = {0, 3, 1, 2, 0.5}, loopY = {0, 1, 2, 3, 4};
  g.plotXY(n, loopX, loopY, 1, 4);  // X not ascending: drawn in the order given
  EXPECT_EQ(g.plotX(n, 1), 3);
  EXPECT_EQ(g.plotX(n, 4), 0.5);
}

// Plot numbers are positions counted from 1, so removing plot 1 turns plot 3 into plot 2. Colour
// and name have to travel with the plot, and a name must not be made anew from the new number.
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

// A snap mode of 1 takes the cursor to a sample. From (2.2, 7) the sample (2, 8) of plot 2 is
// about one unit away and (2, 1) of plot 1 about six, so plot 2, point 2 wins.
TEST_F(GraphWidgetTest, SnappingCursorLandsOnNearestVisiblePoint) {
  const std::vector<double> x = {0, 1, 2, 3}, y1 = {0, 1, 1, 1}, y2 = {0, 8, 8, 8};
  g.addPlot();
  g.addPlot();
  g.plotXY(1, x, y1, 1, 3);
  g.plotXY(2, x, y2, 1, 3);
  const int c = g.addCursor();

  g.moveCursorTo(c, 2.2, 7);  // floating
  // Plot 0 means the cursor is not attached to a plot, which works because plot numbers start at
  // 1. A floating cursor also keeps its exact position, 2.2 and not 2.
  EXPECT_EQ(g.cursorSnappedPlot(c), 0);
  EXPECT_EQ(g.cursorX(c), 2.2);

  g.setCursorSnapMode(c, 1);
  g.moveCursorTo(c, 2.2, 7);
  EXPECT_EQ(g.cursorSnappedPlot(c), 2);
  EXPECT_EQ(g.cursorSnappedPoint(c), 2);
  EXPECT_EQ(g.cursorX(c), 2);
  EXPECT_EQ(g.cursorY(c), 8);

  g.removePlot(1);  // the snapped plot is now number 1
  // The cursor is not moved between the removal and this check, so the stored plot number itself
  // must be lowered along with the plots.
  EXPECT_EQ(g.cursorSnappedPlot(c), 1);
  g.setPlotVisible(1, false);
  g.moveCursorTo(c, 2.2, 7);  // nothing visible to snap to
  EXPECT_EQ(g.cursorSnappedPlot(c), 0);
}

TEST_F(GraphWidgetTest, AxesKeepTheGivenLimitsAndFixedStep) {
  g.setAxisRange(GraphWidget::kXAxis, 1e-300, 3e-300);  // narrower than the display can show
  EXPECT_EQ(g.axisMinimum(GraphWidget::kXAxis), 1e-300);
  g.setAxisAutoTickDivision(GraphWidget::kXAxis, false);
  // The range is 2e-300 wide, so this step asks for only ten intervals. Limits and step must keep
  // their tiny values, since rounding either to zero would upset the tick count.
  g.setAxisMajorTickInterval(GraphWidget::kXAxis, 2e-301);
  g.setAxisLog(GraphWidget::kYAxis, true);
  // A negative limit has no logarithm. The axis still reports the limit as it was given, so the
  // drawing has to cope with it by itself.
  g.setAxisRange(GraphWidget::kYAxis, -5, 100);
  EXPECT_EQ(g.axisMinimum(GraphWidget::kYAxis), -5);
  g.replotNow();  // draws without hanging on the tick count
  SUCCEED();
}

TEST_F(GraphWidgetTest, MouseEventsReportAxisUnitsAndWhatWasHit) {
  g.show();
  g.replotNow();
  // The events go straight to this child widget, found by its object name, and the results of
  // axisToPixel serve as positions within it.
  QWidget* area = g.findChild<QWidget*>("plotArea");
  ASSERT_NE(area, nullptr);
  const std::vector<double> x = {0, 2, 8}, y = {0, 2, 8};
  g.addPlot();
  // Only samples 1 and 2 are plotted, which makes a line from (2, 2) to (8, 8). The first press at
  // (3, 8) is far from both this line and the cursor at X = 6.
  g.plotXY(1, x, y, 1, 2);
  const int c = g.addCursor();
  g.setCursorCrosshairStyle(c, 2);
  g.moveCursorTo(c, 6, 0);
  g.replotNow();

  // One record serves all three signals, so that their order and number can be checked together.
  // An index of -1 stands for a press on the bare area, which has no plot or cursor to name.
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
  // Takes axis units and turns them into pixels with the current ranges. Each press is followed by
  // its release, so the next one starts with no button held. The release names the button but
  // lists none as held, as Qt does for real input.
  auto press = [&](double ax, double ay, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    const QPointF pos(g.axisToPixel(GraphWidget::kXAxis, ax),
                      g.axisToPixel(GraphWidget::kYAxis, ay));
    QMouseEvent e(QEvent::MouseButtonPress, pos, area->mapToGlobal(pos), button, button, mods);
    QApplication::sendEvent(area, &e);
    QMouseEvent r(QEvent::MouseButtonRelease, pos, area->mapToGlobal(pos), button, Qt::NoButton,
                  mods);
    QApplication::sendEvent(area, &r);
  };
  // The right button is reported as 2. Shift and Control together give 3 and Alt alone gives 4, so
  // the modifiers add up in one number.
  press(3, 8, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
  press(2, 2, Qt::LeftButton, Qt::NoModifier);
  // The cursor sits at (6, 0), so this press shares its X but is four units above it. With the
  // crosshair style set above, the cursor is hit along its line and not just at its point.
  press(6, 4, Qt::LeftButton, Qt::AltModifier);

  // Three presses give exactly three records: a press that hits a plot or cursor is not reported a
  // second time as a press on the area.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, "area");
  EXPECT_EQ(events[0].button, 2);
  EXPECT_EQ(events[0].shift, 3);
  // The position passes through pixels and back, so it is not exact. A tolerance of 0.05 is at
  // most 3 pixels in X and 2 in Y.
  EXPECT_NEAR(events[0].x, 3, 0.05);
  EXPECT_NEAR(events[0].y, 8, 0.05);
  EXPECT_EQ(events[1].kind, "plot");
  // The signals count plots and cursors from 0, while the widget's methods count them from 1: plot
  // 1 arrives here as index 0.
  EXPECT_EQ(events[1].index, 0);
  EXPECT_EQ(events[2].kind, "cursor");
  EXPECT_EQ(events[2].index, 0);
  EXPECT_EQ(events[2].shift, 4);

  // Rubber-band zoom: the graph handles presses itself and reports none.
  g.setTrackMode(GraphWidget::kTrackZoom);
  press(3, 8, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(events.size(), 3u);
}

// After a rubber-band zoom the axis still has the step set for the whole range (0..5: 0.5) until
// the zoom is applied; a narrow zoom must not leave it with a single label.
TEST_F(GraphWidgetTest, ZoomedAxisKeepsAtLeastTwoLabels) {
  g.show();
  double xMax = 5, xMin = 0;
  g.setAxisRange(GraphWidget::kXAxis, xMin, xMax);
  g.setAxisAutoTickDivision(GraphWidget::kXAxis, false);
  // The maximum goes before the minimum here, the reverse of setAxisRange.
  g.setAxisMajorTickInterval(GraphWidget::kXAxis, ComputeAxisTicks(xMax, xMin, false));
  g.replotNow();
  EXPECT_EQ(
      g.axisTickLabels(GraphWidget::kXAxis),
      QStringList({"0", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0", "4.5", "5.0"}));

  QWidget* area = g.findChild<QWidget*>("plotArea");
  ASSERT_NE(area, nullptr);
  g.setTrackMode(GraphWidget::kTrackZoom);
  // Converts with the range in force at the moment of the call, so the positions of the drag must
  // be worked out before the release applies the zoom.
  auto at = [&](double x, double y) {
    return QPointF(g.axisToPixel(GraphWidget::kXAxis, x), g.axisToPixel(GraphWidget::kYAxis, y));
  };
  // The button that caused the event and the buttons held are separate in Qt: a move has no
  // causing button but the left one held, and a release has it the other way round.
  auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, pos, area->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(area, &e);
  };
  // The dragged range is about 0.36 wide, less than the old step of 0.5. Of the old ticks only 1.5
  // lies inside 1.32..1.68, which is how a single label would come about.
  send(QEvent::MouseButtonPress, at(1.32, 8), Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, at(1.68, 2), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, at(1.68, 2), Qt::LeftButton, Qt::NoButton);
  g.replotNow();
  // The exact labels below depend on these limits, so the test stops here if the drag gave another
  // range. The limits come from pixels, hence the tolerance of 0.02.
  ASSERT_NEAR(g.axisMinimum(GraphWidget::kXAxis), 1.32, 0.02);
  ASSERT_NEAR(g.axisMaximum(GraphWidget::kXAxis), 1.68, 0.02);

  const QStringList labels = g.axisTickLabels(GraphWidget::kXAxis);
  EXPECT_GE(labels.size(), 2) << labels.join(' ').toStdString();
  // Distinct labels, each naming its tick (no "1.5" written for 1.45).
  EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
  // The tick rule's step for 1.32..1.68.
  EXPECT_EQ(labels, QStringList({"1.35", "1.40", "1.45", "1.50", "1.55", "1.60", "1.65"}));
}

// The Y axis's label format shapes its tick labels: none gives the decimals the step needs,
// ".###" at most three (exponent notation where three cannot tell the ticks apart), "e"
// exponent notation.
TEST_F(GraphWidgetTest, LabelFormatsShapeTheTickLabels) {
  g.show();
  struct Case {
    const char* format;
    double max, step;
    QStringList labels;
  };
  // At a step of 0.0005, three decimals would give neighbouring ticks the same text, so ".###"
  // changes to exponents there while ".####" does not. Zero stays a plain "0" in every format.
  const Case cases[] = {
      {"", 2, 0.5, {"0", "0.5", "1.0", "1.5", "2.0"}},
      {".###", 2, 0.5, {"0", "0.5", "1.0", "1.5", "2.0"}},
      {"e", 2, 0.5, {"0", "5e-01", "1e+00", "1.5e+00", "2e+00"}},
      {".####", 0.002, 0.0005, {"0", "0.0005", "0.0010", "0.0015", "0.0020"}},
      {".###", 0.002, 0.0005, {"0", "5e-04", "1e-03", "1.5e-03", "2e-03"}},
  };
  for (const Case& c : cases) {
    double max = c.max, min = 0;
    g.setAxisRange(GraphWidget::kYAxis, min, max);
    // Automatic division has to be off for the step of the case to count. A range of 2 with a step
    // of 0.5 then gives four intervals and five labels.
    g.setAxisAutoTickDivision(GraphWidget::kYAxis, false);
    g.setAxisMajorTickInterval(GraphWidget::kYAxis, c.step);
    g.setAxisLabelFormat(GraphWidget::kYAxis, QString::fromLatin1(c.format));
    g.replotNow();
    EXPECT_EQ(g.axisTickLabels(GraphWidget::kYAxis), c.labels)
        << c.format << ": " << g.axisTickLabels(GraphWidget::kYAxis).join(' ').toStdString();
  }
}

// --- Long traces --------------------------------------------------------------------------------

constexpr std::int32_t kYellow = 65535;  // 24-bit R + 256 G + 65536 B
// The same colour as kYellow (255 + 256 * 255) in Qt's form, for reading pixels back. The two must
// change together, or the pixel counts find nothing.
const QRgb kYellowRgb = qRgb(255, 255, 0);

// 1-based arrays, as the windows keep them.
struct Samples {
  // Both arrays start with an unused element, so sample i is at index i and count() is one less
  // than the size.
  std::vector<double> x{0}, y{0};
  // The only way to grow the arrays, keeping them the same length; count() looks at x alone.
  void add(double px, double py) {
    x.push_back(px);
    y.push_back(py);
  }
  int count() const { return static_cast<int>(x.size()) - 1; }
};

// A noisy first-order rise: many samples to a pixel column.
Samples Kinetic(int count, double xMax) {
  Samples s;
  // The fixed seed gives the same noise on each run, so the pixel counts below do not vary between
  // runs.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> noise(-0.3, 0.3);
  for (int i = 0; i < count; ++i) {
    // X runs from 0 to xMax with both ends included, which needs a count of at least 2 because of
    // the division.
    const double x = xMax * i / (count - 1);
    // Up to X = 10 the values stay between 0.7 and 9.3. They fit the 0..10 axis, and also the
    // logarithmic one that starts at 0.5.
    s.add(x, 8 * (1 - std::exp(-x / 2)) + 1 + noise(random));
  }
  return s;
}

// The plot area in pixels, less the edges where axis lines and ticks cover the traces.
QRect InnerArea(const GraphWidget& g) {
  // The bare 1 and 2 are the X and Y axis numbers. Pixel rows count downwards, so the top edge
  // comes from the Y maximum.
  const int left = static_cast<int>(g.axisToPixel(GraphWidget::kXAxis, g.axisMinimum(1)));
  const int right = static_cast<int>(g.axisToPixel(GraphWidget::kXAxis, g.axisMaximum(1)));
  const int top = static_cast<int>(g.axisToPixel(GraphWidget::kYAxis, g.axisMaximum(2)));
  const int bottom = static_cast<int>(g.axisToPixel(GraphWidget::kYAxis, g.axisMinimum(2)));
  return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(8, 2, -2, -8);
}

// The trace as QPainter draws the line through all its samples, without the graph.
QImage FullLine(const GraphWidget& g, const Samples& s, QSize size) {
  // The same format that shown() converts to, so that colours can be compared exactly.
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setPen(QPen(QColor(kYellowRgb), 1));
  QPolygonF line;
  for (int i = 1; i <= s.count(); ++i) {
    // A sample without a value ends the line so far and the next value starts a new one. Several
    // in a row only draw an empty line, which leaves no pixels.
    if (std::isnan(s.y[i])) {
      painter.drawPolyline(line);
      line.clear();
      continue;
    }
    // Uses the graph's own conversion, logarithm included, so the graph's axes must be set before
    // this function is called.
    line << QPointF(g.axisToPixel(GraphWidget::kXAxis, s.x[i]),
                    g.axisToPixel(GraphWidget::kYAxis, s.y[i]));
  }
  painter.drawPolyline(line);
  return image;
}

int CountPixels(const QImage& image, const QRect& area, QRgb colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    // Both ends are included because QRect's right() and bottom() are the last column and row
    // inside. The comparison adds 1 or 0.
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == colour;
  }
  return n;
}

// Pixels of `colour` in a with no pixel of that colour in b within one pixel: what an eye could
// tell apart, where a pixel moved by one is not.
int StrayPixels(const QImage& a, const QImage& b, const QRect& area, QRgb colour) {
  // The result depends on the order of the images: pixels that only b has are not counted. A full
  // comparison needs a second call with a and b swapped.
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (a.pixel(x, y) != colour) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy) {
        // Looks one pixel beyond the area, so the area must stay at least that far inside both
        // images. InnerArea leaves this margin.
        for (int dx = -1; dx <= 1 && !near; ++dx) near = b.pixel(x + dx, y + dy) == colour;
      }
      n += !near;
    }
  }
  return n;
}

class LongTraceTest : public ::testing::Test {
 protected:
  LongTraceTest() {
    g.resize(600, 400);
    g.setAxisRange(GraphWidget::kXAxis, 0, 10);
    g.setAxisRange(GraphWidget::kYAxis, 0, 10);
    g.show();
  }
  // Passes 1..count, leaving out the unused first element, and returns the number of the new plot.
  int addTrace(const Samples& s) {
    const int n = g.addPlot();
    g.setPlotLineColor(n, kYellow);
    g.plotXY(n, s.x, s.y, 1, s.count());
    return n;
  }
  // Replots before the grab so that the picture includes the latest changes to plots and axes.
  QImage shown() {
    g.replotNow();
    return g.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  GraphWidget g;
};

TEST_F(LongTraceTest, CrowdedTraceLooksLikeTheLineThroughEverySample) {
  Samples steps;  // sharp edges and lone spikes
  for (int i = 0; i < 30000; ++i) {
    const double x = i / 3000.0;
    // Every 2000 samples the level switches between a low band of 1.5 to 1.58 and 8.5. In the low
    // stretches each multiple of 997 is one sample at 9.5, a spike that vanishes if thinning drops
    // that sample.
    steps.add(x, (i / 2000) % 2 ? 8.5 : (i % 997 == 0 ? 9.5 : 1.5 + (i % 5) * 0.02));
  }
  Samples gap = Kinetic(20000, 10);  // samples without a value break the line
  // These samples cover X from about 4.5 to 4.7, a hole of at most 12 pixels. It is still wide
  // enough for a line drawn across it to show as stray pixels.
  for (int i = 9000; i < 9400; ++i) gap.y[static_cast<std::size_t>(i)] = std::nan("");
  struct Case {
    const char* name;
    Samples samples;
    double xMin, xMax;
    bool logY;
  } cases[] = {
      {"full view", Kinetic(32767, 10), 0, 10, false},
      {"about three samples to a column", Kinetic(32767, 10), 3, 3.5, false},
      {"steps and spikes", steps, 0, 10, false},
      {"gap", gap, 0, 10, false},
      {"logarithmic Y", Kinetic(32767, 10), 0, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.removeAllPlots();
    addTrace(c.samples);
    g.setAxisRange(GraphWidget::kXAxis, c.xMin, c.xMax);
    g.setAxisLog(GraphWidget::kYAxis, c.logY);
    // A logarithmic axis cannot start at 0. The trace never falls below 0.7, so 0.5 cuts nothing
    // off.
    g.setAxisRange(GraphWidget::kYAxis, c.logY ? 0.5 : 0, 10);
    const QImage image = shown();
    const QImage line = FullLine(g, c.samples, image.size());
    const QRect area = InnerArea(g);
    const int drawn = CountPixels(image, area, kYellowRgb);
    const int expected = CountPixels(line, area, kYellowRgb);
    // Guards the checks below: with a blank reference the tolerances would shrink to zero and an
    // equally blank graph would pass.
    ASSERT_GT(expected, 500);
    EXPECT_NEAR(drawn, expected, expected / 8);
    // The first call finds pixels the graph drew in excess, the second those it left out. With 800
    // expected pixels each may find 8.
    EXPECT_LE(StrayPixels(image, line, area, kYellowRgb), expected / 100);
    EXPECT_LE(StrayPixels(line, image, area, kYellowRgb), expected / 100);
  }
}

TEST_F(LongTraceTest, TraceReplacedAfterBeingShownIsDrawnFromItsNewValues) {
  const Samples first = Kinetic(32767, 10);
  Samples second = first;
  // This also changes the unused element at index 0, which is not plotted.
  for (double& y : second.y) y = 10 - y;  // same length, every value changed
  const int n = addTrace(first);
  // The first trace must really be drawn before it is replaced, so that anything kept from that
  // drawing would show up in the second picture.
  shown();
  g.plotXY(n, second.x, second.y, 1, second.count());
  const QImage replaced = shown();

  // A widget that has never held the first trace. The pictures must match in every pixel, axes
  // included, so its size, ranges and colour repeat the fixture's.
  GraphWidget fresh;
  fresh.resize(600, 400);
  fresh.setAxisRange(GraphWidget::kXAxis, 0, 10);
  fresh.setAxisRange(GraphWidget::kYAxis, 0, 10);
  fresh.show();
  const int m = fresh.addPlot();
  fresh.setPlotLineColor(m, kYellow);
  fresh.plotXY(m, second.x, second.y, 1, second.count());
  fresh.replotNow();
  EXPECT_EQ(replaced, fresh.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

TEST_F(LongTraceTest, ImageOfAGraphNotYetDrawnHoldsItsTraces) {
  GraphWidget hidden;  // never shown, never replotted: a copy of the graph is its only drawing
  hidden.resize(600, 400);
  hidden.setAxisRange(GraphWidget::kXAxis, 0, 10);
  hidden.setAxisRange(GraphWidget::kYAxis, 0, 10);
  const int n = hidden.addPlot();
  hidden.setPlotLineColor(n, kYellow);
  const Samples s = Kinetic(32767, 10);
  hidden.plotXY(n, s.x, s.y, 1, s.count());

  const QImage image = hidden.toPixmap(900, 600).toImage().convertToFormat(QImage::Format_RGB32);
  // Start values that any yellow pixel replaces. If there is none, right - left is -901 and the
  // check fails as it should.
  int left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != kYellowRgb) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  EXPECT_GT(right - left, 700);  // the trace runs across the copy's plot area
}

TEST_F(LongTraceTest, PressOnACrowdedTraceHitsItsNearestSample) {
  Samples flat;
  std::mt19937 random(5);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  // There are 3000 samples to an X unit of at most 60 pixels, so at least 50 share each pixel
  // column, all within 0.05 of Y = 5.
  for (int i = 0; i < 30000; ++i) flat.add(i / 3000.0, 5 + noise(random));
  addTrace(flat);
  shown();
  QWidget* area = g.findChild<QWidget*>("plotArea");
  ASSERT_NE(area, nullptr);
  int hitPlot = -1, hitPoint = -1, missed = 0;
  QObject::connect(&g, &GraphWidget::plotMouseDown, [&](int, int, double, double, int p, int i) {
    hitPlot = p;
    hitPoint = i;
  });
  QObject::connect(&g, &GraphWidget::plotAreaMouseDown, [&] { ++missed; });
  auto press = [&](double x, double y) {
    const QPointF pos(g.axisToPixel(GraphWidget::kXAxis, x), g.axisToPixel(GraphWidget::kYAxis, y));
    QMouseEvent e(QEvent::MouseButtonPress, pos, area->mapToGlobal(pos), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &e);
  };

  press(4, 5);
  EXPECT_EQ(hitPlot, 0);
  // X units per pixel. The hit may be up to two pixels from X = 4, since many samples lie equally
  // close to the press.
  const double pixelWidth = 10 / (g.axisToPixel(1, 10) - g.axisToPixel(1, 0));
  // The signal counts points from 0 and plotX from 1, hence the + 1 on the point and plot 1 for
  // the reported plot 0.
  EXPECT_NEAR(g.plotX(1, hitPoint + 1), 4, 2 * pixelWidth);
  EXPECT_EQ(missed, 0);
  press(4, 7);  // well clear of the band
  EXPECT_EQ(missed, 1);
}

TEST_F(LongTraceTest, XNotAscendingIsDrawnInTheOrderGiven) {
  Samples loop;  // out along y = 2, back along y = 8
  for (int i = 0; i <= 4000; ++i) loop.add(1 + 8.0 * i / 4000, 2);
  // Starts at X = 9, where the first half ended, so the two halves are joined by one upright line.
  // Sorted by X, the trace would jump between 2 and 8 all along and fill the middle.
  for (int i = 0; i <= 4000; ++i) loop.add(9 - 8.0 * i / 4000, 8);
  addTrace(loop);
  const QImage image = shown();
  const QRect area = InnerArea(g);
  // Counts over three rows, because cutting the position to a whole pixel may miss the drawn row
  // by one.
  auto rowCount = [&](double y) {
    const int row = static_cast<int>(g.axisToPixel(GraphWidget::kYAxis, y));
    return CountPixels(image, QRect(area.left(), row - 1, area.width(), 3), kYellowRgb);
  };
  const int span = static_cast<int>(g.axisToPixel(1, 9) - g.axisToPixel(1, 1));
  EXPECT_GE(rowCount(2), span - 2);
  EXPECT_GE(rowCount(8), span - 2);
  EXPECT_LE(rowCount(5), 6);  // only the turn at X = 9 crosses the middle
}

}  // namespace
}  // namespace graph
