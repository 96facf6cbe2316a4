// Compiler stages 1 to 3: blocks, references, phase and total times, flows, filling, and the
// conversion to controller units.

#include <gmock/gmock.h>

#include <functional>

#include "compiler_fixture.h"

namespace {

using fxtest::CompilerTest;
using ::testing::ElementsAre;
using Rows = std::vector<std::vector<int>>;

// Feeds grid cells and a drive sequence to the compiler and looks at the first stage tables, at
// the refusals and at programs that just pass. The fixture supplies settings in which 0.1 µl is
// one microstep, and each test changes the few that matter to it before calling compile. Cells
// hold the phase in the column and the quantity in the row: row 1 is the duration in ms and row n
// + 1 belongs to syringe n. The result carries either stage tables or a refusal with its text and
// the cells to select. Loops call SetUp again and empty the cells, since SetUp restores the
// settings but not the grid.
TEST_F(CompilerTest, ConvertsBlocksToControllerUnits) {
  phase(1, "10", {"1", "-0.5", "0", "On", "Off"});
  phase(2, "2.5", {"0.25", "abc", "1,5", "Off", "On"});
  phase(3, "0");
  // Runs phases 1 to 3 once and then phase 2 again. Phase 3 lasts 0 ms and is dropped, which
  // leaves the rows 1, 2, 2.
  const auto r = compile("1(1:3);2");
  ASSERT_TRUE(r.ok) << r.refusal->text;
  // "1,5" reads as 1.5, as the grid shows it.
  EXPECT_EQ(rowsOf(r.stages.ucnTabBis, 6),
            (Rows{{10000, 10, -5, 0, 1, 0}, {2500, 2, 0, 15, 0, 1}, {2500, 2, 0, 15, 0, 1}}));
  ASSERT_EQ(r.stages.tabGrid1Bis.size(), 3u) << "phase 3 has no duration";
  // The first stage still holds the text as typed; "abc" turns into 0 microsteps only in the
  // conversion.
  EXPECT_EQ(r.stages.tabGrid1Bis[2][3], "abc");
  EXPECT_EQ(r.rowCount, 3);
  EXPECT_EQ(
      tableRows(3),
      (Rows{{10000, 10, -5, 0, 1, 0, 1}, {2500, 2, 0, 15, 0, 1, 1}, {2500, 2, 0, 15, 0, 1, 1}}));
  EXPECT_EQ((*table)[4][7], 1) << "unused rows hold alim 1";
  EXPECT_EQ((*table)[4][1], 0);
  // The shot lasts 15 ms, yet the duration in whole seconds is 1 and not 0.
  EXPECT_EQ(r.shotDuration, 1);
}

TEST_F(CompilerTest, LineColumnsByMixerKind) {
  // Expected columns are the duration in µs, one count per syringe, then the line outputs, so the
  // outputs start one column earlier with two syringes. With the hard stop on, the last "On" reads
  // as 0. "Collect" must match in case. In model 5 the cell of syringe 5 holds Waste or Collect:
  // Waste makes it take back the sum of the others, 14 + 26 + 0 - 10 = 30, hence -30, and Collect
  // leaves it at 0.
  struct {
    std::int16_t model;
    const char* kind;
    std::int16_t count, hardStop;
    std::vector<std::string> cells;
    std::vector<int> expected;
  } cases[] = {
      {1, "S", 3, 0, {"0", "0", "0", "On", "On"}, {1000, 0, 0, 0, 1, 1}},
      {1, "S", 3, -1, {"0", "0", "0", "On", "On"}, {1000, 0, 0, 0, 1, 0}},
      {2, "Q", 3, 0, {"0", "0", "0", "Collect", "On"}, {1000, 0, 0, 0, 1, 1}},
      {2, "Q", 3, 0, {"0", "0", "0", "collect", "Off"}, {1000, 0, 0, 0, 0, 0}},
      {0, "S", 2, 0, {"0", "0", "Off", "On"}, {1000, 0, 0, 0, 1}},
      // Syringe 5 of the five-syringe quench-flow mixer refills with the others' volume.
      {5, "Q", 5, 0, {"1.4", "2.6", "0", "-1", "Waste", "On"}, {1000, 14, 26, 0, -10, -30, 1, 0}},
      {5, "Q", 5, 0, {"1.4", "2.6", "0", "0", "Collect", "On"}, {1000, 14, 26, 0, 0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    s.mixerModel = c.model;
    s.kind = c.kind;
    s.syringeCount = c.count;
    s.hardStop = c.hardStop;
    ucn::StageRow row{};
    std::array<std::string, ucn::kProgramRows + 1> block;
    block[1] = "1";
    for (std::size_t j = 0; j < c.cells.size(); ++j) block[j + 2] = c.cells[j];
    ASSERT_TRUE(ucn::ConvertPhaseCells(row, block, s));
    // Index 0 of a stage row is a filler, and only as many columns are compared as the case lists.
    EXPECT_EQ(std::vector<int>(row.begin() + 1, row.begin() + 1 + c.expected.size()), c.expected)
        << c.model << " " << c.cells[0];
  }
}

// What a refusal must carry. Row 0 means that no cell is selected, and titled tells whether the
// message brings the mixer title with it.
struct Refusal {
  std::string text;
  bool titled;
  int row, colFirst, colLast;
};

TEST_F(CompilerTest, RefusalsWithTheCellTheySelect) {
  const std::string title = s.title;
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::string drive;
    Refusal expected;
  };
  // The set-up functions capture the fixture and run later, inside the loop, after SetUp has
  // restored the settings; what they change therefore lasts for one case. In "beyond 32 bits",
  // 2147484 ms is 2147484000 µs, just above the largest signed 32-bit number, 2147483647.
  const Case cases[] = {
      {"too short",
       [&] { phase(1, "0.29"); },
       "1",
       {"Phase 1 time must be inside [0.3 ms, 60 s]", false, 1, 1, 1}},
      {"above the phase limit",
       [&] { phase(1, "60001"); },
       "1",
       {"Phase 1 time must be inside [0.3 ms, 60 s]", false, 1, 1, 1}},
      {"beyond 32 bits",
       [&] { phase(1, "2147484"); },
       "1",
       {"Phase 1 time must be inside [0.3 ms, 35 mn]", false, 1, 1, 1}},
      // A time single precision cannot tell from 0 was taken for 0, the phase dropped.
      {"not 0 below single precision",
       [&] { phase(1, "1e-50"); },
       "1",
       {"The value 1e-50 of the time of phase 1 is too small for single precision, which would "
        "keep it as 0.",
        false, 1, 1, 1}},
      {"too fast",
       [&] {
         // 10000 microsteps in 1000 µs leave 0.1 µs for each, below the shortest period allowed,
         // speedMax = 1. Both speed limits are times per microstep, so a smaller number is a
         // faster syringe.
         phase(1, "1", {"0", "1000"});
       },
       "1",
       {"Flow rate too fast in syringe 2 (phase 1)", true, 3, 1, 1}},
      {"too slow",
       [&] {
         // One microstep in 1000000 µs is slower than the longest period, set here to 6553 µs.
         s.speedMin[1] = 6553;
         phase(1, "1000", {"0.1"});
       },
       "1",
       {"Flow rate too slow in syringe 1 (phase 1)", true, 2, 1, 1}},
      {"not filled",
       [&] {
         // The push needs 100 microsteps and the syringe holds 99.
         s.positions[3] = 99;
         phase(1, "10", {"0", "0", "10"});
       },
       "1",
       {"Syringe 3 not filled enough", true, 4, 1, 20}},
      {"no phase",
       [&] {
         // An unreferenced syringe would be refused as well; the missing phase has to be reported
         // first.
         s.positions[1] = -1;
         phase(1, "0");
         phase(2, "abc");
       },
       "1",
       {"There is no valid phase", true, 0, 0, 0}},
      {"sequence skips every phase",
       [&] {
         phase(1, "5");
         phase(2, "0");
       },
       "2",
       {"There is no valid phase", true, 0, 0, 0}},
      {"bad sequence", [&] { phase(1, "5"); }, "1(1)", {"Bad Drive sequence", true, 0, 0, 0}},
      {"total on a UCN-5x",
       [&] {
         // 150 times 1000 ms plus 1 ms is 150001 ms, one more than this controller accepts.
         s.ucnType = 0;
         phase(1, "1000");
         phase(2, "1");
       },
       "150(1:1);2",
       {"Total run duration can not exceed :2 mn 30 s !", true, 0, 0, 0}},
      {"total on a UCN-60",
       [&] {
         // Raised so that a phase of 600 s passes its own check and the total, 1200001 ms against
         // 20 minutes, is what gets refused.
         s.maxPhaseTime = 1000000;
         phase(1, "600000");
         phase(2, "1");
       },
       "2(1:1);2",
       {"Total run duration can not exceed :20 mn !", true, 0, 0, 0}},
      {"pull-only block at full length",
       [&] {
         // Power-off rows are not allowed here, so the block counts with its full 500 s.
         phase(1, "500000", {"-1"});
         s.maxPhaseTime = 60000;
       },
       "1",
       {"Phase 1 time must be inside [0.3 ms, 60 s]", false, 1, 1, 1}},
      {"huge volume",
       [&] {
         phase(1, "1", {"1e30"});
         // A limit of 0 keeps the "too fast" refusal from coming first, so the count that does not
         // fit an integer reaches the later check.
         s.speedMax[1] = 0;
       },
       "1",
       {"Sequence error", true, 0, 0, 0}},
      {"no volume per microstep",
       [&] {
         // Dividing by this volume gives no finite count; the speed limit of 0 again lets the
         // program get as far as that.
         s.stepVolume[2] = 0;
         s.speedMax[2] = 0;
         phase(1, "1000", {"0", "1"});
       },
       "1",
       {"Sequence error", true, 0, 0, 0}},
      {"HVX-5/C on a UCN-5x",
       [&] {
         s.mixerModel = 6;
         s.ucnType = 0;
         phase(1, "1");
       },
       "1",
       {"HVX-5/C can not be run on UCN-5x !", true, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SetUp();
    cells = {};
    c.setUp();
    const auto r = compile(c.drive);
    ASSERT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.refusal->text, c.expected.text) << c.name;
    EXPECT_EQ(r.refusal->title.has_value(), c.expected.titled) << c.name;
    if (c.expected.titled) {
      EXPECT_EQ(*r.refusal->title, title) << c.name;
    }
    EXPECT_EQ(r.refusal->selectRow, c.expected.row) << c.name;
    EXPECT_EQ(r.refusal->selectColFirst, c.expected.colFirst) << c.name;
    EXPECT_EQ(r.refusal->selectColLast, c.expected.colLast) << c.name;
    EXPECT_FALSE(r.refusal->focusJogWindow) << c.name;
  }
}

TEST_F(CompilerTest, PassesAtTheLimits) {
  const struct {
    const char* name;
    std::function<void()> setUp;
    std::string drive;
  } cases[] = {
      {"0.3 ms", [&] { phase(1, "0.3"); }, "1"},
      {"150000 ms on a UCN-5x",
       [&] {
         s.ucnType = 0;
         phase(1, "1000");
       },
       "150(1:1)"},
      {"pull-only block counts 200 ms with power-off rows",
       [&] {
         // With power-off rows the 500 s are no longer held against the 60 s phase limit. speedMin
         // is raised because 10 microsteps in 500 s take 50000000 µs each.
         s.powerOffAllowed = -1;
         s.speedMin[1] = 100000000;
         phase(1, "500000", {"-1"});
       },
       "1"},
      {"slow flow in pulse mode",
       [&] {
         // The same flow as in the "too slow" refusal, accepted because pulses replace the slow
         // movement.
         s.autoPulse = -1;
         s.pulseVolMax = 100;
         s.speedMin[1] = 6553;
         phase(1, "1000", {"0.1"});
       },
       "1"},
      {"pushes and pulls cancel out",
       [&] {
         // The syringe starts empty, so the sequence pulls 5 µl in phase 2 before phase 1 pushes
         // them out.
         s.positions[1] = 0;
         phase(1, "10", {"5"});
         phase(2, "10", {"-5"});
       },
       "2;1"},
  };
  for (const auto& c : cases) {
    SetUp();
    cells = {};
    c.setUp();
    const auto r = compile(c.drive);
    EXPECT_TRUE(r.ok) << c.name << ": " << (r.refusal ? r.refusal->text : "");
  }
  // One more millisecond on the UCN-5x is too much.
  SetUp();
  cells = {};
  s.ucnType = 0;
  phase(1, "1000");
  phase(2, "1");
  EXPECT_FALSE(compile("150(1:1);2").ok);
}

// The message shows its numbers as every window does, with "." in a comma locale too.
TEST_F(CompilerTest, PhaseTimeLimitWithThePointInEveryLocale) {
  // The limit of 2500 ms must still read "2.5 s". TearDown puts the separator back.
  core::gDecimalSeparator = ",";
  s.maxPhaseTime = 2500;
  phase(1, "3000");
  const auto r = compile("1");
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.refusal->text, "Phase 1 time must be inside [0.3 ms, 2.5 s]");
}

TEST_F(CompilerTest, SyringesMustBeReferenced) {
  // One value below 0 and one equal to the travel: a position has to be at least 0 and below the
  // travel. Syringe 2 does not move in this phase and is still looked at.
  for (float position : {-1.0f, 200000.0f}) {
    s.positions[2] = position;
    phase(1, "10", {"1"});
    const auto r = compile("1");
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.refusal->text, "You must do syringes \rreferences before run \rprogram.");
    EXPECT_TRUE(r.refusal->focusJogWindow);
  }
  // The refilling syringe of the five-syringe quench-flow mixer is not looked at.
  s.mixerModel = 5;
  s.kind = "Q";
  s.syringeCount = 5;
  // The loop left this syringe at 200000, so it needs a valid position again before syringe 5 can
  // be tested alone; 0 is valid.
  s.positions[2] = 0;
  s.positions[5] = -1;
  EXPECT_TRUE(compile("1").ok);
}

TEST_F(CompilerTest, RefillingSyringeMustHaveRoom) {
  s.mixerModel = 5;
  s.kind = "Q";
  s.syringeCount = 5;
  s.volumeLimits[5] = 1000;
  // Waste sends 2 + 3 µl back into syringe 5, which is 50 microsteps: 960 + 50 = 1010, above the
  // limit of 1000.
  s.positions[5] = 960;
  phase(1, "10", {"2", "3", "0", "0", "Waste", "Off", "Off"});
  const auto r = compile("1");
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.refusal->text, "Syringe 5 too much filled");
  EXPECT_EQ(r.refusal->selectRow, 6);
  EXPECT_TRUE(r.refusal->selectAfterMessage);
  // With Collect syringe 5 does not move, so the same position is accepted.
  phase(1, "10", {"2", "3", "0", "0", "Collect", "Off", "Off"});
  EXPECT_TRUE(compile("1").ok);
}

TEST_F(CompilerTest, HostileCellsNeverCrash) {
  const char* texts[] = {"",         "x",      "-",        ".",   "1e400",
                         "-1e400",   "1,5",    "nan",      "inf", "99999999999999999999",
                         "\xff\xfe", "1e-400", "0.0000001"};
  for (const char* t : texts) {
    for (int row = 1; row <= 5; ++row) {
      SetUp();
      cells = {};
      phase(1, "10", {"1", "1", "1", "On", "Off"});
      // Replaces one valid cell after the phase is filled in: the duration, a syringe volume or
      // the first line output. Either outcome is accepted, but a refusal must say something.
      cells[row][1] = t;
      const auto r = compile("1");
      if (!r.ok) {
        EXPECT_FALSE(r.refusal->text.empty()) << t;
      }
    }
  }
}

}  // namespace
