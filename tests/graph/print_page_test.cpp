// The printed graph page laid out on a recording canvas: traces, axes, titles, the residual band
// and the comments block.

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graph/graph_state.h"
#include "graph/graph_window.h"
#include "graph/print_page.h"

namespace graph {
namespace {

// A page of 1000 x 2000 units; every character 10 wide, lines 20 high.
class RecordingCanvas : public PrintCanvas {
 public:
  struct Line {
    double x1, y1, x2, y2;
    std::int32_t color;
    int width;
  };
  struct Polyline {
    std::vector<double> xy;
    std::int32_t color;
    int width;
  };
  struct Text {
    double x, y;
    QString text;
    bool bold;
    QString font;
    std::int32_t color;
    int page;
  };

  double pageWidth() const override { return 1000; }
  double pageHeight() const override { return 2000; }
  double textWidth(const QString& text) override {
    qsizetype widest = 0;
    for (const QString& l : text.split(QLatin1Char('\n'))) widest = std::max(widest, l.size());
    return 10.0 * static_cast<double>(widest);
  }
  double textHeight() override { return 20; }
  void setBold(bool b) override { bold_ = b; }
  bool bold() const override { return bold_; }
  void setFontName(const QString& n) override { font_ = n; }
  QString fontName() const override { return font_; }
  void setTextColor(std::int32_t c) override { color_ = c; }
  std::int32_t textColor() const override { return color_; }
  void setLineWidth(int w) override { width_ = w; }
  int lineWidth() const override { return width_; }
  void drawLine(double x1, double y1, double x2, double y2, std::int32_t c) override {
    lines.push_back({x1, y1, x2, y2, c, width_});
  }
  void drawPolyline(const std::vector<double>& xy, std::int32_t c) override {
    polylines.push_back({xy, c, width_});
  }
  void drawText(double x, double y, const QString& t) override {
    texts.push_back({x, y, t, bold_, font_, color_, page});
  }
  void newPage() override { ++page; }

  const Text* find(const QString& t) const {
    for (const Text& x : texts) {
      if (x.text == t) return &x;
    }
    return nullptr;
  }
  std::vector<QString> textsFrom(std::size_t first) const {
    std::vector<QString> out;
    for (std::size_t i = first; i < texts.size(); ++i) out.push_back(texts[i].text);
    return out;
  }

  std::vector<Line> lines;
  std::vector<Polyline> polylines;
  std::vector<Text> texts;
  int page = 1;

 private:
  bool bold_ = false;
  QString font_ = QStringLiteral("Arial");
  std::int32_t color_ = 0;
  int width_ = 1;
};

PrintedGraph LinearGraph(double xMin, double xMax, double yMin, double yMax) {
  PrintedGraph g;
  g.X = {xMin, xMax, false, (xMax - xMin) / 5, QStringLiteral("Time (s)"), 0};
  g.Y = {yMin, yMax, false, (yMax - yMin) / 5, QStringLiteral("UA"), 0};
  g.WindowMode = kKineticsWindow;
  g.Date = QStringLiteral("12/03/2024");
  g.Time = QStringLiteral("10:11:12");
  return g;
}

// Shows slots in the given legend order, each a straight line from (0, k) to (10, k).
data::PlotSet Plots(std::initializer_list<int> order) {
  data::PlotSet set;
  int i = 0;
  for (int k : order) {
    set.SlotOrder[static_cast<std::size_t>(++i)] = static_cast<std::int16_t>(k);
    data::DataSet& s = set.Slot[static_cast<std::size_t>(k)];
    s.X = {0, 0, 10};
    s.Y = {0, 1.0 * k, 1.0 * k};
    s.PointCount = 2;
    s.FileName = "/data/run" + std::to_string(k) + ".fxw";
  }
  set.PlotCount = static_cast<std::int16_t>(i);
  return set;
}

class PrintPageTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGraphState(); }
  void TearDown() override { ResetGraphState(); }
  RecordingCanvas canvas;
};

