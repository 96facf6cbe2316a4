#include "fit/fit_run.h"

namespace fit {

namespace {
std::size_t at(std::int32_t i) {
  return static_cast<std::size_t>(i);
}
}  // namespace

FitRunResult RunFit(const FitData& Data, std::string_view Model, const std::vector<double>& Start,
                    const std::vector<bool>& Locked, const std::int16_t& StopRequest,
                    const SimplexDisplay& Display) {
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
  for (std::int16_t v = 1; v <= m; ++v) {
    for (std::int16_t j = 1; j <= n; ++j) vertices(j, v) = s[at(j)];
    if (v <= r.FreeCount) vertices(v, v) += 1.0;
    vertexValues[at(v)] = SumOfSquares(vertices.Column(v), r.ParamIndex, n, Data, Model, -1);
  }
  RunSimplex(vertices, vertexValues, r.FreeCount, r.ParamIndex, n, values, 1e-30, r.EvalCount, Data,
             Model, StopRequest, Display);
  std::int16_t best = 1;
  for (std::int16_t v = 2; v <= m; ++v)
    if (vertexValues[at(v)] < vertexValues[at(best)]) best = v;
  r.BestVertex.assign(at(n) + 1, 0.0);
  for (std::int16_t j = 1; j <= n; ++j) r.BestVertex[at(j)] = vertices(j, best);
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
