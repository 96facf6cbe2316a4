#include "fit/fit_run.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "fit/formula_compiler.h"

namespace fit {

namespace {

// Rates closer than this (relative) count as met; a met pair restarts this factor apart.
constexpr double kMetRates = 1e-2;
constexpr double kRateSpread = 1.5;
// Derivatives of two parameters whose cosine is within this of 1 (or -1) move the model alike.
constexpr double kParallel = 1e-6;
// Each edge of a restart's simplex alone raises the linearised sum by this share of the sum at its
// centre: small, so that near the minimum the simplex starts at the scale of what is left to
// gain; its expansions make it grow where more is.
constexpr double kEdgeRise = 1e-3;
// The dampings tried for the step to the minimum of the linearised fit, as shares of the
// diagonal added to it; the lowest sum among them is taken.
constexpr double kDampings[] = {0.0, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1.0};

// Evaluations of a restart's set-up, at most, with F free parameters: the curvature (2F + 1),
// the start point, the damped linearised steps and F new vertices.
int RestartCost(std::int16_t f) {
  return 3 * f + 2 + static_cast<int>(std::size(kDampings));
}
// And of looking for met parameters of a user formula (their derivatives).
int SeparationCost(std::int16_t f, std::string_view model) {
  return model == "Custom" ? 2 * f : 0;
}

std::size_t at(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// Two values closer than kMetRates (relative) have met.
bool Met(double a, double b) {
  return std::fabs(a - b) <= kMetRates * std::max(std::fabs(a), std::fabs(b));
}

// The start simplex around s: vertex v = s with 1 added at free position v, the last vertex s.
// With showErrors, the first vertex whose objective fails shows its error (one box, not one per
// vertex). False when every vertex failed.
bool BuildSimplex(Matrix& vertices, std::vector<double>& values, const std::vector<double>& s,
                  const FitRunResult& r, const FitData& data, std::string_view model,
                  std::int16_t showErrors) {
  const std::int16_t n = r.ParamCount;
  bool anyGood = false;
  for (std::int16_t v = 1; v <= r.FreeCount + 1; ++v) {
    for (std::int16_t j = 1; j <= n; ++j) vertices(j, v) = s[at(j)];
    if (v <= r.FreeCount) vertices(v, v) += 1.0;
    values[at(v)] = SumOfSquares(vertices.Column(v), r.ParamIndex, n, data, model, showErrors);
    if (values[at(v)] < kFailedObjective)
      anyGood = true;
    else
      showErrors = 0;
  }
  return anyGood;
}

// The data's own sum of squares, in the objective's units.
double DataSquares(const FitData& data) {
  const double f = ResidualFactor(data);
  double sum = 0;
  for (std::int32_t i = 1; i <= data.PointCount && at(i) < data.Y.size(); ++i)
    sum += (data.Y[at(i)] * f) * (data.Y[at(i)] * f);
  return sum;
}

}  // namespace

void ChooseSumScale(FitData& Data, bool Formula) {
  constexpr double kSmallData = 1e-3;
  const std::int32_t n = std::min<std::int32_t>(Data.PointCount,
                                                static_cast<std::int32_t>(Data.Y.size()) - 1);
  const double M = std::fabs(Data.Scale) * MaxAbsValue(Data.Y, 1, n);
  const bool huge = !Formula && !std::isfinite(1e4 * n * M * M);
  Data.SumScale = std::isfinite(M) && M > 0 && (huge || M < kSmallData) ? M : 0;
}

namespace {

// The data's own sum of squares overflows: so would every residual sum near them.
bool TooLargeToSquare(const FitData& data) {
  return !std::isfinite(DataSquares(data));
}

// Samples that are not numbers make every sum of squares fail whatever the parameters.
bool AllNumbers(const FitData& data) {
  if (!std::isfinite(data.Scale)) return false;
  for (std::int32_t i = 1; i <= data.PointCount; ++i) {
    if (at(i) >= data.X.size() || at(i) >= data.Y.size()) break;
    if (!std::isfinite(data.X[at(i)]) || !std::isfinite(data.Y[at(i)])) return false;
  }
  return true;
}

// A user formula whose evaluation fails at every sample gives the same (zero) model whatever the
// parameters: nothing to fit.
bool FormulaFailsEverywhere(const FitData& data, const std::vector<double>& s,
                            const std::vector<std::int16_t>& index) {
  bool any = false;
  for (std::int32_t i = 1; i <= data.PointCount && at(i) < data.X.size(); ++i) {
    std::int16_t failed = 0;
    EvaluateFormula(data.X[at(i)], s, index, failed);
    if (failed == 0) return false;
    any = true;
  }
  return any;
}

// A = L L' for a symmetric positive matrix, its diagonal raised by the smallest of a few relative
// shifts that lets the factorisation through (a parameter the data do not determine, such as one
// of two met rates, makes A singular). False when none does.
bool ShiftedCholesky(const Matrix& a, std::int16_t f, Matrix& l, double least = 1e-12) {
  l = Matrix(f, f);
  for (double shift = least; shift <= 100 * least + 1e-2; shift *= 100) {
    bool factored = true;
    for (std::int16_t j = 1; j <= f && factored; ++j) {
      double d = a(j, j) * (1 + shift);
      for (std::int16_t k = 1; k < j; ++k) d -= l(j, k) * l(j, k);
      factored = d > 0 && std::isfinite(d);
      if (!factored) break;
      l(j, j) = std::sqrt(d);
      for (std::int16_t i = j + 1; i <= f; ++i) {
        double e = a(i, j);
        for (std::int16_t k = 1; k < j; ++k) e -= l(i, k) * l(j, k);
        l(i, j) = e / l(j, j);
      }
    }
    if (factored) return true;
  }
  return false;
}

// Where and how a restart begins, from the linearised fit at its start point s: with A = J'J (J
// the derivatives of the scaled model) and A = L L', Centre is the minimum of the linearised fit,
// s + d with (A + damping diag(A)) d = J'r (r the residuals), at the damping of kDampings that
// gives the lowest sum, or s itself when none gives a lower sum than s.
struct RestartPlan {
  std::vector<double> Centre;
  double CentreSum = 0;
  double StartSum = 0;
  Matrix L;
};

// False when the curvature at s is not to be had.
bool PlanRestart(RestartPlan& plan, const std::vector<double>& s, const FitRunResult& r,
                 const FitData& data, std::string_view model, std::int16_t& evalCount) {
  const std::int16_t n = r.ParamCount;
  const std::int16_t f = r.FreeCount;
  Matrix a;
  std::vector<double> g;
  if (NormalMatrix(s, r.ParamIndex, f, n, data, model, a, &g) != nullptr) return false;
  evalCount = static_cast<std::int16_t>(evalCount + 2 * f + 1);
  // A parameter that does not move the model gets a unit curvature, for the factorisation.
  for (std::int16_t j = 1; j <= f; ++j)
    if (!(a(j, j) > 0)) a(j, j) = 1.0;
  if (!ShiftedCholesky(a, f, plan.L)) return false;
  plan.Centre = s;
  plan.StartSum = plan.CentreSum = SumOfSquares(s, r.ParamIndex, n, data, model, 0);
  ++evalCount;
  std::vector<double> d(at(f) + 1, 0.0);
  std::vector<double> moved = s;
  Matrix damped;
  for (double damping : kDampings) {
    if (!ShiftedCholesky(a, f, damped, std::max(damping, 1e-12))) continue;
    // d from L y = g, L' d = y.
    for (std::int16_t j = 1; j <= f; ++j) {
      double t = g[at(j)];
      for (std::int16_t k = 1; k < j; ++k) t -= damped(j, k) * d[at(k)];
      d[at(j)] = t / damped(j, j);
    }
    for (std::int16_t j = f; j >= 1; --j) {
      double t = d[at(j)];
      for (std::int16_t k = j + 1; k <= f; ++k) t -= damped(k, j) * d[at(k)];
      d[at(j)] = t / damped(j, j);
    }
    for (std::int16_t j = 1; j <= f; ++j) moved[at(j)] = s[at(j)] + d[at(j)];
    const double movedSum = SumOfSquares(moved, r.ParamIndex, n, data, model, 0);
    ++evalCount;
    if (movedSum < plan.CentreSum) {
      plan.Centre = moved;
      plan.CentreSum = movedSum;
    }
  }
  return plan.StartSum < kFailedObjective;
}

// The restart's simplex around the plan's centre, shaped by the curvature: vertex v lies at e_v
// from the centre with L' e_v = sqrt(rise) u_v, so each edge alone raises the linearised sum by
// rise and the edges are conjugate; the last vertex is the centre. The simplex's steps do not
// depend on the coordinates it is given in, so in a long narrow valley (strongly correlated
// parameters, as in multi-exponential fits) it steps as in a round one instead of creeping along
// the valley. False when an edge is not finite.
bool CurvatureSimplex(Matrix& vertices, std::vector<double>& values, const RestartPlan& plan,
                      const FitRunResult& r, const FitData& data, std::string_view model,
                      std::int16_t& evalCount) {
  const std::int16_t n = r.ParamCount;
  const std::int16_t f = r.FreeCount;
  const double step = std::sqrt(kEdgeRise * plan.CentreSum);
  if (!(step > 0)) return false;
  std::vector<double> e(at(f) + 1);
  for (std::int16_t v = 1; v <= f; ++v) {
    // Back substitution of L' e = step u_v.
    for (std::int16_t j = f; j >= 1; --j) {
      double t = j == v ? step : 0.0;
      for (std::int16_t k = j + 1; k <= f; ++k) t -= plan.L(k, j) * e[at(k)];
      e[at(j)] = t / plan.L(j, j);
    }
    for (std::int16_t j = 1; j <= f; ++j)
      if (!std::isfinite(e[at(j)])) return false;
    for (std::int16_t j = 1; j <= n; ++j)
      vertices(j, v) = plan.Centre[at(j)] + (j <= f ? e[at(j)] : 0.0);
  }
  for (std::int16_t j = 1; j <= n; ++j) vertices(j, f + 1) = plan.Centre[at(j)];
  for (std::int16_t v = 1; v <= f; ++v)
    values[at(v)] = SumOfSquares(vertices.Column(v), r.ParamIndex, n, data, model, 0);
  values[at(f + 1)] = plan.CentreSum;
  evalCount = static_cast<std::int16_t>(evalCount + f);
  return true;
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
      if (!Met(ki, kj)) continue;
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

// A user formula does not say which of its parameters are rates and which go with them. Two free
// parameters that have met, and that move the model alike (their derivatives parallel), are
// taken for such a pair: the formula then describes one term twice. Other pairs of free
// parameters whose derivatives point the same way are that term's shares (its amplitudes, say):
// the model depends only on their sum, which is shared equally, leaving the model as it is. The
// met pair then moves a factor kRateSpread apart either way, as the built-in model's rates do.
// True when a pair was separated; the derivatives cost 2F evaluations (SeparationCost).
bool SeparateMetParameters(std::vector<double>& p, const FitRunResult& r, const FitData& data,
                           std::string_view model, std::int16_t& evalCount) {
  const std::int16_t f = r.FreeCount;
  auto met = [&p](std::int16_t i, std::int16_t j) {
    return p[at(i)] + p[at(j)] != 0 && Met(p[at(i)], p[at(j)]);
  };
  bool anyMet = false;
  for (std::int16_t i = 1; i <= f && !anyMet; ++i)
    for (std::int16_t j = static_cast<std::int16_t>(i + 1); j <= f && !anyMet; ++j)
      anyMet = met(i, j);
  if (!anyMet) return false;
  Matrix a;
  if (NormalMatrix(p, r.ParamIndex, f, r.ParamCount, data, model, a, nullptr) != nullptr)
    return false;
  evalCount = static_cast<std::int16_t>(evalCount + SeparationCost(f, model));
  // Cosine of the angle between the derivatives of positions i and j.
  auto cosine = [&a](std::int16_t i, std::int16_t j) {
    const double d = std::sqrt(a(i, i) * a(j, j));
    return d > 0 ? a(i, j) / d : 0.0;
  };
  std::vector<bool> used(at(f) + 1, false);
  bool separated = false;
  for (std::int16_t i = 1; i <= f; ++i) {
    for (std::int16_t j = static_cast<std::int16_t>(i + 1); j <= f; ++j) {
      if (used[at(i)] || used[at(j)] || !met(i, j) || 1 - std::fabs(cosine(i, j)) > kParallel)
        continue;
      used[at(i)] = used[at(j)] = true;
      for (std::int16_t u = 1; u <= f; ++u) {
        for (std::int16_t v = static_cast<std::int16_t>(u + 1); v <= f; ++v) {
          if (used[at(u)] || used[at(v)] || 1 - cosine(u, v) > kParallel) continue;
          used[at(u)] = used[at(v)] = true;
          p[at(u)] = p[at(v)] = 0.5 * (p[at(u)] + p[at(v)]);
        }
      }
      const double m = 0.5 * (p[at(i)] + p[at(j)]);
      p[at(i)] = m / kRateSpread;
      p[at(j)] = m * kRateSpread;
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
  r.Refusal = DataRefusal(Data, Model, Start, Locked);
  if (r.Refusal != FitRefusal::None) return r;
  if (Model == "Custom" && FormulaFailsEverywhere(Data, s, r.ParamIndex)) {
    r.Refusal = FitRefusal::FormulaFails;
    return r;
  }
  const auto m = static_cast<std::int16_t>(r.FreeCount + 1);
  Matrix vertices(n, m);
  std::vector<double> vertexValues(at(m) + 1, 0.0);
  if (!BuildSimplex(vertices, vertexValues, s, r, Data, Model, -1)) {
    r.Refusal = FitRefusal::StartFails;
    return r;
  }

  // A converged run may have stopped on a simplex flattened into a valley, or, its convergence
  // test being on the spread of the vertex values alone, short of the minimum along a flat one.
  // It is restarted from its best point, within the same budget, with a fresh simplex shaped by
  // the curvature there and placed at the minimum of the linearised fit (CurvatureSimplex), while
  // that minimum lies lower by more than the sum's resolution or met rates were moved apart; and
  // the restarts stop when one no longer lowers the sum by more than that resolution. The
  // resolution is the convergence tolerance, kSumRounding of the sum (its own rounding), and
  // kModelRounding of the data's sum of squares (below it an exact model's residuals are the
  // rounding of the model values). A restart for which the budget holds no more than its set-up
  // is not begun, the run having converged.
  constexpr double kTolerance = 1e-30;
  constexpr double kSumRounding = 1e-13;
  constexpr double kModelRounding = 1e-26;
  const double dataSquares = DataSquares(Data);
  const auto resolution = [&](double sum) {
    return std::max({kTolerance, kSumRounding * sum, kModelRounding * dataSquares});
  };
  DisplayPace pace;
  SimplexOutcome outcome;
  r.BestVertex = s;
  double bestValue = std::numeric_limits<double>::infinity();
  int restarts = 0;
  bool separated = false;
  for (;;) {
    outcome = MinimiseSimplex(vertices, vertexValues, r.FreeCount, r.ParamIndex, n, values,
                              kTolerance, r.EvalCount, kMaxSimplexEvaluations, Data, Model,
                              StopRequest, Display, pace, kSumRounding);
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
    const bool gained = previous - bestValue > resolution(bestValue);
    if (restarts > 0 && !gained && !separated) break;
    if (r.EvalCount + RestartCost(r.FreeCount) + SeparationCost(r.FreeCount, Model) >=
        kMaxSimplexEvaluations)
      break;
    ++restarts;
    std::vector<double> from = r.BestVertex;
    separated = (restarts == 1 || gained) &&
                (Model == "Exponential" ? SeparateMetRates(from, r)
                 : Model == "Custom"    ? SeparateMetParameters(from, r, Data, Model, r.EvalCount)
                                        : false);
    RestartPlan plan;
    const bool planned = PlanRestart(plan, from, r, Data, Model, r.EvalCount);
    if (planned && !separated && !(plan.StartSum - plan.CentreSum > resolution(bestValue))) {
      if (plan.CentreSum < bestValue) {
        bestValue = plan.CentreSum;
        r.BestVertex = plan.Centre;
      }
      break;
    }
    if (!planned || !CurvatureSimplex(vertices, vertexValues, plan, r, Data, Model, r.EvalCount)) {
      BuildSimplex(vertices, vertexValues, from, r, Data, Model, 0);
      r.EvalCount = static_cast<std::int16_t>(r.EvalCount + m);
    }
  }
  r.BudgetReached = outcome.BudgetReached;
  if (Notice != nullptr) {
    if (outcome.BudgetReached && Notice->Shown) outcome.BudgetReached = false;
    Notice->Shown = r.BudgetReached;
  }
  ReportSimplexOutcome(outcome);
  for (std::int16_t k = 1; k <= n; ++k) r.Params[at(k)] = r.BestVertex[at(r.ParamIndex[at(k)])];
  r.Sum = SumOfSquares(r.BestVertex, r.ParamIndex, n, Data, Model, 0);
  return r;
}

FitRefusal DataRefusal(const FitData& Data, std::string_view Model,
                       const std::vector<double>& Values, const std::vector<bool>& Locked) {
  if (!AllNumbers(Data)) return FitRefusal::NotNumbers;
  if (TooLargeToSquare(Data)) return FitRefusal::TooLarge;
  return UndeterminedWithoutVariation(Data, Model, Values, Locked) ? FitRefusal::WithoutVariation
                                                                   : FitRefusal::None;
}

std::string_view FitRefusalText(FitRefusal Refusal) {
  switch (Refusal) {
    case FitRefusal::NotNumbers:
      return "The trace holds values that are not numbers.";
    case FitRefusal::TooLarge:
      return "The trace holds values too large to be squared.";
    case FitRefusal::FormulaFails:
      return "The formula cannot be evaluated over the range.";
    case FitRefusal::WithoutVariation:
      return kWithoutVariationText;
    case FitRefusal::None:
    case FitRefusal::StartFails:
      break;
  }
  return {};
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
