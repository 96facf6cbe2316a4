/*
 * These tests cover how a graph axis gets its tick step and how its limits are shown, typed and
 * nudged. ComputeAxisTicks takes the maximum before the minimum, both by reference: it leaves a
 * usable range alone, widens a degenerate one, and returns 0 when the arithmetic fails. Limits
 * travel as text of four significant digits, so StepLimitText has to produce a change that
 * survives this rounding and reads back through AxisLimitValue.
 */
#include "graph/axis_ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace graph {
namespace {

struct TickCase {
  double min, max;
  double step;
};

class TickStep : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickStep, PicksRoundedStepAndKeepsLimits) {
  const TickCase c = GetParam();
  // The logarithmic flag must change neither the step nor the limits for these ranges.
  for (bool log : {false, true}) {
    double min = c.min, max = c.max;
    const double step = ComputeAxisTicks(max, min, log);
    // The tolerance is relative because the expected steps run from 2e-301 to 1e299.
    EXPECT_NEAR(step, c.step, c.step * 1e-9) << c.min << ".." << c.max << " log " << log;
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(max, c.max);
  }
}

// Each step is at least a tenth of the range, with a leading digit of 1, 2, 3 or 5: 0 to 7 gives
// 0.7, taken up to 1, and 0 to 0.35 gives 0.035, taken up to 0.05.
INSTANTIATE_TEST_SUITE_P(
    Ranges, TickStep,
    ::testing::Values(TickCase{0, 10, 1}, TickCase{0, 7, 1}, TickCase{0, 2, 0.2},
                      TickCase{-1, 1, 0.2}, TickCase{3, 4, 0.1}, TickCase{0, 100, 10},
                      TickCase{0.5, 0.6, 0.01}, TickCase{0, 0.3, 0.03}, TickCase{0, 0.35, 0.05},
                      TickCase{1, 1.126, 0.03}, TickCase{1000, 1000.001, 0.0001},
                      TickCase{-0.004, 0.001, 0.0005}, TickCase{0, 300000, 30000},
                      // negative-only, tiny and huge ranges
                      TickCase{-250, -50, 20}, TickCase{1e-300, 3e-300, 2e-301},
                      TickCase{0, 1e300, 1e299}, TickCase{-1e300, 1e300, 2e299}));

struct WidenCase {
  double min, max;
  double newMin, newMax;
};

class DegenerateRange : public ::testing::TestWithParam<WidenCase> {};

TEST_P(DegenerateRange, IsWidenedAroundItsMinimumWithStepPointTwo) {
  const WidenCase c = GetParam();
  // An empty, reversed or vanishingly narrow range becomes minimum - 1 to minimum + 1, so 2..1
  // turns into 1..3 and the step is 2 / 10. The copies are needed because the call overwrites its
  // arguments.
  double min = c.min, max = c.max;
  EXPECT_DOUBLE_EQ(ComputeAxisTicks(max, min, false), 0.2);
  EXPECT_DOUBLE_EQ(min, c.newMin);
  EXPECT_DOUBLE_EQ(max, c.newMax);
}

INSTANTIATE_TEST_SUITE_P(Ranges, DegenerateRange,
                         ::testing::Values(WidenCase{5, 5, 4, 6}, WidenCase{0, 0, -1, 1},
                                           WidenCase{2, 1, 1, 3}, WidenCase{0, 1e-301, -1, 1},
                                           WidenCase{-3, -3, -4, -2}));

TEST(TickStep, ArithmeticFaultLeavesLimitsAndGivesNoStep) {
  const double inf = std::numeric_limits<double>::infinity();
  // The second pair has finite limits, but their difference, 3.4e308, overflows a double.
  for (auto [min, max] :
       {std::pair{0.0, inf}, std::pair{-1.7e308, 1.7e308}, std::pair{std::nan(""), 1.0}}) {
    double lo = min, hi = max;
    EXPECT_EQ(ComputeAxisTicks(hi, lo, false), 0);
    // NaN never equals itself, so an unchanged NaN minimum needs the isnan test.
    EXPECT_TRUE(lo == min || (std::isnan(lo) && std::isnan(min)));
    EXPECT_EQ(hi, max);
  }
}

