#include "fit/formula_compiler.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fit/fit_state.h"

namespace {

using fit::gFormulaCode;

struct Compiled {
  std::int16_t error = 0;
  std::int16_t syntax = 0;
  std::string token;
};

class FormulaTest : public ::testing::Test {
 protected:
  void SetUp() override { fit::ResetFitState(); }
  void TearDown() override { fit::ResetFitState(); }

  // Makes the formula the current one (parameters a, b, c, k unless told) and compiles it.
  Compiled compile(const std::string& text, std::vector<std::string> names = {"a", "b", "c", "k"}) {
    fit::UserFormula f;
    f.Formula = text;
    f.NbParam = static_cast<std::int16_t>(names.size());
    f.ParamName = {""};
    f.ParamName.insert(f.ParamName.end(), names.begin(), names.end());
    fit::gFormulas = {fit::UserFormula{}, f};
    fit::gFormulaCount = 1;
    fit::gCurrentFormula = 1;
    Compiled c;
    fit::CompileFormula(c.token, c.error, c.syntax);
    return c;
  }

  // Value at x with parameter values 1..n in order (identity map).
  double eval(double x, const std::vector<double>& params, std::int16_t& failed) {
    std::vector<double> values{0};
    values.insert(values.end(), params.begin(), params.end());
    std::vector<std::int16_t> index{0};
    for (std::size_t k = 1; k < values.size(); ++k) index.push_back(static_cast<std::int16_t>(k));
    return fit::EvaluateFormula(x, values, index, failed);
  }
};

TEST_F(FormulaTest, WorkedExampleGivesItsNineRowsAndValue) {
  const Compiled c = compile("a * exp(-k * x) + b", {"a", "k", "b"});
  ASSERT_EQ(c.error, 0);
  ASSERT_EQ(c.syntax, 0);
  ASSERT_EQ(gFormulaCode.RowCount, 9);
  const std::vector<std::array<std::int16_t, 3>> rows = {{100, 2, 3}, {102, 4, 5}, {3, 0, 0},
                                                         {1, 0, 0},   {105, 6, 0}, {101, 7, 0},
                                                         {102, 8, 9}, {2, 0, 0},   {0, 0, 0}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(gFormulaCode.CodeRows[i + 1], rows[i]) << "row " << i + 1;
  }
  std::int16_t failed = 5;
  EXPECT_DOUBLE_EQ(eval(0.7, {2.0, 3.0, 0.5}, failed), 2.0 * std::exp(-3.0 * 0.7) + 0.5);
  EXPECT_EQ(failed, 0);
}

// Precedence and associativity, signs, parentheses, functions and numbers.
TEST_F(FormulaTest, EvaluatesByTheGrammar) {
  struct Case {
    const char* formula;
    double x;
    std::vector<double> abck;
    double expected;
  };
  const Case cases[] = {
      {"-x + 1", 2, {}, -1},  // a sign binds tighter than +
      {"a - b + c", 0, {5, 2, 1}, 4},
      {"a - b - c", 0, {5, 2, 1}, 2},
      {"8 / 4 / 2", 0, {}, 1},
      {"8 / 4 * 2", 0, {}, 4},
      {"2 ^ 3 ^ 2", 0, {}, 512},
      {"-2 ^ 2", 0, {}, -4},
      {"x ^ -2", 2, {}, 0.25},
      {"a * -b", 0, {3, 4}, -12},
      {"a / -b * c", 0, {8, 2, 3}, -12},
      {"2 * -3 ^ 2", 0, {}, -18},
      {"a - -b", 0, {1, 2}, 3},
      {"a * (-b)", 0, {3, 4}, -12},
      {"x ^ (-2)", 2, {}, 0.25},
      {"(x)", 3, {}, 3},
      {"exp((x))", 0, {}, 1},
      {"EXP(x) + Log10(x)", 100, {}, std::exp(100.0) + 2},
      {"sqr(x)", 9, {}, 3},
      {"sqrt(x) + sqrt3(x)", 64, {}, 12},
      {"log(x)", std::exp(2.0), {}, 2},
      {"1e5 + .5 + 0.5 + 5.", 0, {}, 100006},
      {"2.5E3 * x", 2, {}, 5000},
      {"A * x + B", 2, {3, 1}, 7},  // names without regard to case
      {"(a + b) * (c - x)", 1, {1, 2, 4}, 9},
      {"x   ", 4, {}, 4},
      {"  +x", 4, {}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    const Compiled r = compile(c.formula);
    ASSERT_EQ(r.error, 0);
    ASSERT_EQ(r.syntax, 0);
    std::vector<double> params = c.abck;
    params.resize(4, 0.0);
    std::int16_t failed = 1;
    EXPECT_NEAR(eval(c.x, params, failed), c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected)));
    EXPECT_EQ(failed, 0);
  }
}

