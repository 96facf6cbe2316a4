/*
 * Checks how a double is written as text in two forms, each with a limit on significant digits,
 * and how halves are rounded. The two parameterised suites share one case type, and a row passes
 * on an exact match of the text.
 */
#include "core/vb_text.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
  double value;
  int digits;
  const char* expected;
};

class VbText : public ::testing::TestWithParam<TextCase> {};

TEST_P(VbText, DefaultForm) {
  const TextCase& c = GetParam();
  EXPECT_EQ(core::VbNumberText(c.value, c.digits, "."), c.expected);
}

// Exponent form starts below 0.0001 and where the whole part has more digits than asked for:
// 12345678 at 7 digits becomes 1.234568E+07, while 1234567 still fits.
INSTANTIATE_TEST_SUITE_P(
    Table, VbText,
    ::testing::Values(TextCase{0, 15, "0"}, TextCase{0.5, 15, "0.5"}, TextCase{-2.5, 15, "-2.5"},
                      TextCase{100, 15, "100"}, TextCase{0.0001, 15, "0.0001"},
                      TextCase{0.00001, 15, "1E-05"}, TextCase{1e15, 15, "1E+15"},
                      TextCase{123456789012345., 15, "123456789012345"},
                      TextCase{static_cast<float>(0.1f), 7, "0.1"},
                      TextCase{12345678, 7, "1.234568E+07"}, TextCase{1234567, 7, "1234567"},
                      TextCase{1.0 / 3.0, 15, "0.333333333333333"}));

class VbStr : public ::testing::TestWithParam<TextCase> {};

TEST_P(VbStr, PlainForm) {
  const TextCase& c = GetParam();
  EXPECT_EQ(core::VbStrText(c.value, c.digits), c.expected);
}

// Zero and positive numbers get a space in the place of the sign, and a fraction loses the zero
// before its point: 0.01 gives " .01".
INSTANTIATE_TEST_SUITE_P(Table, VbStr,
                         ::testing::Values(TextCase{0, 15, " 0"}, TextCase{0.01, 15, " .01"},
                                           TextCase{-0.5, 15, "-.5"}, TextCase{101, 15, " 101"},
                                           TextCase{-3, 15, "-3"}, TextCase{0.00001, 15, " 1E-05"},
                                           TextCase{static_cast<float>(0.1f), 7, " .1"}));

TEST(RoundHalfEven, Halves) {
  EXPECT_EQ(core::RoundHalfEven(2.5), 2);
  EXPECT_EQ(core::RoundHalfEven(3.5), 4);
  EXPECT_EQ(core::RoundHalfEven(-2.5), -2);
  EXPECT_EQ(core::RoundHalfEven(2.6), 3);
}

}  // namespace
