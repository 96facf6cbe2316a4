// A trace drawn column by column: block extremes, and runs and polylines that cover every sample
// without reaching beyond the line through them.

#include "graph/trace_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace graph {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Samples kept as the graph keeps them: X and Y interleaved.
struct Trace {
  std::vector<double> xy;
  void add(double x, double y) {
    xy.push_back(x);
    xy.push_back(y);
  }
  std::size_t size() const { return xy.size() / 2; }
  SampleView view() const { return {xy.data(), xy.data() + 1, size(), 2}; }
  double X(std::size_t i) const { return xy[2 * i]; }
  double Y(std::size_t i) const { return xy[2 * i + 1]; }
};

TEST(ValueExtremes, RangesMatchAScanOfTheSamples) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-50, 50);
  for (std::size_t n : {1u, 2u, 3u, 8u, 33u, 1000u, 5000u}) {
    Trace t;
    for (std::size_t i = 0; i < n; ++i)
      t.add(static_cast<double>(i), i % 5 == 3 ? kNaN : value(random));
    ValueExtremes extremes;
    extremes.build(t.view());
    const std::vector<std::pair<std::size_t, std::size_t>> ranges = {
        {0, n - 1}, {0, 0}, {n - 1, n - 1}, {n / 2, n - 1}, {1 % n, n / 3}, {n / 3, 2 * n / 3}};
    for (auto [first, last] : ranges) {
      if (first > last) continue;
      double lo = std::numeric_limits<double>::infinity(), hi = -lo;
      for (std::size_t i = first; i <= last; ++i) {
        if (std::isnan(t.Y(i))) continue;
        lo = std::min(lo, t.Y(i));
        hi = std::max(hi, t.Y(i));
      }
      double gotLo, gotHi;
      const bool any = extremes.range(t.view(), first, last, gotLo, gotHi);
      ASSERT_EQ(any, lo <= hi) << "n " << n << " range " << first << ".." << last;
      if (!any) continue;
      EXPECT_EQ(gotLo, lo) << "n " << n << " range " << first << ".." << last;
      EXPECT_EQ(gotHi, hi) << "n " << n << " range " << first << ".." << last;
    }
  }
}

// X and Y are pixels already (screen Y grows downwards): the tests read rows and columns
// straight from the samples.
class ColumnDrawingTest : public ::testing::Test {
 protected:
  ColumnDrawing draw(const Trace& t, std::size_t first = 0, std::size_t last = SIZE_MAX) {
    ValueExtremes extremes;
    extremes.build(t.view());
    ColumnDrawing out;
    AppendColumnDrawing(t.view(), extremes, first, std::min(last, t.size() - 1), PixelScale{},
                        PixelScale{}, clip, out);
    return out;
  }

  static const ColumnRun* runAt(const ColumnDrawing& d, long column) {
    for (const ColumnRun& r : d.runs) {
      if (r.column == column) return &r;
    }
    return nullptr;
  }

  // Every sample inside the clip is on a drawn pixel: in its column's run or a polyline vertex.
  void expectEverySampleDrawn(const Trace& t, const ColumnDrawing& d) {
    for (std::size_t i = 0; i < t.size(); ++i) {
      const double x = t.X(i), y = t.Y(i);
      if (std::isnan(y) || x < clip.left || x >= clip.right + 1 || y < clip.top ||
          y >= clip.bottom + 1) {
        continue;
      }
      const ColumnRun* r = runAt(d, static_cast<long>(std::floor(x)));
      const bool inRun = r && std::floor(y) >= r->top && std::floor(y) <= r->bottom;
      const bool onLine = std::any_of(d.lines.begin(), d.lines.end(),
                                      [&](const PixelPoint& p) { return p.x == x && p.y == y; });
      EXPECT_TRUE(inRun || onLine) << "sample " << i << " at " << x << ", " << y;
    }
  }

  PixelClip clip{0, 99, 0, 199};
};

