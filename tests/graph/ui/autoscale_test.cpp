// Autoscale of a graph window: X over the traces' first and last X in display units, Y over the
// samples in the displayed X range with a 10 % margin; the previous range is kept and the
// window's bChgeScale follows.

#include "graph/ui/autoscale.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "graph/ui/graph_widget.h"
#include "trace_window.h"

namespace graph {
namespace {

struct Trace {
  std::vector<double> x, y;
  float firstX, lastX;
};

struct AutoscaleCase {
  const char* name;
  std::string xUnit;
  std::int16_t xMilli;
  std::vector<Trace> traces;
  double xMin, xMax, yMin, yMax;
};

class AutoscaleTest : public ::testing::TestWithParam<AutoscaleCase> {};

TEST_P(AutoscaleTest, AllXY) {
  const AutoscaleCase& c = GetParam();
  fxtest::TraceWindow w;
  PlotSet& set = w.state().Plots;
  set.XUnit = c.xUnit;
  set.XMilli = c.xMilli;
  int k = 0;
  for (const Trace& t : c.traces) {
    ++k;
    w.addTrace(k, t.x, t.y, "t" + std::to_string(k));
    set.Slot[static_cast<std::size_t>(k)].Header.FirstX = t.firstX;
    set.Slot[static_cast<std::size_t>(k)].Header.LastX = t.lastX;
  }
  set.ActiveSlot = 1;
  const AxisRange before = w.state().Current;
  AutoscaleAllXY(*w.CWGraph1, w, set, w.state().Current, w.state().Previous);
  const AxisRange& r = w.state().Current;
  EXPECT_NEAR(r.XMin, c.xMin, 1e-9) << c.name;
  EXPECT_NEAR(r.XMax, c.xMax, 1e-9) << c.name;
  EXPECT_NEAR(r.YMin, c.yMin, 1e-9) << c.name;
  EXPECT_NEAR(r.YMax, c.yMax, 1e-9) << c.name;
  ASSERT_EQ(w.scaleChanges.size(), 1u);
  EXPECT_EQ(w.scaleChanges[0].previous.XMax, before.XMax);
  EXPECT_FALSE(w.TextXmax->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoscaleTest,
    ::testing::Values(
        AutoscaleCase{"margin", "s", 0, {{{0, 1, 2, 3}, {3, 2, 4, 3}, 0, 3}}, 0, 3, 1.8, 4.2},
        AutoscaleCase{"last point", "s", 0, {{{0, 1, 2, 3}, {3, 2, 3, 4}, 0, 3}}, 0, 3, 1.8, 4.2},
        AutoscaleCase{"flat", "s", 0, {{{0, 1, 2}, {5, 5, 5}, 0, 2}}, 0, 2, 4.5, 5.5},
        AutoscaleCase{"flat at zero", "s", 0, {{{0, 1, 2}, {0, 0, 0}, 0, 2}}, 0, 2, -1, 1},
        AutoscaleCase{"milli seconds",
                      "s",
                      -1,
                      {{{0, 500, 1000}, {1, 2, 3}, 0, 1}, {{500, 1000, 2000}, {1, 2, 3}, 0.5f, 2}},
                      0,
                      2000,
                      0.8,
                      3.2},
        AutoscaleCase{"wavenumbers",
                      "nm",
                      -1,
                      {{{12500, 20000, 25000}, {1, 2, 3}, 400, 800}},
                      12500,
                      25000,
                      0.8,
                      3.2}));

TEST(Autoscale, NothingWithoutPlots) {
  fxtest::TraceWindow w;
  const AxisRange before = w.state().Current;
  AutoscaleAllXY(*w.CWGraph1, w, w.state().Plots, w.state().Current, w.state().Previous);
  AutoscaleActiveY(*w.CWGraph1, w, w.state().Plots, w.state().Current, w.state().Previous);
  EXPECT_EQ(w.state().Current.XMax, before.XMax);
  EXPECT_TRUE(w.scaleChanges.empty());
}

}  // namespace
}  // namespace graph
