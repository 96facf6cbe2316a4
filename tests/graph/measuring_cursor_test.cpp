// What the measuring cursor and the graph keys decide: read-out texts, the sample under the
// cursor, the plot Up and Down select, and the jump of the X range to a marker.

#include "graph/measuring_cursor.h"

#include <gtest/gtest.h>

namespace graph {
namespace {

TEST(ReadoutTexts, FollowTheirFormsAndDigits) {
  EXPECT_EQ(PointerReadoutText('X', 1.23456), "X= 1.23");
  EXPECT_EQ(PointerReadoutText('Y', -0.5), "Y= -0.5");
  EXPECT_EQ(CursorReadoutText('X', 1.23456), "X = 1.235 ");
  EXPECT_EQ(CursorReadoutText('Y', 2500), "Y = 2500 ");
  EXPECT_EQ(DeltaReadoutText('X', 0), "DX= 0");
  EXPECT_EQ(DeltaReadoutText('Y', 0.012345), "DY= 0.0123");
  // A value lost in rounding noise reads as zero.
  EXPECT_EQ(DeltaReadoutText('Y', 1e-45), "DY= 0");
}

TEST(NearestCursorSample, TakesTheNearerNeighbourAndTheUpperOneOnATie) {
  const std::vector<double> X = {0, 1, 2, 4, 8};  // 1-based, four samples
  struct Case {
    double x;
    std::int32_t sample;
  };
  const Case cases[] = {
      {-5, 1},  {1, 1},   {1.4, 1}, {1.5, 2},  // half-way selects the upper sample
      {2.9, 2}, {3, 3},   {3.1, 3}, {6, 4},    // 6 is half-way between 4 and 8
      {5.9, 3}, {100, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestCursorSample(X, 4, c.x), c.sample) << c.x;
  // The count never reaches beyond the array, and an empty trace has no sample.
  EXPECT_EQ(NearestCursorSample(X, 40, 100), 4);
  EXPECT_EQ(NearestCursorSample(X, 0, 1), 0);
}

TEST(MiddleSample, RoundsHalvesToTheEvenSample) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {{5, 2}, {6, 3},    {7, 4}, {1, 0},
                                                         {2, 1}, {101, 50}, {0, 0}};
  for (const auto& [n, middle] : cases) EXPECT_EQ(MiddleSample(n), middle) << n;
}

TEST(PlotKeyPosition, MovesTheActiveOrTheSecondPlotRoundTheLegend) {
  struct Case {
    bool up, shift;
    std::int16_t active, second, count, expected;
  };
  const Case cases[] = {
      {true, false, 1, 0, 3, 3},   // Up on the first wraps to the last
      {false, false, 3, 0, 3, 1},  // Down on the last wraps to the first
      {true, false, 2, 0, 3, 1},
      {false, false, 2, 0, 3, 3},
      {true, false, 1, 0, 1, 1},  // a single plot is selected again
      {false, false, 1, 0, 1, 1},
      {false, true, 2, 1, 3, 3},  // the second plot steps over the active one
      {false, true, 3, 2, 3, 1},  // and wraps past the end
      {true, true, 1, 3, 3, 2},
      {true, true, 2, 3, 3, 1},
      {true, true, 1, 2, 2, 2},   // two plots: stepping over lands on the second again
      {false, true, 1, 0, 3, 2},  // no second plot yet: 2 beside an active first plot
      {true, true, 3, 0, 3, 1},
      {false, true, 1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlotKeyPosition(c.up, c.shift, c.active, c.second, c.count), c.expected)
        << (c.up ? "Up" : "Down") << (c.shift ? "+Shift" : "") << " active " << c.active
        << " second " << c.second << " of " << c.count;
  }
}

TEST(MarkerRangeTexts, StartTheRangeAtTheMarkerAndKeepItsWidth) {
  const std::vector<float> markers = {0, 0.5f, 0.1f, 2};
  const data::AxisRange range{100, 350, -1, 1};
  std::string minText = "kept", maxText = "kept";
  for (int n : {0, -1, 4}) {
    EXPECT_FALSE(MarkerRangeTexts(n, 3, 0, markers, range, minText, maxText)) << n;
  }
  EXPECT_FALSE(MarkerRangeTexts(3, 2, 0, markers, range, minText, maxText));  // beyond the count
  EXPECT_EQ(minText, "kept");
  EXPECT_EQ(maxText, "kept");

  ASSERT_TRUE(MarkerRangeTexts(1, 3, -1, markers, range, minText, maxText));  // ms display
  EXPECT_EQ(minText, "500");
  EXPECT_EQ(maxText, "750");
  ASSERT_TRUE(MarkerRangeTexts(2, 3, 0, markers, data::AxisRange{0, 0.25, 0, 1}, minText, maxText));
  EXPECT_EQ(minText, "0.1");  // the single as it shows, not its binary expansion
  EXPECT_EQ(maxText, "0.35");
}

}  // namespace
}  // namespace graph
