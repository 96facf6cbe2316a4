// The queries on the installed-devices mask.

#include <gtest/gtest.h>

#include "core/app_state.h"
#include "core/installed_devices.h"

namespace {

// One row: the mask to set, then the answers expected from the queries. The model is empty where
// no spectrometer is installed.
struct QueryCase {
  std::int32_t mask;
  bool meter;
  bool any;
  bool spectrometer;
  const char* model;
};

class InstalledDeviceQueries : public ::testing::TestWithParam<QueryCase> {
 protected:
  // The mask is global and outlives the fixture, so it is reset after each row, even one that
  // failed.
  ~InstalledDeviceQueries() override { core::ResetInstalledDevices(); }
};

TEST_P(InstalledDeviceQueries, FollowTheMask) {
  const QueryCase& c = GetParam();
  core::SetInstalledDevices(c.mask);
  EXPECT_EQ(core::HasMeterDevice(), c.meter);
  EXPECT_EQ(core::HasAnyDevice(), c.any);
  EXPECT_EQ(core::HasSpectrometer(), c.spectrometer);
  EXPECT_EQ(core::SpectrometerModelName(), c.model);
}

// A stopped-flow unit alone does not count as a device, and the Orvex and the conductimeter count
// as devices but not as meters. The last three rows set two spectrometer bits at once to pin which
// name wins: 450 over 250, 200 over 450, J-810 over 250.
INSTANTIATE_TEST_SUITE_P(
    Masks, InstalledDeviceQueries,
    ::testing::Values(
        QueryCase{0, false, false, false, ""},
        QueryCase{core::kStoppedFlowDevice, false, false, false, ""},
        QueryCase{core::kPeltierDevice, true, true, false, ""},
        QueryCase{core::kExternalDevice, true, true, false, ""},
        QueryCase{core::kOrvexDevice, false, true, false, ""},
        QueryCase{core::kConductimeterDevice, false, true, false, ""},
        QueryCase{core::kZel250Device, true, true, true, "ZEL-250"},
        QueryCase{core::kZel450Device | core::kZel250Device, true, true, true, "ZEL-450"},
        QueryCase{core::kZel200Device | core::kZel450Device, true, true, true, "ZEL-200/M"},
        QueryCase{core::kJ810Device | core::kZel250Device, true, true, true, "J-810"}));

// Each device's bit gives its own field of the installation and no other: a crossed field would
// hand a run the wrong instrument.
TEST(InstallationFromProfile, EachBitGivesItsOwnField) {
  // Pairs a mask bit with a pointer to the member it should set, so the loops below can compare
  // all pairs without naming fields.
  struct Field {
    std::int32_t bit;
    bool core::Installation::*field;
  };
  const Field fields[] = {
      {core::kZel450Device, &core::Installation::zel450},
      {core::kOrvexDevice, &core::Installation::orvex},
      {core::kExternalDevice, &core::Installation::externalDevice},
      {core::kStoppedFlowDevice, &core::Installation::stoppedFlow},
      {core::kPeltierDevice, &core::Installation::peltier},
      {core::kZel200Device, &core::Installation::zel200},
      {core::kZel250Device, &core::Installation::zel250},
      {core::kJ810Device, &core::Installation::j810},
      {core::kConductimeterDevice, &core::Installation::conductimeter},
  };
  for (const Field& f : fields) {
    core::SetInstalledDevices(f.bit);
    const core::Installation in = core::InstallationFromProfile();
    // True is expected just where both rows are the same, so nine bits give 81 checks. A bit left
    // over from the previous pass would fail here too, since setting the mask must replace it.
    for (const Field& g : fields) EXPECT_EQ(in.*(g.field), f.bit == g.bit) << f.bit << " " << g.bit;
  }
  core::SetInstalledDevices(core::kJ810Device);
  // A board that is present but not chosen for use leaves useBoard false, and the J-810 is not
  // taken as serial. With the board absent and gUseBoard set, both turn true, so useBoard does not
  // depend on the board being present.
  core::gBoardPresent = core::kTrue;
  EXPECT_FALSE(core::InstallationFromProfile().j810Serial());
  EXPECT_FALSE(core::InstallationFromProfile().useBoard);
  core::gBoardPresent = core::kFalse;
  core::gUseBoard = core::kTrue;
  EXPECT_TRUE(core::InstallationFromProfile().j810Serial());
  EXPECT_TRUE(core::InstallationFromProfile().useBoard);
  core::ResetInstalledDevices();
}

TEST(IsShotWindowKind, OnlyKineticsAndDiodeArrayWindowsFireShots) {
  // The range takes in a negative kind and the values 4 and 5 between the two accepted ones, so a
  // test written as "3 or above" would fail.
  for (std::int16_t mode = -1; mode <= 6; ++mode)
    EXPECT_EQ(core::IsShotWindowKind(mode), mode == 3 || mode == 6) << mode;
}

}  // namespace
