// Custom syringe types on the catalogue's custom slots and the commit of a configuration.

#include <gmock/gmock.h>

#include "programs/device_config.h"
#include "programs/programs_state.h"
#include "programs_fixture.h"

namespace {

// The tests write the ucn, core and programs globals directly and do not put them back themselves,
// so each leans on the fixture for its start: the second, for one, counts on a catalogue without
// custom types.
class DeviceConfigTest : public fxtest::ProgramsTest {};

TEST_F(DeviceConfigTest, CustomTypeDerivedValues) {
  const programs::CustomSyringeValues v{1.5, 10, 0.5};
  ucn::gMicrostepsPerTurn = 3200;
  ucn::SyringeType t = programs::CustomSyringeType(v);
  // A bore of 10 mm has an area of 78.54 mm2; at 0.5 mm a turn that gives 39.27 ul, and over 3200
  // microsteps 0.0122718 ul each. The travel is the whole 1.5 ml in such steps: 1500 / 0.0122718 =
  // 122231.
  EXPECT_NEAR(t.ulPerMicrostep, 0.0122718, 1e-6);
  EXPECT_EQ(t.travel, 122231);
  EXPECT_EQ(t.description, "1.5 ml / 10.00 mm / 0.50 mm");
  // The description keeps its decimal points even when the separator is a comma.
  core::gDecimalSeparator = ",";
  EXPECT_EQ(programs::CustomDescription(v), "1.5 ml / 10.00 mm / 0.50 mm");
  ucn::gMicrostepsPerTurn = 6400;
  t = programs::CustomSyringeType(v);
  EXPECT_NEAR(t.ulPerMicrostep, 0.0122718 / 2, 1e-6);
  EXPECT_NEAR(t.travel, 2 * 122231, 1);
}

TEST_F(DeviceConfigTest, AddModifySuppressRemapPositions) {
  for (double ml : {1.0, 2.0, 3.0})
    ASSERT_EQ(programs::AddCustomSyringe({ml, 10, 1}), programs::CustomEdit::Done);
  EXPECT_EQ(programs::AddCustomSyringe({0, 10, 1}), programs::CustomEdit::BadValue);
  EXPECT_EQ(ucn::gCustomSyringeCount, 3);
  // Positions using the second (18) and third (19) custom types, in both copies.
  programs::gPendingSyringeAtPosition = {0, 18, 19, 3, 17, 1};
  ucn::gSyringeAtPosition = {0, 19, 18, 1, 1, 1};
  // Custom index 1 is catalogue slot 18, as the first custom type sits at 17. Positions on 18 fall
  // to 0, those on 19 follow their type down to 18, and lower numbers such as 3 and 17 stay.
  ASSERT_EQ(programs::SuppressCustomSyringe(1), programs::CustomEdit::Done);
  EXPECT_EQ(ucn::gCustomSyringeCount, 2);
  EXPECT_EQ(programs::gPendingSyringeAtPosition,
            (ucn::PerPosition<std::int16_t>{0, 0, 18, 3, 17, 1}));
  EXPECT_EQ(ucn::gSyringeAtPosition, (ucn::PerPosition<std::int16_t>{0, 18, 0, 1, 1, 1}));
  EXPECT_EQ(ucn::gSyringeTypes[18].description, "3.0 ml / 10.00 mm / 1.00 mm");
  EXPECT_EQ(ucn::gSyringeTypes[19].description, "");
  const auto list = ucn::FillSyringeList(1);
  EXPECT_THAT(list.back().text, ::testing::EndsWith("(Custom 2/2)"));
  // Two types remain, at indexes 0 and 1, so 2 is refused.
  EXPECT_EQ(programs::ModifyCustomSyringe(2, {1, 1, 1}), programs::CustomEdit::NoSuchType);
  EXPECT_EQ(programs::ModifyCustomSyringe(0, {5, 10, 1}), programs::CustomEdit::Done);
  EXPECT_EQ(ucn::gSyringeTypes[17].description, "5.0 ml / 10.00 mm / 1.00 mm");
  // Ten at most; removing from a full catalogue reads no slot past the last.
  while (ucn::gCustomSyringeCount < 10) programs::AddCustomSyringe({1, 1, 1});
  EXPECT_EQ(programs::AddCustomSyringe({1, 1, 1}), programs::CustomEdit::TooMany);
  EXPECT_EQ(programs::SuppressCustomSyringe(0), programs::CustomEdit::Done);
  EXPECT_EQ(ucn::gCustomSyringeCount, 9);
  EXPECT_EQ(programs::SuppressCustomSyringe(9), programs::CustomEdit::NoSuchType);
}

TEST_F(DeviceConfigTest, CommitResetsLimitsOnlyOnAModelChange) {
  useModel(1);
  ucn::gVolumeLimits[1] = 1000;
  programs::DeviceChoice c;
  c.model = 1;
  c.syringes = ucn::gSyringeAtPosition;
  auto out = programs::CommitDeviceChoice(c, false, true);
  EXPECT_FALSE(out.modelChanged);
  // The model is the same, so a limit set by hand survives; the change to model 13 below replaces
  // it with the full travel.
  EXPECT_EQ(ucn::gVolumeLimits[1], 1000);
  EXPECT_EQ(ucn::gHardStop, -1);
  c.model = 13;
  c.syringes = ucn::gDefaultSyringeAtPosition[13];
  c.advanced = true;
  out = programs::CommitDeviceChoice(c, false, true);
  EXPECT_TRUE(out.modelChanged);
  EXPECT_EQ(ucn::gSyringeCount, 2);
  EXPECT_EQ(ucn::gVolumeLimits[1], static_cast<int>(ucn::gSyringeTravel[1]));
  EXPECT_EQ(ucn::gAutoPulse, -1);
  EXPECT_EQ(ucn::gHardStop, 0);
  EXPECT_EQ(ucn::gSequenceMode, 2);
  // Freeze-quench only where the model has an ejection line.
  c.freezeQuench = true;
  // The same request is made for both models: 13 leaves the flag at 0, 10 sets it to -1, the value
  // for on.
  programs::CommitDeviceChoice(c, false, true);
  EXPECT_EQ(ucn::gFreezeQuench, 0);
  c.model = 10;
  programs::CommitDeviceChoice(c, false, true);
  EXPECT_EQ(ucn::gFreezeQuench, -1);
}

}  // namespace
