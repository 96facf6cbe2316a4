/*
 * Checks the conversion between IEEE single floats and the DSP's 32-bit format, then the decimal
 * separator and file size helpers. The converters rewrite a word in place, so each table test
 * copies one side of a row, converts it and compares it with the other side. Pairs that survive
 * both directions share one table, while values that collapse or saturate are tested one way only.
 * Random bit patterns then go through the float-valued encode and decode pair.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "libs/ptx2lib/dsp_float.h"
#include "test_paths.h"

namespace {

// The DSP word holds a two's complement exponent in its top byte, then the sign bit, then 23
// fraction bits. A set sign means -2 plus the fraction, not a negated magnitude: 0x00C00000 is (-2
// + 0.5) * 2^0 = -1.5, and -1.0 becomes -2 * 2^-1, hence exponent byte 0xFF.
struct FloatCase {
  uint32_t ieee;
  uint32_t dsp;
};

// Values that must convert both ways exactly.
const FloatCase kBothWays[] = {
    {0x3F800000, 0x00000000},  // 1.0
    {0xBF800000, 0xFF800000},  // -1.0
    {0x3F000000, 0xFF000000},  // 0.5
    {0xBF000000, 0xFE800000},  // -0.5
    {0x00000000, 0x80000000},  // 0.0
    {0x40000000, 0x01000000},  // 2.0
    {0xC0000000, 0x00800000},  // -2.0
    {0xBFC00000, 0x00C00000},  // -1.5
    {0x3F400000, 0xFF400000},  // 0.75
    {0x42C80000, 0x06480000},  // 100.0
    {0xFF800000, 0x7F800000},  // -infinity
    {0x00800000, 0x82000000},  // smallest normal
};

TEST(DspFloat, WorkedTableBothWays) {
  for (const auto& c : kBothWays) {
    uint32_t w = c.ieee;
    ptx2::IeeeToDspFloat(w);
    EXPECT_EQ(w, c.dsp) << std::hex << c.ieee;
    w = c.dsp;
    ptx2::DspToIeeeFloat(w);
    EXPECT_EQ(w, c.ieee) << std::hex << c.dsp;
  }
}

TEST(DspFloat, OneWayCases) {
  const FloatCase encodeOnly[] = {
      {0x80000000, 0x80000000},  // -0.0
      {0x7F800000, 0x7F7FFFFF},  // +infinity
      {0x00000001, 0x80000000},  // subnormal
      {0x807FFFFF, 0x80000000},  // negative subnormal
      {0x7FC00000, 0x7F7FFFFF},  // NaN like +infinity
      {0xFFC00000, 0x7F800000},  // negative NaN like -infinity
  };
  for (const auto& c : encodeOnly) {
    uint32_t w = c.ieee;
    ptx2::IeeeToDspFloat(w);
    EXPECT_EQ(w, c.dsp) << std::hex << c.ieee;
  }
  const FloatCase decodeOnly[] = {
      {0x7F7FFFFF, 0x7F7FFFFF},  // encoded +infinity decodes to the largest float
      {0x00000000, 0x81000000},  // exponent -127 becomes +0.0
      {0x00000000, 0x81C00000},  // also when negative
      {0xFF000000, 0x7E800000},  // -2^127
  };
  for (const auto& c : decodeOnly) {
    uint32_t w = c.dsp;
    ptx2::DspToIeeeFloat(w);
    EXPECT_EQ(w, c.ieee) << std::hex << c.dsp;
  }
}

TEST(DspFloat, NormalFloatsRoundTrip) {
  std::mt19937 rng(1);
  for (int i = 0; i < 200000; ++i) {
    uint32_t bits = rng();
    // Zeros and subnormals (0) and infinities and NaN (255) are skipped, since encoding folds
    // several of them into one word.
    const uint32_t e = (bits >> 23) & 0xFF;
    // -2^-126 has the instrument exponent -127, which reads back as zero.
    if (e == 0 || e == 255 || bits == 0x80800000) continue;
    const float v = std::bit_cast<float>(bits);
    // Bits are compared, not floats, so a lost sign or last fraction bit shows.
    EXPECT_EQ(std::bit_cast<uint32_t>(ptx2::DecodeDspFloat(ptx2::EncodeDspFloat(v))), bits)
        << std::hex << bits;
  }
  for (float v : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::min()})
    EXPECT_EQ(ptx2::DecodeDspFloat(ptx2::EncodeDspFloat(v)), v);
  EXPECT_EQ(ptx2::DecodeDspFloat(ptx2::EncodeDspFloat(-std::numeric_limits<float>::min())), 0.0f);
}

TEST(DspUtility, LocaleSeparatorAndFileSize) {
  ptx2::setLocaleDecimalSeparator(',');
  std::string t = "4.5";
  ptx2::UseLocaleDecimalSeparator(t);
  EXPECT_EQ(t, "4,5");
  std::string plain = "45";
  ptx2::UseLocaleDecimalSeparator(plain);
  EXPECT_EQ(plain, "45");
  // The separator is shared library state, so the point is put back for tests that run later in
  // this process.
  ptx2::setLocaleDecimalSeparator('.');

  fxtest::TempDir dir;
  EXPECT_EQ(ptx2::GetFileSizeOrZero(dir.file("missing")), 0);
  fxtest::WriteBytes(dir.file("empty"), "");
  // Zero stands for a missing file, an empty one and a folder alike; a caller can't tell them
  // apart by this result.
  EXPECT_EQ(ptx2::GetFileSizeOrZero(dir.file("empty")), 0);
  fxtest::WriteBytes(dir.file("five"), "12345");
  EXPECT_EQ(ptx2::GetFileSizeOrZero(dir.file("five")), 5);
  EXPECT_EQ(ptx2::GetFileSizeOrZero(dir.path().string()), 0);  // a folder
}

}  // namespace
