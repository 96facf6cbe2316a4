// The chart set-up's period table and the time-window and displayed-points arithmetic.

#include "chart/chart_setup.h"

#include <gtest/gtest.h>

namespace chart {
namespace {

// Checks the arithmetic that ties a sampling period, a number of displayed points and a time
// window together, from the period table up to the text boxes. A window spans the gaps between
// points, so it is (points - 1) x period. ChartTimeBase carries a period index and the two box
// texts, and each Apply call rewrites the other box from the one just typed.
TEST(ChartPeriods, ExactMatchOnlyAndEastAsianLabels) {
  EXPECT_EQ(ChartPeriodIndex(0.1f), 10);
  EXPECT_EQ(ChartPeriodIndex(1200.0f), 19);
  EXPECT_EQ(ChartPeriodIndex(0.00001f), 0);
  EXPECT_EQ(ChartPeriodIndex(0.1000001f), -1);
  EXPECT_EQ(ChartPeriodIndex(0.0f), -1);
  const std::string plain = ChartPeriodListText(false);
  const std::string eastAsian = ChartPeriodListText(true);
  EXPECT_EQ(plain.substr(0, 11), "10 \xB5s, 100 ");
  EXPECT_EQ(eastAsian.substr(0, 11), "10 us, 100 ");
  EXPECT_EQ(eastAsian.find('\xB5'), std::string::npos);
  EXPECT_EQ(plain.substr(plain.size() - 14), "10 mn , 20 mn ");
}

TEST(ChartTimeWindow, RoundsAndFormatsByPeriod) {
  struct Case {
    std::int32_t points;
    float period;
    const char* text;
  } cases[] = {
      {101, 0.1f, "10"},      {101, 2.0f, "200"},       {101, 0.001f, "0.1"},
      {8000, 0.1f, "799.9"},  {10, 0.00001f, "0.0001"}, {11, 0.00001f, "0.0001"},
      {3, 0.0002f, "0.0004"}, {2, 1200.0f, "1200"},     {10, 0.5f, "4.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTimeWindow(c.points, c.period), c.text) << c.points << " x " << c.period;
  }
}

TEST(ChartTimeWindow, PointsAndWindowBoxesClampAndFollowEachOther) {
  struct Case {
    const char* what;
    int period;
    const char* points;
    const char* window;
    bool typedPoints;
    const char* wantPoints;
    const char* wantWindow;
  } cases[] = {
      {"points below 10", 10, "5", "", true, "10", "0.9"},
      {"points above 8000", 10, "9999", "", true, "8000", "799.9"},
      {"points kept", 14, "101", "", true, "101", "200"},
      {"window 0", 10, "101", "0", false, "10", "0.9"},
      {"huge window", 10, "101", "100000", false, "8000", "799.9"},
      {"window kept as typed", 10, "101", "5.04", false, "51", "5.04"},
      {"window rounds to points", 4, "101", "0.0499", false, "51", "0.0499"},
  };
  for (const Case& c : cases) {
    ChartTimeBase tb{c.period, c.points, c.window};
    if (c.typedPoints) {
      ApplyDisplayedPoints(tb);
    } else {
      EXPECT_EQ(ApplyTimeWindow(tb), std::nullopt);
    }
    EXPECT_EQ(tb.Points, c.wantPoints) << c.what;
    EXPECT_EQ(tb.Window, c.wantWindow) << c.what;
  }
}

TEST(ChartTimeWindow, WithoutAPeriodTheWindowStaysEmpty) {
  ChartTimeBase tb{-1, "101", "10"};
  ChartPeriodChosen(tb);
  EXPECT_EQ(tb.Window, "");
  // With no period a typed window cannot be converted, so it is cleared and the points stay. The
  // 10-point minimum still applies.
  tb.Window = "7";
  ApplyTimeWindow(tb);
  EXPECT_EQ(tb.Points, "101");
  EXPECT_EQ(tb.Window, "");
  tb.Points = "3";
  ApplyDisplayedPoints(tb);
  EXPECT_EQ(tb.Points, "10");
}

}  // namespace
}  // namespace chart
