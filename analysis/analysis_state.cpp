#include "analysis/analysis_state.h"
#include "analysis/analysis_traces.h"
#include "platform/process_reset.h"

namespace analysis {

void ResetAnalysisState() {
  gExpFitDrawn = 0;
  gOrder2FitDrawn = 0;
  gThermalTransfer = ThermalTransfer{};
  gExpAutoEstimate = {};
  gExpStartMode.clear();
  gOrder2AutoEstimate = {};
  gOrder2StartMode.clear();
  gOrder2FitValues = {};
  gPadeLaplaceBaseline = {};
  gExtract = ExtractChoice{};
}

}  // namespace analysis

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_analysis = [] {
  platform::RegisterResettable("analysis state", platform::kResetWindows,
                               &analysis::ResetAnalysisState);
  platform::RegisterResettable("analysis fit state", platform::kResetWindows,
                               &analysis::ResetSharedFitState);
  return true;
}();
