// The options dialog's checks and commit: all checks before anything is stored, the lead range
// and its rounding, pulse values, flow limits within the motor's range.

#include <gmock/gmock.h>

#include "core/numeric.h"
#include "programs/stopped_flow_options.h"
#include "programs_fixture.h"

namespace {

class OptionsTest : public fxtest::ProgramsTest {
 protected:
  void SetUp() override {
    ProgramsTest::SetUp();
    useModel(1);
    ucn::InitMotorDividers(1);
    form.cuvette = 0;
    form.lead = "2.5";
    form.hardStopAuto = true;
    form.dl1 = 0;
  }
  programs::OptionsForm form;
};

TEST_F(OptionsTest, LeadRangeAndRounding) {
  struct Case {
    std::string lead;
    bool refused;
    float stored;
  };
  const Case cases[] = {{"5", false, 5},
                        {"5.01", true, 0},
                        {"", false, 0},
                        {"2.25", false, 2.2f},
                        {"-1", true, 0},
                        // Beyond the range of a double: refused, where it was taken as a lead of 0.
                        {"1e400", true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lead);
    ucn::gHardStopLead = 1;
    form.lead = c.lead;
    const auto refusal = programs::CheckOptions(form, false);
    EXPECT_EQ(refusal.has_value(), c.refused);
    if (refusal) {
      EXPECT_EQ(refusal->text, "Hard Stop Lead must \rbe within [0, 5]");
      EXPECT_EQ(refusal->shown, "1");
      continue;
    }
    programs::CommitOptions(form, false);
    EXPECT_FLOAT_EQ(ucn::gHardStopLead, c.stored);
  }
}

TEST_F(OptionsTest, FlowLimitsAreCheckedOnlyWhenEdited) {
  const float floor = programs::FlowFloor(1), ceiling = programs::FlowCeiling(1);
  ASSERT_GT(ceiling, floor);
  ucn::gSpeedMin[2] = 1;  // out of range but not edited: not refused
  form.lowChanged[1] = true;
  form.low[1] = core::FormatWithDot(floor / 2, "0.########");
  auto r = programs::CheckOptions(form, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->field, programs::OptionsRefusal::Field::Low);
  EXPECT_THAT(r->text, ::testing::StartsWith("Flow rate lower limit must \rbe within ["));
  // Equal limits pass; the periods follow the flows.
  form.low[1] = core::FormatWithDot((floor + ceiling) / 2, "0.####");
  form.highChanged[1] = true;
  form.high[1] = form.low[1];
  ASSERT_FALSE(programs::CheckOptions(form, false));
  programs::CommitOptions(form, false);
  EXPECT_EQ(ucn::gSpeedMin[1], ucn::gSpeedMax[1]);
  form.high[1] = core::FormatWithDot(ceiling * 2, "0.####");
  r = programs::CheckOptions(form, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->field, programs::OptionsRefusal::Field::High);
}

TEST_F(OptionsTest, QuenchFlowPulseAndDelayVolume) {
  useModel(13);
  form.pulseFlow = "250";
  form.pulseDuration = "0";
  form.pulseVolume = "500";
  auto r = programs::CheckOptions(form, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text, "Pulse parameters must be > 0");
  form.pulseDuration = "1000";
  form.delayVolume = "12.5";
  form.lead = "99";  // no lead on these models
  ASSERT_FALSE(programs::CheckOptions(form, false));
  EXPECT_TRUE(programs::CommitOptions(form, false));
  EXPECT_FLOAT_EQ(ucn::gPulseDelayVolume, 12.5f);
  EXPECT_FLOAT_EQ(ucn::gMixerVolumes.own[1][13], 12.5f);
  EXPECT_EQ(ucn::gPulseDuration, 1000);
  // A volume single precision cannot hold is refused, naming its box, and not kept: 1e39 nl was
  // kept as an infinity, 1e-50 nl as 0.
  for (const char* typed : {"1e39", "1e-50"}) {
    SCOPED_TRACE(typed);
    form.delayVolume = typed;
    r = programs::CheckOptions(form, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->field, programs::OptionsRefusal::Field::Typed);
    EXPECT_THAT(r->text,
                ::testing::StartsWith("The value " + std::string(typed) + " of Delay Line 1 "));
  }
  EXPECT_FLOAT_EQ(ucn::gPulseDelayVolume, 12.5f);
  // With the ratio window open the delay lines and hard stop stay.
  useModel(1);
  ucn::gDelayLine1 = 3;
  ucn::gHardStop = -1;
  form.hardStopAuto = false;
  form.dl1 = 0;
  form.lead = "1";
  programs::CommitOptions(form, true);
  EXPECT_EQ(ucn::gDelayLine1, 3);
  EXPECT_EQ(ucn::gHardStop, -1);
}

}  // namespace
