// The analysis window's Erase and Undo with the marker store, the Math menu, averaging, the
// integral and average value, and the change of time origin.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include "analysis/analysis_state.h"
#include "analysis/point_stream.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/processing_dialogs.h"
#include "core/app_state.h"
#include "core/numeric.h"
#include "data/binary_trace.h"
#include "data/data_state.h"
#include "data/trace_file.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/load_dispatch.h"
#include "graph/plot_transfer.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/window_registry.h"
#include "loaded_traces.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"
#include "platform/ui/colors.h"
#include "test_paths.h"

namespace analysis {
namespace {

using fxtest::MsgBoxAnswerer;
using platform::MsgResult;

// Answers the Math dialog once it shows: a and b typed, then OK (or Cancel).
void AnswerMath(const QString& a, const QString& b, bool ok = true) {
  QTimer::singleShot(0, [a, b, ok] {
    auto* d = qobject_cast<MathDialog*>(QApplication::activeModalWidget());
    if (!d) {
      ADD_FAILURE() << "no Math dialog";
      return;
    }
    d->a->setText(a);
    d->b->setText(b);
    (ok ? d->OK : d->Cancel)->click();
  });
}

class Graph1MathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAnalysisWindow();
    data::gTempFolder = dir.file("tmp");
    data::gTempFiles.Letters = "ut";
  }
  void TearDown() override {
    for (auto& [slot, window] : graph::OpenWindowsOfMode(graph::kAnalysisWindow))
      delete dynamic_cast<QWidget*>(window);
    platform::RemoveInstalledParts();
  }

  // Trace k through the points (x, y), X in s and Y in volts, for the next window.
  static void putTrace(int k, const std::vector<double>& x, const std::vector<double>& y) {
    graph::PlotExchange& ex = graph::gPlotExchange;
    data::DataSet& d = ex.Slot[static_cast<std::size_t>(k)];
    d.X.assign(1, 0.0);
    d.Y.assign(1, 0.0);
    d.X.insert(d.X.end(), x.begin(), x.end());
    d.Y.insert(d.Y.end(), y.begin(), y.end());
    d.PointCount = static_cast<std::int32_t>(x.size());
    d.FileName = "T" + std::to_string(k);
    d.Header.XUnit = "s";
    d.Header.YUnit = "Volts";
    d.Header.FirstX = static_cast<float>(x.front());
    d.Header.LastX = static_cast<float>(x.back());
    d.Header.PointCount = d.PointCount;
    d.Header.XAscending = -1;  // drawn as a line, as a text file's trace is, whichever way X runs
    ex.SlotOrder[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
  }
  // A window with the `count` traces put, showing X from xMin to xMax.
  Graph1* show(int count, double xMin, double xMax) {
    graph::gPlotExchange.PlotCount = static_cast<std::int16_t>(count);
    auto* w = dynamic_cast<Graph1*>(graph::OpenModeWindow(graph::kAnalysisWindow));
    graph::SetXAxisRange(*w->CWGraph1, xMax, xMin);
    graph::ReadAxisRange(w->state().Current, *w->CWGraph1);
    return w;
  }
  // `count` traces k = 1..count: Y = k (times `unit`) on X = 0, 1, ..., points - 1 (s), shown
  // whole.
  Graph1* open(int count, double unit = 1, int points = 11) {
    std::vector<double> x;
    for (int i = 0; i < points; ++i) x.push_back(i);
    for (int k = 1; k <= count; ++k)
      putTrace(k, x, std::vector<double>(static_cast<std::size_t>(points), k * unit));
    return show(count, 0, points - 1);
  }
  fxtest::TempDir dir;
};

TEST_F(Graph1MathTest, EraseAndUndoCarryTheMarkers) {
  Graph1* w = open(3);
  data::PlotSet& set = w->Plots();
  set.ActiveSlot = 2;
  set.Slot[2].Markers.X[1] = 3;
  set.Slot[2].Markers.Count = 1;
  MsgBoxAnswerer boxes({MsgResult::Yes, MsgResult::Yes});
  w->Remove->click();
  EXPECT_EQ(set.PlotCount, 2);
  EXPECT_TRUE(w->UndoRemove->isEnabled());
  // A second erase, of a trace without markers, replaces the store.
  w->Remove->click();
  w->UndoRemove->click();
  EXPECT_EQ(set.PlotCount, 2);
  EXPECT_EQ(set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Markers.Count, 0);
  EXPECT_FALSE(w->UndoRemove->isEnabled());

  // Undo refused with ten traces: the store and the markers stay.
  Graph1* full = open(10);
  data::PlotSet& s10 = full->Plots();
  s10.ActiveSlot = 4;
  s10.Slot[4].Markers.Count = 1;
  boxes.clear();
  boxes.answer(MsgResult::Yes);
  full->Remove->click();
  s10.Slot[4].FileName = "Newcomer";  // the slot is taken again
  s10.Slot[4].PointCount = 1;
  s10.SlotOrder[10] = 4;
  s10.PlotCount = 10;
  full->UndoRemove->click();
  EXPECT_TRUE(boxes.sawText("Too many plots on graph, can not do Undo Remove"));
  EXPECT_EQ(full->Fields.RemovedPlot.Markers.Count, 1);
  EXPECT_TRUE(full->UndoRemove->isEnabled());
}

TEST_F(Graph1MathTest, OneAndTwoTraceOperations) {
  Graph1* w = open(2);
  data::PlotSet& set = w->Plots();
  set.ActiveSlot = 1;
  AnswerMath(QStringLiteral("3"), QStringLiteral("0.5"));
  w->maF1pb->trigger();
  ASSERT_EQ(set.ActiveSlot, 3);
  EXPECT_EQ(set.Slot[3].FileName, "File3");
  EXPECT_DOUBLE_EQ(set.Slot[3].Y[5], 3.5);
  EXPECT_EQ(set.Slot[3].Header.FileKind, data::kInNoFile);

  MsgBoxAnswerer boxes;
  set.ActiveSlot = 1;
  set.SecondSlot = 0;
  w->maF1pbF2->trigger();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"You must select two files."});

  set.SecondSlot = 2;
  AnswerMath(QStringLiteral("1"), QStringLiteral("2"));
  w->maF1pbF2->trigger();
  ASSERT_EQ(set.ActiveSlot, 4);
  EXPECT_EQ(set.SecondSlot, 0);
  EXPECT_EQ(set.Slot[4].PointCount, 11);
  EXPECT_DOUBLE_EQ(set.Slot[4].Y[1], 1 + 2 * 2);
  EXPECT_EQ(set.Slot[4].FileName.rfind(data::gTempFolder, 0), 0u);  // a temporary file

  // A zero divisor: the message and no trace.
  const int before = set.PlotCount;
  data::DataSet& zero = set.Slot[1];
  for (std::size_t i = 1; i < zero.Y.size(); ++i) zero.Y[i] = 0;
  set.ActiveSlot = 2;
  set.SecondSlot = 1;
  AnswerMath(QStringLiteral("1"), QStringLiteral("0"));
  w->maF1dF2->trigger();
  EXPECT_EQ(boxes.texts().back(), "Division by zero.");
  EXPECT_EQ(set.PlotCount, before);
}

