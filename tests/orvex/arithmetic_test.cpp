// Converter data turned into spectra: division, smoothing, dark, reference and normalisation.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "libs/orvex/orvex.h"

namespace {

// The fields stand in the order of the brace lists below, and expected must hold as many values as
// raw because the check loop indexes both together.
struct SmoothCase {
  int width;
  std::vector<int32_t> raw;
  std::vector<float> expected;
};

// Smoothing works in place with half = width / 2 and averages indices i - half to i + half - 1,
// clipped to the data. In the width 4 row, index 2 gives (0 + 3.3333 + 10 + 0) / 4 = 3.3333, where
// 3.3333 is the result already stored at index 1. Width 5 has the same half and so the same
// numbers, while widths 1 and 0 leave the data as it is.
TEST(ConverterArithmetic, SmoothingUsesTheValuesAlreadyReplaced) {
  const SmoothCase cases[] = {
      {2, {1, 2, 3, 4}, {1, 1.5f, 2.25f, 3.125f}},
      {4, {0, 0, 10, 0, 0, 0}, {0, 3.3333333f, 3.3333333f, 1.6666666f, 1.25f, 0.9722222f}},
      {5, {0, 0, 10, 0, 0, 0}, {0, 3.3333333f, 3.3333333f, 1.6666666f, 1.25f, 0.9722222f}},
      {1, {1, 2, 3}, {1, 2, 3}},
      {0, {4, 8}, {4, 8}},
      {6, {3, 6}, {4.5f, 5.25f}},  // fewer values than the window: only those inside count
  };
  for (const SmoothCase& c : cases) {
    const OrvexSpecPara para{1.0f, 1, 0, 0, 0, c.width};
    std::vector<float> spectrum(c.raw.size());
    int32_t lo = 0, hi = 0;
    EXPECT_EQ(SPC_CalcADData(&para, int16_t(c.raw.size()), c.raw.data(), spectrum.data(), &lo, &hi),
              1);
    for (size_t i = 0; i < spectrum.size(); ++i)
      EXPECT_NEAR(spectrum[i], c.expected[i], 1e-6) << "width " << c.width << " index " << i;
  }
}

TEST(ConverterArithmetic, DivisionAndExtremesBeforeSmoothing) {
  const int32_t raw[4] = {10, 41, -3, 7};
  float s[4];
  int32_t lo = 0, hi = 0;
  // The second member is the divisor and the last one the smoothing width. The extremes come from
  // the divided values 5, 20.5, -1.5 and 3.5. After smoothing the range would be only 4.5625 to
  // 12.75.
  const OrvexSpecPara para{1.0f, 2, 0, 0, 0, 2};
  SPC_CalcADData(&para, 4, raw, s, &lo, &hi);
  EXPECT_EQ(lo, -1) << "-1.5 truncated toward zero";
  EXPECT_EQ(hi, 20);
  // Divided by 2 these are 100000 and 150000, both above the minimum's start value of 65535, so no
  // value can lower it.
  const int32_t big[2] = {200000, 300000};
  SPC_CalcADData(&para, 2, big, s, &lo, &hi);
  EXPECT_EQ(lo, 65535) << "the start value stays";
  // The maximum starts at 0 in the same way, so data that is entirely negative reports 0 and not
  // -2.
  const int32_t negative[2] = {-4, -8};
  SPC_CalcADData(&para, 2, negative, s, &lo, &hi);
  EXPECT_EQ(hi, 0);
}

TEST(ConverterArithmetic, DarkThenReferenceThenEachNormalisation) {
  const int32_t raw[2] = {1000, 3000};
  float dark[2] = {}, reference[2] = {}, s[2];
  int32_t lo, hi;
  OrvexSpecPara para{1.0f, 1, 0, 0, 0, 1};
  // The first argument picks the step: 0 stores the spectrum as dark, 1 stores spectrum minus dark
  // as reference, and 2 normalises with both. Dark has to come first, since the reference is built
  // from it.
  SPC_NormADSpec(0, &para, 2, dark, reference, raw, s, &lo, &hi);
  EXPECT_EQ(dark[1], 3000.0f);
  SPC_NormADSpec(1, &para, 2, dark, reference, raw, s, &lo, &hi);
  EXPECT_EQ(reference[0], 0.0f) << "same raw data: a reference of zeros";

  dark[0] = 100;
  dark[1] = 1000;
  reference[0] = 900;
  reference[1] = 20000;
  // Less dark, the data is 900 and 2000. Mode 1 gives percent of the reference, 2000 / 20000 = 10,
  // and mode 3 the negative decimal logarithm of that ratio, -log10(0.1) = 1. Mode 7 returns the
  // data with dark still in it.
  struct {
    int32_t mode;
    float first, second;
  } const modes[] = {{0, 900, 2000},
                     {1, 100, 10},
                     {2, 900 * 1.5259022e-05f, 2000 * 1.5259022e-05f},
                     {3, 0, 1},
                     {7, 1000, 3000}};
  for (const auto& m : modes) {
    para.SpecWord3 = m.mode;
    EXPECT_EQ(SPC_NormADSpec(2, &para, 2, dark, reference, raw, s, &lo, &hi), 1);
    EXPECT_FLOAT_EQ(s[0], m.first) << m.mode;
    EXPECT_FLOAT_EQ(s[1], m.second) << m.mode;
  }
}

TEST(ConverterArithmetic, InfinitiesAndNanPassThrough) {
  const int32_t raw[2] = {500, 50};
  float dark[2] = {0, 100}, reference[2] = {0, 1}, s[2];
  int32_t lo, hi;
  // The third member is SpecWord3, so this starts in mode 1, where 500 is divided by a reference
  // of 0.
  OrvexSpecPara para{1.0f, 1, 1, 0, 0, 1};
  SPC_NormADSpec(2, &para, 2, dark, reference, raw, s, &lo, &hi);
  EXPECT_TRUE(std::isinf(s[0]));
  para.SpecWord3 = 3;
  SPC_NormADSpec(2, &para, 2, dark, reference, raw, s, &lo, &hi);
  EXPECT_TRUE(std::isnan(s[1])) << "log of a negative ratio";
  para.SpecWord2 = 0;  // a divisor of 0 gives infinities, not a crash
  SPC_CalcADData(&para, 2, raw, s, &lo, &hi);
  EXPECT_TRUE(std::isinf(s[0]));
  // The maximum is expected to saturate, because C++ does not define the conversion of an infinite
  // float to an integer.
  EXPECT_EQ(hi, std::numeric_limits<int32_t>::max());
}

}  // namespace
