// Fitting: the objective of a three-exponential user formula over 8000 points beside the same
// expression as compiled C++; a three-exponential fit of 8000 noisy points from starts within
// 30 % (counter: evaluations); and a run with event pump and caption beside the bare run, with
// the cost of one objective (compare time / evaluations).

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit/fit_state.h"
#include "fit/formula_compiler.h"
#include "fit/simplex_engine.h"

namespace {

constexpr int kPoints = 8000;
const std::vector<double> kTruth{0, 0.1, 0.5, 20, 0.3, 3, 0.2, 0.4};  // offset, 3 x (c, k)

struct Problem {
  fit::FitData data;
  std::vector<std::int16_t> index{0, 1, 2, 3, 4, 5, 6, 7};
  Problem() {
    fit::UserFormula f;
    f.Formula = "b + c1 * exp(-k1 * x) + c2 * exp(-k2 * x) + c3 * exp(-k3 * x)";
    f.ParamName = {"", "b", "c1", "k1", "c2", "k2", "c3", "k3"};
    f.NbParam = 7;
    fit::gFormulas = {fit::UserFormula{}, f};
    fit::gFormulaCount = fit::gCurrentFormula = 1;
    std::string token;
    std::int16_t error = 0, syntax = 0;
    fit::CompileFormula(token, error, syntax);
    data.X = {0};
    data.Y = {0};
    unsigned seed = 7;
    for (int i = 0; i < kPoints; ++i) {
      const double x = i * 0.001;
      seed = seed * 1103515245u + 12345u;
      const double noise = 0.002 * (static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0);
      data.X.push_back(x);
      data.Y.push_back(model(kTruth, x) + noise);
    }
    data.PointCount = kPoints;
  }
  static double model(const std::vector<double>& p, double x) {
    return p[1] + p[2] * std::exp(-p[3] * x) + p[4] * std::exp(-p[5] * x) +
           p[6] * std::exp(-p[7] * x);
  }
};

Problem& problem() {
  static Problem p;
  return p;
}

void BM_FormulaObjective(benchmark::State& state) {
  Problem& p = problem();
  for (auto _ : state) {
    benchmark::DoNotOptimize(fit::SumOfSquares(kTruth, p.index, 7, p.data, "Custom", 0));
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_FormulaObjective);

void BM_LambdaObjective(benchmark::State& state) {
  Problem& p = problem();
  const auto model = [](const std::vector<double>& q, double x) { return Problem::model(q, x); };
  for (auto _ : state) {
    double sum = 0;
    for (int i = 1; i <= kPoints; ++i) {
      const double r = p.data.Y[i] - model(kTruth, p.data.X[i]);
      sum += r * r;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_LambdaObjective);

// One fit run as the fit windows make it; range(0) = 1 adds the pump and the caption.
void BM_ThreeExponentialFit(benchmark::State& state) {
  Problem& p = problem();
  const bool display = state.range(0) != 0;
  int captions = 0;
  fit::SimplexDisplay hooks;
  if (display) hooks = {[] {}, [&captions](const std::string& text) { captions += !text.empty(); }};
  std::int16_t evals = 0;
  double worst = 0;
  for (auto _ : state) {
    std::vector<double> start(kTruth);
    for (std::size_t k = 1; k < start.size(); ++k) start[k] *= k % 2 ? 1.3 : 0.7;
    const std::int16_t n = 7;
    fit::Matrix vertices(n, n + 1);
    std::vector<double> values(n + 2, 0.0);
    for (std::int16_t v = 1; v <= n + 1; ++v) {
      for (std::int16_t j = 1; j <= n; ++j) vertices(j, v) = start[j] + (v == j ? 1.0 : 0.0);
      values[v] = fit::SumOfSquares(vertices.Column(v), p.index, n, p.data, "Custom", 0);
    }
    const std::int16_t stop = 0;
    fit::RunSimplex(vertices, values, n, p.index, n, std::vector<double>(n + 1, 0.0), 1e-30, evals,
                    p.data, "Custom", stop, hooks);
    std::int16_t best = 1;
    for (std::int16_t v = 2; v <= n + 1; ++v) best = values[v] < values[best] ? v : best;
    for (std::int16_t j = 1; j <= n; ++j) {
      worst = std::max(worst, std::fabs(vertices(j, best) - kTruth[j]) / kTruth[j]);
    }
  }
  state.counters["evaluations"] = evals;
  state.counters["worst_relative_error"] = worst;
}
BENCHMARK(BM_ThreeExponentialFit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
