#include "fit/fit_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fit/block_exp.h"
#include "fit/fit_state.h"
#include "fit/formula_compiler.h"
#include "fit_data_sets.h"
#include "msgbox_answerer.h"
#include "test_paths.h"
#include "use_formula.h"

namespace {

using fit::FitData;

FitData lanczos3() {
  return fxtest::Lanczos3Set("lanczos3", fxtest::FixturePath("lanczos3.dat"), {}).Data;
}

double sumAt(const FitData& d, const std::vector<double>& params,
             std::string_view model = "Exponential") {
  std::vector<std::int16_t> identity(params.size());
  for (std::size_t k = 0; k < identity.size(); ++k) identity[k] = static_cast<std::int16_t>(k);
  return fit::SumOfSquares(params, identity, static_cast<std::int16_t>(params.size() - 1), d, model,
                           0);
}

// y(x) on X = 0, 0.01, ..., 5, scaled as the fit preparation scales.
FitData sampled(const std::function<double(double)>& y) {
  std::vector<double> xs, ys;
  for (int i = 0; i <= 500; ++i) {
    xs.push_back(i * 0.01);
    ys.push_back(y(xs.back()));
  }
  FitData d;
  fxtest::ScaleInto(d, xs, ys);
  return d;
}

class FitRunTest : public ::testing::Test {
 protected:
  void SetUp() override { fit::ResetFitState(); }
  void TearDown() override { fit::ResetFitState(); }
  fxtest::MsgBoxAnswerer boxes;
};

// NIST StRD Lanczos3 from its two published starts, offset and slope locked at 0. A single run
// ends where two rates have met, at 270 times the certified sum; the restarts move them apart
// and reach the certified minimum: its sum, parameters to 5 digits and their deviations to 2.
// The budget of one Start does not hold the whole descent, so further Starts go on from the last
// one's values until one converges, and the limit message shows once only.
TEST_F(FitRunTest, Lanczos3FromTheNistStartsReachesTheCertifiedMinimum) {
  const FitData d = lanczos3();
  ASSERT_EQ(d.PointCount, 24);
  const double s = d.Scale;
  struct Exponential {
    double amplitude, rate, amplitudeDev, rateDev;
  };
  const std::vector<Exponential> certified{
      {8.6816414977E-02, 9.5498101505E-01, 1.7197908859E-02, 9.7041624475E-02},
      {8.4400777463E-01, 2.9515951832E+00, 4.1488663282E-02, 1.0766312506E-01},
      {1.5825685901E+00, 4.9863565084E+00, 5.8371576281E-02, 3.4436403035E-02}};
  const double certifiedSum = 1.6117193594E-08;
  const std::vector<std::vector<double>> starts{{1.2, 0.3, 5.6, 5.5, 6.5, 7.6},
                                                {0.5, 0.7, 3.6, 4.2, 4, 6.3}};
  for (std::size_t t = 0; t < starts.size(); ++t) {
    SCOPED_TRACE("NIST start " + std::to_string(t + 1));
    boxes.clear();
    std::vector<double> start{0, 0, 0};
    for (std::size_t i = 0; i < 6; ++i) start.push_back(starts[t][i] / (i % 2 ? 1 : s));
    std::vector<bool> locked(9, false);
    locked[1] = locked[2] = true;
    const std::int16_t stop = 0;
    fit::BudgetNotice notice;
    fit::FitRunResult run;
    int presses = 0;
    do {
      run = fit::RunFit(d, "Exponential", start, locked, stop, {}, &notice);
      start = run.Params;
    } while (run.BudgetReached && ++presses < 4);
    ASSERT_FALSE(run.BudgetReached);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_NEAR(sumAt(d, run.Params), certifiedSum, 1e-6 * certifiedSum);
    std::vector<double> dev;
    ASSERT_TRUE(fit::RunDeviations(run, d, "Exponential", dev));
    // The exponentials in the order of their rates, whatever order the fit left them in.
    std::vector<Exponential> fitted;
    for (std::size_t k = 3; k + 1 < run.Params.size(); k += 2)
      fitted.push_back({run.Params[k] * s, run.Params[k + 1], dev[k] * s, dev[k + 1]});
    std::sort(fitted.begin(), fitted.end(),
              [](const Exponential& a, const Exponential& b) { return a.rate < b.rate; });
    for (std::size_t i = 0; i < certified.size(); ++i) {
      SCOPED_TRACE("exponential " + std::to_string(i + 1));
      const Exponential& c = certified[i];
      EXPECT_NEAR(fitted[i].amplitude, c.amplitude, 5e-6 * c.amplitude);
      EXPECT_NEAR(fitted[i].rate, c.rate, 5e-6 * c.rate);
      EXPECT_NEAR(fitted[i].amplitudeDev, c.amplitudeDev, 5e-3 * c.amplitudeDev);
      EXPECT_NEAR(fitted[i].rateDev, c.rateDev, 5e-3 * c.rateDev);
    }
  }
}

// A Start that ends on its budget warns; the next Start that also does stays quiet; one that
// converges re-arms the message. Without a notice every such Start warns.
TEST_F(FitRunTest, BudgetMessageShowsOnceForStartsThatGoOn) {
  const FitData d = lanczos3();
  std::vector<double> start{0, 0, 0, 1.2, 0.3, 5.6, 5.5, 6.5, 7.6};
  std::vector<bool> locked(9, false);
  locked[1] = locked[2] = true;
  const std::int16_t stop = 0;
  fit::BudgetNotice notice;
  const auto first = fit::RunFit(d, "Exponential", start, locked, stop, {}, &notice);
  ASSERT_TRUE(first.BudgetReached);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].title, "Simplex");
  EXPECT_EQ(boxes.shown()[0].text, "Max number of iterations (5000) has been reached");
  fit::RunFit(d, "Exponential", start, locked, stop, {}, &notice);
  EXPECT_EQ(boxes.shown().size(), 1u);
  notice.Shown = false;
  fit::RunFit(d, "Exponential", start, locked, stop, {}, &notice);
  EXPECT_EQ(boxes.shown().size(), 2u);
  fit::RunFit(d, "Exponential", start, locked, stop, {});
  EXPECT_EQ(boxes.shown().size(), 3u);
}

