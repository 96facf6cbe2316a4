// The parts of the spectrometer services that hold without an instrument: the quarter-nanometre
// rounding and the wavelength range checks with their messages.

#include <gtest/gtest.h>

#include "msgbox_answerer.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace {

TEST(SnapToQuarterNm, RoundsEachFractionToItsNearestQuarter) {
  const std::pair<float, float> cases[] = {
      {250.0f, 250.0f},   {250.12f, 250.0f}, {250.125f, 250.25f}, {250.37f, 250.25f},
      {250.375f, 250.5f}, {250.62f, 250.5f}, {250.625f, 250.75f}, {250.87f, 250.75f},
      {250.875f, 251.0f}, {820.99f, 821.0f}, {0.1f, 0.0f},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(spectro::SnapToQuarterNm(in), out) << in;
}

class WavelengthChecks : public ::testing::Test {
 protected:
  ~WavelengthChecks() override { spectro::ResetSpectroState(); }
  spectro::SpectrometerServices services;
  fxtest::MsgBoxAnswerer answers;
};

TEST_F(WavelengthChecks, ZeroPassesOnlyWhenAllowedAndTheOffsetCountsOnlyWhenAsked) {
  spectro::gCalibrationOffset = {10, -20};
  EXPECT_TRUE(services.CheckZel250Wavelength(0, 0, 0, 1));
  EXPECT_TRUE(services.CheckZel250Wavelength(195, 0, 1, 0));  // 205 with the offset
  EXPECT_TRUE(services.CheckZel450Wavelength(830, 1, 1, 0));  // 810 with the offset
  EXPECT_TRUE(answers.texts().empty());

  EXPECT_FALSE(services.CheckZel250Wavelength(0, 1, 0, 0));
  EXPECT_FALSE(services.CheckZel250Wavelength(195, 0, 0, 1));
  EXPECT_FALSE(services.CheckZel450Wavelength(830, 0, 0, 1));
  EXPECT_FALSE(services.CheckJ810Wavelength(1100.5f));
  EXPECT_EQ(answers.texts(),
            (std::vector<std::string>{"Detection wavelength out of range [0,200...1010]",
                                      "Illumination wavelength out of range [0,200...1010]",
                                      "Illumination wavelength out of mechanical range [0...820]",
                                      "Wavelength out of range [165...1100]"}));
}

}  // namespace
