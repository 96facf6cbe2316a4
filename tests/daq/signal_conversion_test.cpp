/*
 * Checks ConvertChannelSignal, which turns one channel's voltage into the quantity to display, and
 * ConvertScanSignal, which does the same for a scan value by measure code. The results depend on
 * global calibration and channel references as well as on arguments, so a test sets those globals,
 * then the installed devices, and only then converts. Channels 1 and 2 form set 1, channels 3 and
 * 4 set 2, and many formulas pair the two inputs of a set. Most expected values are written out as
 * the formula itself, so a changed coefficient or order of operations shows up as a difference.
 */
#include "daq/signal_conversion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "board_fixture.h"

namespace {

using daq::InputValues;

// GoogleTest builds a new fixture for each test, so the constructor puts these globals back to
// their starting values before each body, even when the previous test changed them. The gain and
// reference factors start at 1 so that they drop out of the expected values.
class SignalConversionTest : public fxtest::BoardFixture {
 protected:
  SignalConversionTest() {
    daq::gAnisotropyCalibration = {0.25, 1.0};
    daq::gCdCalibration.GainIndex = 1;
    daq::gCdCalibration.Etalonnage = 1;
    spectro::gChannelReferences.G = 1.0f;
  }

  // One conversion of the given voltages (inputs 1..8), the flags kept for inspection.
  double convert(InputValues v, std::int16_t channel, daq::SignalType type, float v0,
                 std::int16_t displayMode = 1, std::int16_t useReference = 0,
                 std::int16_t milli = 0, std::int16_t logAxis = 0) {
    // Only this flag is reset here; logError keeps its last value, so a test can see the call
    // itself clear it. Since v is a copy, a ratio that reference division writes into the array
    // never reaches the caller, and tests that need to see it call ConvertChannelSignal directly.
    conversionError = 0;
    return daq::ConvertChannelSignal(v, channel, type, useReference, v0, conversionError, milli,
                                     logAxis, logError, displayMode, installed, sets);
  }