TEST_F(PrintPageTest, TracesInLegendOrderWithWidthsInBlackAndWhite) {
  const data::PlotSet set = Plots({3, 1, 7});
  ASSERT_TRUE(PrintGraphPage(canvas, set, LinearGraph(0, 10, 0, 10), false, false));
  ASSERT_EQ(canvas.polylines.size(), 3u);
  const double x0 = 140, yb = 1000, yt = 80;
  for (int i = 0; i < 3; ++i) {
    const int k = std::vector<int>{3, 1, 7}[static_cast<std::size_t>(i)];
    const auto& p = canvas.polylines[static_cast<std::size_t>(i)];
    EXPECT_EQ(p.width, i + 2);
    EXPECT_EQ(p.color, 0);
    EXPECT_DOUBLE_EQ(p.xy[0], x0);
    EXPECT_DOUBLE_EQ(p.xy[1], yb + (yt - yb) * k / 10.0);
  }

  canvas = RecordingCanvas();
  ASSERT_TRUE(PrintGraphPage(canvas, set, LinearGraph(0, 10, 0, 10), false, true));
  ASSERT_EQ(canvas.polylines.size(), 3u);
  EXPECT_EQ(canvas.polylines[0].width, 1);
  EXPECT_EQ(canvas.polylines[0].color, gTraceColors[3]);
  EXPECT_EQ(canvas.polylines[2].color, gTraceColors[7]);
}