// File 1 and File 2 on one X grid (X = 0, 1, ... ms), ones but for the values given at some
// points, taken through the Math menu with both traces held by the window or with both in their
// files (huge traces, read a block at a time): the result holds at each point a.(File 1) +
// b.(File 2), or a.(File 1) / (File 2), of the two traces' own values there (NaN, an infinity or
// a spike of File 2 stays at its point), in single precision; what that precision cannot hold is
// said once, and a result it holds says nothing.
TEST_F(Graph1MathTest, SumAndRatioOfTwoTracesPointByPoint) {
  using Points = std::vector<std::pair<int, double>>;  // point, value
  struct Case {
    std::string what;
    bool huge;
    bool xPerPoint;  // the files hold an X per point, else their step
    bool sum;        // else the ratio
    const char *a, *b;
    Points f1, f2;
    std::string said;
  };
  std::vector<Case> cases;
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<const char*, double> odd[] = {
      {"NaN", std::nan("")}, {"Inf", inf}, {"-Inf", -inf}, {"1e16", 1e16}};
  for (const int where : {0, 1, 2})
    for (const auto& [name, v] : odd)
      for (const bool sum : {true, false})
        cases.push_back({std::string(name) + " in File 2", where > 0, where == 2, sum, "1", "1", {},
                         where > 0 ? Points{{3, v}, {150, v}, {15000, v}}
                                   : Points{{3, v}, {150, v}},
                         ""});
  const std::string sumSaid = "The result of a.(File 1) + b.(File 2) holds its values in single "
                              "precision, which cannot hold ";
  cases.push_back({"beyond single precision", false, false, true, "1", "0", {{5, 1e300}, {200, 1e-50}},
                   {}, sumSaid + "2 of them, among which: 1e300 (point 5) became Inf, 1e-50 "
                                 "(point 200) became 0."});
  cases.push_back({"beyond single precision", true, false, true, "1e30", "0", {{5, 1e10}}, {},
                   sumSaid + "1 of them: 1e40 (point 5) became Inf."});
  cases.push_back({"beyond single precision", true, true, false, "1e-30", "1", {{5, 1e-20}}, {},
                   "The result of a.(File 1) / (File 2) holds its values in single precision, "
                   "which cannot hold 1 of them: 1e-50 (point 5) became 0."});
  cases.push_back({"held", true, false, true, "1", "1", {{5, 2}}, {{7, 3}}, ""});

  // One case; a failed assertion ends that case only.
  const auto check = [this](const Case& c) {
    const int n = c.huge ? 20000 : 200;
    // Each trace's values, as the window holds them (a file holds single precision).
    std::vector<std::vector<double>> y(3, std::vector<double>(static_cast<std::size_t>(n) + 1, 1));
    for (int k : {1, 2})
      for (const auto& [point, v] : k == 1 ? c.f1 : c.f2)
        y[k][static_cast<std::size_t>(point)] = c.huge ? static_cast<float>(v) : v;
    Graph1* w = nullptr;
    if (c.huge) {
      for (int k : {1, 2}) {
        data::DataSetHeader h;
        h.XUnit = "s";
        h.YUnit = "Volts";
        data::TracePointWriter out;
        ASSERT_TRUE(out.open(dir.file("f" + std::to_string(k) + ".fxw"), data::kBinaryTraceFile,
                             h, {}, n, c.xPerPoint ? 0.0f : 0.001f, 0, c.xPerPoint)
                        .ok());
        for (int i = 1; i <= n; ++i) out.writePoint((i - 1) * 0.001, y[k][static_cast<std::size_t>(i)]);
        ASSERT_TRUE(out.commit().ok());
      }
      w = fxtest::LoadInNewWindow(dir, {"f1.fxw", "f2.fxw"});
      ASSERT_NE(w, nullptr);
      ASSERT_GT(w->Plots().Slot[2].Header.Decimation, 1) << "not a huge trace";
    } else {
      w = open(2, 1, n);
      for (int k : {1, 2}) w->Plots().Slot[static_cast<std::size_t>(k)].Y = y[k];
    }
    data::PlotSet& set = w->Plots();
    set.ActiveSlot = 1;
    set.SecondSlot = 2;
    MsgBoxAnswerer boxes;
    AnswerMath(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
    (c.sum ? w->maF1pbF2 : w->maF1dF2)->trigger();
    EXPECT_EQ(boxes.texts(), c.said.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{c.said});
    ASSERT_EQ(set.ActiveSlot, 3);
    // Every point of the result's file.
    data::BinaryTraceFile result;
    ASSERT_EQ(result.open(set.Slot[3].FileName), data::TraceFileError::None);
    ASSERT_EQ(result.pointCount(), n);
    std::vector<double> X(1, 0.0), Y(1, 0.0);
    ASSERT_TRUE(result.readPoints(1, 1, n, X, Y));
    const double a = std::strtod(c.a, nullptr), b = std::strtod(c.b, nullptr);
    int wrong = 0;
    for (int i = 1; i <= n; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const double want = static_cast<float>(c.sum ? a * y[1][at] + b * y[2][at] : a * y[1][at] / y[2][at]);
      const double got = Y[at];
      if (!(got == want || (std::isnan(got) && std::isnan(want))) && ++wrong <= 3)
        ADD_FAILURE() << "point " << i << ": " << got << " for " << want;
      if (!c.huge && !(set.Slot[3].Y[at] == got || (std::isnan(got) && std::isnan(set.Slot[3].Y[at]))) && ++wrong <= 3)
        ADD_FAILURE() << "point " << i << " shown as " << set.Slot[3].Y[at] << " for " << got;
    }
    EXPECT_EQ(wrong, 0);
    graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
    delete w;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what +
                 (!c.huge        ? ", in memory, "
                  : c.xPerPoint ? ", in their files with an X per point, "
                                : ", in their files, ") +
                 (c.sum ? "sum" : "ratio"));
    check(c);
  }
}

