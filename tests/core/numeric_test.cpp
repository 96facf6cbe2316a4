#include "core/numeric.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/app_state.h"

namespace {

using namespace core;

class DecimalMark : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { gDecimalSeparator = GetParam(); }
  void TearDown() override { ResetAppState(); }
};

TEST_P(DecimalMark, FormatWithDotIsLocaleFree) {
  EXPECT_EQ(FormatWithDot(0.5, "0.0"), "0.5");
  EXPECT_EQ(FormatWithDot(7, "0.###"), "7");
  EXPECT_EQ(FormatWithDot(12, "0."), "12");
  EXPECT_EQ(FormatWithDot(3.5, "0.00"), "3.50");
  EXPECT_EQ(FormatWithDot(-0.125, "0.00"), "-0.13");
  EXPECT_EQ(FormatWithDot(1234.5, "0"), "1235");
  EXPECT_EQ(FormatWithDot(0.1, ""), "0.1");
  EXPECT_EQ(FormatWithDot(-2.5e-7, ""), "-2.5E-07");
}

TEST_P(DecimalMark, FormatWithDotShowsASingleInItsOwnDigits) {
  struct Case {
    float value;
    const char* pattern;
    const char* text;
  };
  const Case cases[] = {
      {350.1f, "", "350.1"},
      {0.1f, "", "0.1"},
      {-2.5e-7f, "", "-2.5E-07"},
      {1234567.f, "", "1234567"},
      {12345678.f, "", "1.234568E+07"},
      {350.1f, "0.###", "350.1"},
      {7.f, "0.###", "7"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatWithDot(c.value, c.pattern), c.text) << c.value;
  // The same value held as a double keeps all its digits.
  EXPECT_EQ(FormatWithDot(static_cast<double>(350.1f), ""), "350.100006103516");
}

// A shown number has "." in every locale and reads back, as a box reads it, as the number shown.
TEST_P(DecimalMark, AShownNumberHasThePointAndReadsBack) {
  struct Case {
    double value;
    bool single;
    const char* pattern;
    const char* text;
  };
  const Case cases[] = {
      {28.0, false, "0.0", "28.0"}, {22.12, true, "", "22.12"}, {0.0667, false, "0.0###", "0.0667"},
      {350.1, true, "", "350.1"},   {1e-5, false, "", "1E-05"}, {-2.5, false, "0.0", "-2.5"},
  };
  for (const Case& c : cases) {
    const std::string text = c.single ? ShownNumber(static_cast<float>(c.value), c.pattern)
                                      : ShownNumber(c.value, c.pattern);
    EXPECT_EQ(text, c.text) << c.value;
    EXPECT_NEAR(TypedValue(text), c.value, 1e-6 * std::fabs(c.value)) << text;
  }
  EXPECT_EQ(ShownNumber(3), "3");
}

TEST_P(DecimalMark, TextToNumberAcceptsEitherMark) {
  EXPECT_DOUBLE_EQ(TextToNumber("3,25"), 3.25);
  EXPECT_DOUBLE_EQ(TextToNumber("3.25"), 3.25);
  EXPECT_DOUBLE_EQ(TextToNumber(""), 0);
  EXPECT_DOUBLE_EQ(TextToNumber("1.2.3"), 1.2);
  EXPECT_DOUBLE_EQ(TextToNumber("12."), 12);
  EXPECT_DOUBLE_EQ(TextToNumber("abc"), 0);
  EXPECT_DOUBLE_EQ(TextToNumber("."), 0);
  EXPECT_DOUBLE_EQ(TextToNumber("-1e3"), -1000);
  // What single precision cannot hold is the number typed, for the box to refuse.
  EXPECT_DOUBLE_EQ(TextToNumber("1e99"), 1e99);
  EXPECT_DOUBLE_EQ(TextToNumber("-1e400"), -HUGE_VAL);
}

// A typed number goes into single precision, or is refused with the box and its value named:
// beyond the range, not 0 but too small to be told from 0, no number at all; only the first
// refusal is kept.
TEST(TypedSingles, RefusesWhatSinglePrecisionCannotHold) {
  const struct {
    double value;
    const char* typed;
    const char* refusal;  // null: kept
  } cases[] = {
      {0.1, "0.1", nullptr},
      {0, "0", nullptr},
      {-3.4e38, "-3.4e38", nullptr},
      // The smallest single is kept as it is; a value below the smallest normal single that it
      // holds as another value is refused as one it would make 0.
      {1.401298464324817e-45, "1.401298464324817e-45", nullptr},
      {1e-45, "1e-45",
       "The value 1e-45 of X Step is too small for single precision, which would keep it as "
       "1.401298e-45."},
      {1e39, " 1e39 ",
       "The value 1e39 of X Step lies beyond the range of single-precision numbers."},
      {-1e39, "-1e39",
       "The value -1e39 of X Step lies beyond the range of single-precision numbers."},
      {HUGE_VAL, "1e400",
       "The value 1e400 of X Step lies beyond the range of single-precision numbers."},
      {1e-50, "1e-50",
       "The value 1e-50 of X Step is too small for single precision, which would keep it as 0."},
      {std::nan(""), "nan", "The value nan of X Step is not a number."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TypedSingles narrow;
    const float v = narrow(c.value, "X Step", c.typed);
    EXPECT_EQ(narrow.refused(), c.refusal != nullptr);
    EXPECT_EQ(narrow.refusal(), c.refusal ? c.refusal : "");
    EXPECT_EQ(v, c.refusal ? 0.0f : static_cast<float>(c.value));
  }
  TypedSingles form;
  form(1e39, "First X", "1e39");
  form(1e-50, "X Step", "1e-50");
  EXPECT_EQ(form.refusal(),
            "The value 1e39 of First X lies beyond the range of single-precision numbers.");
}

// A number written for a field that reads it back: the field's own digits where they give the
// value back as the field keeps it, else the fewest more that do.
TEST_P(DecimalMark, HeldNumberTextGivesTheValueBack) {
  const std::string mark = GetParam();
  auto marked = [&mark](std::string text) {
    const std::size_t at = text.find('.');
    if (at != std::string::npos) text.replace(at, 1, mark);
    return text;
  };
  const struct {
    double value;
    int digits;
    KeptAs kept;
    const char* text;  // with "." for the mark
  } cases[] = {
      {37.5, 7, KeptAs::Single, "37.5"},
      {0.1f, 7, KeptAs::Single, "0.1"},
      {16777218.0f, 7, KeptAs::Single, "16777218"},  // 7 digits: 1.677722E+07, 16777220
      {37.1234568f, 7, KeptAs::Single, "37.123455"},
      {0.1, 15, KeptAs::Double, "0.1"},
      {0.1 + 0.2, 15, KeptAs::Double, "0.30000000000000004"},
      {1e-7, 6, KeptAs::TraceValue, "1E-07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = HeldNumberText(c.value, c.digits, mark, c.kept);
    EXPECT_EQ(text, marked(c.text));
    EXPECT_TRUE(TextKeeps(text, mark, c.value, c.kept));
  }
}

// What single precision cannot hold: beyond its range, or below its smallest normal value as
// another value; what it holds, rounded as it always rounds, it keeps.
TEST(SingleLoses, BeyondItsRangeOrBelowItsNormalValuesAsAnotherValue) {
  EXPECT_FALSE(SingleLoses(0.1));
  EXPECT_FALSE(SingleLoses(-3.4e38));
  EXPECT_FALSE(SingleLoses(1.1754943508222875e-38));  // the smallest normal single
  EXPECT_FALSE(SingleLoses(1.401298464324817e-45));   // the smallest single, held as it is
  EXPECT_FALSE(SingleLoses(std::nan("")));
  EXPECT_FALSE(SingleLoses(HUGE_VAL));
  EXPECT_TRUE(SingleLoses(1e39));
  EXPECT_TRUE(SingleLoses(1e-50));  // becomes 0
  EXPECT_TRUE(SingleLoses(2e-45));  // becomes 1.4e-45
  EXPECT_TRUE(SingleLoses(-1e-40));
}

TEST_P(DecimalMark, IsNumericAnySeparator) {
  EXPECT_TRUE(IsNumericAnySeparator("1.5"));
  EXPECT_TRUE(IsNumericAnySeparator("1,5"));
  EXPECT_TRUE(IsNumericAnySeparator(" -2e-3 "));
  EXPECT_FALSE(IsNumericAnySeparator("1.5.6"));
  EXPECT_FALSE(IsNumericAnySeparator("x1"));
  EXPECT_FALSE(IsNumericAnySeparator(""));
}

INSTANTIATE_TEST_SUITE_P(Locales, DecimalMark, ::testing::Values(".", ","));

struct SigCase {
  double value;
  int digits;
  bool zeroTiny;
  const char* expected;
};

class Significant : public ::testing::TestWithParam<SigCase> {
 protected:
  void TearDown() override { ResetAppState(); }
};

TEST_P(Significant, Formats) {
  const SigCase& c = GetParam();
  for (const char* mark : {".", ","}) {
    gDecimalSeparator = mark;
    EXPECT_EQ(FormatSignificant(c.value, c.digits, c.zeroTiny), c.expected)
        << c.value << " with " << c.digits << " digits, mark " << mark;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Significant,
    ::testing::Values(SigCase{0, 3, false, "0"}, SigCase{0.000123, 3, false, "1.23e-4"},
                      SigCase{0.001, 3, false, "0.001"}, SigCase{12.345, 3, false, "12.3"},
                      SigCase{100, 3, false, "100"}, SigCase{123456, 3, false, "123456"},
                      SigCase{1.2345e6, 3, false, "1.23e6"}, SigCase{-0.5, 3, false, "-0.5"},
                      SigCase{1e-41, 3, true, "0"}, SigCase{1e-41, 3, false, "1e-41"},
                      SigCase{99.96, 3, false, "100"}, SigCase{1234.5, 3, false, "1235"},
                      SigCase{0.00002, 3, false, "2e-5"}, SigCase{-0.00015, 3, false, "-1.5e-4"},
                      SigCase{0.0123456, 3, false, "0.0123"}, SigCase{5e7, 3, false, "5e7"},
                      SigCase{1e-45, 3, false, "1e-45"}, SigCase{7, 1, false, "7"},
                      SigCase{0.3, 6, false, "0.3"}, SigCase{-2.5e12, 6, false, "-2.5e12"}));

TEST(FormatSignificant, NonFiniteValuesHaveAText) {
  EXPECT_EQ(FormatSignificant(std::nan(""), 6, false), "NaN");
  EXPECT_EQ(FormatSignificant(-INFINITY, 6, false), "-Inf");
}

TEST(FormatSignificantOrZero, Threshold) {
  EXPECT_EQ(FormatSignificantOrZero(1e-9, 3, 1e-6), "0");
  EXPECT_EQ(FormatSignificantOrZero(0.5, 3, 1e-6), "0.5");
}

TEST(FindConstantStep, Table) {
  EXPECT_FLOAT_EQ(FindConstantStep({0, 0, 0.1, 0.2, 0.30001}, 1, 4), 0.1f);
  EXPECT_FLOAT_EQ(FindConstantStep({0, 0, 0.1, 0.2, 0.4}, 1, 4), 0);
  EXPECT_FLOAT_EQ(FindConstantStep({0, 3, 2, 1}, 1, 3), 0);
  EXPECT_FLOAT_EQ(FindConstantStep({0, 5}, 1, 1), 0);  // a single point has no step
  EXPECT_FLOAT_EQ(FindConstantStep({0, NAN, 1, 2}, 1, 3), 0);
  EXPECT_FLOAT_EQ(FindConstantStep({0, 0, 1, NAN, 3}, 1, 4), 0);
  // A deviation in the middle of the range counts as much as one at its end.
  EXPECT_FLOAT_EQ(FindConstantStep({0, 0, 1, 2.5, 3.5, 4.5}, 1, 5), 0);
}

// The tolerance is 0.1 % of the step, for a step in the middle of the range and for the last.
TEST(FindConstantStep, ToleranceIsAThousandthOfTheStep) {
  struct Case {
    const char* what;
    std::vector<double> X;
    float step;
  };
  const Case cases[] = {
      {"0.09 % off in the middle", {0, 0, 1, 2, 3.0009, 4.0009}, 1},
      {"0.11 % off in the middle", {0, 0, 1, 2, 3.0011, 4.0011}, 0},
      {"0.5 % off in the middle", {0, 0, 1, 2, 3.005, 4.005}, 0},
      {"0.09 % off at the end", {0, 0, 1, 2, 3.0009}, 1},
      {"0.11 % off at the end", {0, 0, 1, 2, 3.0011}, 0},
      {"0.5 % off at the end", {0, 0, 1, 2, 3.005}, 0},
  };
  for (const Case& c : cases) {
    const auto last = static_cast<std::int32_t>(c.X.size()) - 1;
    EXPECT_FLOAT_EQ(FindConstantStep(c.X, 1, last), c.step) << c.what;
  }
}

TEST(YAtExactX, OnlyExactMatches) {
  std::vector<double> X = {0, 1, 2, 3}, Y = {0, 10, 20, 30};
  EXPECT_EQ(YAtExactX(1.5, X, Y, 3), 0);
  EXPECT_EQ(YAtExactX(1, X, Y, 3), 10);
  EXPECT_EQ(YAtExactX(3, X, Y, 3), 30);
  EXPECT_EQ(YAtExactX(2, X, Y, 3), 20);
  EXPECT_EQ(YAtExactX(4, X, Y, 3), 0);
  EXPECT_EQ(YAtExactX(1, X, Y, 0), 0);
}

TEST(GuardedArithmetic, SafeDivide) {
  std::int16_t flag = 0;
  EXPECT_EQ(SafeDivide(5, 0, flag), 1e10);
  EXPECT_EQ(flag, kTrue);
  flag = 0;
  EXPECT_EQ(SafeDivide(-5, 0, flag), -1e10);
  EXPECT_EQ(SafeDivide(0, 0, flag), 1);
  flag = kTrue;
  EXPECT_EQ(SafeDivide(6, 3, flag), 2);
  EXPECT_EQ(flag, kTrue);  // never cleared
  flag = 0;
  EXPECT_EQ(SafeDivide(1e300, 1e-300, flag), 1e10);  // overflow
  EXPECT_EQ(flag, kTrue);
}

TEST(GuardedArithmetic, Logarithms) {
  std::int16_t flag = 0;
  EXPECT_EQ(SafeLog10(0, flag), -1e10);
  EXPECT_EQ(flag, kTrue);
  EXPECT_DOUBLE_EQ(SafeLog10(100, flag), 2);
  EXPECT_EQ(flag, kFalse);

  struct {
    double a, b, expected;
    bool flagged;
  } cases[] = {{1, 0, 1e10, true},   {0, 1, -1e10, true}, {0, 0, 0, true},
               {-1, 2, -1e10, true}, {-10, -1, 1, false}, {100, 1, 2, false}};
  for (const auto& c : cases) {
    std::int16_t f = 0;
    EXPECT_DOUBLE_EQ(SafeLog10Ratio(c.a, c.b, f), c.expected) << c.a << "/" << c.b;
    EXPECT_EQ(f != 0, c.flagged) << c.a << "/" << c.b;
  }
  EXPECT_EQ(SafeExp(1000), 1e10);
  EXPECT_DOUBLE_EQ(SafeExp(0), 1);
}

TEST(SmallHelpers, Table) {
  EXPECT_EQ(SignOf(0), 1);
  EXPECT_EQ(SignOf(-0.1), -1);
  EXPECT_FLOAT_EQ(RoundDownToHalf(2.7f), 2.5f);
  EXPECT_FLOAT_EQ(RoundDownToHalf(2.4f), 2.f);
  EXPECT_FLOAT_EQ(RoundDownToHalf(-1.2f), -1.5f);
  EXPECT_FLOAT_EQ(RoundDownToHalf(-0.2f), -0.5f);
  EXPECT_EQ(RemoveBlanks(" a b\tc "), "ab\tc");
  EXPECT_EQ(MinOf(3, 2), 2);

  std::string text = "a, b, c", head;
  SplitAtSeparator(text, head, ", ");
  EXPECT_EQ(head, "a");
  EXPECT_EQ(text, "b, c");
  text = "abc";
  SplitAtSeparator(text, head, ", ");
  EXPECT_EQ(head, "abc");
  EXPECT_EQ(text, "");

  std::vector<std::string> names(11, "f");
  std::int16_t index = 0;
  EXPECT_FALSE(FindFreeSlot(names, index));
  EXPECT_EQ(index, 10);
  names[4].clear();
  EXPECT_TRUE(FindFreeSlot(names, index));
  EXPECT_EQ(index, 4);
}

}  // namespace
