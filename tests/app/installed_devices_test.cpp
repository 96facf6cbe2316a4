// The queries on the installed-devices mask.

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/installed_devices.h"

namespace {

// One row of the table: a device mask and the answer each of the four queries must give for it. An
// empty model means that no spectrometer is in the mask.
struct QueryCase {
  std::int32_t mask;
  bool meter;
  bool any;
  bool spectrometer;
  const char* model;
};

// The mask is global, so the destructor resets it after each row and no row sees the devices of
// the one before.
class InstalledDeviceQueries : public ::testing::TestWithParam<QueryCase> {
 protected:
  ~InstalledDeviceQueries() override { app::ResetInstalledDevices(); }
};

TEST_P(InstalledDeviceQueries, FollowTheMask) {
  const QueryCase& c = GetParam();
  app::SetInstalledDevices(c.mask);
  EXPECT_EQ(app::HasMeterDevice(), c.meter);
  EXPECT_EQ(app::HasAnyDevice(), c.any);
  EXPECT_EQ(app::HasSpectrometer(), c.spectrometer);
  EXPECT_EQ(app::SpectrometerModelName(), c.model);
}

// The rows with two spectrometers fix which name wins: ZEL-450 over ZEL-250, ZEL-200/M over
// ZEL-450, and J-810 over ZEL-250. A stopped-flow device alone does not count as a device.
INSTANTIATE_TEST_SUITE_P(
    Masks, InstalledDeviceQueries,
    ::testing::Values(
        QueryCase{0, false, false, false, ""},
        QueryCase{app::kStoppedFlowDevice, false, false, false, ""},
        QueryCase{app::kPeltierDevice, true, true, false, ""},
        QueryCase{app::kExternalDevice, true, true, false, ""},
        QueryCase{app::kOrvexDevice, false, true, false, ""},
        QueryCase{app::kConductimeterDevice, false, true, false, ""},
        QueryCase{app::kZel250Device, true, true, true, "ZEL-250"},
        QueryCase{app::kZel450Device | app::kZel250Device, true, true, true, "ZEL-450"},
        QueryCase{app::kZel200Device | app::kZel450Device, true, true, true, "ZEL-200/M"},
        QueryCase{app::kJ810Device | app::kZel250Device, true, true, true, "J-810"}));

TEST(IsShotWindowActive, OnlyKineticsAndDiodeArrayWindowsFireShots) {
  for (std::int16_t mode = -1; mode <= 6; ++mode) {
    app::gActiveWindowMode = mode;
    EXPECT_EQ(app::IsShotWindowActive(), mode == 3 || mode == 6) << mode;
  }
  // The window mode is global too, so it is put back after the loop.
  app::gActiveWindowMode = app::kNoActiveWindow;
}

}  // namespace