TEST_F(Graph1MathTest, AveragingAndTheTenthTrace) {
  Graph1* w = open(3);
  w->mAverage->trigger();
  data::PlotSet& set = w->Plots();
  ASSERT_EQ(set.ActiveSlot, 4);
  EXPECT_EQ(set.Slot[4].Header.Comment, "Average of 3 files");
  EXPECT_NEAR(set.Slot[4].Y[6], 2, 1e-6);

  Graph1* full = open(10);
  data::PlotSet& s10 = full->Plots();
  {
    MsgBoxAnswerer no({MsgResult::No});
    full->mAverage->trigger();
    EXPECT_EQ(s10.Slot[10].FileName, "T10");
  }
  MsgBoxAnswerer yes({MsgResult::Yes, MsgResult::Yes});
  full->mAverage->trigger();
  ASSERT_EQ(yes.shown().size(), 2u);  // the question, then the erase's unsaved-data question
  EXPECT_EQ(s10.ActiveSlot, 10);
  EXPECT_EQ(s10.PlotCount, 10);
  EXPECT_EQ(s10.Slot[10].Header.Comment, "Average of 10 files");
  EXPECT_NEAR(s10.Slot[10].Y[1], 5.5, 1e-5);
}

// The average of traces whose sum passes single precision, the precision of each step's sum,
// is kept as a running mean; values beyond single precision cannot be averaged into it: the
// average is refused with its reason and nothing is added.
TEST_F(Graph1MathTest, AveragingValuesNearTheLimitsOfSinglePrecision) {
  Graph1* w = open(3, 1e38);  // 1, 2 and 3 x 1e38: their sum 6e38 passes 3.4e38
  MsgBoxAnswerer boxes;
  w->mAverage->trigger();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
  data::PlotSet& set = w->Plots();
  ASSERT_EQ(set.ActiveSlot, 4);
  for (int i = 1; i <= set.Slot[4].PointCount; ++i)
    EXPECT_NEAR(set.Slot[4].Y[i] / 2e38, 1, 1e-6) << i;

  Graph1* beyond = open(3, 1e300);
  beyond->mAverage->trigger();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The traces hold values beyond the range of "
                                                    "the single-precision points of an average."});
  EXPECT_EQ(beyond->Plots().PlotCount, 3);
}

