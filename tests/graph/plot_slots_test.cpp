/*
 * Checks the helpers that map slots to legend positions and copy slot arrays and markers in and
 * out of a plot set. The tests build on one three-trace set whose order list holds a leftover
 * entry past the plot count. Arrays are 1-based, so element 0 is filler and the samples start at
 * 1.
 */
#include "graph/plot_slots.h"

#include <gtest/gtest.h>

namespace graph {
namespace {

data::PlotSet ThreeTraces() {
  data::PlotSet set;
  for (int k : {3, 1, 7}) {
    // Four elements for a PointCount of 3, because element 0 is not a sample.
    set.Slot[k].X = {0, 1, 2, 3};
    set.Slot[k].Y = {0, 10.0 * k, 20.0 * k, 30.0 * k};
    set.Slot[k].PointCount = 3;
    set.Slot[k].FileName = "trace" + std::to_string(k);
  }
  set.SlotOrder = {0, 3, 1, 7, 5, 0, 0, 0, 0, 0, 0};  // 5 at position 4 is stale
  set.PlotCount = 3;
  return set;
}

TEST(SlotMapping, OnlyPositionsWithinPlotCountCount) {
  const data::PlotSet set = ThreeTraces();
  // The result is the legend position plus 3: slot 3 at position 1 gives 4, slot 7 at position 3
  // gives 6.
  EXPECT_EQ(SlotPlotNumber(set, 3), 4);
  EXPECT_EQ(SlotPlotNumber(set, 1), 5);
  EXPECT_EQ(SlotPlotNumber(set, 7), 6);
  EXPECT_EQ(SlotPlotNumber(set, 5), 0);  // stale entry beyond PlotCount
  EXPECT_EQ(SlotPlotNumber(set, 0), 0);  // unused order entries hold 0
  EXPECT_EQ(SlotPlotNumber(set, 11), 0);
}

TEST(SlotArrays, CopiesInAndOutAndIgnoresBadSlots) {
  data::PlotSet set = ThreeTraces();
  std::vector<double> x, y;
  GetSlotXY(7, set, x, y);
  EXPECT_EQ(y, (std::vector<double>{0, 70, 140, 210}));

  PutSlotYArray(7, set, {0, -1});
  EXPECT_EQ(set.Slot[7].Y, (std::vector<double>{0, -1}));
  EXPECT_EQ(set.Slot[7].X.size(), 4u);  // X untouched

  std::vector<double> unchanged = {0, 42};
  // Slot 11 is out of range, so neither output may be written, not even cleared.
  GetSlotXY(11, set, unchanged, unchanged);
  PutSlotXY(0, set, {0, 9}, {0, 9});
  EXPECT_EQ(unchanged, (std::vector<double>{0, 42}));

  data::MarkerList markers;
  markers.X[1] = 0.5f;
  markers.Count = 1;
  PutSlotMarkers(3, set, markers);
  data::MarkerList out;
  GetSlotMarkers(3, set, out);
  EXPECT_EQ(out.Count, 1);
  EXPECT_FLOAT_EQ(out.X[1], 0.5f);
}

TEST(SlotArrays, PointValuesAreZeroOutsideSlotsAndArrays) {
  const data::PlotSet set = ThreeTraces();
  EXPECT_EQ(SlotPointY(1, 2, set), 20);
  EXPECT_EQ(SlotPointX(1, 3, set), 3);
  for (int k : {0, 11}) EXPECT_EQ(SlotPointX(k, 1, set), 0);
  // Index 0 reads as 0 like the indices past the end; 4 is the first one beyond the array.
  for (int n : {0, -1, 4, 1000}) EXPECT_EQ(SlotPointY(1, n, set), 0) << n;
}

}  // namespace
}  // namespace graph
