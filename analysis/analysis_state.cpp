#include "analysis/analysis_state.h"

namespace analysis {

void ResetAnalysisState() {
  gBaselineOpen = 0;
  gBaselineWindowIndex = 0;
  gExpFitDrawn = 0;
  gOrder2FitDrawn = 0;
  gThermalTransfer = ThermalTransfer{};
  gExpAutoEstimate = {};
  gExpStartMode.clear();
  gOrder2AutoEstimate = {};
  gOrder2StartMode.clear();
  gOrder2FitValues = {};
  gPadeLaplaceBaseline = {};
}

}  // namespace analysis