// (1 + (1 + ( ... x ... ))) nested `depth` times.
std::string nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "(1 + ";
  return text + "x" + std::string(static_cast<std::size_t>(depth), ')');
}

TEST_F(FormulaTest, RefusesWhatIsNotAFormula) {
  struct Case {
    std::string formula;
    std::int16_t error;
    std::int16_t syntax;
    std::string token;  // checked after error 2
  };
  const std::vector<Case> cases = {
      {"((x))", 0, -1, ""},
      {"exp(((x)))", 0, -1, ""},
      {"a(x)", 0, -1, ""},
      {"2(x + 1)", 0, -1, ""},
      {"exp()", 0, -1, ""},
      {"exp", 0, -1, ""},
      {"x + exp", 0, -1, ""},
      {")x(", 0, -1, ""},
      {"x +", 0, -1, ""},
      {"* x", 0, -1, ""},
      {"x ^", 0, -1, ""},
      {"()", 0, -1, ""},
      {"x x", 0, -1, ""},
      {"(x", 1, 0, ""},
      {"x))", 1, 0, ""},
      {"X", 2, 0, "X"},
      {"1e-5", 2, 0, "1e"},
      {"2,5", 2, 0, "2,5"},
      {"2x", 2, 0, "2x"},
      {"1e999", 2, 0, "1e999"},
      {"inf", 2, 0, "inf"},
      {"", 3, 0, ""},
      {"   ", 3, 0, ""},
      {std::string(40000, 'x'), 4, 0, ""},
      {nested(300), 4, 0, ""},
      {std::string(300, '-') + "x", 4, 0, ""},
      {"2" + std::string(300, '^'), 0, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula.substr(0, 40));
    const Compiled r = compile(c.formula);
    EXPECT_EQ(r.error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(r.syntax, c.syntax);
    }
    if (c.error == 2) {
      EXPECT_EQ(r.token, c.token);
    }
    EXPECT_EQ(gFormulaCode.RowCount, 0);
  }
}

TEST_F(FormulaTest, NoCurrentFormulaIsErrorThree) {
  compile("x");
  fit::gCurrentFormula = 0;
  Compiled c;
  fit::CompileFormula(c.token, c.error, c.syntax);
  EXPECT_EQ(c.error, 3);
  EXPECT_EQ(gFormulaCode.RowCount, 0);
}

TEST_F(FormulaTest, NothingCompiledGivesZeroAndLeavesTheFlag) {
  compile("x +");
  std::int16_t failed = 7;
  EXPECT_EQ(eval(2, {}, failed), 0);
  EXPECT_EQ(failed, 7);
}

