// The steps configuration's checks and the automatic titration sequence.

#include <gmock/gmock.h>

#include "titrator/auto_sequence.h"
#include "titrator/step_config.h"
#include "titrator_fixture.h"
#include "ucn/ucn_state.h"

namespace {

using namespace titrator;
using fxtest::TitratorTest;

// Puts the given rows first and leaves the rest as default rows. Nothing here checks the length,
// so a list must not exceed what StepRows holds; the longest used has ten.
StepRows rowsOf(std::vector<StepRow> given) {
  StepRows rows;
  for (std::size_t i = 0; i < given.size(); ++i) rows[i] = given[i];
  return rows;
}

// Follows one global step table through accepted and refused configurations. Each call starts the
// table afresh, so a refusal also loses the steps stored before it.
TEST_F(TitratorTest, StoredStepsAndTheirRefusals) {
  ucn::gSpeedMin[1] = ucn::gSpeedMin[4] = 60000;
  ucn::gSpeedMax[1] = ucn::gSpeedMax[4] = 10;
  EXPECT_TRUE(StoreTitratorSteps(rowsOf({{1, "", ""},
                                         {4, "0", "10"},
                                         {2, "", ""},
                                         {4, "", "1.5"},
                                         {6, "", ""},
                                         {5, "0", "20"},
                                         {7, "", ""}})));
  // A reference, so the checks below see the table as each later call leaves it.
  const TitratorSteps& s = gTitratorSteps;
  // Seven rows give six steps: the row with 7 adds none, and alone it is refused as no step at
  // all.
  EXPECT_EQ(s.StepCount, 6);
  // Push and pull rows take their flow rate, 100 here, as parameter; the duration of 1.5 s is kept
  // as 2.
  EXPECT_THAT(s.StepParam, ::testing::ElementsAre(100, 10, 100, 2, 0, 20, 0, 0, 0, 0));
  // Indexed by action code: 3 is the one code from 1 to 7 that no row uses, while 7 is marked
  // although it is not counted as a step.
  EXPECT_THAT(s.ActionUsed, ::testing::ElementsAre(0, -1, -1, 0, -1, -1, -1, -1));

  std::vector<StepRow> ten(10, StepRow{4, "1", "0"});
  EXPECT_TRUE(StoreTitratorSteps(rowsOf(ten)));
  EXPECT_EQ(s.StepCount, 10);

  double lo = 0, hi = 0;
  FlowRange(4, lo, hi);
  struct Case {
    std::vector<StepRow> rows;
    std::string text;
  };
  const std::vector<Case> cases{
      {{{1, "", ""}, {4, "0", "0.4"}}, "Step 2 duration must be >= 1s, "},
      {{{7, "", ""}}, "No step defined !"},
      {{{4, "1e300", "0"}}, "error  6 : Overflow"},
      // Beyond the range of a double: it overflows, where the step waited its seconds alone.
      {{{4, "1e400", "30"}}, "error  6 : Overflow"},
  };
  for (const Case& c : cases) {
    boxes.clear();
    EXPECT_FALSE(StoreTitratorSteps(rowsOf(c.rows)));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.text});
    EXPECT_EQ(boxes.shown()[0].title, "Step error");
    // The table held ten steps before the first case, so 0 shows that the old ones do not survive
    // a refusal.
    EXPECT_EQ(s.StepCount, 0);
  }
  boxes.clear();
  // Twice the upper limit lies outside the range whatever the speed limits give, so the pull row
  // is refused while the push row before it passes.
  gPullFlowRate = static_cast<float>(hi * 2);
  EXPECT_FALSE(StoreTitratorSteps(rowsOf({{1, "", ""}, {2, "", ""}})));
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_THAT(boxes.texts()[0], ::testing::StartsWith("Step 2 flow rate must be within [ "));
  EXPECT_THAT(boxes.texts()[0], ::testing::EndsWith(" \xB5l/s] !"));
  EXPECT_EQ(s.StepAction[0], kPushA) << "the steps before the refused row stay";
  EXPECT_EQ(s.StepAction[1], kPullB);
  // This slot was filled by the ten rows above; it is empty because the table is cleared before
  // the rows are read.
  EXPECT_EQ(s.StepAction[2], kNone);
}

