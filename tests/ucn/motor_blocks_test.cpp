// Motor block lists built from the data table.

#include <gmock/gmock.h>

#include "ucn/data_download.h"
#include "ucn/ucn_state.h"

namespace {

// Puts rows straight into the global data table, has them turned into motor block lists and
// synchro events, and compares the results with literal values. BuildMotorBlocks handles one motor
// per call and leaves its list in the shared gMotorBlocks, read here from index 1. Because table,
// limits and blocks are globals, SetUp restores the limits and empties the blocks, and is called
// again between cases inside one test.
class MotorBlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With two syringes a row holds the time in µs in column 1, the motors in 2 and 3, the synchro
    // outputs in 4 and 5 and the power flag in 6.
    ucn::gSyringeCount = 2;
    for (int k = 1; k <= 5; ++k) {
      ucn::gMotorDividers[k] = 10;
      ucn::gSpeedMax[k] = 10;
      ucn::gSpeedMin[k] = 6553;
    }
    ucn::gMotorBlocks.fill({});
  }
  void TearDown() override { ucn::ResetUcnState(); }
  // The row count becomes the index of the latest call, so rows have to be added in ascending
  // order.
  void row(int r, std::int32_t t, std::int32_t s, std::int32_t alim = 1) {
    ucn::UcnDataTable[r] = {0, t, s, 0, 0, 0, alim, 0, 0, 0};
    ucn::gUcnTableRowCount = static_cast<std::int16_t>(r);
  }
  std::vector<std::array<int, 4>> blocks(int count) {
    std::vector<std::array<int, 4>> out;
    for (int i = 1; i <= count; ++i) {
      const auto& b = ucn::gMotorBlocks[i];
      out.push_back({b.period, b.count, b.flags, b.repeat});
    }
    return out;
  }
};

using Blocks = std::vector<std::array<int, 4>>;

// Periods are in tenths of a microsecond: 10000 µs over 100 microsteps gives 1000. A count above
// 65535 is split, so 200000 microsteps become 3 × 65535 = 196605 plus 3395.
TEST_F(MotorBlocksTest, RowsToBlocks) {
  const struct {
    const char* name;
    std::int32_t t, s, alim;
    int motor;
    Blocks expected;
  } cases[] = {
      {"one push",
       10000,
       100,
       1,
       1,
       {{10000, 100, 0x93, 1}, {1000, 100, 0x62, 1}, {10000, 100, 0x92, 1}, {0, 0, 0x19, 0}}},
      {"1 s idle",
       1000000,
       0,
       1,
       2,
       {{10000, 100, 0x93, 1}, {10000, 1000, 0x73, 1}, {10000, 100, 0x93, 1}, {0, 0, 0x19, 0}}},
      {"100 s idle",
       100000000,
       0,
       1,
       2,
       {{10000, 100, 0x93, 1}, {15259, 65535, 0x73, 1}, {10000, 100, 0x93, 1}, {0, 0, 0x19, 0}}},
      {"powered off",
       1000000,
       0,
       0,
       2,
       {{10000, 100, 0x93, 1}, {10000, 1000, 0x7B, 1}, {10000, 100, 0x93, 1}, {0, 0, 0x19, 0}}},
      {"a pull",
       10000,
       -100,
       1,
       2,
       {{10000, 100, 0x93, 1}, {1000, 100, 0x43, 1}, {10000, 100, 0x93, 1}, {0, 0, 0x19, 0}}},
      {"200000 microsteps",
       4000000,
       200000,
       1,
       2,
       {{10000, 100, 0x93, 1},
        {200, 65535, 0x63, 3},
        {200, 3395, 0xA3, 1},
        {10000, 100, 0x53, 1},
        {0, 0, 0x19, 0}}},
  };
  for (const auto& c : cases) {
    SetUp();
    row(1, c.t, c.motor == 1 ? c.s : 0, c.alim);
    // Motor k reads column k + 1. row() fills motor 1's column only, so motor 2's microsteps are
    // set after it.
    ucn::UcnDataTable[1][c.motor + 1] = c.s;
    std::int32_t count = 0;
    ASSERT_TRUE(ucn::BuildMotorBlocks(c.motor, count)) << c.name;
    ASSERT_EQ(count, static_cast<int>(c.expected.size())) << c.name;
    EXPECT_EQ(blocks(count), c.expected) << c.name;
  }
}

TEST_F(MotorBlocksTest, BuildErrors) {
  const struct {
    const char* name;
    std::int32_t t, s;
  } cases[] = {
      {"faster than SpeedMax", 900, 100},  // 9 µs per microstep
      {"slower than SpeedMin", 70000000, 10},
      {"no timed row", 0, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    row(1, c.t, c.s);
    std::int32_t count = 0;
    EXPECT_FALSE(ucn::BuildMotorBlocks(1, count)) << c.name;
  }
  SetUp();
  for (int r = 1; r <= 3998; ++r) row(r, 1000000000, 0);  // two blocks per row
  std::int32_t count = 0;
  EXPECT_FALSE(ucn::BuildMotorBlocks(1, count)) << "more than 4000 blocks";
}

// Motor 1 needs five blocks, so its fourth is an ordinary one with a period. Motor 2's terminator
// lands on that slot and replaces the flags but not the period; RowsToBlocks sees a period of 0
// there because SetUp emptied the array.
TEST_F(MotorBlocksTest, TerminatorKeepsWhatAnEarlierMotorLeft) {
  row(1, 10000, 100);
  row(2, 10000, 100);
  std::int32_t count = 0;
  ASSERT_TRUE(ucn::BuildMotorBlocks(1, count));
  ASSERT_EQ(count, 5);
  const auto end = ucn::gMotorBlocks[4];
  ucn::UcnDataTable[2][1] = 0;  // motor 2 sees one row less
  ASSERT_TRUE(ucn::BuildMotorBlocks(2, count));
  ASSERT_EQ(count, 4);
  EXPECT_EQ(ucn::gMotorBlocks[4].period, end.period);
  EXPECT_EQ(ucn::gMotorBlocks[4].flags, 0x19);
}

// The first output counts 1 and the second 2. Row 2 has both on but lasts 0 µs, so it adds no
// event; otherwise a 3 would stand between the two.
TEST_F(MotorBlocksTest, SynchroEvents) {
  ucn::UcnDataTable[1] = {0, 1000, 0, 0, 1, 0, 1, 0, 0, 0};
  ucn::UcnDataTable[2] = {0, 0, 0, 0, 1, 1, 1, 0, 0, 0};
  ucn::UcnDataTable[3] = {0, 1000, 0, 0, 0, 1, 1, 0, 0, 0};
  ucn::gUcnTableRowCount = 3;
  bool error = false;
  EXPECT_THAT(ucn::SynchroEvents(error), ::testing::ElementsAre(1, 2));
  EXPECT_FALSE(error);
  ucn::UcnDataTable[1][4] = 7;
  EXPECT_THAT(ucn::SynchroEvents(error), ::testing::ElementsAre(1, 3));
  EXPECT_TRUE(error);
}

}  // namespace