// Failures are reported, never trapped: the result is 0 and the flag -1.
TEST_F(FormulaTest, FailsOnDomainAndOverflow) {
  struct Case {
    const char* formula;
    double x;
  };
  const Case cases[] = {{"log(x)", 0},         {"log10(x)", -1},    {"1 / x", 0},
                        {"x / x", 0},          {"sqrt(x)", -1},     {"sqr(x)", -4},
                        {"sqrt3(x)", -8},      {"exp(x)", 1000},    {"x ^ 0.5", -8},
                        {"x ^ -1", 0},         {"exp(exp(x))", 10}, {"x * 1e300 * 1e300", 1},
                        {"1 / (x - 3) + 1", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    ASSERT_EQ(compile(c.formula).syntax, 0);
    std::int16_t failed = 0;
    EXPECT_EQ(eval(c.x, {}, failed), 0);
    EXPECT_EQ(failed, -1);
  }
  compile("exp(x)");
  std::int16_t failed = -1;
  EXPECT_EQ(eval(-1000, {}, failed), 0);
  EXPECT_EQ(failed, 0);
}

TEST_F(FormulaTest, ParametersGoThroughTheIndexMap) {
  compile("a * 1000 + b", {"a", "b"});
  std::int16_t failed = 1;
  EXPECT_EQ(fit::EvaluateFormula(0, {0, 10, 20, 30}, {0, 3, 1}, failed), 30010);
  EXPECT_EQ(failed, 0);
  // A parameter missing from either map fails instead of reading outside it.
  EXPECT_EQ(fit::EvaluateFormula(0, {0, 10, 20, 30}, {0, 3}, failed), 0);
  EXPECT_EQ(failed, -1);
  failed = 0;
  EXPECT_EQ(fit::EvaluateFormula(0, {0, 10, 20, 30}, {0, 3, 4}, failed), 0);
  EXPECT_EQ(failed, -1);
  // The same over a block of points, a good map before and after a bad one: the maps are checked
  // at every call, not once with the formula.
  const std::vector<double> values{0, 10, 20, 30};
  const struct {
    std::vector<std::int16_t> index;
    double value;
  } maps[] = {{{0, 3, 1}, 30010}, {{0, 3}, 0}, {{0, 3, 4}, 0}, {{0, 1, 2}, 10020}};
  for (const auto& [index, value] : maps) {
    const double x[] = {0, 1};
    double out[2] = {-1, -1};
    ASSERT_TRUE(fit::EvaluateFormulaPoints(gFormulaCode, x, 2, values, index, out));
    EXPECT_EQ(out[0], value);
    EXPECT_EQ(out[1], value);
  }
}

// The block evaluation gives what the point evaluation gives, failing points included, across
// block boundaries; also where the whole formula is x alone or one parameter.
TEST_F(FormulaTest, PointsAgreeWithSingleEvaluation) {
  const struct {
    const char* formula;
    bool failures;
  } cases[] = {{"a * exp(-k * x) + b / (x - 3) - log(x - 1)", true},
               {"x ^ c + sqrt(x)", true},
               {"exp(x * 200)", true},
               // Scaled exponentials, taken in one pass: every shape, in and out of the normal
               // range (subnormal and zero results are no failure), a zero rate and an overflow.
               {"c * exp(-k * x) + a * exp(-x / b) + exp(k * x) - exp(x * k) * b", false},
               {"2 * exp(-x * 700) + exp(-x / 0.002)", false},
               {"c * exp(-x * 800)", true},
               {"exp(-x / 0)", true},
               {"1e300 * exp(x * 10)", true},
               // A value that is not finite fails its point even where what follows would make
               // it finite again: an exponential, a divisor, a power.
               {"exp(-(x * 1e300 * 1e300)) + 1", true},
               {"1 / (x * 1e300 * 1e300) + 1", true},
               {"(x * 1e300 * 1e300) ^ 0 + 1", true},
               {"x", false},
               {"b", false}};
  for (const auto& [formula, failing] : cases) {
    SCOPED_TRACE(formula);
    ASSERT_EQ(compile(formula).syntax, 0);
    std::vector<double> x;
    for (int i = 0; i < 700; ++i) x.push_back(-1 + i * 0.01);  // 3 lies on the grid
    const std::vector<double> values{0, 2, 0.5, 1.5, 0.3};
    const std::vector<std::int16_t> index{0, 1, 2, 3, 4};
    std::vector<double> out(x.size(), -99);
    ASSERT_TRUE(
        fit::EvaluateFormulaPoints(gFormulaCode, x.data(), x.size(), values, index, out.data()));
    int failures = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      std::int16_t failed = 0;
      const double one = fit::EvaluateFormula(x[i], values, index, failed);
      failures += failed != 0;
      ASSERT_EQ(out[i], one) << "x = " << x[i];
    }
    EXPECT_EQ(failures > 0, failing);
  }
}

// The blocks keep what they can from one call to the next (the rows of parameters and numbers)
// and must still follow every change: a parameter's new value, more points than before, a
// point that is not finite, and points evaluated in place, where a failing block reads its
// points again.
TEST_F(FormulaTest, BlocksFollowEachCallsParametersAndPoints) {
  ASSERT_EQ(compile("b * 2 + a * x + 1 / (x - c)").syntax, 0);
  const std::vector<std::int16_t> index{0, 1, 2, 3};
  std::vector<double> grid;
  for (int i = 0; i < 300; ++i) grid.push_back(-1 + i * 0.25);  // 3 lies on the grid
  std::vector<double> odd = grid;
  odd[7] = std::numeric_limits<double>::infinity();
  odd[8] = std::nan("");
  odd[9] = -std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    std::vector<double> values;  // a, b, c
    std::size_t count;
    const std::vector<double>* x;
    bool inPlace;
  } calls[] = {
      {"three points", {0, 1, 2, 3}, 3, &grid, false},
      {"more points than before", {0, 1, 2, 3}, 300, &grid, false},
      {"a new value of b", {0, 1, -5, 3}, 300, &grid, false},
      {"b of the other sign of zero", {0, 1, -0.0, 3}, 300, &grid, false},
      {"points not finite", {0, 1, 0.0, 3}, 300, &odd, false},
      {"in place, a point failing", {0, 1, 0.5, 3}, 300, &grid, true},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.what);
    std::vector<double> x(call.x->begin(), call.x->begin() + static_cast<std::ptrdiff_t>(call.count));
    std::vector<double> out(call.count, -99);
    double* into = call.inPlace ? x.data() : out.data();
    const std::vector<double> points = x;
    ASSERT_TRUE(
        fit::EvaluateFormulaPoints(gFormulaCode, x.data(), call.count, call.values, index, into));
    for (std::size_t i = 0; i < call.count; ++i) {
      std::int16_t failed = 0;
      const double one = fit::EvaluateFormula(points[i], call.values, index, failed);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(into[i]), std::bit_cast<std::uint64_t>(one))
          << "x = " << points[i];
    }
  }
}

