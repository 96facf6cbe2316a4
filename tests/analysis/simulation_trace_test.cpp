// The simulated trace: each model before and after the dead time, its report, the noise, and no
// infinite sample.

#include "analysis/simulation_trace.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fit/fit_state.h"
#include "fit/formula_compiler.h"

namespace analysis {
namespace {

// Simulates short traces and compares their samples with the model formulas worked out by hand.
// Each test takes the parameters from here, changes the few it studies and passes them to
// SimulateTrace, whose last argument matters only when noise is on. Arrays count from 1, so
// element 0 is filler. Model "u" also depends on the global formula state, which the fixture
// resets around each test.
fit::SimulationParams Base(char model) {
  fit::SimulationParams p;
  p.Model = model;
  p.Points = 50;
  p.XStep = 0.1f;
  p.FirstX = 0;
  p.Ampl = {0, 1, 0.5f, 0.25f};
  p.RateCte = {0, 2, 5, 9};
  p.Slope = 0.1f;
  p.Offset = 0.3f;
  p.Order2A = 0.01f;
  p.Order2B = 0.2f;
  p.Order2C = 1.5f;
  p.Order2D = 3;
  return p;
}

class SimulationTraceTest : public ::testing::Test {
 protected:
  void SetUp() override { fit::ResetFitState(); }
  void TearDown() override { fit::ResetFitState(); }
};

TEST_F(SimulationTraceTest, ModelsHoldTheStartValueBeforeTheDeadTimeAndJoinIt) {
  // Model "u": y = A*exp(-k*x) + B.
  fit::UserFormula f;
  f.Name = "decay";
  f.Formula = "A*exp(-k*x)+B";
  f.NbParam = 3;
  f.ParamName = {"", "A", "k", "B"};
  f.ParamValue = {0, 1, 1, 0};
  f.ParamLocked = {0, 0, 0, 0};
  fit::gFormulas = {fit::UserFormula{}, f};
  fit::gFormulaCount = 1;
  // The formula must be in the table and selected before CompileFormula, which is handed no
  // formula and takes it from these globals.
  fit::gCurrentFormula = 1;
  std::string token;
  std::int16_t error = 0, syntax = 0;
  fit::CompileFormula(token, error, syntax);
  ASSERT_EQ(error, 0);

  for (char model : {'e', 'o', 'u'}) {
    SCOPED_TRACE(model);
    fit::SimulationParams p = Base(model);
    // These differ from the formula's own ParamValue, so y0 = 2 + 0.5 shows that the simulation's
    // parameters are used; the formula's would give 1.
    p.FormulaParam = {0, 2, 3, 0.5};
    p.FlowTime = 0.5f;
    const data::DataSet d = SimulateTrace(p, "s", "Volts", 1);
    ASSERT_EQ(d.PointCount, 50);
    double y0 = 0;
    // At x = 0 each exponential is its amplitude, but the slope is taken at the dead time: 1.75 +
    // 0.05 + 0.3 = 2.1, also for the samples before it.
    if (model == 'e') y0 = 1 + 0.5 + 0.25 + 0.1 * 0.5 + 0.3;
    if (model == 'o') y0 = 0.2 + 1.5;
    if (model == 'u') y0 = 2 + 0.5;
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(d.Y[i], y0, 1e-6) << i;
    // Sample 6 is X = 0.5, the dead time: the model at x = 0 (the straight line of "e" uses X).
    EXPECT_NEAR(d.Y[6], y0, 1e-6);
    EXPECT_NEAR(d.X[6], 0.5, 1e-6);
    EXPECT_EQ(d.FileName, "Simulation");
    EXPECT_EQ(d.Header.FileKind, data::kInNoFile);
    EXPECT_NE(d.Header.Comment.find("\r\nx0="), std::string::npos);
  }
  const data::DataSet later = SimulateTrace(Base('e'), "s", "Volts", 1);
  // Sample 11 is at X = 10 * 0.1 = 1, so the exponents are the rates themselves.
  EXPECT_NEAR(later.Y[11],
              std::exp(-2.0) + 0.5 * std::exp(-5.0) + 0.25 * std::exp(-9.0) + 0.1 * 1.0 + 0.3,
              1e-6);
  EXPECT_EQ(later.Header.Comment.find("x0="), std::string::npos);
}

TEST_F(SimulationTraceTest, NoiseIsReproducibleOnlyWithoutIt) {
  fit::SimulationParams p = Base('o');
  p.Points = 4000;
  const data::DataSet a = SimulateTrace(p, "s", "V", 1), b = SimulateTrace(p, "s", "V", 2);
  EXPECT_EQ(a.Y, b.Y);

  p.AddNoise = -1;
  p.NoiseAmpl = 0.05f;
  const data::DataSet n1 = SimulateTrace(p, "s", "V", 1), n2 = SimulateTrace(p, "s", "V", 2);
  EXPECT_NE(n1.Y, n2.Y);
  double sum = 0, sum2 = 0;
  for (int i = 1; i <= 4000; ++i) {
    // Subtracting the noiseless trace leaves the noise alone.
    const double e = n1.Y[i] - a.Y[i];
    sum += e;
    sum2 += e * e;
  }
  const double mean = sum / 4000, sd = std::sqrt(sum2 / 4000 - mean * mean);
  // Over 4000 samples the mean strays by about 0.05 / sqrt(4000) = 0.0008, so the tolerance is
  // some six times that and a random failure is very unlikely.
  EXPECT_NEAR(mean, 0, 0.005);
  EXPECT_NEAR(sd, 0.05, 0.004);
}

TEST_F(SimulationTraceTest, NoSampleIsInfinite) {
  fit::SimulationParams o = Base('o');
  o.Order2D = -10;  // x d + 1 = 0 at x = 0.1
  fit::SimulationParams e = Base('e');
  // exp(5000 * x) passes the largest double near x = 0.142, so the samples from X = 0.2 on would
  // be infinite if left as computed.
  e.RateCte = {0, -5000, 0, 0};  // grows beyond any double
  for (const auto& p : {o, e}) {
    const data::DataSet d = SimulateTrace(p, "s", "V", 1);
    for (int i = 1; i <= d.PointCount; ++i) EXPECT_TRUE(std::isfinite(d.Y[i])) << i;
  }
  // A letter that names no model gives zeros, not a failure.
  fit::SimulationParams none = Base('z');
  const data::DataSet zero = SimulateTrace(none, "s", "V", 1);
  EXPECT_EQ(zero.Y[10], 0);
}

TEST_F(SimulationTraceTest, PointCountRoundsHalfToEven) {
  fit::SimulationParams p = Base('e');
  // Both halves are needed: rounding half up would give 11 here, and truncation would give 11 for
  // 11.5.
  p.Points = 10.5f;
  EXPECT_EQ(SimulateTrace(p, "s", "V", 1).PointCount, 10);
  p.Points = 11.5f;
  EXPECT_EQ(SimulateTrace(p, "s", "V", 1).PointCount, 12);
}

}  // namespace
}  // namespace analysis
