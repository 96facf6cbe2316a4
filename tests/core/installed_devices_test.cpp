// The queries on the installed-devices mask.

#include <gtest/gtest.h>

#include "core/app_state.h"
#include "core/installed_devices.h"

namespace {

struct QueryCase {
  std::int32_t mask;
  bool meter;
  bool any;
  bool spectrometer;
  const char* model;
};

class InstalledDeviceQueries : public ::testing::TestWithParam<QueryCase> {
 protected:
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

TEST(IsShotWindowKind, OnlyKineticsAndDiodeArrayWindowsFireShots) {
  for (std::int16_t mode = -1; mode <= 6; ++mode)
    EXPECT_EQ(core::IsShotWindowKind(mode), mode == 3 || mode == 6) << mode;
}

}  // namespace
