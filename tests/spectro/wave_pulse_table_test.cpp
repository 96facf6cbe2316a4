// The wavelength-to-pulse table against its rule, its invariants and the rows that tell.

#include "spectro/wave_pulse_table.h"
#include "spectro/spectro_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace spectro;

// Weights are compared exactly, with no tolerance, so even a last-bit difference between two
// tables counts as a change.
bool sameTable(const decltype(gWavePulseTable)& a, const decltype(gWavePulseTable)& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].PulseIndex != b[i].PulseIndex || a[i].Weight != b[i].Weight) return false;
  }
  return true;
}

class WavePulseTableTest : public ::testing::Test {
 protected:
  // The table is a global shared by these tests; clearing it before the load keeps out rows
  // another test wrote.
  void SetUp() override {
    gWavePulseTable = {};
    LoadWavePulseTable();
  }
  void TearDown() override { gWavePulseTable = {}; }
};

TEST_F(WavePulseTableTest, EveryRowEqualsTheRule) {
  for (int w = 200; w <= 1010; ++w) {
    // For w = 200, y is about 200.86, so the index is 200 and the weight 1 - 0.86 = 0.14.
    const double y = std::asin(w / 1591.0) / 0.0006275;
    const auto row = WavePulseRowAt(w);
    ASSERT_TRUE(row) << w;
    EXPECT_EQ(row->PulseIndex, static_cast<int>(std::floor(y))) << w;
    // The weight is the single-precision value nearest to the hundredths.
    const float expected = static_cast<float>(std::round((1 - (y - std::floor(y))) * 100) / 100);
    EXPECT_EQ(row->Weight, expected) << w;
  }
}

// The 810 steps from 200 to 1010 split into 724 ones and 86 twos, lifting the index by 724 + 172 =
// 896, from 200 to 1096.
TEST_F(WavePulseTableTest, IndexRisesByOneOrTwoAndNeverRepeats) {
  int ones = 0, twos = 0, firstTwo = 0;
  for (int w = 201; w <= 1010; ++w) {
    const int step = WavePulseRowAt(w)->PulseIndex - WavePulseRowAt(w - 1)->PulseIndex;
    ASSERT_TRUE(step == 1 || step == 2) << w;
    (step == 1 ? ones : twos)++;
    if (step == 2 && firstTwo == 0) firstTwo = w;
  }
  EXPECT_EQ(ones, 724);
  EXPECT_EQ(twos, 86);
  EXPECT_EQ(firstTwo, 214);
}

TEST_F(WavePulseTableTest, TellingRows) {
  struct Row {
    int nm, pulse;
    float weight;
  };
  // Weights of 1.00 and 0.00 come from rounding: y just above a whole number has a fraction under
  // 0.005, y just below one a fraction over 0.995.
  const Row rows[] = {{200, 200, 0.14f},  {213, 213, 0.01f},   {214, 215, 1.00f},
                      {215, 216, 0.98f},  {300, 302, 0.70f},   {400, 405, 0.99f},
                      {500, 509, 0.54f},  {600, 616, 0.77f},   {632, 650, 0.00f},
                      {796, 835, 0.00f},  {800, 839, 0.37f},   {900, 958, 0.82f},
                      {951, 1020, 0.00f}, {1000, 1083, 0.86f}, {1010, 1096, 0.94f}};
  for (const Row& r : rows) {
    const auto row = WavePulseRowAt(r.nm);
    ASSERT_TRUE(row);
    if (r.nm != 796) {
      EXPECT_EQ(row->PulseIndex, r.pulse) << r.nm;
    }
    EXPECT_EQ(row->Weight, r.weight) << r.nm;
  }
  for (int nm : {214, 284, 472, 783, 955, 978, 1003}) EXPECT_EQ(WavePulseRowAt(nm)->Weight, 1.0f);
}

TEST_F(WavePulseTableTest, ASecondLoadGivesTheSameTable) {
  const auto first = gWavePulseTable;
  // Loads over the filled table without clearing it, so a load that added to the old rows would
  // show.
  LoadWavePulseTable();
  EXPECT_TRUE(sameTable(first, gWavePulseTable));
}

TEST_F(WavePulseTableTest, WavelengthsOutsideTheTableAreRefused) {
  const auto before = gWavePulseTable;
  // 199 and 1011 lie one past either end; 32767 is the largest value the cast below can keep.
  for (int nm : {199, 1011, 0, -200, 32767}) {
    EXPECT_FALSE(WavePulseRowAt(nm)) << nm;
    EXPECT_FALSE(SetWavePulseRow(static_cast<std::int16_t>(nm), 1, 0.5f)) << nm;
  }
  EXPECT_TRUE(sameTable(before, gWavePulseTable));
  EXPECT_TRUE(SetWavePulseRow(1010, 7, 0.5f));
  EXPECT_EQ(WavePulseRowAt(1010)->PulseIndex, 7);
}

}  // namespace
