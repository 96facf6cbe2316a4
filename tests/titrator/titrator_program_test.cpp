// The titrator's steps, default lists, action names, settings and the text routines of its
// lines.

#include <gmock/gmock.h>

#include "core/app_state.h"
#include "titrator/titrator_program.h"
#include "titrator/titrator_startup.h"
#include "titrator_fixture.h"

namespace {

using namespace titrator;
using fxtest::TitratorTest;

// Syringe A stays at position 1 while syringe B moves to the last position, so the names must be
// set again after the count changes. The index in gActionNames is the action code used in the step
// lists: with four syringes, 1 is a push of syringe 1 and 2 a pull of syringe 4.
TEST_F(TitratorTest, ActionNamesFollowTheMixersLastSyringe) {
  for (int count = 2; count <= 5; ++count) {
    ucn::gSyringeCount = static_cast<std::int16_t>(count);
    SetTitratorSyringes();
    const std::string k = std::to_string(count);
    EXPECT_THAT(gActionNames,
                ::testing::ElementsAre("Syr. 1 pull  ", "Syr. 1 push  ", "Syr. " + k + " pull  ",
                                       "Syr. " + k + " push  "));
    EXPECT_EQ(gSyringeB, count);
    EXPECT_EQ(gSyr2As1, -1);
  }
}

TEST_F(TitratorTest, DefaultStepListsRoundTheFlowsAndSetTheMeasureTime) {
  struct Case {
    float push, pull;
    std::int32_t pushParam, pullParam;
  };
  // Halves round to the even neighbour: 12.5 gives 12 and 13.5 gives 14, while 99.4 simply gives
  // 99.
  for (const Case c : {Case{12.5f, 13.5f, 12, 14}, Case{100, 99.4f, 100, 99}}) {
    gPushFlowRate = c.push;
    gPullFlowRate = c.pull;
    gTitratorSteps.StepParam[8] = 77;  // left as it was
    LoadTriggerSteps();
    const TitratorSteps& s = gTitratorSteps;
    EXPECT_EQ(s.StepCount, 6);
    EXPECT_THAT(s.StepAction, ::testing::ElementsAre(1, 4, 2, 4, 6, 5, 7, 7, 7, 7));
    EXPECT_EQ(s.StepParam[0], c.pushParam);
    EXPECT_EQ(s.StepParam[2], c.pullParam);
    EXPECT_EQ(s.StepParam[8], 77);
    // Flags are indexed by action code: 1, 2, 4, 5 and 6 occur in the six steps, while 0 and 3 do
    // not. The 7 that fills the slots past StepCount is not flagged either.
    EXPECT_THAT(s.ActionUsed, ::testing::ElementsAre(0, -1, -1, 0, -1, -1, -1, 0));
    EXPECT_EQ(TitratorMeasureTime(), 19);
  }
  // Without the trigger the measurement moves up to index 4, and both the freed slot and the
  // trigger's flag must be cleared of what the longer list left.
  LoadUntriggeredSteps();
  EXPECT_EQ(gTitratorSteps.StepCount, 5);
  EXPECT_EQ(gTitratorSteps.StepAction[4], kMeasure);
  EXPECT_EQ(gTitratorSteps.StepAction[5], kNone);
  EXPECT_EQ(gTitratorSteps.ActionUsed[kTrigger], 0);

  // Measuring steps of 1 and 0 both give 1, so the result does not drop to zero; -1 is kept for a
  // list with no measuring step.
  gTitratorSteps.StepParam[4] = 1;
  EXPECT_EQ(TitratorMeasureTime(), 1);
  gTitratorSteps.StepParam[4] = 0;
  EXPECT_EQ(TitratorMeasureTime(), 1);
  gTitratorSteps.StepAction[4] = kWait;
  EXPECT_EQ(TitratorMeasureTime(), -1);
}

TEST(TitratorText, StartTimes) {
  struct Case {
    std::int32_t seconds;
    const char* text;
  };
  // Minutes are not carried into hours, so 3600 gives 60:00. Negative times round the minutes
  // down: -30 is -1 minute plus 30 seconds.
  for (const Case c : {Case{0, "0:00"},
                       {59, "0:59"},
                       {60, "1:00"},
                       {75, "1:15"},
                       {600, "10:00"},
                       {3600, "60:00"},
                       {-30, "-1:30"}}) {
    EXPECT_EQ(SecondsToMinSecText(c.seconds), c.text) << c.seconds;
  }
  struct Back {
    const char* text;
    std::int32_t seconds;
  };
  // A lone number is seconds. With four fields the first two run together, so 1:2 counts as 12
  // hours. The last case would be 5999999940 seconds, beyond 32 bits, and gives 0.
  for (const Back c : {Back{"1:15", 75},
                       {"0:00", 0},
                       {"90", 90},
                       {"1:02:03", 3723},
                       {"", 0},
                       {"1:00", 60},
                       {"a:b", 0},
                       {"1:2:3:4", 3600 * 12 + 180 + 4},
                       {" 2: 30.5", 150},
                       {"99999999:00", 0}}) {
    EXPECT_EQ(MinSecTextToSeconds(c.text), c.seconds) << c.text;
  }
}

TEST(TitratorText, NumbersAtTheStartOfACell) {
  struct Case {
    const char* text;
    double val;
    std::int32_t lng;
  };
  // Reading stops at the first character that cannot continue the number, and a comma is one.
  // SafeLong rounds halves to even and clamps to the 32-bit limits, but 1e999 overflows the double
  // itself and gives 0 in both.
  for (const Case c : {Case{"12.5", 12.5, 12},
                       {"13.5abc", 13.5, 14},
                       {"1,5", 1, 1},
                       {"  -2.5", -2.5, -2},
                       {"", 0, 0},
                       {"x1", 0, 0},
                       {"1e10", 1e10, 2147483647},
                       {"-1e10", -1e10, -2147483647 - 1},
                       {"1e999", 0, 0}}) {
    EXPECT_DOUBLE_EQ(SafeVal(c.text), c.val) << c.text;
    EXPECT_EQ(SafeLong(c.text), c.lng) << c.text;
  }
}

TEST_F(TitratorTest, SettingsRoundTripAndTheModeSetsTheSyringes) {
  // The separator has to be set before saving, since the file is expected to hold 12,5 and reading
  // must turn it back into 12.5.
  core::gDecimalSeparator = ",";
  writeIni("[UcnDevice]\r\nIndex=1\r\n");  // HVX-3 /S
  startUp();
  gTitratorMode = -1;
  gPushFlowRate = 12.5f;
  gPullFlowRate = 250;
  SaveTitratorSettings();
  EXPECT_THAT(ini(), ::testing::HasSubstr("UseTitrator=-1\r\nPushFlowRate=12,5\r\n"));
  // Clearing the state means the values checked below can only come from the settings file.
  ResetTitratorState();
  gTitratorFormLoaded = -1;
  ReadTitratorSettings();
  EXPECT_EQ(gTitratorMode, -1);
  EXPECT_FLOAT_EQ(gPushFlowRate, 12.5f);
  EXPECT_FLOAT_EQ(gPullFlowRate, 250);
  EXPECT_EQ(gTitratorFormLoaded, 0);
  EXPECT_EQ(gSyringeB, 3);
  EXPECT_EQ(gActionNames[2], "Syr. 3 pull  ");
  // 12 is the saved 12.5 rounded to even, so the default steps are loaded after the flow rates are
  // read.
  EXPECT_EQ(gTitratorSteps.StepParam[0], 12);
  EXPECT_EQ(SequenceButtonCaption(), "Titrator");
}

TEST_F(TitratorTest, ConfigurationOkSwitchesTheMode) {
  ucn::gSyringeCount = 3;
  // A count of 2 serves as a marker: reloading the default steps would turn it back into 6.
  gTitratorSteps.StepCount = 2;
  ApplyConfiguredTitratorMode(true, false);
  EXPECT_EQ(gTitratorMode, -1);
  EXPECT_EQ(gSyringeB, 3) << "switched on: syringes and steps set again";
  EXPECT_EQ(gTitratorSteps.StepCount, 6);
  EXPECT_THAT(ini(), ::testing::HasSubstr("UseTitrator=-1"));
  gTitratorSteps.StepCount = 2;
  ApplyConfiguredTitratorMode(true, false);
  EXPECT_EQ(gTitratorSteps.StepCount, 2) << "already on, same mixer: steps kept";
  ApplyConfiguredTitratorMode(false, true);
  EXPECT_EQ(gTitratorMode, 0);
  EXPECT_EQ(gTitratorSteps.StepCount, 2) << "switched off: steps kept";
  // The mode is off at this point, so the request to switch it on is refused because of the model
  // alone.
  ucn::gMixerModel = 13;
  ApplyConfiguredTitratorMode(true, true);
  EXPECT_EQ(gTitratorMode, 0) << "model 13 allows no titrator";
  EXPECT_THAT(ini(), ::testing::HasSubstr("UseTitrator=0"));
}

}  // namespace
