// The slot sets of the kinetics window's two views, and the slots its closing question checks.

#include "daq/kinetics_views.h"

#include <gtest/gtest.h>

#include "data/average_slots.h"
#include "data/savable_slots.h"

namespace daq {
namespace {

// Channels 3 and 1 acquired (legend order 3, 1) with three points each; their averages in
// slots 7 and 5.
class KineticsViewsTest : public ::testing::Test {
 protected:
  // The Y values tell the slots apart, and the averages get a constant X of 9 so that a view
  // showing their own X instead of the channel's would be noticed.
  void SetUp() override {
    put(3, {0, 1, 2, 3}, {0, 30, 31, 32}, "Channel3");
    put(1, {0, 1, 2, 3}, {0, 10, 11, 12}, "Channel1");
    put(7, {0, 9, 9, 9}, {0, 70, 71, 72}, "Average3");
    put(5, {0, 9, 9, 9}, {0, 50, 51, 52}, "Average1");
    set.SlotOrder[1] = 3;
    set.SlotOrder[2] = 1;
    set.PlotCount = 2;
    set.ActiveSlot = 3;
    set.SecondSlot = 0;
  }
  void put(int k, std::vector<double> x, std::vector<double> y, std::string name) {
    set.Slot[k].X = std::move(x);
    set.Slot[k].Y = std::move(y);
    set.Slot[k].PointCount = 3;
    set.Slot[k].FileName = std::move(name);
  }
  data::PlotSet set;
};

TEST_F(KineticsViewsTest, ShotsViewKeepsSlotsOneToFourAndEmptiesTheRest) {
  const data::PlotSet v = ViewSlotSet(set, false);
  EXPECT_EQ(v.Slot[3].Y, set.Slot[3].Y);
  EXPECT_EQ(v.Slot[1].X, set.Slot[1].X);
  for (int k = 5; k <= 10; ++k) {
    // One element is left because entry 0 never holds a point, so an emptied slot has size 1 and
    // not 0.
    EXPECT_EQ(v.Slot[k].X.size(), 1u) << k;
    EXPECT_EQ(v.Slot[k].PointCount, 0) << k;
  }
  EXPECT_EQ(v.SlotOrder, set.SlotOrder);
  EXPECT_EQ(v.ActiveSlot, 3);
}

// The average of channel k sits in slot k + 4, so the legend order 3, 1 becomes 7, 5, and the
// active and second slots move the same way.
TEST_F(KineticsViewsTest, AveragesViewShowsEachAverageOnItsChannelsTimeAxis) {
  set.SecondSlot = 1;
  const data::PlotSet v = ViewSlotSet(set, true);
  EXPECT_EQ(v.SlotOrder[1], 7);
  EXPECT_EQ(v.SlotOrder[2], 5);
  EXPECT_EQ(v.PlotCount, 2);
  EXPECT_EQ(v.ActiveSlot, 7);
  EXPECT_EQ(v.SecondSlot, 5);
  EXPECT_EQ(v.Slot[7].X, set.Slot[3].X);
  EXPECT_EQ(v.Slot[7].Y, set.Slot[7].Y);
  EXPECT_EQ(v.Slot[7].PointCount, 3);
  EXPECT_EQ(v.Slot[7].FileName, "Average3");
  for (int k : {1, 2, 3, 4, 9, 10}) {
    EXPECT_EQ(v.Slot[k].Y.size(), 1u) << k;
    EXPECT_EQ(v.Slot[k].PointCount, 0) << k;
  }
  // The window's own set is left as it was.
  EXPECT_EQ(set.ActiveSlot, 3);
  EXPECT_EQ(set.Slot[3].Y[1], 30);
}

TEST_F(KineticsViewsTest, AveragesViewNeverCountsMorePointsThanTheAverageHolds) {
  set.Slot[7].Y = {0, 70};  // emptied since the last set-up
  const data::PlotSet v = ViewSlotSet(set, true);
  // Channel 3 counts three points, but the average's Y has just one after its unused entry 0, so
  // the smaller number is taken.
  EXPECT_EQ(v.Slot[7].PointCount, 1);
}

TEST_F(KineticsViewsTest, SlotNumbersOfTheAveragesViewMapBackToChannels) {
  struct Case {
    std::int16_t active, second, expectActive, expectSecond;
  };
  // Slots 5 to 8 map back by subtracting 4. Outside that range the active slot falls back to
  // channel 1 and the second slot to 0, meaning none, as with 3 and 2.
  const Case cases[] = {{7, 0, 3, 0}, {5, 8, 1, 4}, {3, 2, 1, 0}, {0, 9, 1, 0}};
  for (const Case& c : cases) {
    std::int16_t active = -9, second = -9;
    data::MapAverageSlots(c.active, c.second, active, second);
    EXPECT_EQ(active, c.expectActive) << c.active;
    EXPECT_EQ(second, c.expectSecond) << c.second;
  }
  // With no active slot the view still needs one, so it takes slot 5, the average of channel 1.
  const AverageSlotMap noActive = [&] {
    set.ActiveSlot = 0;
    return MapToAverageSlots(set);
  }();
  EXPECT_EQ(noActive.Active, 5);
}

TEST_F(KineticsViewsTest, SavableSlotsAreTheShownChannelsThenTheNamedAverages) {
  // An average without a name is left out of the list, so slot 5 drops out while its channel 1
  // stays.
  set.Slot[5].FileName.clear();
  std::vector<std::int16_t> list;
  std::int16_t count = 0;
  std::array<std::int32_t, data::kMaxSlots + 1> points{};
  // Differs from the 3 points stored in slot 7, so the last check shows which of the two counts is
  // used.
  set.Slot[3].PointCount = 200;
  data::ListSavableSlots(set, list, count, points);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(list, (std::vector<std::int16_t>{0, 3, 1, 7}));
  EXPECT_EQ(points[7], 200);  // an average counts its channel's points
}

}  // namespace
}  // namespace daq