TEST_F(TitratorTest, StepDialogOkStoresTheFlowsAndTheSettings) {
  boxes.clear();
  EXPECT_FALSE(ApplyStepConfiguration("0", "0.1", rowsOf({{1, "", ""}})));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Incorrect flow rate."});
  EXPECT_THAT(ini(), ::testing::HasSubstr("[Titrator]"));
  EXPECT_TRUE(
      ApplyStepConfiguration("0.05", "0.2", rowsOf({{1, "", ""}, {2, "", ""}, {5, "0", "20"}})));
  // The boxes hold ml/s and the program keeps µl/s: 0.05 becomes 50 and 0.2 becomes 200.
  EXPECT_FLOAT_EQ(gPushFlowRate, 50);
  EXPECT_FLOAT_EQ(gPullFlowRate, 200);
  // The pull step carries the rate just typed, so the flow rates must be stored before the rows
  // are turned into steps.
  EXPECT_EQ(gTitratorSteps.StepParam[1], 200);
  EXPECT_THAT(ini(), ::testing::HasSubstr("PushFlowRate=50\r\nPullFlowRate=200"));
  // A rate single precision cannot hold (in µl/s) is refused, naming its box; nothing changes.
  boxes.clear();
  EXPECT_FALSE(ApplyStepConfiguration("1e39", "0.2", rowsOf({{1, "", ""}})));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The value 1e39 of Push flow rate lies beyond "
                                                    "the range of single-precision numbers."});
  EXPECT_FLOAT_EQ(gPushFlowRate, 50);
  EXPECT_EQ(gTitratorSteps.StepParam[1], 200);
}

TEST_F(TitratorTest, AutomaticSequenceExamples) {
  struct Case {
    bool sample;
    const char *a, *f, *c;
    int lines;
    const char *first, *last;
    float finalConc;
  };
  // The line count is the concentration change over the step, rounded, halves going to the even
  // number: 15.25 / 0.5 = 30.5 gives 30 lines, 15.75 / 0.5 = 31.5 gives 32. In sample mode the
  // change is the fall from the initial value, (8 - 2) / 0.2 = 30. The volumes of the first case
  // fit 2000 * 0.2 / (8 - concentration reached): 400 / 7.8 = 51.28, kept as 51, and 400 / 2 =
  // 200.
  for (const Case k : {Case{false, "8", "6", "0.2", 30, "51", "200", 6},
                       Case{true, "8", "2", "0.2", 30, "51", "200", 2},
                       Case{false, "40", "15.25", "0.5", 30, "25", "40", 15},
                       Case{false, "40", "15.75", "0.5", 32, "25", "42", 16}}) {
    // Put back for each case, so that the -1 expected below comes from this call and not from the
    // case before.
    gSyr2As1 = 0;
    LayOutVolumeColumns(grid(), false);
    // An old line far past the new sequence, which must be blank afterwards.
    line(99, "5", "3");
    ucn::gMixingProgram.modified = 0;
    AutoSequenceBoxes b;
    b.sampleMode = k.sample;
    (k.sample ? b.sampleiniconc : b.titconc) = k.a;
    (k.sample ? b.Samplefconc : b.titfconc) = k.f;
    b.stepconc = k.c;
    SequenceFocus focus;
    ASSERT_TRUE(CreateSequence(grid(), b, focus, &*shots));
    EXPECT_EQ(grid().Cols, 4);
    EXPECT_EQ(gSyr2As1, -1);
    // Building a sequence does not by itself mark the mixing program as modified.
    EXPECT_EQ(ucn::gMixingProgram.modified, 0);
    EXPECT_EQ(grid().at(1, 2), k.first);
    EXPECT_EQ(grid().at(k.lines, 2), k.last);
    EXPECT_EQ(grid().at(k.lines, 3), "1");
    EXPECT_EQ(grid().at(k.lines + 1, 2), "");
    EXPECT_EQ(grid().at(99, 3), "");
    // The second line starts after the first injection, so the larger first volume, 51 against 25,
    // puts it one second later.
    EXPECT_EQ(grid().at(2, 1), std::string(k.first) == "51" ? "0:36" : "0:35")
        << "start times follow";
    const AutoTitration& t = gAutoTitration;
    EXPECT_EQ(t.Defined, -1);
    EXPECT_EQ(t.Mode, k.sample ? 1 : 2);
    EXPECT_EQ(t.StepNumber, k.lines);
    // The concentration really reached, not the one typed: 30 lines of 0.5 end at 15 where 15.25
    // was asked.
    EXPECT_FLOAT_EQ(t.FinalConcentration, k.finalConc);
    EXPECT_EQ(grid().SelRow, k.lines);
  }
}