TEST_F(Graph1MathTest, IntegralAverageValueAndTimeOrigin) {
  Graph1* w = open(1);
  data::PlotSet& set = w->Plots();
  for (int i = 1; i <= 11; ++i) set.Slot[1].Y[i] = i - 1;  // Y = X
  w->bVertLines();
  w->Fields.VertLines[1].X = 0;
  w->Fields.VertLines[2].X = 2;
  w->mIntegral->trigger();
  EXPECT_EQ(w->TextInt->text(), QStringLiteral("2"));
  EXPECT_EQ(w->PanelInt->title(), QStringLiteral("Integral (1-2)"));
  EXPECT_TRUE(w->PanelInt->isVisibleTo(w));
  // The value reads on its background whatever the trace's colour (slot 1 is pale yellow on
  // the plot area); the colour is shown beside it.
  const QPalette shown = w->TextInt->palette();
  EXPECT_GE(
      platform::ContrastRatio(shown.color(QPalette::WindowText), shown.color(QPalette::Window)),
      4.5);
  auto* swatch = w->PanelInt->findChild<QLabel*>(QStringLiteral("SwatchInt"));
  ASSERT_NE(swatch, nullptr);
  EXPECT_EQ(swatch->palette().color(QPalette::Window),
            platform::BgrToQColor(graph::gTraceColors[static_cast<std::size_t>(set.ActiveSlot)]));
  w->mAverageValue->trigger();
  EXPECT_EQ(w->TextInt->text(), QStringLiteral("1"));
  w->CloseInt->click();
  EXPECT_FALSE(w->PanelInt->isVisibleTo(w));

  MsgBoxAnswerer boxes;
  w->Fields.VertLines[2].X = 0.5;
  w->mIntegral->trigger();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{
                               "There are not enougth points between vertical lines 1 and 2."});

  // 2 s earlier: from -2 to 8 s, same Y.
  AnswerMath(QString(), QStringLiteral("2"));
  w->mChangeT0->trigger();
  EXPECT_EQ(set.Slot[1].X[1], -2);
  EXPECT_EQ(set.Slot[1].X[11], 8);
  EXPECT_EQ(set.Slot[1].Header.FirstX, -2);
  EXPECT_EQ(set.Slot[1].Y[11], 10);
}

// The Integral with base line 1 shown, and the Average Value, of a trace whose X decrease are
// those of the same points with X increasing: the integral of the other sign, the same mean.
TEST_F(Graph1MathTest, IntegralWithABaseLineAndAverageValueWhicheverWayXRuns) {
  const struct {
    const char* what;
    std::vector<double> x, y;
    float slope, offset;     // base line 1
    double integral, mean;  // with X increasing, the base line off the integral
  } cases[] = {{"Y = 3 over a line at 1", {0, 1, 2}, {3, 3, 3}, 0, 1, 6 - 2, 3},
               {"Y = X over a sloped line", {0, 1, 2}, {0, 1, 2}, 0.5f, 0.25f, 2 - 1.5, 1},
               {"uneven X", {0, 0.5, 2}, {1, 2, 4}, -1, 2, 0.75 + 4.5 - 2, 5.25 / 2}};
  for (const auto& c : cases) {
    for (const bool down : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (down ? ", X decreasing" : ", X increasing"));
      putTrace(1, down ? std::vector<double>(c.x.rbegin(), c.x.rend()) : c.x,
               down ? std::vector<double>(c.y.rbegin(), c.y.rend()) : c.y);
      Graph1* w = show(1, -1, 4);
      w->bVertLines();
      w->Fields.VertLines[1].X = c.x.front();
      w->Fields.VertLines[2].X = c.x.back();
      w->Fields.BaselineShown[1] = -1;
      w->Fields.BaselineSlope[1] = c.slope;
      w->Fields.BaselineOffset[1] = c.offset;
      MsgBoxAnswerer boxes;
      w->mIntegral->trigger();
      EXPECT_EQ(w->TextInt->text().toStdString(),
                core::FormatSignificant(down ? -c.integral : c.integral, 6, true));
      w->mAverageValue->trigger();
      EXPECT_EQ(w->TextInt->text().toStdString(), core::FormatSignificant(c.mean, 6, true));
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
      graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
      delete w;
    }
  }
}

// Large finite data whose integral or mean is a number give that number, not "Inf": over the
// displayed range and between the lines, with and without a base line taken off.
TEST_F(Graph1MathTest, IntegralAndAverageValueOfLargeDataAreTheirValues) {
  struct Case {
    const char* name;
    bool average;
    double y;         // every point, on X = 0, 1, ..., 39
    double from, to;  // the vertical lines; from > to: the lines off (the range 0..39)
    bool baseline;    // a base line Y = 0 shown, taken off the integral
    double expected;
  };
  const Case cases[] = {
      {"average, 40 points of 1e307", true, 1e307, 1, 0, false, 1e307},
      {"average between the lines", true, 1.5e308, 2, 30, false, 1.5e308},
      {"integral between the lines", false, 1e307, 0, 10, false, 1e308},
      {"integral with the base line off", false, 1e308, 5, 6, true, 1e308},
      {"integral of ordinary data", false, 2, 1, 0, false, 78},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Graph1* w = open(1, c.y, 40);
    if (c.from < c.to) {
      w->bVertLines();
      w->Fields.VertLines[1].X = c.from;
      w->Fields.VertLines[2].X = c.to;
    }
    if (c.baseline) {
      w->Fields.BaselineShown[1] = -1;
      w->Fields.BaselineSlope[1] = 0;
      w->Fields.BaselineOffset[1] = 0;
    }
    MsgBoxAnswerer boxes;
    (c.average ? w->mAverageValue : w->mIntegral)->trigger();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
    EXPECT_EQ(w->TextInt->text().toStdString(), core::FormatSignificant(c.expected, 6, true));
    graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
    delete w;
  }
}

}  // namespace
}  // namespace analysis

