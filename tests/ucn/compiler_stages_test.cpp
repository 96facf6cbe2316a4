// Compiler stages 4 to 7 against tables worked out by hand: pulse mode, acceleration ramps,
// motor power, hard stop and valve leads, the shot duration.

#include <gmock/gmock.h>

#include "compiler_fixture.h"

namespace {

using fxtest::CompilerTest;
using Rows = std::vector<std::vector<int>>;

// Compares the later compiler stages, row by row, with tables whose counts can be worked out by
// hand. A program goes through pulse rows, ramp rows, power-off rows and the hard stop or valve
// leads in turn, and a stage may split a row or add one. Each fixture class switches on one of
// these, so a difference points to a single stage. Tests read either an inner stage table or the
// final data table, whose last column is the motor power. Durations in these rows are in µs, while
// the grid cells are in ms.
class PulseTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    s.autoPulse = -1;
    // In nl, so a push of 100 nl is one microstep of 0.1 µl.
    s.pulseVolMax = 100;
    s.pulseDuration = 1000;
    // In µl/s; a block that reaches this flow is not pulsed.
    s.maxFlowPulse = 250;
  }
  // Keeps the values as doubles, because pauses at this stage can have a fraction of a
  // microsecond.
  std::vector<std::vector<double>> pulseRows(const ucn::CompilerResult& r, int cols) {
    std::vector<std::vector<double>> rows;
    for (const auto& p : r.stages.ucnTabBis2)
      rows.emplace_back(p.begin() + 1, p.begin() + 1 + cols);
    return rows;
  }
};

// 1 µl is 1000 nl, thus 10 pushes. Each takes 10 ms of the 100: 1 ms of movement and 9 ms of
// pause. The valve line stays on during the pauses.
TEST_F(PulseTest, SlowPushBecomesPushesAndPauses) {
  phase(1, "100", {"1", "0", "0", "On", "Off"});  // 10 microsteps at 10 µl/s
  const auto r = compile("1");
  ASSERT_TRUE(r.ok) << r.refusal->text;
  std::vector<std::vector<double>> expected;
  for (int i = 0; i < 10; ++i) {
    expected.push_back({1000, 1, 0, 0, 1, 0});
    expected.push_back({9000, 0, 0, 0, 1, 0});
  }
  EXPECT_EQ(pulseRows(r, 6), expected);
  EXPECT_EQ(r.rowCount, 20);
}

TEST_F(PulseTest, LeftoverIsSpreadOverTheFirstPushes) {
  s.pulseVolMax = 266;  // 800 nl / 266 nl: 3 pushes
  // The larger volume sets the number of pushes for both syringes. The first push absorbs what
  // does not divide by 3: 7 microsteps go as 3, 2, 2 and 8 as 2, 3, 3.
  phase(1, "100", {"0.7", "0.8"});
  const auto r = compile("1");
  ASSERT_TRUE(r.ok) << r.refusal->text;
  const double pause = (100000.0 - 3000) / 3;
  EXPECT_EQ(pulseRows(r, 6), (std::vector<std::vector<double>>{{1000, 3, 2, 0, 0, 0},
                                                               {pause, 0, 0, 0, 0, 0},
                                                               {1000, 2, 3, 0, 0, 0},
                                                               {pause, 0, 0, 0, 0, 0},
                                                               {1000, 2, 3, 0, 0, 0},
                                                               {pause, 0, 0, 0, 0, 0}}));
  // The pause is rounded to whole microseconds by the next stage.
  EXPECT_EQ(r.stages.ucnTabTer[1][1], 32333);
}