// With an interval the pump and the caption run on the first step and then once per interval of
// the clock, however many steps lie between; the stop request is still seen after every step.
TEST_F(FitRunTest, DisplayIsPacedByTheClock) {
  const FitData d = lanczos3();
  std::vector<double> start{0, 0, 0, 1.2, 0.3, 5.6, 5.5, 6.5, 7.6};
  std::vector<bool> locked(9, false);
  locked[1] = locked[2] = true;
  using Clock = std::chrono::steady_clock;
  Clock::time_point now{};
  int calls = 0;
  int pumps = 0;
  int captions = 0;
  std::int16_t stop = 0;
  fit::SimplexDisplay display;
  display.Interval = std::chrono::milliseconds(50);
  // Each clock reading is 1 ms later: a caption every 50 readings.
  display.Clock = [&] {
    ++calls;
    return now += std::chrono::milliseconds(1);
  };
  display.ProcessEvents = [&] {
    ++pumps;
    if (pumps == 4) stop = -1;
  };
  display.SetCaption = [&](const std::string& text) { captions += !text.empty(); };
  const auto run = fit::RunFit(d, "Exponential", start, locked, stop, display);
  EXPECT_EQ(pumps, 4);
  EXPECT_EQ(captions, 4);
  EXPECT_GE(calls, 3 * 50);
  EXPECT_LE(calls, 3 * 50 + 4);
  EXPECT_LT(run.EvalCount, 3 * 50 * 4);
  EXPECT_FALSE(run.BudgetReached);
}

