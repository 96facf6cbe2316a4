// The checks of the gain and offset advanced set-up before it stores the calibration values.

#include "daq/special_values.h"

#include <gtest/gtest.h>

#include <string>

#include "core/app_state.h"

namespace daq {
namespace {

TEST(SpecialValues, ChecksBeforeStoring) {
  struct Case {
    std::string tolerance, maxOK, minOK, kDac0, hvCal, etalonnage;
    SpecialBox box;
    std::string text;
  };
  const std::string bounds = "V2 bounds must be set such as :\r\n Min. OK < Max. OK <= Tolerance ";
  const Case cases[] = {
      {"9", "9", "5", "0.002", "1", "1", SpecialBox::None, ""},
      {"10.5", "8", "5", "0.002", "1", "1", SpecialBox::Tolerance,
       "Tolerance must be within [0, 10]"},
      {"9", "-1", "5", "0.002", "1", "1", SpecialBox::MaxOK, "Max. OK must be within [0, 10]"},
      {"9", "8", "11", "0.002", "1", "1", SpecialBox::MinOK, "Min. OK must be within [0, 10]"},
      {"9", "5", "5", "0.002", "1", "1", SpecialBox::MinOK, bounds},
      {"8", "9", "5", "0.002", "1", "1", SpecialBox::MinOK, bounds},
      {"9", "8", "5", "0.002", "1", "0", SpecialBox::Etalonnage,
       "CD calibration must be a positive number"},
      {"9", "8", "5", "0.002", "1", "-2", SpecialBox::Etalonnage,
       "CD calibration must be a positive number"},
      {"9", "8", "5", "abc", "1", "1", SpecialBox::KDac0,
       "Calibration (V/nm) must be a positive number"},
      {"9", "8", "5", "0.002", "0", "1", SpecialBox::HVCalibration,
       "HV calibration must be a positive number"},
  };
  for (const Case& c : cases) {
    SpecialValues v = SpecialDefaults(core::Installation{});
    v.Tolerance = c.tolerance;
    v.MaxOK = c.maxOK;
    v.MinOK = c.minOK;
    v.KDac0 = c.kDac0;
    v.HVCalibration = c.hvCal;
    v.Etalonnage = c.etalonnage;
    v.Offset[2] = "12.5";
    CdCalibration cd;
    cd.Tolerance = 1;
    const SpecialCheck check = ApplySpecialValues(v, cd);
    EXPECT_EQ(check.Box, c.box) << c.tolerance << c.maxOK << c.minOK << c.etalonnage;
    EXPECT_EQ(check.Text, c.text);
    if (c.text.empty()) {
      EXPECT_FLOAT_EQ(cd.Tolerance, 9);
      EXPECT_FLOAT_EQ(cd.V1Offset[2], 0.0125f);
      EXPECT_EQ(SpecialValuesOf(cd).Offset[2], "12.5");
    } else {
      EXPECT_FLOAT_EQ(cd.Tolerance, 1);  // nothing stored
    }
  }
}

// The default DAC calibration is the ZEL-250 adaptor's only when the installation handed says
// so, whatever the profile holds.
TEST(SpecialValues, DefaultCalibrationFollowsTheInstallationHanded) {
  struct Case {
    bool zel250;
    std::int16_t profileFlag;
    const char* kDac0;
  };
  const Case cases[] = {{true, core::kFalse, "0.002"}, {false, core::kTrue, "0.005"}};
  for (const Case& c : cases) {
    core::gZel250Installed = c.profileFlag;
    core::Installation installed;
    installed.zel250 = c.zel250;
    EXPECT_EQ(SpecialDefaults(installed).KDac0, c.kDac0) << c.zel250;
  }
  core::ResetInstalledDevices();
}

}  // namespace
}  // namespace daq
