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

namespace analysis {

enum class FitKind { Order2, Exponential, Custom };

// The most samples a fit takes.
inline constexpr std::int32_t kMaxFitSamples = 8000;

// What the preparation looks at besides the traces.
struct FitView {
  bool linesOn = false;
  data::AxisRange range;          // displayed limits
  std::int16_t fitTraceSlot = 0;  // slot of the fit curve, 0 none
};

// Fills the record of the kind (gOrder2Fit, gExpFit or gCustomFit) with the samples between
// lines 0 and 2 (X - X0, Y / S), its scale and origin, the estimates and the start values, and
// sets gFitModel and FittedSlot. On a refusal the message is returned and the record, the model
// and the estimates are unchanged.
std::string PrepareFit(FitKind kind, const data::PlotSet& set, AnalysisFields& fields,
                       const FitView& view);

// The values of a drawn fit: the model's straight line (in the trace's X), the curve over
// samples first..last of the fitted slot, and the residuals.
struct FitCurve {
  std::vector<double> X = std::vector<double>(1, 0.0);
  std::vector<double> Y = std::vector<double>(1, 0.0);         // the curve
  std::vector<double> Residual = std::vector<double>(1, 0.0);  // trace minus curve
  std::int32_t Count = 0;
};
// Takes the drawn parameters of the model into the fields (FitExpCount, amplitudes, rates, base
// line 1, gOrder2FitValues, gCustomFitPrevious, the drawn flags) and computes the curve.
FitCurve DrawnFit(const std::string& model, const data::PlotSet& set, AnalysisFields& fields);

}  // namespace analysis
