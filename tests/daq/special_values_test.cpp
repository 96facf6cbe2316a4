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
      // Kept in single precision, which cannot hold them: a factor of 1e-50 passed as positive
      // and was kept as 0, one of 1e39 as an infinity.
      {"9", "8", "5", "1e-50", "1", "1", SpecialBox::KDac0,
       "The value 1e-50 of Calibration (V/nm) is too small for single precision, which would "
       "keep it as 0."},
      {"9", "8", "5", "0.002", "1e39", "1", SpecialBox::HVCalibration,
       "The value 1e39 of HV calibration lies beyond the range of single-precision numbers."},
      {"9", "8", "1e-50", "0.002", "1", "1", SpecialBox::MinOK,
       "The value 1e-50 of Min. OK is too small for single precision, which would keep it as 0."},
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

// An offset single precision cannot hold is refused, naming its gain, and its box takes the
// focus: 1e39 mV was kept as an infinity.
TEST(SpecialValues, AnOffsetSinglePrecisionCannotHoldIsRefused) {
  SpecialValues v = SpecialDefaults(core::Installation{});
  v.Offset[3] = "1e39";
  CdCalibration cd;
  const SpecialCheck check = ApplySpecialValues(v, cd);
  EXPECT_EQ(check.Box, SpecialBox::Offset);
  EXPECT_EQ(check.OffsetIndex, 3u);
  EXPECT_EQ(check.Text,
            "The value 1e39 of Offset (mV) at gain 10 lies beyond the range of single-precision "
            "numbers.");
  EXPECT_EQ(cd.V1Offset[3], 0.0f);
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