// The block exponential against std::exp: relative error far below what a fit needs, and the
// edges of its range as exp has them. A block within +-708 takes a shorter path than one that
// reaches the edges: both are checked, alone and as the model's terms c exp(-k x).
TEST(BlockExp, AgreesWithTheLibraryExponential) {
  std::vector<double> x;
  for (int i = -7450; i <= 7090; ++i) x.push_back(i * 0.1 + 0.0123);
  for (int i = -2000; i <= 2000; ++i) x.push_back(i * 1e-3);
  std::vector<double> normal;
  for (double v : x)
    if (std::fabs(v) <= 708) normal.push_back(v);
  for (const auto* block : {&x, &normal}) {
    SCOPED_TRACE(block == &x ? "whole range" : "within +-708");
    std::vector<double> y = *block;
    fit::ExpInPlace(y.data(), y.size());
    const double c = 0.75;
    std::vector<double> terms(block->size(), 1.0);
    fit::AddExponential(block->data(), block->size(), c, -1.0, terms.data());
    double worst = 0;
    double worstTerm = 0;
    for (std::size_t i = 0; i < block->size(); ++i) {
      const double e = std::exp((*block)[i]);
      if (e < 1e-300 || e > 1e300) continue;
      worst = std::max(worst, std::fabs(y[i] - e) / e);
      worstTerm = std::max(worstTerm, std::fabs(terms[i] - (1 + c * e)) / (1 + c * e));
    }
    EXPECT_LT(worst, 1e-14);
    EXPECT_LT(worstTerm, 1e-14);
  }
  const struct {
    double x;
    double expected;
  } edges[] = {{0, 1}, {710, HUGE_VAL}, {1e300, HUGE_VAL}, {-746, 0}, {-1e300, 0}};
  for (const auto& e : edges) {
    double v = e.x;
    fit::ExpInPlace(&v, 1);
    EXPECT_EQ(v, e.expected) << e.x;
  }
  double nan = std::nan("");
  fit::ExpInPlace(&nan, 1);
  EXPECT_TRUE(std::isnan(nan));
  double tiny = -740;  // a subnormal result
  fit::ExpInPlace(&tiny, 1);
  EXPECT_NEAR(tiny, std::exp(-740.0), 1e-6 * std::exp(-740.0));
}

}  // namespace