TEST_F(PulseTest, RowsThatAreNotPulsed) {
  // A block stays a single row when one syringe pulls, when nothing moves, or when the flow equals
  // the limit: 25 µl in 100 ms is exactly 250 µl/s.
  const struct {
    const char* name;
    std::vector<std::string> cells;
    std::int16_t autoPulse;
  } cases[] = {
      {"one syringe pulls", {"1", "-1"}, -1},
      {"no movement", {}, -1},
      {"at the flow limit", {"25"}, -1},  // 250 µl/s
      {"pulse mode off", {"1"}, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    cells = {};
    s.autoPulse = c.autoPulse;
    phase(1, "100", c.cells);
    const auto r = compile("1");
    ASSERT_TRUE(r.ok) << c.name << ": " << r.refusal->text;
    EXPECT_EQ(r.stages.ucnTabBis2.size(), 1u) << c.name;
  }
}

TEST_F(PulseTest, PushesThatCannotBeDeliveredAreRefused) {
  phase(1, "5", {"1"});  // 10 pushes of 1 ms do not fit in 5 ms
  auto r = compile("1");
  ASSERT_FALSE(r.ok);
  EXPECT_THAT(r.refusal->text, ::testing::StartsWith("Phase 1 is too short for its pulses"));
  EXPECT_TRUE(r.refusal->title.has_value());

  // 100 nl over 500 nl rounds down to no push at all, so the volume could not be delivered.
  s.pulseVolMax = 500;
  phase(1, "1000", {"0.1"});  // 100 nl in pushes of 500 nl: 0 pushes
  r = compile("1");
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.refusal->text, "Sequence error");

  // 2000 nl in pushes of 1 nl would need 2000 pushes and 2000 pauses, 4000 rows in all, more than
  // the data table takes.
  s.pulseVolMax = 1;  // 2000 pairs of rows
  phase(1, "10000", {"2"});
  r = compile("1");
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.refusal->text, "Too many blocks");
}

class RampTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    // Only switches ramps on; each test picks the controller type, which decides between the
    // two-row and the four-row form.
    s.autoAcceleration = -1;
  }
};

TEST_F(RampTest, TwoRowRampOnAUcn5x) {
  s.ucnType = 0;
  s.accTime = 5000;
  s.accSpeedLimit = 47;
  // The period during the ramp row: 5000 µs / 56 gives the 89 microsteps expected below. Syringe 2
  // is not fast and keeps its own rate, 100 * 5000 / 20000 = 25.
  s.accSpeed = 56;
  phase(1, "20", {"100", "10", "-100"});    // periods 20, 200, 20 µs: 1 and 3 fast
  phase(2, "20", {"100"});                  // still fast: no new ramp
  phase(3, "20", {"1"});                    // slow
  phase(4, "20", {"100"});                  // fast again, but no ramp since the last one
  phase(5, "20", {"0", "0.8", "0", "On"});  // 8 microsteps: period 2500, not fast
  phase(6, "20", {"0", "100"});             // syringe 2 fast for the first time
  const auto r = compile("1(1:6)");
  ASSERT_TRUE(r.ok) << r.refusal->text;
  // The ramp is cut out of the phase, so 5000 + 15000 is still 20000 µs, and the second row runs
  // at the full rate: 750 of 1000 microsteps in three quarters of the time.
  EXPECT_EQ(rowsOf(r.stages.ucnTabTer, 6), (Rows{{5000, 89, 25, -89, 0, 0},
                                                 {15000, 750, 75, -750, 0, 0},
                                                 {20000, 1000, 0, 0, 0, 0},
                                                 {20000, 10, 0, 0, 0, 0},
                                                 {20000, 1000, 0, 0, 0, 0},
                                                 {20000, 0, 8, 0, 1, 0},
                                                 {5000, 0, 89, 0, 0, 0},
                                                 {15000, 0, 750, 0, 0, 0}}));
  EXPECT_TRUE(r.notices.empty());
}

TEST_F(RampTest, TwoRowRampCountsOfTwoBecomeThree) {
  s.ucnType = 0;
  s.accTime = 5000;
  s.accSpeedLimit = 47;
  // The same correction as in AdjustShortStepCount. The second row is not adjusted for it and
  // keeps 15000 / 2500 = 6.
  phase(1, "20", {"100", "0.8"});  // syringe 2: 5000 / 2500 = 2 microsteps in the ramp row
  const auto r = compile("1");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(rowsOf(r.stages.ucnTabTer, 3), (Rows{{5000, 89, 3}, {15000, 750, 6}}));
}