TEST_F(ColumnDrawingTest, CrowdedColumnsSpanTheirSamplesAndNoMore) {
  // Noisy samples at uneven spacing: from fifty in a column to one, with columns left empty.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> height(20, 180), step(0.01, 0.5);
  Trace t;
  for (double x = 0.3; x < 100; x += x < 40 ? 0.02 : x < 70 ? step(random) : 1.7) {
    t.add(x, height(random));
  }
  const ColumnDrawing d = draw(t);
  expectEverySampleDrawn(t, d);

  for (std::size_t k = 0; k < d.runs.size(); ++k) {
    const ColumnRun& r = d.runs[k];
    if (k > 0) {
      EXPECT_LT(d.runs[k - 1].column, r.column) << "one run per column, in order";
    }
    // The line inside a column stays between its samples and where it comes from and goes to:
    // the nearest samples of the columns around.
    double lo = 1e9, hi = -1e9;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const long c = static_cast<long>(std::floor(t.X(i)));
      const bool next = i + 1 < t.size() && std::floor(t.X(i + 1)) == r.column;
      const bool previous = i > 0 && std::floor(t.X(i - 1)) == r.column;
      if (c == r.column || next || previous) {
        lo = std::min(lo, t.Y(i));
        hi = std::max(hi, t.Y(i));
      }
    }
    EXPECT_GE(r.top, std::floor(lo)) << "column " << r.column;
    EXPECT_LE(r.bottom, std::floor(hi)) << "column " << r.column;
  }
  EXPECT_GT(d.runs.size(), 60u);  // the crowded columns are runs ...
  EXPECT_FALSE(d.lines.empty());  // ... the sparse end is a polyline
}

TEST_F(ColumnDrawingTest, SparseSamplesMakeOnePolylineThatANaNBreaks) {
  Trace t;
  for (double x : {2.5, 9.5, 20.5, 31.5, 44.5, 60.5, 75.5}) t.add(x, x * 2);
  ColumnDrawing d = draw(t);
  EXPECT_TRUE(d.runs.empty());
  ASSERT_EQ(d.lines.size(), t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(d.lines[i].x, t.X(i));
    EXPECT_EQ(d.lines[i].y, t.Y(i));
  }

  t.xy[2 * 3 + 1] = kNaN;  // sample 3 has no value: the line stops before it and starts after
  d = draw(t);
  ASSERT_EQ(d.lines.size(), t.size());
  EXPECT_EQ(d.lines[2].x, t.X(2));
  EXPECT_TRUE(std::isnan(d.lines[3].x));
  EXPECT_EQ(d.lines[4].x, t.X(4));
  expectEverySampleDrawn(t, d);
}

TEST_F(ColumnDrawingTest, FarValuesAndSamplesBeyondTheClipStayInIt) {
  Trace t;
  t.add(-1e6, 100);  // the sample before the shown range
  for (int i = 0; i < 2000; ++i) t.add(i * 0.05, i == 1000 ? -1e300 : 100 + (i % 7));
  t.add(1e6, 100);  // and the one after it
  const ColumnDrawing d = draw(t);
  expectEverySampleDrawn(t, d);
  ASSERT_FALSE(d.runs.empty());
  for (const ColumnRun& r : d.runs) {
    EXPECT_GE(r.column, clip.left);
    EXPECT_LE(r.column, clip.right);
    EXPECT_GE(r.top, clip.top);
    EXPECT_LE(r.bottom, clip.bottom);
  }
  const ColumnRun* spike = runAt(d, 50);  // sample 1000 shoots off the top
  ASSERT_NE(spike, nullptr);
  EXPECT_EQ(spike->top, clip.top);
  EXPECT_EQ(runAt(d, 30)->top, 100);
  EXPECT_EQ(runAt(d, 30)->bottom, 106);

  // Only the range asked for is drawn.
  const ColumnDrawing part = draw(t, 1, 800);  // X 0 .. 39.95
  EXPECT_EQ(part.runs.front().column, 0);
  EXPECT_EQ(part.runs.back().column, 39);
}

}  // namespace
}  // namespace graph