namespace {

// The noisy decays of the fitting benchmark, each in one Start from its start values, end at
// their best-known residual sums (tests/fixtures/make_fit_best_sums.py computed them). A single
// run leaves the three-exponential set at 3.3 times its best sum. The 10000-point sets are left
// to the benchmark.
TEST_F(FitRunTest, NoisyDecaysEndAtTheirBestKnownSumInOneStart) {
  const auto best = fxtest::BestKnownSums(fxtest::FixturePath("fit_best_sums.txt"));
  for (const auto& set : fxtest::FitDataSets(fxtest::FixturePath("lanczos3.dat"))) {
    if (set.Name.rfind("lanczos3", 0) == 0 || set.Name.find("_10000") != std::string::npos) {
      continue;
    }
    SCOPED_TRACE(set.Name);
    ASSERT_EQ(best.count(set.Name), 1u);
    const std::int16_t stop = 0;
    const auto run = fit::RunFit(set.Data, set.Model, set.Start, set.Locked, stop, {});
    const double sum = sumAt(set.Data, run.Params, set.Model);
    EXPECT_NEAR(sum, best.at(set.Name), 1e-6 * best.at(set.Name));
    EXPECT_FALSE(run.BudgetReached);
  }
  EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace

namespace {

// Data an exponential matches exactly, without slope: the fit drives the slope to a rounding
// residue (around 1e-14), and the deviations still need a derivative step that moves the model.
TEST_F(FitRunTest, DeviationsOfAnExactFitWithAVanishingParameter) {
  const FitData d = sampled([](double x) { return 0.2 + 1.5 * std::exp(-2 * x); });
  const double s = d.Scale;
  const std::int16_t stop = 0;
  const auto run = fit::RunFit(d, "Exponential", {0, 0.2 / s, 0, 1.5 / s, 2},
                               std::vector<bool>(5, false), stop, {});
  ASSERT_FALSE(run.BudgetReached);
  ASSERT_LT(std::fabs(run.Params[2]), 1e-10);
  std::vector<double> dev;
  EXPECT_TRUE(fit::RunDeviations(run, d, "Exponential", dev));
  EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace

namespace {

// Starts pressed one after the other, each from the last one's values, until one converges (at
// most `limit`); the presses it took.
int PressUntilConverged(const FitData& d, std::string_view model, std::vector<double> start,
                        const std::vector<bool>& locked, fit::FitRunResult& run, int limit = 6) {
  const std::int16_t stop = 0;
  fit::BudgetNotice notice;
  int presses = 0;
  do {
    run = fit::RunFit(d, model, start, locked, stop, {}, &notice);
    start = run.Params;
  } while (run.BudgetReached && ++presses < limit);
  return presses + 1;
}

// Lanczos3 typed as a user formula, which says nothing of which parameters are rates, from both
// NIST starts: a single run ends where two rates have met (k1 = k2 = 4.64, 270 times the
// certified sum), as the built-in model's does. The formula's Starts end at the certified sum in
// no more presses than the built-in model needs from the same start.
TEST_F(FitRunTest, Lanczos3AsAUserFormulaReachesTheCertifiedMinimumLikeTheBuiltInModel) {
  const FitData scaled = lanczos3();
  // The custom fit works on the trace's own units (scale 1).
  FitData d = scaled;
  for (double& y : d.Y) y *= scaled.Scale;
  d.Scale = 1;
  fxtest::UseFormula("c1*exp(-k1*x)+c2*exp(-k2*x)+c3*exp(-k3*x)",
                     {"", "c1", "k1", "c2", "k2", "c3", "k3"});
  const double certifiedSum = 1.6117193594E-08;
  const std::vector<std::vector<double>> starts{{1.2, 0.3, 5.6, 5.5, 6.5, 7.6},
                                                {0.5, 0.7, 3.6, 4.2, 4, 6.3}};
  for (std::size_t t = 0; t < starts.size(); ++t) {
    SCOPED_TRACE("NIST start " + std::to_string(t + 1));
    std::vector<double> builtIn{0, 0, 0};
    std::vector<double> formula{0};
    for (std::size_t i = 0; i < 6; ++i) {
      builtIn.push_back(starts[t][i] / (i % 2 ? 1 : scaled.Scale));
      formula.push_back(starts[t][i]);
    }
    std::vector<bool> offsetAndSlope(9, false);
    offsetAndSlope[1] = offsetAndSlope[2] = true;
    fit::FitRunResult run;
    const int builtInPresses =
        PressUntilConverged(scaled, "Exponential", builtIn, offsetAndSlope, run);
    ASSERT_FALSE(run.BudgetReached);
    const int formulaPresses =
        PressUntilConverged(d, "Custom", formula, std::vector<bool>(7, false), run);
    ASSERT_FALSE(run.BudgetReached);
    EXPECT_LE(formulaPresses, builtInPresses);
    EXPECT_NEAR(sumAt(d, run.Params, "Custom"), certifiedSum, 1e-6 * certifiedSum);
  }
}

}  // namespace
namespace {

// A trace in large units keeps a large residual sum at its minimum (22.5 V^2 here): the vertex
// values come to agree to their rounding while their variance stays above the absolute
// tolerance, and no step changes them any more. Runs from starts around the preparation's
// estimate end there, at one sum, without spending the budget and showing the limit message.
// Data that cannot be fitted run nothing: the start values stay, the window is told why (it
// shows the message), and a failure of every start vertex shows its error once, not per vertex.
TEST_F(FitRunTest, UnfittableDataRunNothingAndKeepTheStart) {
  const auto line = [](double bad) {
    std::vector<double> xs, ys;
    for (int i = 0; i < 10; ++i) {
      xs.push_back(i);
      ys.push_back(i == 4 ? bad : 1 + 0.5 * i);
    }
    FitData d;
    fxtest::ScaleInto(d, xs, ys);
    return d;
  };
  FitData unscaledInf = line(2);
  unscaledInf.Y[7] = HUGE_VAL;
  FitData nanX = line(2);
  nanX.X[3] = std::nan("");
  FitData poles;  // d x + 1 = 0 at x = 0.5 for d = -2 and at x = 1 for d + 1 = -1
  poles.X = {0, 0, 0.5, 1, 1.5};
  poles.Y = {0, 1, 2, 3, 4};
  poles.PointCount = 4;
  struct Case {
    const char* name;
    FitData data;
    const char* model;
    std::vector<double> start;
    fit::FitRefusal refusal;
    std::vector<std::string> boxes;
  } const cases[] = {
      {"NaN in Y", line(std::nan("")), "Exponential", {0, 0, 0}, fit::FitRefusal::NotNumbers, {}},
      {"Inf in Y", line(HUGE_VAL), "Exponential", {0, 0, 0}, fit::FitRefusal::NotNumbers, {}},
      {"Inf, scaled",
       unscaledInf,
       "Second Order",
       {0, 0, 0, 1, 1},
       fit::FitRefusal::NotNumbers,
       {}},
      {"NaN in X", nanX, "Custom", {0, 0, 1}, fit::FitRefusal::NotNumbers, {}},
      {"formula", line(2), "Custom", {0, 2, -1}, fit::FitRefusal::FormulaFails, {}},
      {"poles",
       poles,
       "Second Order",
       {0, 0, 0, 1, -2},
       fit::FitRefusal::StartFails,
       {"Division by zero"}},
  };
  ASSERT_NO_FATAL_FAILURE(fxtest::UseFormula("a*sqrt(b-x)", {"", "a", "b"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    const std::int16_t stop = 0;
    const auto run =
        fit::RunFit(c.data, c.model, c.start, std::vector<bool>(c.start.size(), false), stop, {});
    EXPECT_EQ(run.Refusal, c.refusal);
    EXPECT_EQ(run.Params, c.start);
    EXPECT_EQ(run.EvalCount, 0);
    EXPECT_EQ(boxes.texts(), c.boxes);
  }
  EXPECT_EQ(fit::FitRefusalText(fit::FitRefusal::NotNumbers),
            "The trace holds values that are not numbers.");
  EXPECT_EQ(fit::FitRefusalText(fit::FitRefusal::FormulaFails),
            "The formula cannot be evaluated over the range.");
  // A formula that fails at some samples only is fitted.
  const auto run = fit::RunFit(line(2), "Custom", {0, 1, 5}, std::vector<bool>(3, false), 0, {});
  EXPECT_EQ(run.Refusal, fit::FitRefusal::None);
  EXPECT_GT(run.EvalCount, 0);
}

// Data without variation determine parameters whose effect does not hang on the values, and
// only while those effects stay independent over the X. Start refuses any other free parameter
// (a rate, an amplitude with its rate free) over them (zeros, 1e-300 and a constant alike) and
// keeps the start values, and the deviations at those values say so; an offset, a slope, an
// amplitude behind a locked rate and a formula linear in its free parameters are fitted.
TEST_F(FitRunTest, DataWithoutVariationRefuseWhatTheyCannotDetermine) {
  const std::vector<std::string> akb = {"", "A", "k", "B"}, ab = {"", "a", "b"};
  struct Case {
    const char* name;
    const char* model;
    const char* formula;  // a user formula's text, with `names`
    std::vector<std::string> names;
    std::vector<double> start;
    std::vector<bool> locked;
    bool refused;
  } const cases[] = {
      {"exponential", "Exponential", "", {}, {0, 0, 0, 1, 1}, {0, 0, 0, 0, 0}, true},
      {"exponential, rate alone", "Exponential", "", {}, {0, 0, 0, 1, 1}, {0, 1, 1, 1, 0}, true},
      {"exponential, offset and slope", "Exponential", "", {}, {0, 0.5, 0.2, 1, 1},
       {0, 0, 0, 1, 1}, false},
      {"exponential, rate locked", "Exponential", "", {}, {0, 0.5, 0.2, 1, 3}, {0, 0, 0, 0, 1},
       false},
      {"exponential, amplitude behind no rate", "Exponential", "", {}, {0, 0.5, 0.2, 1, 0},
       {0, 0, 0, 0, 1}, true},
      {"second order", "Second Order", "", {}, {0, 0, 0, 1, 1}, {0, 0, 0, 0, 0}, true},
      {"second order, line", "Second Order", "", {}, {0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}, false},
      {"second order, d locked", "Second Order", "", {}, {0, 0, 0, 1, 1}, {0, 0, 0, 0, 1}, false},
      {"second order, d free", "Second Order", "", {}, {0, 0, 0, 1, 1}, {0, 1, 1, 1, 0}, true},
      {"formula", "Custom", "A*exp(-k*x)+B", akb, {0, 2, 3, 0.5}, {0, 0, 0, 0}, true},
      {"formula, rate alone", "Custom", "A*exp(-k*x)+B", akb, {0, 2, 3, 0.5}, {0, 1, 0, 1}, true},
      {"formula, offset alone", "Custom", "A*exp(-k*x)+B", akb, {0, 2, 3, 0.5}, {0, 1, 1, 0},
       false},
      {"formula, rate locked", "Custom", "A*exp(-k*x)+B", akb, {0, 2, 3, 0.5}, {0, 0, 1, 0},
       false},
      {"a line", "Custom", "a + b*x", ab, {0, 1, 2}, {0, 0, 0}, false},
      {"a line from zeros", "Custom", "a + b*x", ab, {0, 0, 0}, {0, 0, 0}, false},
      {"a slope alone", "Custom", "b*x", {"", "b"}, {0, 2}, {0, 0}, false},
      {"two offsets", "Custom", "a + b", ab, {0, 1, 2}, {0, 0, 0}, true},
      {"a product", "Custom", "a*b + x", ab, {0, 1, 2}, {0, 0, 0}, true},
      {"a power", "Custom", "a + x^b", ab, {0, 1, 2}, {0, 0, 0}, true},
  };
  const std::string message = "The trace does not vary: it cannot determine the parameters.";
  for (const double level : {0.0, 1e-300, 5.0}) {
    std::vector<double> xs, ys;
    for (int i = 0; i < 200; ++i) {
      xs.push_back(i * 0.005);
      ys.push_back(level);
    }
    FitData d;
    fxtest::ScaleInto(d, xs, ys);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", a trace of " + std::to_string(level));
      if (*c.formula) {
        ASSERT_NO_FATAL_FAILURE(fxtest::UseFormula(c.formula, c.names));
      }
      boxes.clear();
      const auto run = fit::RunFit(d, c.model, c.start, c.locked, 0, {});
      EXPECT_EQ(run.Refusal,
                c.refused ? fit::FitRefusal::WithoutVariation : fit::FitRefusal::None);
      if (c.refused) {
        EXPECT_EQ(run.Params, c.start);
      }
      EXPECT_EQ(fit::FitRefusalText(run.Refusal), c.refused ? message : std::string());
      // Deviations at the start values with the same locks, as a kept run would ask: the free
      // parameters first.
      const auto n = static_cast<std::int16_t>(c.start.size() - 1);
      std::vector<std::int16_t> index(c.start.size(), 0);
      std::vector<double> byPosition(c.start.size(), 0.0);
      std::int16_t position = 0, free = 0;
      for (const bool lockedPass : {false, true})
        for (std::int16_t k = 1; k <= n; ++k)
          if (c.locked[static_cast<std::size_t>(k)] == lockedPass) {
            index[static_cast<std::size_t>(k)] = ++position;
            byPosition[static_cast<std::size_t>(position)] = c.start[static_cast<std::size_t>(k)];
            free += lockedPass ? 0 : 1;
          }
      std::vector<double> dev;
      boxes.clear();
      fit::StandardDeviations(byPosition, index, free, n, dev, d, c.model);
      EXPECT_EQ(boxes.sawText(message), c.refused) << "Deviation";
    }
  }
}

// The run's sum is the sum of squares at the parameters it returns.
TEST_F(FitRunTest, SumIsTheSumAtTheResult) {
  const FitData d = sampled([](double x) { return 0.5 + 2 * std::exp(-3 * x); });
  for (const char* model : {"Exponential", "Second Order"}) {
    SCOPED_TRACE(model);
    const std::int16_t stop = 0;
    const auto run = fit::RunFit(d, model, {0, 0, 1, 1, 1}, std::vector<bool>(5, false), stop, {});
    EXPECT_EQ(run.Sum, sumAt(d, run.Params, model));
  }
}

TEST_F(FitRunTest, ALargeResidualSumConvergesWithoutTheLimitMessage) {
  const FitData d =
      sampled([](double x) { return 1000 + 1500 * std::exp(-2 * x) + 0.3 * std::sin(40 * x); });
  const std::vector<double> estimate{0, 0.40115734863281249, -0.00023659784793853759,
                                     0.59884267578124994, 2.4079999923706055};
  std::vector<double> sums;
  for (int t = 0; t < 12; ++t) {
    std::vector<double> start = estimate;
    for (std::size_t k = 1; k < start.size(); ++k) start[k] *= 1 + 1e-3 * std::sin(7.0 * t + k);
    const std::int16_t stop = 0;
    const auto run = fit::RunFit(d, "Exponential", start, std::vector<bool>(5, false), stop, {});
    EXPECT_FALSE(run.BudgetReached) << "start " << t;
    sums.push_back(sumAt(d, run.Params));
  }
  EXPECT_TRUE(boxes.shown().empty());
  const auto [low, high] = std::minmax_element(sums.begin(), sums.end());
  EXPECT_NEAR(*low, 22.5246666, 1e-6);
  EXPECT_LT(*high - *low, 1e-9 * *low);
}

}  // namespace

namespace {

// Where the processor takes the fused copies of the exponentials (AVX2 and FMA, or AVX-512),
// one Start on the three-exponential set of 1000 points, with the built-in model and with the
// same model as a user formula, takes these evaluations to these values, bit for bit: a faster
// copy that rounded one step otherwise would send the simplex another way. Other processors
// round the unfused way and are not held to these bits.
TEST_F(FitRunTest, ThreeExponentialStartTakesTheSameStepsToTheSameBits) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
    GTEST_SKIP() << "the processor takes the unfused copy";
  }
#else
  GTEST_SKIP() << "no fused copy on this processor";
#endif
  const auto sets = fxtest::FitDataSets(fxtest::FixturePath("lanczos3.dat"));
  const auto set = *std::find_if(sets.begin(), sets.end(),
                                 [](const auto& s) { return s.Name == "three_exp_1000"; });
  const struct {
    const char* model;
    std::int16_t evaluations;
    double sum;
    double firstParam, lastParam;
  } cases[] = {
      {"Exponential", 3629, 0x1.85905be43605ap-9, 0x1.3ca25197c1876p-6, 0x1.9fd2df5e11461p-2},
      {"Custom", 3645, 0x1.85905be43605ap-9, 0x1.3ca25197c1876p-6, 0x1.9fd2df5e11461p-2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    if (std::string_view(c.model) == "Custom") {
      fxtest::UseFormula("b + a * x + c1 * exp(-k1 * x) + c2 * exp(-k2 * x) + c3 * exp(-k3 * x)",
                         {"", "b", "a", "c1", "k1", "c2", "k2", "c3", "k3"});
    }
    const std::int16_t stop = 0;
    const auto run = fit::RunFit(set.Data, c.model, set.Start, set.Locked, stop, {});
    const double sum = sumAt(set.Data, run.Params, c.model);
    EXPECT_EQ(run.EvalCount, c.evaluations);
    EXPECT_EQ(sum, c.sum);
    EXPECT_EQ(run.Params[1], c.firstParam);
    EXPECT_EQ(run.Params[8], c.lastParam);
  }
}

}  // namespace