TEST_F(RampTest, ShortRowsKeepTheirRowAfterANotice) {
  s.ucnType = 0;
  // The ramp takes 5 ms and the row after it needs at least 0.3 ms, hence 5.3 ms. The phase still
  // compiles, as one row and with a notice.
  phase(1, "5", {"100"});
  auto r = compile("1");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_EQ(r.notices[0].text,
            "Current phase time :  5 ms is inferior to  5.3 ms.\r No acceleration phase will be "
            "added for this phase !");
  EXPECT_EQ(r.notices[0].title, s.title);
  EXPECT_EQ(r.stages.ucnTabTer.size(), 1u);

  s.ucnType = 1;
  // Three ramp rows of 1 ms and a rest of at least 0.3 ms make the 3.3 ms of the message.
  s.tacc60 = 1000;
  phase(1, "3", {"100"});
  r = compile("1");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_EQ(
      r.notices[0].text,
      "Current phase time :  3 ms is inferior to  3.3 ms.\r No deceleration phase will be added !");
  s.autoPulse = -1;
  s.pulseVolMax = 1000000;  // one push per block: no pulse rows
  r = compile("1");
  EXPECT_TRUE(r.notices.empty()) << "no message in pulse mode";
}

TEST_F(RampTest, FourRowRampOnAUcn60) {
  s.ucnType = 1;
  s.tacc60 = 1000;
  s.accLim = 1000;
  phase(1, "10", {"100"});       // 0.1 microstep/µs from rest
  phase(2, "10", {"0", "100"});  // syringe 1 stops, syringe 2 starts
  phase(3, "10", {"0", "100"});  // same speed: no ramp
  const auto r = compile("1(1:3)");
  ASSERT_TRUE(r.ok) << r.refusal->text;
  // At full speed a row of 1000 µs moves 100 microsteps. The three ramp rows reach 30, 60 and 80
  // percent of the speed change, and the fourth runs at the new speed. In phase 2 syringe 1 goes
  // down by the same shares, 70, 40, 20, while syringe 2 goes up, so both ramps share their rows.
  EXPECT_EQ(rowsOf(r.stages.ucnTabTer, 3), (Rows{{1000, 30, 0},
                                                 {1000, 60, 0},
                                                 {1000, 80, 0},
                                                 {7000, 700, 0},
                                                 {1000, 70, 30},
                                                 {1000, 40, 60},
                                                 {1000, 20, 80},
                                                 {7000, 0, 700},
                                                 {10000, 0, 1000}}));
}

TEST_F(RampTest, NullRampLengthAndRampsSwitchedOff) {
  s.ucnType = 1;
  // A ramp of no length is not a refusal: the program compiles without ramps and says so once.
  s.tacc60 = 0;
  phase(1, "10", {"100"});
  auto r = compile("1");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_EQ(r.notices[0].text, "Acceleration time is null, there will be no acceleration phase !");
  EXPECT_EQ(r.stages.ucnTabTer.size(), 1u);
  s.tacc60 = 1000;
  s.autoAcceleration = 0;
  r = compile("1");
  EXPECT_TRUE(r.notices.empty());
  // With ramps off and no pulses, the rows leave this stage with the counts they had after the
  // conversion.
  EXPECT_EQ(rowsOf(r.stages.ucnTabTer, 3), rowsOf(r.stages.ucnTabBis, 3));
}

// The wait of 1000 ms becomes 100 ms powered, 800 ms without power and 100 ms powered again, so
// the motors are on before the next movement. The wait of 300 ms stays whole.
TEST_F(CompilerTest, PowerOffRowsForLongWaits) {
  s.powerOffAllowed = -1;
  phase(1, "10", {"1"});
  phase(2, "1000");
  phase(3, "300");
  const auto r = compile("1(1:3)");
  ASSERT_TRUE(r.ok) << r.refusal->text;
  EXPECT_EQ(tableRows(r.rowCount), (Rows{{10000, 10, 0, 0, 0, 0, 1},
                                         {100000, 0, 0, 0, 0, 0, 1},
                                         {800000, 0, 0, 0, 0, 0, 0},
                                         {100000, 0, 0, 0, 0, 0, 1},
                                         {300000, 0, 0, 0, 0, 0, 1}}));
  EXPECT_EQ(r.shotDuration, 1);
  // Both settings must be on; with this one off the three phases give three rows.
  s.alimOffEnabled = 0;
  EXPECT_EQ(compile("1(1:3)").rowCount, 3);
}

class HardStopTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    s.hardStop = -1;
    // In ms, like the opening time below, which becomes a first row of 1000000 µs without motor
    // power.
    s.hardStopLead = 2.5f;
    s.timeOpenHardStop = 1000;
  }
};

// The hard stop line, second of the two, comes on 2.5 ms before the end of the push, so the push
// splits into 47.5 and 2.5 ms with 95 and 5 microsteps. An extra powered row as long as the lead
// follows the opening row. The "On" typed in the hard stop cell has no effect on the first part.
TEST_F(HardStopTest, LeadSplitsTheLastPush) {
  phase(1, "50", {"10", "0", "0", "On", "On"});
  phase(2, "20");
  const auto r = compile("1(1:2)");
  ASSERT_TRUE(r.ok) << r.refusal->text;
  EXPECT_EQ(tableRows(r.rowCount), (Rows{{1000000, 0, 0, 0, 0, 0, 0},
                                         {2500, 0, 0, 0, 0, 0, 1},
                                         {47500, 95, 0, 0, 1, 0, 1},
                                         {2500, 5, 0, 0, 1, 1, 1},
                                         {20000, 0, 0, 0, 0, 1, 1}}));
  // 1000 + 2.5 -> 1002, + 47.5 -> 1050, + 2.5 -> 1052, + 20 -> 1072 ms.
  EXPECT_EQ(r.shotDuration, 1);
}

TEST_F(HardStopTest, ShortRemainderMovesTheWholeRow) {
  // Taking 2.5 ms off would leave a row of 0.1 ms, below the 0.3 ms minimum, so the line comes on
  // for the whole push.
  phase(1, "2.6", {"1"});
  phase(2, "20");
  const auto r = compile("1(1:2)");
  ASSERT_TRUE(r.ok) << r.refusal->text;
  EXPECT_EQ(tableRows(r.rowCount), (Rows{{1000000, 0, 0, 0, 0, 0, 0},
                                         {2500, 0, 0, 0, 0, 0, 1},
                                         {2600, 10, 0, 0, 0, 1, 1},
                                         {20000, 0, 0, 0, 0, 1, 1}}));
}

TEST_F(HardStopTest, LeadLongerThanTheRowsBack) {
  // The push lasts 1 ms and no earlier phase can supply the remaining 1.5 ms of lead.
  phase(1, "1", {"1"});
  const auto r = compile("1");
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.refusal->text, "Can not add lead time !");
}

TEST_F(HardStopTest, WithoutLead) {
  // No lead means no extra row after the opening one and no split: the line comes on with the row
  // after the push. When nothing follows, the closing row of 300 µs carries it.
  s.hardStopLead = 0;
  phase(1, "10", {"1", "0", "0", "Off", "On"});
  phase(2, "20");
  auto r = compile("1(1:2)");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(
      tableRows(r.rowCount),
      (Rows{{1000000, 0, 0, 0, 0, 0, 0}, {10000, 10, 0, 0, 0, 0, 1}, {20000, 0, 0, 0, 0, 1, 1}}));
  // A program ending on a push gets a closing row.
  r = compile("1");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(
      tableRows(r.rowCount),
      (Rows{{1000000, 0, 0, 0, 0, 0, 0}, {10000, 10, 0, 0, 0, 0, 1}, {300, 0, 0, 0, 0, 1, 1}}));
}

class ValveTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    s.mixerModel = 2;
    s.kind = "Q";
    // The valve changes use this lead too, although the hard stop itself is off.
    s.hardStopLead = 2.5f;
    const char* valve[] = {"", "Waste", "Collect", "Collect", "Waste"};
    // Phases 1 to 4 read their valve text by number, so entry 0 is a filler. The valve cell comes
    // first of the two, but Collect shows up in the second line column of the data table.
    for (int p = 1; p <= 4; ++p) phase(p, "10", {"1", "0", "0", valve[p], "Off"});
  }
};

