#pragma once
// The analysis window's side of the fits without its widgets: preparing the fit record of the
// active trace between vertical lines 0 and 2 (range, scale, origin, automatic estimates, start
// values), and the curve, residuals and straight-line part of a drawn fit.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis_fields.h"
#include "data/plot_set.h"
#include "fit/fit_session.h"

namespace analysis {

// The most samples a fit takes.
inline constexpr std::int32_t kMaxFitSamples = 8000;

// What the preparation looks at besides the traces.
struct FitView {
  bool linesOn = false;
  data::AxisRange range;          // displayed limits
  std::int16_t fitTraceSlot = 0;  // slot of the fit curve, 0 none
};

// A session of the model for a fit window about to open. A built-in model starts from the
// parameters of the last drawn fit of its model while one is drawn (the preparation then keeps
// them), from none otherwise.
fit::FitSession NewFitSession(fit::FitModel model);

// Fills the session's record with the samples between lines 0 and 2 (X - X0, Y / S), its scale
// and origin, and for the built-in models the estimates and the start values; sets FittedSlot.
// On a refusal the message is returned and the session and the estimates are unchanged.
std::string PrepareFit(fit::FitSession& session, const data::PlotSet& set, AnalysisFields& fields,
                       const FitView& view);

// The values of a drawn fit: the model's straight line (in the trace's X), the curve over
// samples first..last of the fitted slot, and the residuals.
struct FitCurve {
  std::vector<double> X = std::vector<double>(1, 0.0);
  std::vector<double> Y = std::vector<double>(1, 0.0);         // the curve
  std::vector<double> Residual = std::vector<double>(1, 0.0);  // trace minus curve
  std::int32_t Count = 0;
  // The drawn parameters in the trace's units, rounded to single precision where it holds
  // them: amplitudes and rates 1..10, the straight line, the second order's a, b, c, d.
  std::array<double, 11> Amplitude{};
  std::array<double, 11> Rate{};
  double Slope = 0;
  double Offset = 0;
  std::array<double, 4> Order2{};
};
// Takes the session's parameters into the fields (FitExpCount, amplitudes, rates, base line 1,
// gOrder2FitValues, gCustomFitPrevious, the last drawn records and flags) and computes the curve.
FitCurve DrawnFit(const fit::FitSession& session, const data::PlotSet& set, AnalysisFields& fields);

}  // namespace analysis
