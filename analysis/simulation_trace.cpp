/*
 * Computes a trace from the simulation parameters: a level held until FlowTime, then the chosen
 * model's curve, plus noise if asked for. The samples are made first, then the header is filled
 * from them, and last the parameters go through the fit report to become the comment. Noise draws
 * come from a generator local to the call, so the same seed, parameters and formula repeat the
 * trace. The user model also reads the global formula state, which must be ready before the call.
 */
#include "analysis/simulation_trace.h"

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "fit/fit_report.h"
#include "fit/fit_state.h"
#include "fit/formula_compiler.h"

namespace analysis {

namespace {

// Uniform in (0, 1]: the logarithm of the noise never meets 0.
double UniformOpenZero(std::mt19937_64& rng) {
  return 1.0 - std::generate_canonical<double, 53>(rng);
}

}  // namespace

std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

data::DataSet SimulateTrace(const fit::SimulationParams& p, const std::string& xUnit,
                            const std::string& yUnit, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  const double rounded = core::RoundHalfEven(p.Points);
  // A count that rounds to 0 or less, or to 1e7 or more, gives an empty trace rather than a huge
  // allocation.
  const std::int32_t n = rounded > 0 && rounded < 1e7 ? static_cast<std::int32_t>(rounded) : 0;
  data::DataSet d;
  // Points are numbered from 1; element 0 is a filler that stays 0.
  d.X.assign(static_cast<std::size_t>(n) + 1, 0.0);
  d.Y.assign(static_cast<std::size_t>(n) + 1, 0.0);
  d.PointCount = n;

  // Formulas count from 1 too. A number outside the list leaves a null pointer, and the user model
  // is then 0 everywhere.
  const fit::UserFormula* formula =
      fit::gCurrentFormula >= 1 &&
              static_cast<std::size_t>(fit::gCurrentFormula) < fit::gFormulas.size()
          ? &fit::gFormulas[static_cast<std::size_t>(fit::gCurrentFormula)]
          : nullptr;
  const std::vector<double> params(p.FormulaParam.begin(), p.FormulaParam.end());
  std::vector<std::int16_t> index(11, 0);
  for (std::int16_t k = 1; k <= 10; ++k) index[static_cast<std::size_t>(k)] = k;
  auto user = [&](double x) {
    if (!formula) return 0.0;
    std::int16_t failed = 0;
    const double v = fit::EvaluateFormula(x, params, index, failed);
    // A failed or non-finite evaluation becomes 0, so one bad point does not spoil the trace.
    return failed != 0 || !std::isfinite(v) ? 0.0 : v;
  };

  const char model = p.Model;
  // The level before FlowTime is the curve's own value at x = 0, so the two parts join without a
  // jump. For 'e' with amplitudes 1, 0.5 and 0, slope 2, FlowTime 0.1 and offset 0, it is 1 + 0.5
  // + 0.2 = 1.7.
  double y0 = 0;
  switch (model) {
    case 'e':
      y0 = double(p.Ampl[1]) + p.Ampl[2] + p.Ampl[3] + double(p.Slope) * p.FlowTime + p.Offset;
      break;
    case 'o':
      y0 = double(p.Order2B) + p.Order2C;
      break;
    case 'u':
      y0 = user(0);
      break;
    default:
      break;
  }

  for (std::int32_t i = 1; i <= n; ++i) {
    // Computed from the index rather than by adding steps, so rounding errors do not pile up along
    // the trace.
    const float X = static_cast<float>(i - 1) * p.XStep + p.FirstX;
    double y = y0;
    if (X >= p.FlowTime) {
      const double x = double(X) - p.FlowTime;
      switch (model) {
        case 'e':
          // The straight line runs on X itself, while the exponentials decay from FlowTime; y0
          // takes the slope at FlowTime to match.
          y = double(p.Slope) * X + p.Offset;
          for (int h = 1; h <= 3; ++h)
            y += p.Ampl[static_cast<std::size_t>(h)] *
                 core::SafeExp(-x * p.RateCte[static_cast<std::size_t>(h)]);
          break;
        case 'o': {
          std::int16_t flag = 0;
          y = double(p.Order2A) * x + p.Order2B +
              core::SafeDivide(p.Order2C, x * p.Order2D + 1, flag);
          break;
        }
        case 'u':
          y = user(x);
          break;
        default:
          y = 0;
      }
    }
    if (p.AddNoise != 0) {
      // Box-Muller: two uniform draws give one normal value of unit deviation, scaled by
      // NoiseAmpl. A u1 of 0 would make the logarithm infinite, hence the interval open at 0.
      const double u1 = UniformOpenZero(rng), u2 = UniformOpenZero(rng);
      y += std::sqrt(-2 * std::log(u1)) * p.NoiseAmpl * std::cos(6.2831853 * u2);
    }
    d.X[static_cast<std::size_t>(i)] = X;
    d.Y[static_cast<std::size_t>(i)] = y;
  }

  data::DataSetHeader& h = d.Header;
  h.XUnit = xUnit;
  h.YUnit = yUnit;
  h.FirstX = n > 0 ? static_cast<float>(d.X[1]) : 0;
  h.LastX = n > 0 ? static_cast<float>(d.X[static_cast<std::size_t>(n)]) : 0;
  h.PointCount = n;
  h.Decimation = 0;
  h.FileKind = data::kInNoFile;
  h.XAscending = -1;

  // The report lists the parameters that made the curve, not fitted ones, so it carries no
  // deviations. All three exponentials are passed on, even those of zero amplitude.
  fit::FitReportValues r;
  r.Model = std::string(1, model);
  r.ExpCount = 3;
  for (std::size_t k = 1; k <= 3; ++k) {
    r.Amplitude[k] = p.Ampl[k];
    r.Rate[k] = p.RateCte[k];
  }
  r.Slope = p.Slope;
  r.Offset = p.Offset;
  r.Order2 = {p.Order2A, p.Order2B, p.Order2C, p.Order2D};
  r.Formula = formula;
  r.FormulaValues = params;
  r.DeviationCount = 0;
  r.Origin = p.FlowTime;
  h.Comment = fit::FitReport(r);
  d.FileName = "Simulation";
  return d;
}

}  // namespace analysis