TEST_F(ValveTest, ValveChangesMoveEarlierByTheLead) {
  const auto r = compile("1(1:4)");
  ASSERT_TRUE(r.ok) << r.refusal->text;
  // The change due at 10 ms happens at 7.5 ms, inside phase 1. Its 10 microsteps divide into 7.5
  // and 2.5, which become 8 and 3. Phases 2 and 3 both collect, so the row between the changes
  // stays whole.
  EXPECT_EQ(tableRows(r.rowCount), (Rows{{7500, 8, 0, 0, 0, 0, 1},
                                         {2500, 3, 0, 0, 0, 1, 1},
                                         {10000, 10, 0, 0, 0, 1, 1},
                                         {7500, 8, 0, 0, 0, 1, 1},
                                         {2500, 3, 0, 0, 0, 0, 1},
                                         {10000, 10, 0, 0, 0, 0, 1}}));
}

TEST_F(ValveTest, EndingOnCollectAppendsAWasteRow) {
  auto r = compile("1(1:3)");
  ASSERT_TRUE(r.ok);
  // The last row brings the valve back to waste without moving a syringe, and it lasts as long as
  // the lead.
  EXPECT_EQ(tableRows(r.rowCount), (Rows{{7500, 8, 0, 0, 0, 0, 1},
                                         {2500, 3, 0, 0, 0, 1, 1},
                                         {10000, 10, 0, 0, 0, 1, 1},
                                         {10000, 10, 0, 0, 0, 1, 1},
                                         {2500, 0, 0, 0, 0, 0, 1}}));
  s.hardStopLead = 0;
  r = compile("1(1:3)");
  ASSERT_TRUE(r.ok);
  // Without a lead the row still has to exist, so it takes the minimum of 300 µs.
  EXPECT_EQ(tableRows(r.rowCount).back(), (std::vector<int>{300, 0, 0, 0, 0, 0, 1}));
}

TEST_F(ValveTest, CollectingFromTheStartGetsAStartRow) {
  const auto r = compile("2;4");
  ASSERT_TRUE(r.ok) << r.refusal->text;
  // No earlier row can take the change to Collect, so a row of 2.5 ms without movement goes in
  // front.
  EXPECT_EQ(tableRows(r.rowCount), (Rows{{2500, 0, 0, 0, 0, 1, 1},
                                         {7500, 8, 0, 0, 0, 1, 1},
                                         {2500, 3, 0, 0, 0, 0, 1},
                                         {10000, 10, 0, 0, 0, 0, 1}}));
  // Models 13 and 14 get no start row; model 5 no lead at all.
  s.mixerModel = 13;
  s.syringeCount = 2;
  // With two syringes the valve cell moves up one row, so the old cells must go before the phases
  // are filled in again.
  cells = {};
  phase(1, "10", {"1", "0", "Collect", "Off"});
  phase(2, "10", {"1", "0", "Waste", "Off"});
  EXPECT_EQ(tableRows(compile("1;2").rowCount)[0], (std::vector<int>{7500, 8, 0, 0, 1, 1}));
  s.mixerModel = 5;
  s.syringeCount = 5;
  cells = {};
  phase(1, "10", {"1", "0", "0", "0", "Collect", "On", "Off"});
  phase(2, "10", {"1", "0", "0", "0", "Waste", "On", "Off"});
  const auto five = compile("1;2");
  ASSERT_TRUE(five.ok) << five.refusal->text;
  // Model 5 keeps one row per phase: no split, no start row and no closing row.
  EXPECT_EQ(five.rowCount, 2);
}

TEST_F(CompilerTest, TableCapacity) {
  phase(1, "1");
  // 3998 rows fit the table, and their 3998 ms count as 4 s.
  auto r = compile("3998(1:1)");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.rowCount, 3998);
  EXPECT_EQ(r.shotDuration, 4);
  // The opening row of the hard stop no longer fits.
  s.hardStop = -1;
  r = compile("3998(1:1)");
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.refusal->text, "Sequence error");
  // Power-off rows triple a long wait.
  s.hardStop = 0;
  s.powerOffAllowed = -1;
  // 1500 waits of three rows make 4500, too many for the table, while the total of 600 s stays
  // below the 20 minutes allowed, so the row count is what refuses it.
  phase(1, "400");
  r = compile("1500(1:1)");
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.refusal->text, "Too many blocks");
}

}  // namespace