// What lies outside the axes' range is cut off at the frame, as the screen cuts it: a segment
// leaving the frame ends on its edge and one coming back starts there; nothing runs along it.
TEST_F(PrintPageTest, TracesAreClippedAtTheFrame) {
  // The page of LinearGraph(0, 10, 0, 10): x 0..10 on 140..960, y 0..10 on 1000..80.
  const auto page = [](std::initializer_list<double> xy) {
    std::vector<double> out;
    bool isX = true;
    for (double v : xy) {
      out.push_back(isX ? 140 + 82 * v : 1000 - 92 * v);
      isX = !isX;
    }
    return out;
  };
  struct Case {
    const char* name;
    std::vector<double> x, y;  // samples
    std::vector<std::vector<double>> drawn;
  } const cases[] = {
      {"out through the top and back in",
       {2, 4, 6},
       {5, 15, 5},
       {page({2, 5, 3, 10}), page({5, 10, 6, 5})}},
      {"across the whole frame", {-5, 15}, {5, 5}, {page({0, 5, 10, 5})}},
      {"never inside", {-5, 5, 20}, {5, 50, -3}, {}},
      {"in through a corner's side, out through the bottom",
       {-2, 2, 4},
       {6, 6, -4},
       {page({0, 6, 2, 6, 3.2, 0})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data::PlotSet set = Plots({1});
    set.Slot[1].X = {0};
    set.Slot[1].Y = {0};
    set.Slot[1].X.insert(set.Slot[1].X.end(), c.x.begin(), c.x.end());
    set.Slot[1].Y.insert(set.Slot[1].Y.end(), c.y.begin(), c.y.end());
    set.Slot[1].PointCount = static_cast<std::int32_t>(c.x.size());
    canvas = RecordingCanvas();
    ASSERT_TRUE(PrintGraphPage(canvas, set, LinearGraph(0, 10, 0, 10), false, true));
    ASSERT_EQ(canvas.polylines.size(), c.drawn.size());
    for (std::size_t k = 0; k < c.drawn.size(); ++k) {
      ASSERT_EQ(canvas.polylines[k].xy.size(), c.drawn[k].size()) << k;
      for (std::size_t i = 0; i < c.drawn[k].size(); ++i)
        EXPECT_NEAR(canvas.polylines[k].xy[i], c.drawn[k][i], 1e-9) << k << ", " << i;
    }
  }
}

// A shot rising from 0.1 to 3.1 V, zoomed to 0.05 - 0.3 s and 1.0 - 2.5 V: the rise crosses the
// top of the frame once and the plateau at 3.1 V, above the range, is not drawn at all.
TEST_F(PrintPageTest, AZoomedRiseLeavesThroughTheTopWithNoLineAlongIt) {
  data::PlotSet set = Plots({1});
  data::DataSet& rise = set.Slot[1];
  rise.X = {0};
  rise.Y = {0};
  for (int i = 0; i <= 300; ++i) {
    const double t = i * 0.001;
    rise.X.push_back(t);
    rise.Y.push_back(0.1 + 3.0 * (1 - std::exp(-t / 0.05)));
  }
  rise.PointCount = 301;
  ASSERT_TRUE(PrintGraphPage(canvas, set, LinearGraph(0.05, 0.3, 1.0, 2.5), false, true));
  ASSERT_FALSE(canvas.polylines.empty());
  const double x0 = 140, x1 = 960, yt = 80, yb = 1000;
  int onTop = 0;
  for (const auto& p : canvas.polylines) {
    for (std::size_t i = 0; i + 1 < p.xy.size(); i += 2) {
      EXPECT_GE(p.xy[i], x0 - 1e-9);
      EXPECT_LE(p.xy[i], x1 + 1e-9);
      EXPECT_GE(p.xy[i + 1], yt - 1e-9);
      EXPECT_LE(p.xy[i + 1], yb + 1e-9);
      if (std::abs(p.xy[i + 1] - yt) < 1e-6) ++onTop;
    }
  }
  EXPECT_EQ(onTop, 1) << "one point where the rise leaves through the top, no line along it";
}

TEST_F(PrintPageTest, TicksOnMultiplesOfTheStepAndLogarithmicDecades) {
  // A zoomed Y range: the ticks fall where the screen shows them, on the multiples of the step,
  // not from the minimum up.
  PrintedGraph g = LinearGraph(0, 10, 0.013, 0.5);
  g.X.Interval = 2;
  g.Y.Interval = 0.1;
  ASSERT_TRUE(PrintGraphPage(canvas, Plots({1}), g, false, true));
  for (const char* label : {"0.1", "0.2", "0.3", "0.4", "0.5"}) {
    EXPECT_TRUE(canvas.find(label)) << label;
  }
  EXPECT_FALSE(canvas.find("0.013"));
  EXPECT_FALSE(canvas.find("0.113"));
  // Y labels right-aligned left of their ticks, vertically centred.
  const double x0 = 140, x1 = 960, yb = 1000, yt = 80, lx = 0.01 * (yb - yt);
  const double ly = 0.01 * (x1 - x0);
  const auto* y = canvas.find("0.1");
  ASSERT_TRUE(y);
  EXPECT_NEAR(y->x + 10.0 * 3, x0 - 1.2 * ly, 1e-9);
  EXPECT_NEAR(y->y + 10, yb + (0.1 - 0.013) * (yt - yb) / (0.5 - 0.013), 1e-3);

  // Decades at equal distances across the frame: 0.01 at its left edge, 10 at its right; from a
  // limit between decades, the next decade up.
  g.X.Log = true;
  g.X.Interval = 1;
  for (const double xMin : {0.01, 0.02}) {
    RecordingCanvas page;
    g.X.Min = xMin;
    ASSERT_TRUE(PrintGraphPage(page, Plots({1}), g, false, true));
    EXPECT_EQ(page.find("0.01") != nullptr, xMin == 0.01) << xMin;
    EXPECT_FALSE(page.find("0.02")) << xMin;
    if (xMin != 0.01) continue;
    const char* decades[] = {"0.01", "0.1", "1", "10"};
    for (int i = 0; i < 4; ++i) {
      const auto* t = page.find(decades[i]);
      ASSERT_TRUE(t) << decades[i];
      const double tick = x0 + (x1 - x0) * i / 3.0;
      EXPECT_NEAR(t->x + 5.0 * t->text.size(), tick, 1e-3) << decades[i];  // centred on the tick
      EXPECT_NEAR(t->y, yb + 1.2 * lx, 1e-9);
    }
  }
  // Small decades keep their value, whatever the interval.
  RecordingCanvas small;
  g.X.Min = 1e-5;
  ASSERT_TRUE(PrintGraphPage(small, Plots({1}), g, false, true));
  EXPECT_TRUE(small.find("1e-5"));
}

TEST_F(PrintPageTest, AxisTitlesAndTheVerticalYTitle) {
  PrintedGraph g = LinearGraph(0, 10, 0, 10);
  g.Y.Caption = QStringLiteral("Time (s)");
  g.X.Caption = QStringLiteral("Wavelength");
  ASSERT_TRUE(PrintGraphPage(canvas, Plots({1}), g, false, true));

  const auto* x = canvas.find("Wavelength");
  ASSERT_TRUE(x);
  EXPECT_DOUBLE_EQ(x->x + 50, (140 + 960) / 2.0);
  EXPECT_DOUBLE_EQ(x->y, 1000 + 0.02 * 2000);

  // One character per line, "(" and ")" as blanks, the column centred on the frame and on a
  // vertical line 0.02 W plus half the widest character left of the leftmost label ("10").
  const std::vector<QString> expected = {"T", "i", "m", "e", " ", " ", "s", " "};
  std::size_t at = 0;
  while (at < canvas.texts.size() && canvas.texts[at].text != "T") ++at;
  ASSERT_LT(at + 8, canvas.texts.size() + 1);
  const double leftmost = 140 - 1.2 * 8.2 - 20;
  for (std::size_t i = 0; i < 8; ++i) {
    const auto& t = canvas.texts[at + i];
    EXPECT_EQ(t.text, expected[i]) << i;
    EXPECT_NEAR(t.x + 5, leftmost - 20 - 5, 1e-9) << i;
    EXPECT_NEAR(t.y, (1000 + 80 - 8 * 20) / 2.0 + 20.0 * static_cast<double>(i), 1e-9) << i;
  }
}

TEST_F(PrintPageTest, LogarithmicAxisWithLimitAtOrBelowZeroPrintsNothing) {
  PrintedGraph g = LinearGraph(0, 10, 1, 10);
  g.X.Log = true;
  EXPECT_FALSE(PrintGraphPage(canvas, Plots({1}), g, true, true));
  EXPECT_TRUE(canvas.lines.empty());
  EXPECT_TRUE(canvas.texts.empty());

  // A sample without logarithm leaves out only the segments that touch it.
  g = LinearGraph(0, 10, 0.1, 100);
  g.Y.Log = true;
  data::PlotSet set = Plots({1});
  set.Slot[1].X = {0, 1, 2, 3, 4, 5};
  set.Slot[1].Y = {0, 1, 10, -1, 10, 1};
  set.Slot[1].PointCount = 5;
  ASSERT_TRUE(PrintGraphPage(canvas, set, g, false, true));
  ASSERT_EQ(canvas.polylines.size(), 2u);
  EXPECT_EQ(canvas.polylines[0].xy.size(), 4u);
  EXPECT_EQ(canvas.polylines[1].xy.size(), 4u);
}

TEST_F(PrintPageTest, CommentsBlockHeadingsAndStoppedFlowTexts) {
  data::PlotSet set = Plots({3, 1});
  set.Slot[3].Header.Comment = "first line\r\nsecond";
  set.Slot[1].FileName = "/data/r\xE9sum\xC3\xA9.fxw";  // a code page's byte, then UTF-8
  set.Slot[1].Header.SfTitle = "HVX-60";
  set.Slot[1].Header.SfSequence = "Ph 1  100 ul";
  set.Slot[1].Header.SfConfig = "Cuvette FC-15";
  ASSERT_TRUE(PrintGraphPage(canvas, set, LinearGraph(0, 10, 0, 10), true, true));

  const auto* header =
      canvas.find("Flux-Ora Software V1.08   Date : 12/03/2024   Time :  10:11:12");
  ASSERT_TRUE(header);
  EXPECT_DOUBLE_EQ(header->x, 50);
  EXPECT_DOUBLE_EQ(header->y, 1100);
  EXPECT_TRUE(header->bold);
  const std::size_t first = static_cast<std::size_t>(header - canvas.texts.data());
  const std::vector<QString> block = {
      "Flux-Ora Software V1.08   Date : 12/03/2024   Time :  10:11:12",
      " ",
      "PLOT 3 COMMENTS : ",
      "File name : /data/run3.fxw",
      "first line",
      "second",
      "",
      "PLOT 1 COMMENTS : ",
      QString::fromUtf8("File name : /data/r\xC3\xA9sum\xC3\xA9.fxw"),
      "",
      "Stopped flow sequence :  (HVX-60)",
      "Ph 1  100 ul",
      "",
      "Cuvette FC-15",
      ""};
  EXPECT_EQ(canvas.textsFrom(first), block);

  struct Where {
    const char* text;
    double x;
    bool bold;
    std::int32_t color;
  };
  for (const Where& w : {Where{"PLOT 3 COMMENTS : ", 50, true, gTraceColors[3]},
                         Where{"File name : /data/run3.fxw", 70, false, gTraceColors[3]},
                         Where{"second", 70, false, gTraceColors[3]},
                         Where{"PLOT 1 COMMENTS : ", 50, true, gTraceColors[1]},
                         Where{"Stopped flow sequence :  (HVX-60)", 70, false, gTraceColors[1]},
                         Where{"Ph 1  100 ul", 90, false, gTraceColors[1]},
                         Where{"Cuvette FC-15", 70, false, gTraceColors[1]}}) {
    const auto* t = canvas.find(w.text);
    ASSERT_TRUE(t) << w.text;
    EXPECT_DOUBLE_EQ(t->x, w.x) << w.text;
    EXPECT_EQ(t->bold, w.bold) << w.text;
    EXPECT_EQ(t->color, w.color) << w.text;
  }
  EXPECT_EQ(canvas.find("Ph 1  100 ul")->font, "Courier New");
  EXPECT_EQ(canvas.find("Cuvette FC-15")->font, "Arial");

  // One plot: "COMMENTS : "; black and white: black headings; no stopped-flow title, no line.
  canvas = RecordingCanvas();
  ASSERT_TRUE(PrintGraphPage(canvas, Plots({5}), LinearGraph(0, 10, 0, 10), true, false));
  ASSERT_TRUE(canvas.find("COMMENTS : "));
  EXPECT_EQ(canvas.find("COMMENTS : ")->color, 0);
  for (const auto& t : canvas.texts)
    EXPECT_FALSE(t.text.startsWith("Stopped flow")) << t.text.toStdString();

  // Graph only: frame, axes and traces, and no header line.
  canvas = RecordingCanvas();
  ASSERT_TRUE(PrintGraphPage(canvas, Plots({5}), LinearGraph(0, 10, 0, 10), false, false));
  EXPECT_FALSE(canvas.polylines.empty());
  for (const auto& t : canvas.texts)
    EXPECT_FALSE(t.text.startsWith("Flux-Ora")) << t.text.toStdString();
  EXPECT_FALSE(canvas.find("COMMENTS : "));
}

TEST_F(PrintPageTest, ResidualBandAboveTheGraphInTheAnalysisWindow) {
  PrintedGraph g = LinearGraph(0, 10, 0, 10);
  g.WindowMode = kAnalysisWindow;
  g.ResidualSlot = 2;
  g.ResidualY = {-1, 1, false, 0.5, QString(), 255};
  g.ResidualX.Color = 65280;
  const std::vector<double> rx = {0, 0, 5, 10}, ry = {0, -2, 0.5, 0};
  g.ResidualXs = &rx;
  g.ResidualYs = &ry;
  data::PlotSet set = Plots({2});
  set.Slot[2].PointCount = 3;
  ASSERT_TRUE(PrintGraphPage(canvas, set, g, false, true));

  // Main frame from 0.17 H; the band between 0.04 H and 0.14 H.
  auto hasLine = [&](double x1, double y1, double x2, double y2, std::int32_t color, int width) {
    return std::any_of(canvas.lines.begin(), canvas.lines.end(), [&](const auto& l) {
      return l.x1 == x1 && l.y1 == y1 && l.x2 == x2 && l.y2 == y2 && l.color == color &&
             l.width == width;
    });
  };
  EXPECT_TRUE(hasLine(140, 340, 960, 340, 0, 1));      // top of the main frame
  EXPECT_TRUE(hasLine(140, 280, 960, 280, 65280, 3));  // band's X axis in its own colour
  EXPECT_TRUE(hasLine(140, 280, 140, 80, 255, 3));     // band's Y axis
  // Zero line across the positive tail of the residual X, in the slot's colour.
  EXPECT_TRUE(hasLine(550, 180, 960, 180, gTraceColors[2], 1));
  // The residual trace, clamped to the band.
  ASSERT_EQ(canvas.polylines.size(), 2u);
  EXPECT_DOUBLE_EQ(canvas.polylines[1].xy[1], 280);
  // Other windows never print the band.
  canvas = RecordingCanvas();
  g.WindowMode = kKineticsWindow;
  ASSERT_TRUE(PrintGraphPage(canvas, set, g, false, true));
  EXPECT_TRUE(hasLine(140, 80, 960, 80, 0, 1));
  EXPECT_EQ(canvas.polylines.size(), 1u);
}

TEST_F(PrintPageTest, WrappedTextBreaksAtBlanksAndKeepsParagraphs) {
  struct Case {
    const char* what;
    std::string text;
    double margin;
    bool keep;
    std::vector<QString> lines;
  };
  // The page is 1000 wide: 90 characters fit after a margin of 100.
  const std::string word70(70, 'w');
  const std::string long120(120, 'z');
  const Case cases[] = {
      {"fits on one line", "short text", 100, false, {"short text"}},
      {"a line break always splits", "one\r\ntwo", 100, false, {"one", "two"}},
      {"a lone CR or LF too", "a\rb\nc", 100, true, {"a", "b", "c"}},
      {"an empty paragraph is an empty line", "a\r\n\r\nb", 100, true, {"a", "", "b"}},
      {"breaks after the last blank that fits",
       word70 + " " + word70,
       100,
       true,
       {QString::fromStdString(word70 + " "), QString::fromStdString(word70)}},
      {"a word longer than the line breaks inside it",
       long120,
       100,
       true,
       {QString(90, QLatin1Char('z')), QString(30, QLatin1Char('z'))}},
      {"a blank just after the part that fits ends the line",
       std::string(90, 'a') + " b",
       100,
       true,
       {QString(90, QLatin1Char('a')) + " ", "b"}},
  };
  for (const Case& c : cases) {
    RecordingCanvas page;
    page.CurrentY = 100;
    PrintWrappedText(page, c.text, c.margin, c.keep);
    EXPECT_EQ(page.textsFrom(0), c.lines) << c.what;
    for (const auto& t : page.texts) EXPECT_EQ(t.x, c.margin) << c.what;
    EXPECT_EQ(page.CurrentY, 100 + 20.0 * static_cast<double>(c.lines.size())) << c.what;
  }

  // Text running past the bottom goes on to the next page.
  RecordingCanvas page;
  page.CurrentY = 1970;
  PrintWrappedText(page, "last\r\nnext", 0, true);
  ASSERT_EQ(page.texts.size(), 2u);
  EXPECT_EQ(page.texts[0].page, 1);
  EXPECT_EQ(page.texts[1].page, 2);
  EXPECT_EQ(page.texts[1].y, 0);
}

TEST(AxisTickValues, FallOnTheMultiplesOfTheStepTheScreenShows) {
  const auto values = [](std::initializer_list<double> v) {
    std::vector<float> out;
    for (double d : v) out.push_back(static_cast<float>(d));
    return out;
  };
  struct Case {
    const char* what;
    double min, max, interval;
    bool log;
    std::vector<float> ticks;
  } cases[] = {
      {"a zoomed Y axis", -0.2016, 3.405, 0.5, false, values({0, 0.5, 1, 1.5, 2, 2.5, 3})},
      {"a zoomed X axis", 1.088, 1.72, 0.2, false, values({1.2, 1.4, 1.6})},
      {"limits on the step", 0, 1, 0.25, false, values({0, 0.25, 0.5, 0.75, 1})},
      {"no step: the tick rule's", 1, 2, 0, false,
       values({1, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2})},
      {"a step too wide for the range: the tick rule's", 1.32, 1.44, 1, false,
       values({1.32, 1.34, 1.36, 1.38, 1.4, 1.42, 1.44})},
      {"one multiple of the step in the range: the tick rule's", 1.32, 1.44, 0.1, false,
       values({1.32, 1.34, 1.36, 1.38, 1.4, 1.42, 1.44})},
      {"decades", 0.02, 300, 1, true, values({0.1, 1, 10, 100})},
      {"no decade of a limit at 0", -1, 10, 1, true, {}},
      {"a reversed range", 2, 1, 0.1, false, {}},
  };
  for (const Case& c : cases) {
    const std::vector<float> ticks = AxisTickValues(c.min, c.max, c.interval, c.log);
    ASSERT_EQ(ticks.size(), c.ticks.size()) << c.what;
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_FLOAT_EQ(ticks[i], c.ticks[i]) << c.what;
  }
  // A step far too small for the range is widened as on the screen: some 200 ticks, not millions.
  const std::vector<float> dense = AxisTickValues(0, 1e6, 1, false);
  EXPECT_EQ(dense.size(), 201u);
  EXPECT_EQ(dense.back(), 1e6f);
}

}  // namespace
}  // namespace graph
