#include "fit/fit_run.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fit {

namespace {

// Rates closer than this (relative) count as met; a met pair restarts this factor apart.
constexpr double kMetRates = 1e-2;
constexpr double kRateSpread = 1.5;

std::size_t at(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// The start simplex around s: vertex v = s with 1 added at free position v, the last vertex s.
void BuildSimplex(Matrix& vertices, std::vector<double>& values, const std::vector<double>& s,
                  const FitRunResult& r, const FitData& data, std::string_view model,
                  std::int16_t showErrors) {
  const std::int16_t n = r.ParamCount;
  for (std::int16_t v = 1; v <= r.FreeCount + 1; ++v) {
    for (std::int16_t j = 1; j <= n; ++j) vertices(j, v) = s[at(j)];
    if (v <= r.FreeCount) vertices(v, v) += 1.0;
    values[at(v)] = SumOfSquares(vertices.Column(v), r.ParamIndex, n, data, model, showErrors);
  }
}

// Two rate constants of a multi-exponential fit that have met describe one exponential twice:
// the minimiser then only trades their amplitudes (often growing and of opposite signs) and
// cannot leave that valley. Each such pair of free rates restarts from a separated pair, the
// rates moved by a factor kRateSpread either way and the amplitude shared equally, so that the
// restart can reach a minimum with distinct rates. True when a pair was separated.
bool SeparateMetRates(std::vector<double>& p, const FitRunResult& r) {
  auto pos = [&r](int k) { return at(r.ParamIndex[at(k)]); };
  auto free = [&r, &pos](int k) { return k <= r.ParamCount && pos(k) <= at(r.FreeCount); };
  bool separated = false;
  for (int i = 4; i <= r.ParamCount; i += 2) {
    for (int j = i + 2; j <= r.ParamCount; j += 2) {
      if (!free(i) || !free(j) || !free(i - 1) || !free(j - 1)) continue;
      const double ki = p[pos(i)];
      const double kj = p[pos(j)];
      if (!(std::fabs(ki - kj) <= kMetRates * std::max(std::fabs(ki), std::fabs(kj)))) continue;
      const double k = 0.5 * (ki + kj);
      const double c = 0.5 * (p[pos(i - 1)] + p[pos(j - 1)]);
      p[pos(i)] = k / kRateSpread;
      p[pos(j)] = k * kRateSpread;
      p[pos(i - 1)] = p[pos(j - 1)] = c;
      separated = true;
    }
  }
  return separated;
}

}  // namespace

FitRunResult RunFit(const FitData& Data, std::string_view Model, const std::vector<double>& Start,
                    const std::vector<bool>& Locked, const std::int16_t& StopRequest,
                    const SimplexDisplay& Display, BudgetNotice* Notice) {
  FitRunResult r;
  const auto n = static_cast<std::int16_t>(Start.size() > 0 ? Start.size() - 1 : 0);
  r.ParamCount = n;
  r.ParamIndex.resize(at(n) + 1);
  std::vector<std::int16_t> atPos(at(n) + 1);
  for (std::int16_t k = 0; k <= n; ++k) r.ParamIndex[at(k)] = atPos[at(k)] = k;
  r.FreeCount = n;
  std::vector<double> values(at(n) + 1, 0.0);
  for (std::int16_t k = 1; k <= n; ++k)
    if (at(k) < Locked.size() && Locked[at(k)])
      LockParameter(k, r.ParamIndex, atPos, r.FreeCount, Start[at(k)], values);
  r.Params = Start;
  if (r.FreeCount <= 0) {
    r.NoFreeParameters = true;
    return r;
  }
  std::vector<double> s(at(n) + 1, 0.0);
  for (std::int16_t k = 1; k <= n; ++k) s[at(r.ParamIndex[at(k)])] = Start[at(k)];
  const auto m = static_cast<std::int16_t>(r.FreeCount + 1);
  Matrix vertices(n, m);
  std::vector<double> vertexValues(at(m) + 1, 0.0);
  BuildSimplex(vertices, vertexValues, s, r, Data, Model, -1);

  // A converged run may have stopped on a simplex flattened into a valley: it is restarted from
  // its best point with a fresh simplex of unit steps, within the same budget, until a restart
  // no longer lowers the sum by more than the convergence tolerance. A drop below kSumRounding
  // of the sum is the rounding of the sum itself and counts as none; a restart for which the
  // budget holds no more than its fresh simplex is not begun, the run having converged.
  constexpr double kTolerance = 1e-30;
  constexpr double kSumRounding = 1e-13;
  DisplayPace pace;
  SimplexOutcome outcome;
  r.BestVertex = s;
  double bestValue = std::numeric_limits<double>::infinity();
  int restarts = 0;
  bool separated = false;
  for (;;) {
    outcome = MinimiseSimplex(vertices, vertexValues, r.FreeCount, r.ParamIndex, n, values,
                              kTolerance, r.EvalCount, kMaxSimplexEvaluations, Data, Model,
                              StopRequest, Display, pace);
    std::int16_t best = 1;
    for (std::int16_t v = 2; v <= m; ++v)
      if (vertexValues[at(v)] < vertexValues[at(best)]) best = v;
    const double previous = bestValue;
    if (vertexValues[at(best)] < bestValue || restarts == 0) {
      bestValue = vertexValues[at(best)];
      for (std::int16_t j = 1; j <= n; ++j) r.BestVertex[at(j)] = vertices(j, best);
    }
    if (outcome.Error != nullptr || outcome.BudgetReached || StopRequest != 0) break;
    // A restart from separated rates that found nothing better is followed by a plain one.
    const bool gained = previous - bestValue > std::max(kTolerance, kSumRounding * bestValue);
    if (restarts > 0 && !gained && !separated) break;
    if (r.EvalCount + m >= kMaxSimplexEvaluations) break;
    ++restarts;
    std::vector<double> from = r.BestVertex;
    separated = (restarts == 1 || gained) && Model == "Exponential" && SeparateMetRates(from, r);
    BuildSimplex(vertices, vertexValues, from, r, Data, Model, 0);
    r.EvalCount = static_cast<std::int16_t>(r.EvalCount + m);
  }
  r.BudgetReached = outcome.BudgetReached;
  if (Notice != nullptr) {
    if (outcome.BudgetReached && Notice->Shown) outcome.BudgetReached = false;
    Notice->Shown = r.BudgetReached;
  }
  ReportSimplexOutcome(outcome);
  for (std::int16_t k = 1; k <= n; ++k) r.Params[at(k)] = r.BestVertex[at(r.ParamIndex[at(k)])];
  return r;
}

bool RunDeviations(const FitRunResult& Run, const FitData& Data, std::string_view Model,
                   std::vector<double>& ByParameter) {
  if (Run.EvalCount < 1 || Run.BestVertex.empty()) return false;
  std::vector<double> byPosition;
  if (StandardDeviations(Run.BestVertex, Run.ParamIndex, Run.FreeCount, Run.ParamCount, byPosition,
                         Data, Model) != -1)
    return false;
  ByParameter.assign(at(Run.ParamCount) + 1, 0.0);
  for (std::int16_t k = 1; k <= Run.ParamCount; ++k) {
    const std::size_t p = at(Run.ParamIndex[at(k)]);
    ByParameter[at(k)] = p < byPosition.size() ? byPosition[p] : 0.0;
  }
  return true;
}

}  // namespace fit
