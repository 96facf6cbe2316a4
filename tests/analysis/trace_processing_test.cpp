// Smoothing and its undo, linear and logarithmic resampling, and straight base lines on traces
// held in memory.

#include "analysis/trace_processing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "window_means.h"

namespace analysis {
namespace {

std::vector<double> OneBased(std::vector<double> v) {
  v.insert(v.begin(), 0.0);
  return v;
}

std::vector<double> Grid(double first, double step, int n) {
  std::vector<double> x(1, 0.0);
  for (int i = 0; i < n; ++i) x.push_back(first + i * step);
  return x;
}

data::PlotSet OneTrace(int k, const std::vector<double>& x, const std::vector<double>& y) {
  data::PlotSet set;
  set.Slot[k].X = x;
  set.Slot[k].Y = y;
  set.Slot[k].PointCount = static_cast<std::int32_t>(x.size()) - 1;
  set.Slot[k].FileName = "t";
  set.ActiveSlot = static_cast<std::int16_t>(k);
  return set;
}

TEST(Smoothing, NarrowsAtBothEndsAndRefusesEvenCounts) {
  std::vector<double> y = OneBased({0, 3, 6, 0, 3, 30, 6});
  ASSERT_TRUE(SmoothTrace(y, 7, 5));
  // h: 0, 1, 2, 2, 2, 1, 0
  const std::vector<double> want = OneBased({0, 3, 12.0 / 5, 42.0 / 5, 45.0 / 5, 13, 6});
  for (int i = 1; i <= 7; ++i) EXPECT_NEAR(y[i], want[i], 1e-12) << i;

  for (int n : {1, 2, 4, 0, -3}) {
    std::vector<double> same = OneBased({1, 2, 3});
    EXPECT_FALSE(SmoothTrace(same, 3, n)) << n;
    EXPECT_EQ(same, OneBased({1, 2, 3}));
  }
  EXPECT_EQ(*SmoothingRefusal(4), "Can not run average filter with 4 average points.");

  // Wide windows agree with the direct mean.
  std::vector<double> wide(1, 0.0), direct;
  for (int i = 1; i <= 200; ++i) wide.push_back(std::sin(i * 0.37) * 100);
  direct = wide;
  ASSERT_TRUE(SmoothTrace(wide, 200, 41));
  double s = 0;
  for (int j = 80; j <= 120; ++j) s += direct[j];
  EXPECT_NEAR(wide[100], s / 41, 1e-9);
}

// A point, however large and whether a number or not, changes only the means of the windows
// that hold it: every other point keeps the mean of its own window's points. The outlier stands
// near the first point, inside, and at every point that the windows narrowing towards the last
// point let go of, in narrow windows and in wide ones (whose sum follows the narrowing).
TEST(Smoothing, AnOutlierChangesOnlyTheWindowsThatHoldIt) {
  constexpr int kN = 80;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (int n : {5, 21, 41}) {
    std::vector<int> places = {1, 5, 40};
    for (int at = kN - 2 * (n / 2); at <= kN; ++at) places.push_back(at);
    for (double outlier : {1e17, -1e20, std::numeric_limits<double>::quiet_NaN(), kInf}) {
      for (int at : places) {
        SCOPED_TRACE(::testing::Message() << n << " points, " << outlier << " at " << at);
        std::vector<double> y(1, 0.0);
        for (int i = 1; i <= kN; ++i) y.push_back(1 + 0.001 * std::sin(i * 0.7));
        y[at] = outlier;
        std::vector<double> smoothed = y;
        ASSERT_TRUE(SmoothTrace(smoothed, kN, n));
        ::testing::Message wrong;
        bool any = false;
        for (int i = 1; i <= kN; ++i) {
          const auto same =
              testing::IsOwnMean(smoothed[i], testing::OwnWindowMean(y, kN, n, i), 1e-12);
          if (!same) wrong << "\n  point " << i << ": " << same.message();
          any = any || !same;
        }
        EXPECT_FALSE(any) << wrong;
      }
    }
  }
  // A window holding both infinities has no mean; its neighbours keep theirs.
  std::vector<double> y(kN + 1, 2.0);
  y[30] = kInf;
  y[33] = -kInf;
  std::vector<double> smoothed = y;
  ASSERT_TRUE(SmoothTrace(smoothed, kN, 21));
  for (int i = 1; i <= kN; ++i)
    EXPECT_TRUE(testing::IsOwnMean(smoothed[i], testing::OwnWindowMean(y, kN, 21, i), 1e-12)) << i;
}

// Values near the largest double have means that a double holds: a window's sum beyond it is
// taken in shares, at every width (the narrow ones summed directly, the wide ones following a
// running sum) and in every window, full or narrowed towards either end.
TEST(Smoothing, ValuesNearTheLargestDoubleHaveTheirMeansAtEveryWidth) {
  constexpr int kN = 41;
  constexpr double kLargest = std::numeric_limits<double>::max();
  for (double v : {1.5e308, -1.5e308, kLargest}) {
    for (int n = 3; n <= 2 * kN + 3; n += 2) {
      SCOPED_TRACE(::testing::Message() << n << " points of " << v);
      std::vector<double> y(kN + 1, v);
      y[0] = 0;
      ASSERT_TRUE(SmoothTrace(y, kN, n));
      ::testing::Message wrong;
      bool any = false;
      for (int i = 1; i <= kN; ++i) {
        const bool same = std::isfinite(y[i]) && std::fabs(y[i] - v) <= 1e-12 * std::fabs(v);
        if (!same) wrong << "\n  point " << i << ": " << y[i];
        any = any || !same;
      }
      EXPECT_FALSE(any) << wrong;
    }
  }
  // A row that climbs to the largest double: each mean, in shares, is still its window's own.
  std::vector<double> y(1, 0.0);
  for (int i = 1; i <= kN; ++i) y.push_back(kLargest / kN * i);
  for (int n : {5, 17, 19, 41}) {
    SCOPED_TRACE(n);
    std::vector<double> smoothed = y;
    ASSERT_TRUE(SmoothTrace(smoothed, kN, n));
    for (int i = 1; i <= kN; ++i) {
      const int h = std::min({n / 2, i - 1, kN - i});
      double own = 0;
      for (int j = i - h; j <= i + h; ++j) own += y[j] / (2 * h + 1);
      EXPECT_NEAR(smoothed[i], own, 1e-12 * own) << "point " << i;
    }
  }
}

TEST(Smoothing, UndoOnlyOnTheSlotAndCountItSmoothed) {
  const std::vector<double> y = OneBased({1, 5, 2, 8, 3});
  data::PlotSet set = OneTrace(2, Grid(0, 1, 5), y);
  SmoothingUndo undo;
  ASSERT_TRUE(SmoothSlot(set, 2, 3, undo));
  EXPECT_NE(set.Slot[2].Y, y);

  set.ActiveSlot = 3;  // another trace active: nothing
  EXPECT_FALSE(UndoSmoothing(set, undo));
  set.ActiveSlot = 2;
  set.Slot[2].PointCount = 4;  // the slot changed size since: nothing
  EXPECT_FALSE(UndoSmoothing(set, undo));
  set.Slot[2].PointCount = 5;
  ASSERT_TRUE(UndoSmoothing(set, undo));
  EXPECT_EQ(set.Slot[2].Y, y);
  EXPECT_FALSE(UndoSmoothing(set, undo));  // once
}

TEST(LinearSample, CompleteGroupsOnly) {
  std::vector<double> ox, oy;
  EXPECT_EQ(LinearSample(Grid(1, 1, 7), Grid(10, 10, 7), 7, 3, ox, oy), 2);
  EXPECT_EQ(ox, OneBased({2, 5}));
  EXPECT_EQ(oy, OneBased({20, 50}));
  EXPECT_EQ(LinearSample(Grid(1, 1, 7), Grid(10, 10, 7), 7, 0, ox, oy), 0);
  EXPECT_EQ(LinearSample(Grid(1, 1, 2), Grid(1, 1, 2), 2, 3, ox, oy), 0);
}

TEST(LogSample, BinsPerDecadeWithTheEdgePointBelow) {
  // x' = 1, 2, ..., 100 with 1 point per decade: bins (.., 1], (1, 10], (10, 100].
  std::vector<double> ox, oy;
  std::int32_t n = 0;
  const std::vector<double> x = Grid(1, 1, 100), y = Grid(1, 1, 100);
  ASSERT_EQ(LogSample(x, y, 100, 1, 0, 0, ox, oy, n), LogSampleError::None);
  ASSERT_EQ(n, 2);
  EXPECT_DOUBLE_EQ(ox[1], 5.5);   // 1..10: 1 lies on the edge 0 + 1 of the first decade
  EXPECT_DOUBLE_EQ(ox[2], 55.5);  // 11..100
  // Stop time 10 and dead time 1: x' = X - 9 from X = 10.
  ASSERT_EQ(LogSample(x, y, 100, 2, 10, 1, ox, oy, n), LogSampleError::None);
  EXPECT_DOUBLE_EQ(ox[1], 2);  // x' = 1, 2, 3 up to the edge 10^0.5
  EXPECT_DOUBLE_EQ(oy[1], 11);
  EXPECT_DOUBLE_EQ(ox[2], 7);  // x' = 4 .. 10: 10 lies on the edge 10^1 and stays below it

  struct Case {
    std::int32_t p;
    double stop, dead;
    LogSampleError e;
  };
  for (const Case& c : {Case{0, 0, 0, LogSampleError::PointsPerDecade},
                        Case{-2, 0, 0, LogSampleError::PointsPerDecade},
                        Case{5, 95, 1, LogSampleError::NotEnoughPoints},
                        Case{5, 10, -20, LogSampleError::NegativeFirstX}}) {
    EXPECT_EQ(LogSample(x, y, 100, c.p, c.stop, c.dead, ox, oy, n), c.e) << c.p;
  }
}

TEST(BaseLine, ThroughEndsErrorAndOriginOffset) {
  const std::vector<double> x = OneBased({1, 2, 3}), y = OneBased({3, 5, 7});
  StraightLine l = LineThroughEnds(x, y, 1, 3);
  EXPECT_FLOAT_EQ(l.Slope, 2);
  EXPECT_FLOAT_EQ(l.Offset, 1);
  EXPECT_FLOAT_EQ(NormalizedSquareError(x, y, 1, 3, l.Slope, l.Offset), 0);
  // Off by one everywhere over a spread of 4: 3 / (3 * 16).
  EXPECT_FLOAT_EQ(NormalizedSquareError(x, y, 1, 3, 2, 0), 1.0f / 16);
  EXPECT_FLOAT_EQ(NormalizedSquareError(x, y, 0, 3, 2, 0), -1);
  // Data whose squares overflow, and a spread that overflows itself: still the plain number.
  EXPECT_FLOAT_EQ(NormalizedSquareError(x, OneBased({0, 1e200, 2e200}), 1, 3, 0, 0), 1.25f / 3);
  EXPECT_FLOAT_EQ(NormalizedSquareError(x, OneBased({-1e308, 1e308, 0}), 1, 3, 0, 0), 0.5f / 3);
  // Equal end X: slope 0 and the mean of the two ends.
  l = LineThroughEnds(OneBased({4, 4}), OneBased({1, 3}), 1, 2);
  EXPECT_EQ(l.Slope, 0);
  EXPECT_FLOAT_EQ(l.Offset, 2);
  // A typed offset is read at the origin: shown back, it gives what was typed.
  const float offset = OffsetAtZero(2, 7, 1.5);
  EXPECT_FLOAT_EQ(2 * 1.5f + offset, 7);
}

TEST(BaseLine, SubtractAndUndoAddBackTheLineSubtracted) {
  const std::vector<double> y = OneBased({3, 5, 7});
  data::PlotSet set = OneTrace(4, OneBased({1, 2, 3}), y);
  SubtractedLines lines;
  ASSERT_EQ(SubtractLine(set, lines, {2, 1}), BaselineResult::Done);
  EXPECT_EQ(set.Slot[4].Y, OneBased({0, 0, 0}));
  EXPECT_EQ(SubtractLine(set, lines, {2, 1}), BaselineResult::AlreadySubtracted);
  // A later base line (a fit's) does not change what the undo adds back.
  ASSERT_EQ(UndoSubtractLine(set, lines), BaselineResult::Done);
  EXPECT_EQ(set.Slot[4].Y, y);
  EXPECT_EQ(lines.Count, 0);
  EXPECT_EQ(UndoSubtractLine(set, lines), BaselineResult::NotSubtracted);
  set.ActiveSlot = 0;
  EXPECT_EQ(SubtractLine(set, lines, {2, 1}), BaselineResult::NoActiveSlot);
  EXPECT_EQ(UndoSubtractLine(set, lines), BaselineResult::NoActiveSlot);
}

// Means of values near the largest double, whose plain sums overflow although the means are
// finite: the resamplings' means and the base line through two ends.
TEST(Means, ValuesNearTheLargestDoubleKeepFiniteMeans) {
  constexpr double kBig = 1.5e308;
  std::vector<double> ox, oy;
  ASSERT_EQ(
      LinearSample(Grid(1, 1, 6), OneBased({kBig, kBig, kBig, -kBig, kBig, kBig}), 6, 3, ox, oy),
      2);
  EXPECT_DOUBLE_EQ(oy[1], kBig);
  EXPECT_DOUBLE_EQ(oy[2], kBig / 3);
  EXPECT_EQ(ox, OneBased({2, 5}));

  // 1 point per decade over x' = 1..100: 11..100 fall into one bin.
  std::vector<double> y(1, 0.0);
  for (int i = 1; i <= 100; ++i) y.push_back(i <= 10 ? 1 : kBig);
  std::int32_t n = 0;
  ASSERT_EQ(LogSample(Grid(1, 1, 100), y, 100, 1, 0, 0, ox, oy, n), LogSampleError::None);
  ASSERT_EQ(n, 2);
  EXPECT_DOUBLE_EQ(oy[1], 1);
  EXPECT_NEAR(oy[2] / kBig, 1, 1e-15);

  // Ends on either side of X = 0 (powers of two, so that the line is exact): a line that single
  // precision holds, although the difference of the ends overflows.
  const double a = std::ldexp(1.5, 1023), x = std::ldexp(1, 1000);
  const StraightLine l = LineThroughEnds(OneBased({-x, x}), OneBased({a, -a}), 1, 2);
  EXPECT_EQ(l.Slope, -std::ldexp(1.5f, 23));
  EXPECT_EQ(l.Offset, 0);
  // Equal ends: their mean, which single precision does not hold: the base line is refused.
  const std::vector<double> x2 = OneBased({4, 4}), y2 = OneBased({kBig, kBig});
  const StraightLine m = LineThroughEnds(x2, y2, 1, 2);
  EXPECT_EQ(m.Offset, HUGE_VALF);
  EXPECT_TRUE(BaselineRangeRefusal(x2, y2, 1, 2, m).has_value());
  EXPECT_FALSE(BaselineRangeRefusal(x2, OneBased({1, 3}), 1, 2,
                                    LineThroughEnds(x2, OneBased({1, 3}), 1, 2)));
}

}  // namespace
}  // namespace analysis