namespace analysis {
namespace {

TEST_F(Graph1MathTest, TimeOriginInMillisecondsMovesHeadersInSeconds) {
  Graph1* w = open(1);
  w->mMilliUnitX->trigger();
  data::PlotSet& set = w->Plots();
  ASSERT_NE(set.XMilli, 0);
  AnswerMath(QString(), QStringLiteral("2000"));
  w->mChangeT0->trigger();
  EXPECT_DOUBLE_EQ(set.Slot[1].X[1], -2000);
  EXPECT_DOUBLE_EQ(set.Slot[1].X[11], 8000);
  EXPECT_FLOAT_EQ(set.Slot[1].Header.FirstX, -2);
  EXPECT_FLOAT_EQ(set.Slot[1].Header.LastX, 8);
}

// A huge trace zoomed in until every point of the range is held (Decimation 1) is still a
// trace in its file: the new origin is written into the file, so that zooming out or reading
// the file again finds it.
TEST_F(Graph1MathTest, TimeOriginOfAZoomedHugeTraceReachesItsFile) {
  for (std::int16_t kind : {data::kBinaryTraceFile, data::kAsciiTraceFile}) {
    SCOPED_TRACE(kind);
    const std::string name = kind == data::kBinaryTraceFile ? "huge.fxw" : "huge.fxa";
    const std::string path = dir.file(name);
    {
      data::DataSetHeader h;
      h.XUnit = "s";
      h.YUnit = "Volts";
      data::TracePointWriter out;
      ASSERT_TRUE(out.open(path, kind, h, {}, 20000, 0.001f, 0, false).ok());
      for (int i = 0; i < 20000; ++i) out.writePoint(i * 0.001, 2.0 * i);
      ASSERT_TRUE(out.commit().ok());
    }
    Graph1* w = fxtest::LoadInNewWindow(dir, {name});
    ASSERT_NE(w, nullptr);
    data::PlotSet& set = w->Plots();
    ASSERT_EQ(set.Slot[1].FileName, path);
    ASSERT_EQ(set.Slot[1].Header.Decimation, 20);

    // Zoom to 5 .. 5.5 s: 500 points, all read.
    w->state().Previous = w->state().Current;
    double xMax = 5.5, xMin = 5;
    graph::SetXAxisRange(*w->CWGraph1, xMax, xMin);
    graph::ReadAxisRange(w->state().Current, *w->CWGraph1);
    w->bChgeScale();
    ASSERT_EQ(set.Slot[1].Header.Decimation, 1);

    AnswerMath(QString(), QStringLiteral("2"));
    w->mChangeT0->trigger();
    EXPECT_FLOAT_EQ(set.Slot[1].Header.FirstX, -2);
    EXPECT_NEAR(set.Slot[1].X[1], 3, 0.01);
    const data::TraceReadResult back = data::ReadTraceFile(path);
    ASSERT_TRUE(back.ok()) << back.message;
    EXPECT_NEAR(back.trace.Header.FirstX, -2, 1e-6);
    EXPECT_NEAR(back.trace.Header.LastX, 17.999, 1e-3);
  }
}

TEST_F(Graph1MathTest, MathDialogStartsAtOneAndMinusOneAndCancelKeepsValues) {
  fit::gProcessingParams.MathA = 0;
  fit::gProcessingParams.MathB = 0;
  MathDialog d;
  EXPECT_EQ(d.a->text(), QStringLiteral("1"));
  EXPECT_EQ(d.b->text(), QStringLiteral("-1"));
  d.a->setText(QStringLiteral("7"));
  d.Cancel->click();
  EXPECT_EQ(core::gDialogResult, -1);
  EXPECT_EQ(fit::gProcessingParams.MathA, 1);
  MathDialog again;
  again.a->setText(QStringLiteral("2.5e1"));
  again.OK->click();
  EXPECT_EQ(core::gDialogResult, 0);
  EXPECT_EQ(fit::gProcessingParams.MathA, 25);
}

// The Y of every point of a result's file.
std::vector<double> ResultY(const std::string& path) {
  data::BinaryTraceFile result;
  std::vector<double> X(1, 0.0), Y(1, 0.0);
  if (result.open(path) != data::TraceFileError::None ||
      !result.readPoints(1, 1, result.pointCount(), X, Y))
    ADD_FAILURE() << "cannot read " << path;
  return Y;
}

// Both traces with several points at one X, through the Math menu: each point of File 1's run
// meets File 2's point of the same rank in its run. Traces held by the window (X 0 1 1 1 2, File
// 1 all 1, File 2 1 1 5 9 1), and huge traces loaded from files of an X per point whose
// single-precision X run together (X = 1000 + 1e-5 i), File 2's Y its point's number.
TEST_F(Graph1MathTest, RunsAtOneXMeetPointByPoint) {
  const std::vector<double> x = {0, 1, 1, 1, 2};
  putTrace(1, x, {1, 1, 1, 1, 1});
  putTrace(2, x, {1, 1, 5, 9, 1});
  Graph1* w = show(2, 0, 2);
  data::PlotSet& set = w->Plots();
  const struct {
    QAction* item;
    const char* b;
    std::vector<double> want;
  } operations[] = {{w->maF1pbF2, "1", {2, 2, 6, 10, 2}},
                    {w->maF1dF2, "0", {1, 1, 1.0 / 5, 1.0 / 9, 1}}};
  for (const auto& o : operations) {
    SCOPED_TRACE(o.item->text().toStdString());
    set.ActiveSlot = 1;
    set.SecondSlot = 2;
    AnswerMath(QStringLiteral("1"), QString::fromLatin1(o.b));
    o.item->trigger();
    ASSERT_NE(set.ActiveSlot, 1);
    const data::DataSet& r = set.Slot[static_cast<std::size_t>(set.ActiveSlot)];
    ASSERT_EQ(r.PointCount, 5);
    for (int i = 1; i <= 5; ++i)
      EXPECT_EQ(r.Y[static_cast<std::size_t>(i)], static_cast<float>(o.want[i - 1])) << i;
  }

  constexpr int kN = 10000;
  std::vector<double> hx, ones(kN, 1.0), own;
  for (int i = 0; i < kN; ++i) {
    hx.push_back(1000 + 1e-5 * i);
    own.push_back(i + 1);
  }
  fxtest::WriteBinaryTrace(dir.file("r1.fxw"), hx, ones);
  fxtest::WriteBinaryTrace(dir.file("r2.fxw"), hx, own);
  Graph1* huge = fxtest::LoadInNewWindow(dir, {"r1.fxw", "r2.fxw"});
  ASSERT_NE(huge, nullptr);
  data::PlotSet& hs = huge->Plots();
  ASSERT_GT(hs.Slot[2].Header.Decimation, 1) << "not a huge trace";
  hs.ActiveSlot = 1;
  hs.SecondSlot = 2;
  MsgBoxAnswerer boxes;
  AnswerMath(QStringLiteral("1"), QStringLiteral("1"));
  huge->maF1pbF2->trigger();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
  ASSERT_EQ(hs.ActiveSlot, 3);
  const std::vector<double> y = ResultY(hs.Slot[3].FileName);
  ASSERT_EQ(y.size(), static_cast<std::size_t>(kN) + 1);
  int wrong = 0;
  for (int i = 1; i <= kN; ++i)
    if (y[static_cast<std::size_t>(i)] != 1.0 + i && ++wrong <= 3)
      ADD_FAILURE() << "point " << i << ": " << y[static_cast<std::size_t>(i)] << " for " << 1 + i;
  EXPECT_EQ(wrong, 0);
}

// File 2 on X 0.0005 .. 4.0005 beside File 1 on X 0 .. 4: half the merge tolerance (a thousandth
// of the step) apart. The sum through the Math menu takes File 2's own point with File 1's first,
// then File 2 interpolated at each X of File 1 (File 2 = X + 0.0005 on its own X).
TEST_F(Graph1MathTest, FileTwoWithinTheToleranceIsInterpolatedAtFileOnesX) {
  putTrace(1, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0});
  putTrace(2, {0.0005, 1.0005, 2.0005, 3.0005, 4.0005}, {0.001, 1.001, 2.001, 3.001, 4.001});
  Graph1* w = show(2, 0, 4);
  data::PlotSet& set = w->Plots();
  set.ActiveSlot = 1;
  set.SecondSlot = 2;
  AnswerMath(QStringLiteral("1"), QStringLiteral("1"));
  w->maF1pbF2->trigger();
  ASSERT_EQ(set.ActiveSlot, 3);
  const data::DataSet& r = set.Slot[3];
  ASSERT_EQ(r.PointCount, 5);
  EXPECT_NEAR(r.Y[1], 0.001, 1e-9);
  for (int i = 2; i <= 5; ++i)
    EXPECT_NEAR(r.Y[static_cast<std::size_t>(i)], i - 1 + 0.0005, 1e-6) << i;
}

// A time origin that single precision cannot hold, or that would put X beyond it, is refused
// with its reason before anything moves: the X held, the headers, and the file of a huge trace,
// which keeps every byte. Typed in s, and in ms where the axis shows ms. The trace beside the
// huge one may be huge too, with an X that the points held in memory do not show (one that the
// time origin brings below the smallest normal single, where single precision keeps it as
// another value): it is read from its file before the first file is rewritten.
TEST_F(Graph1MathTest, TimeOriginBeyondSinglePrecisionIsRefused) {
  std::vector<double> hx, hy;
  for (int i = 0; i < 20000; ++i) {
    hx.push_back(i * 0.001);
    hy.push_back(i);
  }
  fxtest::WriteBinaryTrace(dir.file("h.fxw"), hx, hy);
  const std::string bytes = fxtest::ReadBytes(dir.file("h.fxw"));
  // The origin itself, named as the program writes it.
  const auto beyond = [](const char* shown) {
    return "The value " + std::string(shown) +
           " of New Time Origin lies beyond the range of single-precision numbers.";
  };
  const std::string tooSmall =
      "The value 1E-50 of New Time Origin is too small for single precision, which would keep it "
      "as 0.";
  const struct {
    const char* typed;
    bool milli;
    double lastX;  // of the trace held in memory beside the huge one
    bool xBeyond;  // else the time origin itself
    // Not 0: the trace beside is huge, as the first one with point 8 at this X.
    double hugeX8 = 0;
    std::string said = {};  // of the origin itself
  } cases[] = {
      {"1e39", false, 10, false, 0, beyond("1E+39")},
      {"-1e39", false, 10, false, 0, beyond("-1E+39")},
      {"1e-50", false, 10, false, 0, tooSmall},
      {"1e39", true, 10, false, 0, beyond("1E+39")},
      {"-1e38", false, 3e38, true},
      {"3e38", false, -1e38, true},
      // 1e-34 ms: the X of point 8, the single nearest that origin in s, lands 5.6e-45 s
      // before 0.
      {"1e-34", true, 0, true, static_cast<float>(static_cast<double>(1e-34f) / 1000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.milli ? " ms" : " s") +
                 (c.hugeX8 != 0 ? ", beside another huge trace" : ""));
    if (c.hugeX8 != 0) {
      std::vector<double> mx = hx;
      mx[7] = c.hugeX8;
      fxtest::WriteBinaryTrace(dir.file("m.fxw"), mx, hy);
    } else {
      fxtest::WriteBinaryTrace(dir.file("m.fxw"), {0, c.lastX}, {1, 2});
    }
    const std::string besideBytes = fxtest::ReadBytes(dir.file("m.fxw"));
    Graph1* w = fxtest::LoadInNewWindow(dir, {"h.fxw", "m.fxw"});
    ASSERT_NE(w, nullptr);
    data::PlotSet& set = w->Plots();
    ASSERT_GT(set.Slot[1].Header.Decimation, 1) << "not a huge trace";
    ASSERT_EQ(set.Slot[2].Header.Decimation != 0, c.hugeX8 != 0);
    if (c.hugeX8 != 0) {
      for (const double x : set.Slot[2].X)
        ASSERT_NE(static_cast<float>(x), static_cast<float>(c.hugeX8)) << "the X is in memory";
    }
    if (c.milli) {
      w->mMilliUnitX->trigger();
      ASSERT_NE(set.XMilli, 0);
    }
    const std::vector<double> hugeX = set.Slot[1].X, heldX = set.Slot[2].X;
    const data::DataSetHeader hugeHeader = set.Slot[1].Header, heldHeader = set.Slot[2].Header;
    MsgBoxAnswerer boxes;
    AnswerMath(QString(), QString::fromLatin1(c.typed));
    w->mChangeT0->trigger();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{
                                 c.xBeyond ? "The time origin puts X of " + dir.file("m.fxw") +
                                                 " beyond the range of single-precision "
                                                 "numbers."
                                           : c.said});
    for (int k : {1, 2}) {
      const data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
      EXPECT_EQ(d.X, k == 1 ? hugeX : heldX);
      EXPECT_EQ(d.Header.FirstX, (k == 1 ? hugeHeader : heldHeader).FirstX);
      EXPECT_EQ(d.Header.LastX, (k == 1 ? hugeHeader : heldHeader).LastX);
    }
    EXPECT_TRUE(fxtest::ReadBytes(dir.file("h.fxw")) == bytes);
    EXPECT_TRUE(fxtest::ReadBytes(dir.file("m.fxw")) == besideBytes);
    graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
    delete w;
  }
}