// Small whole powers give what pow gives within rounding: squares and exact products exactly;
// negative bases keep their sign, x ^ 0 is 1 for every x, and a power that overflows still fails.
// Point and block evaluation agree, whether the exponent is a number or a parameter.
TEST_F(FormulaTest, WholePowersKeepTheValuesOfPow) {
  const struct {
    const char* formula;
    double x, c;  // c: the value of parameter c
    double want;
    bool exact;
  } cases[] = {
      {"x ^ 2", 1.1, 0, 1.1 * 1.1, true},
      {"x ^ 2", -0.7, 0, -0.7 * -0.7, true},
      {"x ^ c", 1.1, 2, 1.1 * 1.1, true},
      {"x ^ 3", -2, 0, -8, true},
      {"x ^ (3)", -1.5, 0, -3.375, true},
      {"x ^ 4", -3, 0, 81, true},
      {"x ^ c", 2, 4, 16, true},
      {"x ^ 0", 0, 0, 1, true},
      {"x ^ 0", -5, 0, 1, true},
      {"x ^ c", -5, 0, 1, true},
      {"x ^ 1", -0.3, 0, -0.3, true},
      {"x ^ 3", 1.1, 0, std::pow(1.1, 3), false},
      {"x ^ 4", 0.93, 0, std::pow(0.93, 4), false},
      {"x ^ c", -1.37, 3, std::pow(-1.37, 3), false},
      {"x ^ 4", 1.013, 0, std::pow(1.013, 4), false},
      {"x ^ 2.5", 1.7, 0, std::pow(1.7, 2.5), true},
      {"x ^ 5", 1.3, 0, std::pow(1.3, 5), true},
      {"x ^ (-2)", 1.3, 0, std::pow(1.3, -2), true},
      {"2 ^ 3 ^ 2", 0, 0, 512, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.formula) + " at x = " + std::to_string(k.x));
    ASSERT_EQ(compile(k.formula).syntax, 0);
    std::int16_t failed = 1;
    const double one = eval(k.x, {0, 0, k.c}, failed);
    EXPECT_EQ(failed, 0);
    if (k.exact) {
      EXPECT_EQ(one, k.want);
    } else {
      EXPECT_NE(one, 0);
      EXPECT_NEAR(one, k.want, 4.5e-16 * std::fabs(k.want));
    }
    const std::vector<double> values{0, 0, 0, k.c};
    const std::vector<std::int16_t> index{0, 1, 2, 3};
    std::vector<double> x(300, k.x), out(x.size(), -99);
    ASSERT_TRUE(
        fit::EvaluateFormulaPoints(gFormulaCode, x.data(), x.size(), values, index, out.data()));
    EXPECT_EQ(out.front(), one);
    EXPECT_EQ(out.back(), one);
  }
  // Still failures: an overflow, and 0 to a negative power.
  for (const char* formula : {"x ^ 4", "x ^ (-2)"}) {
    SCOPED_TRACE(formula);
    ASSERT_EQ(compile(formula).syntax, 0);
    std::int16_t failed = 0;
    EXPECT_EQ(eval(std::string(formula) == "x ^ 4" ? 1e100 : 0, {}, failed), 0);
    EXPECT_EQ(failed, -1);
  }
}

// A long flat formula compiles without deep recursion and keeps its value.
TEST_F(FormulaTest, LongFormulaCompilesAndEvaluates) {
  std::string text = "x";
  for (int i = 0; i < 5000; ++i) text += i % 2 ? " + x" : " - 1";
  ASSERT_EQ(compile(text).syntax, 0);
  std::int16_t failed = 1;
  EXPECT_DOUBLE_EQ(eval(3, {}, failed), 3 + 2500 * 3 - 2500);
  EXPECT_EQ(failed, 0);
  // Nesting within the bound compiles.
  ASSERT_EQ(compile(nested(150)).error, 0);
  EXPECT_DOUBLE_EQ(eval(1, {}, failed), 151);
}

}  // namespace
