/*
 * Checks two helpers of a stepped scan on plain numbers: filling the rest of a stopped plot, and
 * averaging a new reading into a point.
 */
#include "spectra/stepped_point.h"

#include <gtest/gtest.h>

#include <vector>

namespace spectra {
namespace {

// A stepped scan stopped midway fills only the points it did not acquire, in either direction.
TEST(FillNotAcquired, OnlyThePointsNotAcquiredTakeTheLastStoredValue) {
  // The index is the next point to acquire: forward at 3, points 3 to 5 take y[2]; in reverse,
  // points 3 to 1 take y[4].
  struct Case {
    const char* what;
    std::int32_t pointIndex;
    bool reverse;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"forward, points 1..2 stored", 3, false, {0, 1, 2, 2, 2, 2}},
      {"forward, nothing stored", 1, false, {0, 1, 2, 3, 4, 5}},
      {"forward, all stored", 6, false, {0, 1, 2, 3, 4, 5}},
      {"reverse, points 5..4 stored", 3, true, {0, 4, 4, 4, 4, 5}},
      {"reverse, nothing stored", 5, true, {0, 1, 2, 3, 4, 5}},
      {"reverse, all stored", 0, true, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    std::vector<double> y{0, 1, 2, 3, 4, 5};
    FillNotAcquired(y, 5, c.pointIndex, c.reverse);
    EXPECT_EQ(y, c.expected) << c.what;
  }
}

TEST(AverageIntoPoint, RunningMeanOnlyWithAverage) {
  // The third reading, 4, joins a mean of 1 over two: (2 * 1 + 4) / 3 = 2.
  EXPECT_DOUBLE_EQ(AverageIntoPoint(4, 1, true, 3), (2 * 1 + 4) / 3.0);
  EXPECT_DOUBLE_EQ(AverageIntoPoint(4, 1, true, 1), 4);
  EXPECT_DOUBLE_EQ(AverageIntoPoint(4, 1, false, 3), 4);
}

}  // namespace
}  // namespace spectra