// A refusal shows one message, says which box to return to, and leaves the grid and the stored
// titration as they were.
TEST_F(TitratorTest, AutomaticSequenceRefusals) {
  struct Case {
    bool sample;
    const char *a, *f, *c, *v;
    std::string text;
    SequenceFocus focus;
  };
  // Only a volume or step that cannot be read as a number names its box. The limits follow from
  // the line count: 1 / 0.2 = 5 is under 10, and 30 / 0.2 = 150 is over 100. From 8 to 7.9 is less
  // than one step of 0.2, and from 2 to 0.04 by 0.1 makes 19.6, so 20 steps, which would use up
  // the whole 2.
  const std::vector<Case> cases{
      {true, "8", "2", "0.2", "", "Incorrect titration volume", SequenceFocus::Volume},
      {true, "8", "2", "abc", "2", "Incorrect concentration step", SequenceFocus::Step},
      {true, "8", "7.9", "0.2", "2", "Final concentration is too high", SequenceFocus::None},
      {false, "8", "1", "0.2", "2", "Impossible to create less than 10 steps.",
       SequenceFocus::None},
      {false, "40", "30", "0.2", "2", "Impossible to create more than  100 steps.",
       SequenceFocus::None},
      {false, "8", "0.01", "0.2", "2", "Incorrect concentration values.", SequenceFocus::None},
      {true, "2", "0.04", "0.1", "2", "Final concentration is too low", SequenceFocus::None},
      // Kept in single precision, which cannot hold them: a volume of 1e-50 ml was taken for no
      // volume, a concentration of 1e39 for an infinity.
      {true, "8", "2", "0.2", "1e-50",
       "The value 1e-50 of Volume to titrate is too small for single precision, which would keep "
       "it as 0.",
       SequenceFocus::None},
      {true, "1e39", "2", "0.2", "2",
       "The value 1e39 of Initial concentration lies beyond the range of single-precision "
       "numbers.",
       SequenceFocus::None},
      {false, "8", "6", "1e39", "2",
       "The value 1e39 of Concentration step lies beyond the range of single-precision numbers.",
       SequenceFocus::None},
      // Beyond the range of a double: refused the same way, where it was taken as 0.
      {false, "8", "1e400", "0.2", "2",
       "The value 1e400 of Final concentration lies beyond the range of single-precision numbers.",
       SequenceFocus::None},
  };
  for (const Case& k : cases) {
    boxes.clear();
    // A marker in the first line: it would be overwritten if the grid were filled before the
    // values are checked.
    line(1, "7");
    gAutoTitration.Defined = 0;
    AutoSequenceBoxes b;
    b.sampleMode = k.sample;
    (k.sample ? b.sampleiniconc : b.titconc) = k.a;
    (k.sample ? b.Samplefconc : b.titfconc) = k.f;
    b.stepconc = k.c;
    b.voltotitr = k.v;
    // Given no value here, so the call has to set it on every refusal, None included.
    SequenceFocus focus;
    EXPECT_FALSE(CreateSequence(grid(), b, focus, &*shots)) << k.text;
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{k.text});
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::None);
    EXPECT_EQ(focus, k.focus) << k.text;
    EXPECT_EQ(grid().at(1, 2), "7");
    EXPECT_EQ(gAutoTitration.Defined, 0);
  }
}

}  // namespace