  core::Installation installed;
  spectro::DekSetPresence sets;  // as the drivers found them
  std::int16_t conversionError = 0;
  std::int16_t logError = 0;
};

// The leading 0 fills slot 0, so a lands in v[1] and b in v[2], and an index equals the input
// number.
InputValues Inputs(double a, double b, double c = 0, double d = 0) {
  return {0, a, b, c, d, 0, 0, 0, 0};
}

TEST_F(SignalConversionTest, TransmittanceAndAbsorbanceAgainstTheReferenceLevel) {
  struct Case {
    daq::SignalType type;
    double v;
    float v0;
    double expected;
    bool error;
  };
  // Transmittance is 100 * V / V0 held within ±500, absorbance log10(V0 / V) held within ±5: 4 /
  // 0.004 = 1000 gives 3, while 4 / 4e-6 = 1e6 would give 6 and is cut to 5. A 0 / 0 transmittance
  // yields 1, without the factor 100.
  const Case cases[] = {
      {daq::kSignalTransmittance, 1.2, 1.0f, 120, false},
      {daq::kSignalTransmittance, 7.0, 1.0f, 500, false},    // clamped
      {daq::kSignalTransmittance, 1.0, -2.0f, -50, false},   // negative reference
      {daq::kSignalTransmittance, -7.0, 1.0f, -500, false},  // clamped below
      {daq::kSignalTransmittance, 2.0, 0.0f, 500, true},     // no reference: guard, clamped
      {daq::kSignalTransmittance, -2.0, 0.0f, -500, true},
      {daq::kSignalTransmittance, 0.0, 0.0f, 1, true},  // 0 / 0
      {daq::kSignalAbsorbance, 0.004, 4.0f, 3, false},
      {daq::kSignalAbsorbance, 4e-6, 4.0f, 5, false},  // clamped
      {daq::kSignalAbsorbance, 40.0, 4.0f, -1, false},
      {daq::kSignalAbsorbance, 0.0, 4.0f, 5, true},     // no light: guard, clamped
      {daq::kSignalAbsorbance, 1.0, 0.0f, -5, true},    // no reference
      {daq::kSignalAbsorbance, 1.0, -4.0f, -5, true},   // signs differ
      {daq::kSignalAbsorbance, -0.4, -4.0f, 1, false},  // both negative: a ratio of 10
  };
  for (const Case& c : cases) {
    double r = convert(Inputs(c.v, 5.0), 1, c.type, c.v0);
    EXPECT_NEAR(r, c.expected, 1e-9) << c.type << " V=" << c.v << " V0=" << c.v0;
    // Clamping alone leaves the flag at 0: 7 V over 1 V and 2 V over 0 V both return 500, and only
    // the second reports an error.
    EXPECT_EQ(conversionError != 0, c.error) << c.type << " V=" << c.v << " V0=" << c.v0;
  }
}

// Every signal type on every channel gives a finite value, whatever the voltages and
// references, zero and negative ones included, on every acquisition device.
TEST_F(SignalConversionTest, NoVoltageGivesAnInfinity) {
  // A value of 1e-300 gets past a plain test for zero, yet 10 / 1e-300 is already 1e301, close to
  // the top of the double range.
  const double volts[] = {-10.0, -1e-300, 0.0, 1e-300, 2.5, 10.0};
  const float references[] = {-2.0f, 0.0f, 2.0f};
  // Type 3 is the unknown one, which returns 0.
  const daq::SignalType types[] = {0, 1, 2, 4, 5, 8, 3};
  const std::int32_t devices[] = {core::kExternalDevice | core::kPeltierDevice, core::kZel450Device,
                                  core::kJ810Device, core::kZel250Device};
  spectro::gScanSettings.CDGain = 0;  // a J-810 whose gain was never read
  spectro::gChannelReferences.G = 0;
  daq::gAnisotropyCalibration = {0.5, -0.25};
  for (std::int32_t mask : devices) {
    installed = fxtest::InstallationOf(mask);
    // The ZEL-450 pass also sets the DEK-450 flag, so its anisotropy goes through that formula
    // instead of the T-format one.
    sets.Dek450OnSet1 = mask == core::kZel450Device ? -1 : 0;
    for (daq::SignalType type : types) {
      for (double v : volts) {
        for (double p : volts) {
          for (float v0 : references) {
            for (std::int16_t channel = 1; channel <= 4; ++channel) {
              for (std::int16_t display : {1, 2}) {
                for (std::int16_t ref : {0, -1}) {
                  double r = convert(Inputs(v, p, p, v), channel, type, v0, display, ref, -1);
                  // An ASSERT stops at the first bad value; an EXPECT could print up to 48,384
                  // failures, one per combination.
                  ASSERT_TRUE(std::isfinite(r))
                      << "device " << mask << " type " << type << " channel " << channel
                      << " V=" << v << " P=" << p << " V0=" << v0 << " display " << display
                      << " reference " << ref;
                }
              }
            }
          }
        }
      }
    }
  }
}

// Calls the function directly, because convert() works on a copy and would hide the write. Channel
// 3 is divided by input 4: 8 / 2 = 4 replaces v[3], and the next call gives 4 / 2 = 2. A caller
// must therefore refill the array before converting the same channel again.
TEST_F(SignalConversionTest, ReferenceDivisionIsStoredBackInTheArray) {
  InputValues v = Inputs(3.0, 1.5, 8.0, 2.0);
  std::int16_t error = 0;
  std::int16_t logErr = 0;
  double r = daq::ConvertChannelSignal(v, 3, daq::kSignalFluorescence, -1, 0, error, 0, 0, logErr,
                                       1, installed, sets);
  EXPECT_DOUBLE_EQ(r, 4.0);
  EXPECT_DOUBLE_EQ(v[3], 4.0);
  EXPECT_DOUBLE_EQ(v[1], 3.0);
  // Without clearing, a second call divides the stored ratio again.
  r = daq::ConvertChannelSignal(v, 3, daq::kSignalFluorescence, -1, 0, error, 0, 0, logErr, 1,
                                installed, sets);
  EXPECT_DOUBLE_EQ(r, 2.0);
  EXPECT_EQ(error, 0);
}

TEST_F(SignalConversionTest, FluorescenceOnTheTemperatureSlotIsCelsiusWithThePeltier) {
  EXPECT_DOUBLE_EQ(convert(Inputs(0, 0, 0, 5.0), 4, daq::kSignalFluorescence, 0), 5.0);
  installed.peltier = true;
  EXPECT_DOUBLE_EQ(convert(Inputs(0, 0, 0, 5.0), 4, daq::kSignalFluorescence, 0), 16.25);
  // The same 5 V on channel 3 stays 5, so the temperature conversion belongs to channel 4 alone.
  EXPECT_DOUBLE_EQ(convert(Inputs(0, 0, 5.0, 0), 3, daq::kSignalFluorescence, 0), 5.0);
}

TEST_F(SignalConversionTest, CircularDichroismByDevice) {
  daq::gCdCalibration.GainIndex = 2;  // gain 3
  daq::gCdCalibration.V1Offset[2] = 0.1f;
  spectro::gChannelReferences.CD0 = {0, 1.0f, 2.0f};
  // Both sets carry the same pair of voltages, so channels 1 and 3 can differ only by their CD0
  // baseline.
  const InputValues v = Inputs(0.5, 2.0, 0.5, 2.0);
  // No device that measures CD on the board.
  EXPECT_EQ(convert(v, 1, daq::kSignalCD, 4.0f), 0);

  installed.externalDevice = true;
  // The divisor 30 is 10 times the gain of 3, and the offset is added before dividing by the DC
  // level: 477.67 * 0.6 / 2 = 143.3, then 142.3 on channel 1 and 141.3 on channel 3. The offset
  // must stay 0.1f, as it is stored: a double 0.1 would shift the result by about 4e-7, beyond the
  // 1e-9 tolerance.
  const double mdeg = 14330.0 / 30 * (0.5 + 0.1f) / 2.0;
  EXPECT_NEAR(convert(v, 1, daq::kSignalCD, 4.0f), mdeg - 1.0, 1e-9);
  EXPECT_NEAR(convert(v, 3, daq::kSignalCD, 4.0f), mdeg - 2.0, 1e-9);
  EXPECT_NEAR(convert(v, 2, daq::kSignalCD, 4.0f), std::log10(4.0 / 2.0), 1e-12)
      << "the DC level as an absorbance";
  // A gain index outside the table uses its nearest entry rather than reading past it.
  daq::gCdCalibration.GainIndex = 9;
  // Index 9 falls back to entry 5, with gain 100 and hence the divisor 1000, so that entry's
  // offset is zeroed to keep it out of the expected value.
  daq::gCdCalibration.V1Offset[5] = 0;
  EXPECT_NEAR(convert(v, 1, daq::kSignalCD, 4.0f), 14330.0 / 1000 * 0.5 / 2.0 - 1.0, 1e-9);

  // The J-810 formula replaces it on every channel.
  installed.j810 = true;
  spectro::gScanSettings.CDGain = 10;
  EXPECT_NEAR(convert(v, 1, daq::kSignalCD, 4.0f), 0.5 * 500 / 2.0 - 1.0, 1e-9);
  // Channel 2 now divides its own voltage by that of input 1, the reverse of channel 1, giving
  // 1999 against 124. Both subtract the baseline of set 1.
  EXPECT_NEAR(convert(v, 2, daq::kSignalCD, 4.0f), 2.0 * 500 / 0.5 - 1.0, 1e-9);
  spectro::gScanSettings.CDGain = 0;
  double r = convert(v, 1, daq::kSignalCD, 4.0f);
  EXPECT_TRUE(std::isfinite(r));
  EXPECT_NE(conversionError, 0);
}

// Display option 2 shows the raw inputs swapped, input 2 on channel 1. Option 1 gives log10(V2 /
// V1) = log10(20 / 2) = 1, also on channel 4, where set 2's own inputs would have given log10(9 /
// 7).
TEST_F(SignalConversionTest, LinearDichroismUsesTheInputsOfSetOne) {
  const InputValues v = Inputs(2.0, 20.0, 7.0, 9.0);
  EXPECT_EQ(convert(v, 1, daq::kSignalLD, 0, 2), 20.0);
  EXPECT_EQ(convert(v, 2, daq::kSignalLD, 0, 2), 2.0);
  EXPECT_EQ(convert(v, 3, daq::kSignalLD, 0, 2), 0);
  EXPECT_NEAR(convert(v, 1, daq::kSignalLD, 0, 1), 1.0, 1e-12);
  EXPECT_NEAR(convert(v, 4, daq::kSignalLD, 0, 1), 1.0, 1e-12);
}

TEST_F(SignalConversionTest, AnisotropyInTFormat) {
  // Vv = Vh = 1 V, G = 1, no offsets: no anisotropy, total intensity 3.
  EXPECT_NEAR(convert(Inputs(1, 1), 1, daq::kSignalAnisotropy, 0), 0, 1e-12);
  EXPECT_NEAR(convert(Inputs(1, 1), 2, daq::kSignalAnisotropy, 0), 3, 1e-12);
  // G multiplies the raw Vh before its offset is taken off; set 2 has offsets of its own.
  spectro::gChannelReferences.G = 2.0f;
  spectro::gChannelReferences.ZeroA = {0, 0.5f, 0.25f};
  spectro::gChannelReferences.ZeroB = {0, 0.0f, 1.0f};
  // Only set 2 can reveal the order of G and offset, as set 1's ZeroB is 0: 2 * 1.5 - 1 = 2,
  // whereas taking the offset off first would give 2 * (1.5 - 1) = 1.
  const InputValues v = Inputs(1.5, 1.0, 1.25, 1.5);
  // Set 1: A = 1, B = 2; set 2: A = 1, B = 2.
  EXPECT_NEAR(convert(v, 1, daq::kSignalAnisotropy, 0), (0.5 - 1) / (0.5 + 2), 1e-12);
  EXPECT_NEAR(convert(v, 3, daq::kSignalAnisotropy, 0), (0.5 - 1) / (0.5 + 2), 1e-12);
  EXPECT_NEAR(convert(v, 4, daq::kSignalAnisotropy, 0), 1 + 2 * 2, 1e-12);
  // The second display option shows the horizontal signal first.
  EXPECT_NEAR(convert(v, 1, daq::kSignalAnisotropy, 0, 2), 2.0, 1e-12);
  EXPECT_NEAR(convert(v, 2, daq::kSignalAnisotropy, 0, 2), 1.0, 1e-12);
}

TEST_F(SignalConversionTest, AnisotropyWithTheDek450) {
  installed.zel450 = true;
  sets.Dek450OnSet1 = core::kTrue;
  spectro::gChannelReferences.G = 5.0f;  // not used by this format
  const InputValues v = Inputs(2.0, 1.0, 9.0, 9.0);
  // A and B are the raw inputs 1 and 2, weighted by the two anisotropy coefficients: 1.75 / 4 =
  // 0.4375.
  EXPECT_NEAR(convert(v, 1, daq::kSignalAnisotropy, 0), (2 - 0.25) / (2 + 2 * 1.0), 1e-12);
  EXPECT_NEAR(convert(v, 2, daq::kSignalAnisotropy, 0), 2.5, 1e-12);
  EXPECT_EQ(convert(v, 3, daq::kSignalAnisotropy, 0), 0);
  EXPECT_EQ(convert(v, 3, daq::kSignalAnisotropy, 0, 2), 1.0) << "set 1's B on every set";
}

TEST_F(SignalConversionTest, MilliUnitsAndLogarithmicAxis) {
  EXPECT_NEAR(convert(Inputs(0.002, 0), 1, daq::kSignalFluorescence, 0, 1, 0, -1, 0), 2.0, 1e-12);
  logError = -1;
  // A value at or below zero has no logarithm and is replaced by 1e-300. The result is exactly
  // that even with milli units on, so the floor is not multiplied by 1000.
  EXPECT_EQ(convert(Inputs(-0.002, 0), 1, daq::kSignalFluorescence, 0, 1, 0, -1, -1), 1e-300);
  EXPECT_NE(logError, 0);
  EXPECT_EQ(convert(Inputs(0, 0), 1, daq::kSignalFluorescence, 0, 1, 0, 0, -1), 1e-300);
  EXPECT_NEAR(convert(Inputs(0.002, 0), 1, daq::kSignalFluorescence, 0, 1, 0, -1, -1), 2.0, 1e-12);
  EXPECT_EQ(logError, 0) << "cleared at each call";
  // An unknown type, or a channel outside 1..4, gives 0 and leaves the array alone.
  EXPECT_EQ(convert(Inputs(3, 3), 1, 3, 1.0f), 0);
  InputValues v = Inputs(3, 3);
  std::int16_t error = 0;
  // Reference division is requested here, so a channel number that slipped through could write a
  // ratio of 3 / 3 = 1 into the array; the comparison below rules that out.
  EXPECT_EQ(daq::ConvertChannelSignal(v, 5, 0, -1, 1.0f, error, 0, 0, logError, 1, installed, sets),
            0);
  EXPECT_EQ(v, Inputs(3, 3));
}

TEST_F(SignalConversionTest, ScanSignalByMeasureCode) {
  // The index selects the offset, here 0.5, while the divisor comes from the gain argument of 10.
  // CD is thus 2 * 14330 / 100 * 3.5 / 2 = 501.55.
  daq::gCdCalibration.GainIndex = 2;
  const std::array<float, 6> offsets = {0, 0, 0.5f, 0, 0, 0};
  struct Case {
    std::int16_t code;
    std::int16_t useReference;
    double expected;
  };
  // value 3, reference 2, V0 1.5, CD: etalonnage 2, constant 14330, gain 10.
  const Case cases[] = {
      {daq::kMeasureRaw, 0, 3.0},
      {daq::kMeasureRaw, -1, 1.5},
      {daq::kMeasureTransmittance, -1, 100.0},
      {daq::kMeasureAbsorbance, 0, std::log10(1.5 / 3.0)},
      {daq::kMeasureCD, -1, 2 * 14330.0 / 100 * 3.5 / 2},  // the raw value even with reference
      {daq::kMeasureAnisotropy, 0, (3 - 0.25 * 2) / (3 + 2 * 1.0 * 2)},
      {daq::kMeasureLD, 0, std::log10(2.0 / 3.0)},
      {9, -1, 1.5},
  };
  // With the reference on, the value is divided first: 3 / 2 = 1.5, which over V0 = 1.5 makes a
  // transmittance of 100. The unknown code 9 returns that ratio unconverted.
  for (const Case& c : cases) {
    std::int16_t error = 0;
    double r = daq::ConvertScanSignal(3.0, 2.0, c.code, c.useReference, 1.5, 0, 0, daq::kCdConstant,
                                      2.0, 10, offsets, error);
    EXPECT_NEAR(r, c.expected, 1e-9) << c.code;
    EXPECT_EQ(error, 0) << c.code;
    // The blank comes off the finished result, in its own units, and not off the input voltage.
    r = daq::ConvertScanSignal(3.0, 2.0, c.code, c.useReference, 1.5, -1, 0.25, daq::kCdConstant,
                               2.0, 10, offsets, error);
    EXPECT_NEAR(r, c.expected - 0.25, 1e-9) << "blank subtracted, code " << c.code;
  }
  // Zero references, zero values and a zero gain stay finite.
  for (std::int16_t code = 0; code <= 5; ++code) {
    std::int16_t error = 0;
    double r = daq::ConvertScanSignal(0.0, 0.0, code, -1, 0.0, 0, 0, daq::kCdConstant, 1.0, 0,
                                      offsets, error);
    EXPECT_TRUE(std::isfinite(r)) << code;
  }
}

}  // namespace