// A huge trace with an X per point (a saved sum or ratio: 10 000 points 10 us apart) has its X
// moved in its file, which holds them in single precision (binary) or with the digits that give
// back their single-precision values (text). An origin after which the file would no longer hold
// its X apart, or would hold them shifted against their spacing, is refused before any file or
// trace moves; a nearer one moves every X of the file to within a small part of its spacing. A
// constant step takes any origin: only its first X changes.
TEST_F(Graph1MathTest, TimeOriginThatWouldMergeTheXOfAHugeFileIsRefused) {
  const int n = 10000;
  const double spacing = 1e-5;
  const struct {
    const char* what;
    std::int16_t kind;
    float step;  // 0: an X per point
    const char* typed;
    const char* refusal;  // how the message starts; null: the origin moves
  } cases[] = {
      {"binary, 1000", data::kBinaryTraceFile, 0, "1000", "The time origin would merge X of "},
      {"binary, -1000", data::kBinaryTraceFile, 0, "-1000", "The time origin would merge X of "},
      {"binary, 1e6", data::kBinaryTraceFile, 0, "1e6", "The time origin would merge X of "},
      {"binary, 100", data::kBinaryTraceFile, 0, "100", "The time origin would shift X of "},
      {"text, 1000", data::kAsciiTraceFile, 0, "1000", "The time origin would merge X of "},
      {"text, 100", data::kAsciiTraceFile, 0, "100", "The time origin would shift X of "},
      {"binary, 1", data::kBinaryTraceFile, 0, "1", nullptr},
      {"text, 10", data::kAsciiTraceFile, 0, "10", nullptr},
      {"binary of a constant step, 1000", data::kBinaryTraceFile, 1e-5f, "1000", nullptr},
  };
  // The X of a file as its readers take them (of a step, from its first X).
  auto fileX = [](const std::string& path, const data::DataSetHeader& h) {
    std::vector<double> x;
    TracePointStream in;
    EXPECT_TRUE(in.open(path, h));
    for (float px = 0, py = 0; in.next(px, py);)
      x.push_back(in.step() == 0 ? px
                                 : in.storedFirstX() + static_cast<double>(in.step()) *
                                                           static_cast<double>(x.size()));
    return x;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = c.kind == data::kBinaryTraceFile ? "sum.fxw" : "sum.fxa";
    const std::string path = dir.file(name);
    {
      data::DataSetHeader h;
      h.XUnit = "s";
      h.YUnit = "Volts";
      data::TracePointWriter out;
      ASSERT_TRUE(out.open(path, c.kind, h, {}, n, c.step, 0, c.step == 0).ok());
      for (int i = 0; i < n; ++i) out.writePoint(spacing * i, i);
      ASSERT_TRUE(out.commit().ok());
    }
    const std::string bytes = fxtest::ReadBytes(path);
    Graph1* w = fxtest::LoadInNewWindow(dir, {name});
    ASSERT_NE(w, nullptr);
    data::PlotSet& set = w->Plots();
    ASSERT_NE(set.Slot[1].Header.Decimation, 0) << "not a huge trace";
    const data::DataSetHeader header = set.Slot[1].Header;
    const std::vector<double> heldX = set.Slot[1].X;
    const std::vector<double> before = fileX(path, header);
    ASSERT_EQ(before.size(), static_cast<std::size_t>(n));

    MsgBoxAnswerer boxes;
    AnswerMath(QString(), QString::fromLatin1(c.typed));
    w->mChangeT0->trigger();
    const double t0 = std::atof(c.typed);
    if (c.refusal) {
      const std::vector<std::string> shown = boxes.texts();
      EXPECT_EQ(shown.size(), 1u);
      EXPECT_TRUE(!shown.empty() && shown[0].rfind(c.refusal + path, 0) == 0)
          << ::testing::PrintToString(shown);
      EXPECT_TRUE(fxtest::ReadBytes(path) == bytes);
      EXPECT_EQ(set.Slot[1].X, heldX);
      EXPECT_EQ(set.Slot[1].Header.FirstX, header.FirstX);
      EXPECT_EQ(set.Slot[1].Header.LastX, header.LastX);
    } else {
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
      EXPECT_FLOAT_EQ(set.Slot[1].Header.FirstX, static_cast<float>(-t0));
      const std::vector<double> after = fileX(path, set.Slot[1].Header);
      ASSERT_EQ(after.size(), before.size());
      for (std::size_t i = 0; i < after.size(); ++i)
        ASSERT_NEAR(after[i], before[i] - t0, spacing / 10) << "point " << i + 1;
    }
    graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
    delete w;
  }
}

