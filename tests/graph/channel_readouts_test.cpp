// The voltmeter read-outs of an acquisition: newest values, units, and the running means.

#include "graph/channel_readouts.h"

#include <gtest/gtest.h>

#include "core/installed_devices.h"
#include "graph/display_units.h"

namespace graph {
namespace {

class ChannelReadoutsTest : public ::testing::Test {
 protected:
  ChannelReadoutsTest() {
    // Slots 1, 2 and 4 hold five points each.
    for (int k : {1, 2, 4}) {
      data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
      d.PointCount = 5;
      d.Y = {0, 1, 2, 3, 4, 5};
      d.Header.YUnit = "Absorbance";
    }
  }
  ~ChannelReadoutsTest() override { core::ResetInstalledDevices(); }

  bool update(std::int16_t channels, std::int32_t n, ReadoutMode mode = ReadoutMode::Redraw,
              std::int32_t c = 0, std::int16_t d = 0) {
    return UpdateChannelReadouts(slots, channels, set, n, 0, means, mode, c, d, texts);
  }

  data::PlotSet set;
  std::array<std::int16_t, 5> slots = {0, 1, 2, 4, 0};
  std::array<double, 5> means{};
  ChannelReadoutTexts texts;
};

TEST_F(ChannelReadoutsTest, NewestValueAndUnitOfEachChannelOnly) {
  texts.Measure[3] = "stale";
  texts.Unit[4] = "stale";
  set.Slot[2].Y[3] = 1e-45;
  set.Slot[1].Y[3] = 0.012345;
  ASSERT_TRUE(update(2, 3));
  EXPECT_EQ(texts.Measure[1], "0.0123");
  EXPECT_EQ(texts.Measure[2], "0");  // below 1e-40
  EXPECT_EQ(texts.Unit[1], ShortYUnitLabel("Absorbance", 0));
  for (int i : {3, 4}) {
    EXPECT_TRUE(texts.Measure[static_cast<std::size_t>(i)].empty());
    EXPECT_TRUE(texts.Unit[static_cast<std::size_t>(i)].empty());
  }
}

TEST_F(ChannelReadoutsTest, TemperatureSlotShowsCelsiusWithThePeltierController) {
  ASSERT_TRUE(update(3, 5));
  EXPECT_EQ(texts.Unit[3], ShortYUnitLabel("Absorbance", 0));
  core::gPeltierInstalled = -1;
  ASSERT_TRUE(update(3, 5));
  EXPECT_EQ(texts.Unit[3],
            "\xB0"
            "C");
  EXPECT_EQ(texts.Unit[2], ShortYUnitLabel("Absorbance", 0));
}

TEST_F(ChannelReadoutsTest, MeansAndWhatLeavesEverythingUnchanged) {
  // Redraw: cumulative mean when called for every new point.
  for (std::int32_t n = 1; n <= 4; ++n) ASSERT_TRUE(update(1, n));
  EXPECT_DOUBLE_EQ(means[1], 2.5);
  // Scroll: the two newest points replace two of a mean over four.
  means[1] = 10;
  ASSERT_TRUE(update(1, 5, ReadoutMode::Scroll, 4, 2));
  EXPECT_DOUBLE_EQ(means[1], (2 * 10 + 4 + 5) / 4.0);

  const ChannelReadoutTexts before = texts;
  const auto meansBefore = means;
  EXPECT_FALSE(update(2, 0));
  EXPECT_FALSE(update(2, 3, ReadoutMode::Scroll, 0, 1));
  EXPECT_EQ(texts.Measure, before.Measure);
  EXPECT_EQ(texts.Unit, before.Unit);
  EXPECT_EQ(means, meansBefore);
  // A point beyond a curve shows nothing for that channel.
  ASSERT_TRUE(update(2, 9));
  EXPECT_TRUE(texts.Measure[1].empty());
}

}  // namespace
}  // namespace graph
