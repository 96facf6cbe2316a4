// Fitting: the cost of the models (a built-in three-exponential over 10000 points, per point and
// exponential, beside the same model as a user formula); the fit display as the fit windows
// serve it (their event pump and sum-of-squares caption) beside the bare engine; and one Start on
// each data set of the table (Lanczos3 from NIST start 1, start 2 and the certified values; two-
// and three-exponential decays with noise at 1000 and 10000 points; a second-order decay) with
// the residual sum against the best known for the set, the evaluations and the time.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "analysis/ui/fit_run_display.h"
#include "fit/fit_run.h"
#include "fit/fit_state.h"
#include "fit/formula_compiler.h"
#include "fit/shared_squares.h"
#include "fit/simplex_engine.h"
#include "platform/msgbox.h"
#include "tests/support/fit_data_sets.h"
#include "bench/allocation_count.h"

namespace {

std::string Fixture(const char* name) {
  return std::string(FLUXORA_FIXTURES) + "/" + name;
}

const std::vector<fxtest::FitDataSet>& Sets() {
  static const std::vector<fxtest::FitDataSet> sets = fxtest::FitDataSets(Fixture("lanczos3.dat"));
  return sets;
}

const fxtest::FitDataSet& Set(const std::string& name) {
  for (const auto& s : Sets())
    if (s.Name == name) return s;
  return Sets().front();
}

std::vector<std::int16_t> Identity(std::size_t n) {
  std::vector<std::int16_t> v(n + 1);
  for (std::size_t k = 0; k <= n; ++k) v[k] = static_cast<std::int16_t>(k);
  return v;
}

// The three-exponential set's model as the user would type it, compiled as the current formula.
void CompileThreeExponentialFormula() {
  fit::UserFormula f;
  f.Formula = "b + a * x + c1 * exp(-k1 * x) + c2 * exp(-k2 * x) + c3 * exp(-k3 * x)";
  f.ParamName = {"", "b", "a", "c1", "k1", "c2", "k2", "c3", "k3"};
  f.NbParam = 8;
  fit::gFormulas = {fit::UserFormula{}, f};
  fit::gFormulaCount = fit::gCurrentFormula = 1;
  std::string token;
  std::int16_t error = 0, syntax = 0;
  fit::CompileFormula(token, error, syntax);
}

// One objective over three_exp_10000: range(0) 0 = the built-in model, 1 = the user formula.
void BM_ThreeExponentialObjective(benchmark::State& state) {
  const auto& set = Set("three_exp_10000");
  const bool formula = state.range(0) != 0;
  if (formula) CompileThreeExponentialFormula();
  const auto index = Identity(8);
  const char* model = formula ? "Custom" : "Exponential";
  // The user formula's objective is the plain computation, to the bit: each point's value alone,
  // its residual squared and added in the points' order. A faster evaluation that rounded
  // otherwise stops the program.
  if (formula) {
    const double s = fit::ResidualFactor(set.Data);
    double plain = 0;
    for (std::int32_t i = 1; i <= set.Data.PointCount; ++i) {
      std::int16_t failed = 0;
      const auto p = static_cast<std::size_t>(i);
      const double m = fit::EvaluateFormula(set.Data.X[p], set.Start, index, failed);
      const double r = (set.Data.Y[p] - m) * s;
      plain += r * r;
    }
    const double blocks = fit::SumOfSquares(set.Start, index, 8, set.Data, model, 0);
    if (blocks != plain) {
      std::fprintf(stderr, "the user formula's objective %a differs from the plain one %a\n",
                   blocks, plain);
      std::abort();
    }
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(fit::SumOfSquares(set.Start, index, 8, set.Data, model, 0));
  }
  const double terms = static_cast<double>(set.Data.PointCount) * 3;
  // Seconds per point and exponential (printed with its prefix: 1.2n is 1.2 ns).
  state.counters["s_per_point_per_exp"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * terms,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(formula ? "user formula" : "built-in");
}
BENCHMARK(BM_ThreeExponentialObjective)->Arg(0)->Arg(1);

// One objective of the built-in three-exponential model over the first range(0) points of the
// set of 10000, its blocks shared among range(1) threads, the caller's included, whatever the
// machine: where helpers start to pay. Each value is checked against the caller's alone.
void BM_ObjectiveThreads(benchmark::State& state) {
  fit::FitData data = Set("three_exp_10000").Data;
  data.PointCount = static_cast<std::int32_t>(state.range(0));
  const auto& start = Set("three_exp_10000").Start;
  const auto index = Identity(8);
  fit::testing::SetObjectiveThreads(1);
  const double alone = fit::SumOfSquares(start, index, 8, data, "Exponential", 0);
  fit::testing::SetObjectiveThreads(static_cast<unsigned>(state.range(1)));
  double sum = 0;
  for (auto _ : state) {
    sum = fit::SumOfSquares(start, index, 8, data, "Exponential", 0);
    benchmark::DoNotOptimize(sum);
  }
  fit::testing::SetObjectiveThreads(0);
  if (sum != alone) {
    std::fprintf(stderr, "the objective with %d threads differs from the caller's alone\n",
                 static_cast<int>(state.range(1)));
    std::abort();
  }
}
BENCHMARK(BM_ObjectiveThreads)->ArgsProduct({{1000, 2000, 4000, 10000}, {1, 2, 4}});

// A user formula with whole powers over 10000 points, block by block as a fit evaluates it:
// range(0) 0 = written with ^, 1 = written as products. Compare the times of the two; the
// allocations per call are 0.
void BM_UserFormulaPowers(benchmark::State& state) {
  fit::UserFormula f;
  f.Formula = state.range(0) == 0 ? "a * x ^ 2 + b * x ^ 3 + c" : "a * x * x + b * x * x * x + c";
  f.ParamName = {"", "a", "b", "c"};
  f.NbParam = 3;
  fit::gFormulas = {fit::UserFormula{}, f};
  fit::gFormulaCount = fit::gCurrentFormula = 1;
  std::string token;
  std::int16_t error = 0, syntax = 0;
  fit::CompileFormula(token, error, syntax);
  std::vector<double> x(10000), out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.001 * static_cast<double>(i) - 3;
  const std::vector<double> values{0, 1.5, -0.25, 2};
  const auto index = Identity(3);
  const long long before = gAllocations.load();
  for (auto _ : state) {
    fit::EvaluateFormulaPoints(fit::gFormulaCode, x.data(), x.size(), values, index, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocations_per_call"] =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
  state.SetLabel(state.range(0) == 0 ? "x ^ 2, x ^ 3" : "x * x, x * x * x");
}
BENCHMARK(BM_UserFormulaPowers)->Arg(0)->Arg(1);

// One Start on three_exp_10000 with the fit windows' display (range(0) = 1: their event pump and
// caption, served as during a run) or none; compare the times of the two.
void BM_FitDisplay(benchmark::State& state) {
  const auto& set = Set("three_exp_10000");
  QLabel panel;
  const fit::SimplexDisplay display =
      state.range(0) != 0 ? analysis::FitRunDisplay(&panel) : fit::SimplexDisplay{};
  const std::int16_t stop = 0;
  std::int16_t evals = 0;
  for (auto _ : state) {
    evals = fit::RunFit(set.Data, set.Model, set.Start, set.Locked, stop, display).EvalCount;
  }
  state.counters["evaluations"] = evals;
  state.SetLabel(state.range(0) != 0 ? "window display" : "bare engine");
}
BENCHMARK(BM_FitDisplay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One Start on data set range(0) of the table, without display: relative excess of the residual
// sum over the best known, evaluations, and the time of the run.
void BM_FitDataSet(benchmark::State& state) {
  const auto& set = Sets()[static_cast<std::size_t>(state.range(0))];
  static const auto best = fxtest::BestKnownSums(Fixture("fit_best_sums.txt"));
  const std::int16_t stop = 0;
  fit::FitRunResult run;
  for (auto _ : state) {
    run = fit::RunFit(set.Data, set.Model, set.Start, set.Locked, stop, {});
  }
  const auto index = Identity(static_cast<std::size_t>(run.ParamCount));
  const double sum = fit::SumOfSquares(run.Params, index, run.ParamCount, set.Data, set.Model, 0);
  const auto known = best.find(set.Name);
  state.counters["sum_over_best_minus_1"] = known == best.end() ? NAN : sum / known->second - 1;
  // Every set but the Lanczos3 starts, which need a second Start, ends at its best-known sum:
  // a fit made faster and wrong stops the program.
  if (known != best.end() && set.Name.rfind("lanczos3_start", 0) != 0 &&
      !(std::fabs(sum / known->second - 1) <= 1e-6)) {
    std::fprintf(stderr, "%s: the fit ends %g away from the best-known sum\n", set.Name.c_str(),
                 sum / known->second - 1);
    std::abort();
  }
  state.counters["evaluations"] = run.EvalCount;
  state.counters["budget_reached"] = run.BudgetReached ? 1 : 0;
  state.SetLabel(set.Name);
}
BENCHMARK(BM_FitDataSet)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// One Start on the three-exponential set of 10000 points with its model typed as a user formula:
// the same parameters in the same order as the built-in model's, so the same start. The program
// stops where the run ends away from the set's best-known sum.
void BM_FitFormulaDataSet(benchmark::State& state) {
  const auto& set = Set("three_exp_10000");
  static const auto best = fxtest::BestKnownSums(Fixture("fit_best_sums.txt"));
  CompileThreeExponentialFormula();
  const std::int16_t stop = 0;
  fit::FitRunResult run;
  for (auto _ : state) {
    run = fit::RunFit(set.Data, "Custom", set.Start, set.Locked, stop, {});
  }
  const auto index = Identity(static_cast<std::size_t>(run.ParamCount));
  const double sum = fit::SumOfSquares(run.Params, index, run.ParamCount, set.Data, "Custom", 0);
  const double excess = sum / best.at(set.Name) - 1;
  if (!(std::fabs(excess) <= 1e-6)) {
    std::fprintf(stderr, "user formula: the fit ends %g away from the best-known sum\n", excess);
    std::abort();
  }
  state.counters["sum_over_best_minus_1"] = excess;
  state.counters["evaluations"] = run.EvalCount;
  state.SetLabel("three_exp_10000, user formula");
}
BENCHMARK(BM_FitFormulaDataSet)->Unit(benchmark::kMillisecond);

// One Start on the three-exponential set of 10000 points (range(0) 0 = the built-in model, 1 =
// the user formula) with range(1) threads sharing each evaluation, the caller's included, whatever
// the machine (0: as the machine says, the program's own choice). Each run is checked against
// the caller alone: the same evaluations to the same bits, else the program stops.
void BM_FitThreads(benchmark::State& state) {
  const auto& set = Set("three_exp_10000");
  const bool formula = state.range(0) != 0;
  if (formula) CompileThreeExponentialFormula();
  const char* model = formula ? "Custom" : "Exponential";
  const std::int16_t stop = 0;
  static fit::FitRunResult alone[2];
  if (alone[formula].EvalCount == 0) {
    fit::testing::SetObjectiveThreads(1);
    alone[formula] = fit::RunFit(set.Data, model, set.Start, set.Locked, stop, {});
  }
  fit::testing::SetObjectiveThreads(static_cast<unsigned>(state.range(1)));
  fit::FitRunResult run;
  const std::size_t helped = fit::testing::HelperBlocks();
  for (auto _ : state) {
    run = fit::RunFit(set.Data, model, set.Start, set.Locked, stop, {});
  }
  // The share of the blocks that helpers worked out, of the evaluations' blocks of 256 points.
  const double blocks = static_cast<double>(state.iterations()) * run.EvalCount *
                        static_cast<double>((set.Data.PointCount + 255) / 256);
  state.counters["helper_share"] =
      static_cast<double>(fit::testing::HelperBlocks() - helped) / blocks;
  fit::testing::SetObjectiveThreads(0);
  if (run.EvalCount != alone[formula].EvalCount || run.Params != alone[formula].Params ||
      run.Sum != alone[formula].Sum) {
    std::fprintf(stderr, "%s with %d threads: the fit differs from the caller's alone\n", model,
                 static_cast<int>(state.range(1)));
    std::abort();
  }
  state.counters["evaluations"] = run.EvalCount;
  state.counters["threads_by_machine"] = fit::SquaresThreadsFor(10000);
  state.SetLabel(formula ? "user formula" : "built-in");
}
BENCHMARK(BM_FitThreads)->ArgsProduct({{0, 1}, {1, 2, 4, 0}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Offscreen only where there is no display to draw on.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  // The limit message of a run that ends on its budget is answered at once and not printed.
  platform::SetMsgHandler([](const platform::MsgRequest& r) { return platform::DefaultAnswer(r); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
