// The chart marker table: recording, the "-", "+" and typed choices, following the strip, and
// the marker values taken from a curve.

#include "chart/chart_markers.h"

#include <gtest/gtest.h>

namespace chart {
namespace {

TEST(ChartMarkersTest, RecordingNeedsAPointAndStopsAtFifty) {
  ChartMarkers m;
  EXPECT_EQ(RecordChartMarker(m, 0, 1.0, 0, 0), MarkerRecordResult::NothingRecorded);
  for (int i = 1; i <= 50; ++i) {
    ASSERT_EQ(RecordChartMarker(m, 10, i * 0.5, i, -i), MarkerRecordResult::Added);
  }
  EXPECT_EQ(m.Selected, 50);
  EXPECT_EQ(RecordChartMarker(m, 10, 99.0, 0, 0), MarkerRecordResult::Full);
  EXPECT_EQ(m.Count, 50);
  EXPECT_EQ(m.Times.size(), 51u);
  EXPECT_FLOAT_EQ(m.Times[2], 1.0f);
  m.clear();
  EXPECT_EQ(m.Count, 0);
  EXPECT_EQ(m.Times.size(), 1u);
}

TEST(ChartMarkersTest, ChoosingAtBothEnds) {
  ChartMarkers m;
  for (int i = 1; i <= 3; ++i) RecordChartMarker(m, 1, i, i, 0);
  EXPECT_FALSE(SelectNextMarker(m));  // the last is selected
  EXPECT_EQ(m.Selected, 3);
  EXPECT_TRUE(SelectPreviousMarker(m));
  EXPECT_TRUE(SelectPreviousMarker(m));
  EXPECT_FALSE(SelectPreviousMarker(m));
  EXPECT_EQ(m.Selected, 1);
  struct Case {
    long long typed;
    bool accepted;
    std::int16_t selected;
  } cases[] = {{2, true, 2}, {0, false, 1}, {-4, false, 1}, {9, false, 3}, {3, true, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(SelectTypedMarker(m, c.typed), c.accepted) << c.typed;
    EXPECT_EQ(m.Selected, c.selected) << c.typed;
  }
  ChartMarkers empty;
  EXPECT_FALSE(SelectTypedMarker(empty, 1));
  EXPECT_EQ(empty.Selected, 0);
}

TEST(ChartMarkersTest, FollowTheStripAndTakeTheNearestSample) {
  ChartMarkers m;
  RecordChartMarker(m, 1, 2.0, 0, 0);
  RecordChartMarker(m, 1, 4.0, 0, 0);
  // Strip X fixed 0..9; the last point (time 12) sits at X 9.
  FollowStrip(m, 12.0, 9.0, false);
  EXPECT_DOUBLE_EQ(m.X[1], -1.0);
  EXPECT_DOUBLE_EQ(m.X[2], 1.0);

  std::vector<double> X{0, 0, 1, 2, 3};
  std::vector<double> Y{0, 10, 11, 12, 13};
  m.X = {0, -0.5, 1.5, 2.4};
  m.Y = {0, 7, 7, 7};
  m.Count = 3;
  m.Times.resize(4);
  UpdateMarkerValues(m, X, Y, 4);
  EXPECT_EQ(m.Y[1], 7);   // outside the curve: kept
  EXPECT_EQ(m.Y[2], 12);  // half-way: the later sample
  EXPECT_EQ(m.Y[3], 12);  // nearer to 2 than to 3
}

}  // namespace
}  // namespace chart
