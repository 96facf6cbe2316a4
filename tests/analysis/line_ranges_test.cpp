// Vertical lines without a display: the line sets and their placement, the index range between
// two lines, the regression over it, the clipped base line and the marker navigation.

#include "analysis/line_ranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graph/trace_markers.h"

namespace analysis {
namespace {

// Checks the arithmetic behind the vertical lines on small hand-made axes, mostly through tables
// of cases. Sample arrays count from 1, so OneBased and Grid put a filler in front, and every
// expected index follows that count. Most functions answer through reference arguments besides
// their return value, so the tests preset those variables and then look at what was written or
// left alone. Placement, range search, regression, clipping and marker steps are tested
// separately, each on its own input.
std::vector<double> OneBased(std::vector<double> v) {
  v.insert(v.begin(), 0.0);
  return v;
}

// X = first, first + step, ... (n samples), 1-based.
std::vector<double> Grid(double first, double step, int n) {
  std::vector<double> x(1, 0.0);
  for (int i = 0; i < n; ++i) x.push_back(first + i * step);
  return x;
}

VertLine Line(double x) {
  VertLine l;
  l.X = x;
  return l;
}

// The Y limits matter to the clipping test alone, the one caller that passes them.
data::AxisRange View(double xMin, double xMax, double yMin = 0, double yMax = 0) {
  data::AxisRange r;
  r.XMin = xMin;
  r.XMax = xMax;
  r.YMin = yMin;
  r.YMax = yMax;
  return r;
}

TEST(VertLineMode, LineSetAndFirstPlacement) {
  struct Case {
    bool diff;
    const char* unit;
    int first, last;
    std::vector<double> at;  // X of lines first..last over 0..10
  };
  const Case cases[] = {
      {false, "s", 0, 2, {10.0 / 30, 2, 10 - 10.0 / 30}},
      {false, "ms", 0, 2, {10.0 / 30, 2, 10 - 10.0 / 30}},
      {false, "nm", 1, 2, {10.0 / 30, 10 - 10.0 / 30}},
      {true, "nm", 0, 4, {10.0 / 30, 2, 3, 4, 10 - 10.0 / 30}},
  };
  for (const Case& c : cases) {
    auto [first, last] = VertLineSet(c.diff, c.unit);
    ASSERT_EQ(first, c.first) << c.unit;
    ASSERT_EQ(last, c.last) << c.unit;
    std::array<VertLine, 5> lines{};
    lines[4].X = 77;  // outside a three-line set: kept
    PlaceVertLines(lines, first, last, 0, 10);
    for (int i = first; i <= last; ++i) {
      EXPECT_NEAR(lines[i].X, c.at[i - first], 1e-12) << c.unit << " line " << i;
      // Placement marks the outer lines as edges although they stand a little inside; EdgeStateAt
      // below gives 0 for that same X.
      EXPECT_EQ(lines[i].EdgeState, i == first ? 1 : i == last ? 2 : 0) << c.unit << " " << i;
    }
    if (last < 4) {
      EXPECT_EQ(lines[4].X, 77);
    }
  }
  // Typing a value back: only an exact range end marks an edge.
  EXPECT_EQ(EdgeStateAt(10.0 / 30, View(0, 10)), 0);
  EXPECT_EQ(EdgeStateAt(0, View(0, 10)), 1);
  EXPECT_EQ(EdgeStateAt(10, View(0, 10)), 2);
}

TEST(FindIndexRange, Table) {
  // Sample i lies at X = i - 1, so lines at 2.5 and 6.5 enclose X 3 to 6, which are samples 4 to
  // 7.
  const std::vector<double> x = Grid(0, 1, 10);  // 0..9
  struct Case {
    const char* what;
    double a, b;
    bool on;
    data::AxisRange view;
    bool ok;
    std::int32_t first, last;
    double origin;
  };
  // A refused range comes back with first one above last, as 4 and 3 for lines at 2.5 and 2.9, so
  // a loop over it runs zero times. The origin is the smaller line position even then, and 0 when
  // the lines are off.
  const Case cases[] = {
      {"between samples", 2.5, 6.5, true, View(0, 9), true, 4, 7, 2.5},
      {"on samples: both kept", 3, 6, true, View(0, 9), true, 4, 7, 3},
      {"lines reversed", 6.5, 2.5, true, View(0, 9), true, 4, 7, 2.5},
      {"no sample between", 2.5, 2.9, true, View(0, 9), false, 4, 3, 2.5},
      {"ends outside the trace", -5, 20, true, View(0, 9), true, 1, 10, -5},
      {"both lines beyond the last sample", 12, 15, true, View(0, 9), false, 11, 10, 12},
      {"both lines before the first sample", -9, -4, true, View(0, 9), false, 1, 0, -9},
      {"lines off: displayed limits", 3, 4, false, View(1.5, 7), true, 3, 8, 0},
      {"lines off: empty view", 3, 4, false, View(20, 30), false, 11, 10, 0},
  };
  for (const Case& c : cases) {
    // No case expects -1, so these presets show that the outputs are written on refusal too.
    std::int32_t first = -1, last = -1;
    float step = -1;
    double origin = -1;
    EXPECT_EQ(FindIndexRange(first, last, step, x, 10, Line(c.a), Line(c.b), origin, c.on, c.view),
              c.ok)
        << c.what;
    EXPECT_EQ(first, c.first) << c.what;
    EXPECT_EQ(last, c.last) << c.what;
    EXPECT_EQ(origin, c.origin) << c.what;
  }
}

TEST(FindIndexRange, LinesOnSamplesOfATenthStepKeepBothEnds) {
  // A single-precision step of 0.1 lands the arithmetic guess a sample short or beyond.
  const std::vector<double> x = Grid(0, 0.1, 1001);
  for (int lo = 1; lo < 990; lo += 7) {
    const int hi = lo + 9;
    std::int32_t first = 0, last = 0;
    float step = 0;
    double origin = 0;
    ASSERT_TRUE(FindIndexRange(first, last, step, x, 1001, Line(x[lo]), Line(x[hi]), origin, true,
                               View(0, 100)));
    EXPECT_EQ(first, lo) << "line on sample " << lo;
    EXPECT_EQ(last, hi) << "line on sample " << hi;
    EXPECT_NEAR(step, 0.1f, 1e-6);
    // Just beside a sample: never the one beyond.
    ASSERT_TRUE(FindIndexRange(first, last, step, x, 1001, Line(x[lo] + 1e-9), Line(x[hi] - 1e-9),
                               origin, true, View(0, 100)));
    // Both end samples now lie outside: for lo = 1 and hi = 10 the range is 2 to 9. An offset of
    // 1e-9 is lost in single precision at X near 99, so the comparison has to be made in double.
    EXPECT_EQ(first, lo + 1);
    EXPECT_EQ(last, hi - 1);
    ASSERT_TRUE(FindIndexRange(first, last, step, x, 1001, Line(x[lo] - 1e-9), Line(x[hi] + 1e-9),
                               origin, true, View(0, 100)));
    EXPECT_EQ(first, lo);
    EXPECT_EQ(last, hi);
  }
}

TEST(FindIndexRange, StepOfThePartialRangeAlone) {
  // Even from 1 to 5, uneven over the whole trace.
  const std::vector<double> x = OneBased({0, 1, 2, 3, 4, 10, 30});
  std::int32_t first = 0, last = 0;
  float step = -1;
  double origin = 0;
  ASSERT_TRUE(FindIndexRange(first, last, step, x, 7, Line(1), Line(4), origin, true, View(0, 30)));
  // Lines at 1 and 4 take samples 2 to 5, spaced by 1; the wider gaps after them must not count.
  EXPECT_EQ(step, 1.0f);
  ASSERT_TRUE(
      FindIndexRange(first, last, step, x, 7, Line(-1), Line(40), origin, true, View(0, 30)));
  // Over the whole trace the gaps 1, 6 and 20 differ, and a step of 0 reports uneven spacing.
  EXPECT_EQ(step, 0.0f);
}

TEST(RangeBetweenLines, NeedsAnActiveSlot) {
  data::PlotSet set;
  set.Slot[3].X = Grid(0, 1, 10);
  set.Slot[3].Y = Grid(0, 1, 10);
  set.Slot[3].PointCount = 10;
  // Without an active slot the outputs stay as they were, unlike a refusal by FindIndexRange,
  // which still writes them.
  std::int32_t first = -7, last = -7;
  float step = -7;
  double origin = -7;
  EXPECT_FALSE(
      RangeBetweenLines(first, last, step, set, Line(2), Line(5), origin, true, View(0, 9)));
  EXPECT_EQ(first, -7);
  EXPECT_EQ(origin, -7);
  set.ActiveSlot = 3;
  EXPECT_TRUE(
      RangeBetweenLines(first, last, step, set, Line(2), Line(5), origin, true, View(0, 9)));
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 6);
}

TEST(LinearRegression, LinesAndDegenerateRanges) {
  float slope = -1, offset = -1;
  // y = 2x - 3 exactly, over 40000 samples (indices above 32767).
  std::vector<double> x = Grid(0, 0.5, 40000), y(x.size());
  for (std::size_t i = 1; i < x.size(); ++i) y[i] = 2 * x[i] - 3;
  EXPECT_TRUE(LinearRegression(x, y, 1, 40000, slope, offset));
  EXPECT_NEAR(slope, 2, 1e-5);
  EXPECT_NEAR(offset, -3, 1e-2);
  EXPECT_TRUE(LinearRegression(x, y, 39000, 40000, slope, offset));
  // X runs here from about 19500 to 20000, where a slope error of 1e-4 shifts the offset by about
  // 2, so the slope alone is compared.
  EXPECT_NEAR(slope, 2, 1e-4);

  // Equal X: slope 0, the mean of Y, false.
  const std::vector<double> same = OneBased({5, 5, 5}), ys = OneBased({1, 2, 6});
  // Equal X leave the slope undefined, and false reports it; the offset falls back to (1 + 2 + 6)
  // / 3 = 3.
  EXPECT_FALSE(LinearRegression(same, ys, 1, 3, slope, offset));
  EXPECT_EQ(slope, 0);
  EXPECT_FLOAT_EQ(offset, 3);

  // A single point or a reversed range: zeros, true.
  EXPECT_TRUE(LinearRegression(same, ys, 2, 2, slope, offset));
  // The Y of the single point, 2, is not taken as the offset, and the true result does not tell
  // such a range from a real fit.
  EXPECT_EQ(slope, 0);
  EXPECT_EQ(offset, 0);
  EXPECT_TRUE(LinearRegression(same, ys, 3, 1, slope, offset));

  // Values near the largest double overflow the plain sums; the line itself fits single
  // precision (powers of two, so that it is exact).
  const double a = std::ldexp(1.5, 1023), x1 = std::ldexp(1, 1000);
  const std::vector<double> far = OneBased({-x1, -x1 / 2, x1 / 2, x1});
  const std::vector<double> big = OneBased({a, a, -a, -a});
  EXPECT_TRUE(LinearRegression(far, big, 1, 4, slope, offset));
  // Both means are 0, so the slope is -3 a x1 / (2.5 x1 x1) = -1.2 a / x1, with a / x1 = 1.5 *
  // 2^23. Already a + a exceeds the largest double.
  EXPECT_FLOAT_EQ(slope, static_cast<float>(-1.8 * std::ldexp(1, 23)));
  EXPECT_EQ(offset, 0);
}

TEST(ClipBaselineSegment, Table) {
  struct Case {
    const char* what;
    float a, b;
    int count;
    double x1, y1, x2, y2;
  };
  const data::AxisRange r = View(0, 10, 0, 5);
  // The ends are listed by edge, not by X: y = x - 7 gives (10, 3) on the right edge before (7, 0)
  // on the bottom one.
  const Case cases[] = {
      {"across left and right", 0.1f, 1, 2, 0, 1, 10, 2},
      {"bottom to right edge", 1, -7, 2, 10, 3, 7, 0},
      {"left to top edge", 1, 2, 2, 0, 2, 3, 5},
      {"steep: bottom and top", 10, -20, 2, 2, 0, 2.5, 5},
      {"horizontal above YMax hidden", 0, 6, 0, 0, 0, 0, 0},
      {"horizontal on YMax kept", 0, 5, 2, 0, 5, 10, 5},
      {"misses the rectangle", 1, 20, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const BaselineSegment s = ClipBaselineSegment(c.a, c.b, r);
    // A Count above 2 passes as 2, so the table asks for a full segment and not for the number of
    // edges met.
    EXPECT_EQ(std::min(s.Count, 2), c.count) << c.what;
    if (c.count < 2) continue;
    EXPECT_NEAR(s.X1, c.x1, 1e-6) << c.what;
    EXPECT_NEAR(s.Y1, c.y1, 1e-6) << c.what;
    EXPECT_NEAR(s.X2, c.x2, 1e-6) << c.what;
    EXPECT_NEAR(s.Y2, c.y2, 1e-6) << c.what;
  }
}

// The area runs from 165 to 585, so X = 5 falls on 375, and half the panel width of 20 brings the
// left side to 365. The clamps are not symmetric: the left side may go down to 105, before the
// area starts, and up to 585, its very end.
TEST(VertPanelLeft, ClampedToThePlotArea) {
  // Plot area a = 100 + 65 to b = 100 + 500 - 15 over X 0..10.
  EXPECT_EQ(VertPanelLeft(5, 0, 10, 100, 500, 20), 165 + 210 - 10);
  EXPECT_EQ(VertPanelLeft(-50, 0, 10, 100, 500, 20), 105);
  EXPECT_EQ(VertPanelLeft(50, 0, 10, 100, 500, 20), 585);
}

TEST(MarkerNavigation, ClampsAndRefusesPastTheEnds) {
  bool clamped = false;
  EXPECT_EQ(TypedMarkerNumber(9, 5, clamped), 5);
  EXPECT_TRUE(clamped);
  EXPECT_EQ(TypedMarkerNumber(0, 5, clamped), 1);
  EXPECT_TRUE(clamped);
  EXPECT_EQ(TypedMarkerNumber(2.5, 5, clamped), 2);  // halves to even
  // Rounding alone is not clamping, and the flag left true by the call before must be cleared.
  EXPECT_FALSE(clamped);
  EXPECT_EQ(SteppedMarker(5, 5, 1), std::nullopt);
  // The last argument is a direction, 1 for forward and 0 for back. From 0, no marker yet, a
  // forward step reaches the first.
  EXPECT_EQ(SteppedMarker(0, 5, 1), 1);
  EXPECT_EQ(SteppedMarker(1, 5, 0), std::nullopt);
  EXPECT_EQ(SteppedMarker(5, 5, 0), 4);
}

TEST(FindMarkerIndexes, TiesAndOutsideMarkers) {
  const std::vector<double> x = OneBased({1, 2, 3, 4});
  std::vector<std::int32_t> idx;
  // Markers outside the trace go to its nearest end, 0.5 to sample 1 and 9 to sample 4. The tie at
  // 2.5 goes to the upper sample, 3.
  graph::FindMarkerIndexes(x, 4, {0, 0.5f, 2.5f, 2.6f, 9}, 4, idx);
  EXPECT_EQ(idx, (std::vector<std::int32_t>{0, 1, 3, 3, 4}));
  // A marker stored as single precision still sits on its own sample.
  const std::vector<double> tenth = Grid(0, 0.1, 10);
  // As floats 0.3 is slightly too large and 0.7 slightly too small, so taking the sample just
  // below or just above would miss one of them.
  graph::FindMarkerIndexes(tenth, 10, {0, 0.3f, 0.7f}, 2, idx);
  EXPECT_EQ(idx, (std::vector<std::int32_t>{0, 4, 8}));
  graph::FindMarkerIndexes(x, 4, {0, 1}, 0, idx);
  // With a count of 0 the stored marker is ignored and the earlier results go, leaving the filler
  // element alone.
  EXPECT_EQ(idx.size(), 1u);
}

}  // namespace
}  // namespace analysis