TEST(RoundToStepDecimals, RoundsToTheDecimalsOfTheStepHalfToEven) {
  struct Case {
    double value, step, expected;
  };
  // Only the number of decimals comes from the step, not its multiples: 7.6 with step 5 gives 8,
  // not 10. Ties go to the even digit, so 2.5 becomes 2 and 3.5 becomes 4. A step as small as
  // 1e-11 yields a whole number.
  for (const Case& c :
       {Case{2.34, 0.25, 2.34}, Case{2.3456, 0.25, 2.35}, Case{7.6, 5, 8}, Case{2.5, 1, 2},
        Case{3.5, 1, 4}, Case{1.23456, 1e-11, 1}, Case{0.125, 0.01, 0.12},
        Case{-0.0427, 0.003, -0.043}, Case{1e20, 0.5, 1e20}}) {
    EXPECT_DOUBLE_EQ(RoundToStepDecimals(c.value, c.step), c.expected)
        << c.value << " step " << c.step;
  }
}

TEST(StepLimitText, MovesByTheIncrementOrBySmallestVisibleNudge) {
  struct Case {
    int direction;
    double value, increment;
    const char* text;
  };
  // Direction 1 raises the limit and 0 lowers it. Adding 0.1 to 1234 would still read 1234 in four
  // digits, so the limit moves to 1235 instead.
  for (const Case& c :
       {Case{1, 2.3, 0.5, "2.8"}, Case{0, 2.3, 0.5, "1.8"}, Case{0, 0, 2, "-2"},
        Case{1, 1, 0.0001, "1.001"}, Case{0, 1, 0.0001, "0.999"}, Case{1, 0.9995, 0.0001, "1"},
        Case{1, -0.05, 0.05, "0"}, Case{1, 1234, 0.1, "1235"}}) {
    EXPECT_EQ(StepLimitText(c.direction, c.value, c.increment), c.text)
        << c.direction << " " << c.value << " " << c.increment;
  }
}

TEST(StepLimitText, HugeLimitStillMoves) {
  // Adding 1 to 1e20 leaves a double unchanged, so the increment alone could not move this limit.
  // The text is read back because that is where the change must show.
  const std::string up = StepLimitText(1, 1e20, 1);
  EXPECT_GT(AxisLimitValue(up), 1e20) << up;
  const std::string down = StepLimitText(0, -1e20, 1);
  EXPECT_LT(AxisLimitValue(down), -1e20) << down;
}

TEST(AxisLimitText, FourSignificantDigitsAndTinyAsZero) {
  EXPECT_EQ(AxisLimitText(1e-41), "0");
  EXPECT_EQ(AxisLimitText(1.23456), "1.235");
  EXPECT_EQ(AxisLimitText(7.891), "7.891");
  EXPECT_EQ(AxisLimitValue("12.5abc"), 12.5);
  EXPECT_EQ(AxisLimitValue("abc"), 0);
  // "," and "." are both the decimal mark, whatever the locale.
  EXPECT_EQ(AxisLimitValue("1,5"), 1.5);
  EXPECT_EQ(AxisLimitValue("2.5"), 2.5);
}

TEST(AxisLimitKey, AcceptsOnlyNumberCharacters) {
  for (int key : {int{'0'}, int{'9'}, int{'.'}, int{','}, int{'-'}, int{'e'}, 8})
    EXPECT_TRUE(IsAxisLimitKey(key)) << key;
  // The exponent mark is accepted in lower case only, and a plus sign is refused although a minus
  // is allowed.
  for (int key : {int{'E'}, int{'+'}, int{';'}, int{'a'}, int{' '}, 13})
    EXPECT_FALSE(IsAxisLimitKey(key)) << key;
}

}  // namespace
}  // namespace graph