// The average of traces whose values single precision, which holds each step's sum, cannot hold:
// three of 1e-300 (sums it makes 0), two of 1e-45 (whose sum 2e-45 it keeps as 1.4e-45, whose half
// the average then is: 7e-46 stored without a word). The average says so, step by step, once it
// is shown.
TEST_F(Graph1MathTest, AverageSaysWhatSinglePrecisionCouldNotHold) {
  const std::string cannot =
      " holds its values in single precision, which cannot hold 11 of them, among which: ";
  const struct {
    double value;
    int traces;
    double average;  // of each point, as stored
    std::string said;
  } cases[] = {
      {1e-300, 3, 0,
       "The sum of traces 1 to 2 of the average" + cannot +
           "2e-300 (point 1) became 0, 2e-300 (point 2) became 0, 2e-300 (point 3) became "
           "0.\rThe sum of traces 1 to 3 of the average" +
           cannot +
           "1e-300 (point 1) became 0, 1e-300 (point 2) became 0, 1e-300 (point 3) became 0."},
      {1e-45, 2, 1.401298464324817e-45 / 2,
       "The sum of traces 1 to 2 of the average" + cannot +
           "2e-45 (point 1) became 1.401298e-45, 2e-45 (point 2) became 1.401298e-45, 2e-45 "
           "(point 3) became 1.401298e-45."},
  };
  std::vector<double> x;
  for (int i = 0; i < 11; ++i) x.push_back(i);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    for (int k = 1; k <= c.traces; ++k) putTrace(k, x, std::vector<double>(11, c.value));
    Graph1* w = show(c.traces, 0, 10);
    MsgBoxAnswerer boxes;
    w->mAverage->trigger();
    const data::PlotSet& set = w->Plots();
    ASSERT_EQ(set.ActiveSlot, c.traces + 1);
    EXPECT_EQ(set.Slot[static_cast<std::size_t>(c.traces) + 1].Y[1], c.average);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.said});
  }
}

}  // namespace
}  // namespace analysis
