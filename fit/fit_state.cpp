#include "fit/fit_state.h"
#include "platform/process_reset.h"

namespace fit {

void ResetFitState() {
  gSimplexOpen = gOrder2Open = gSplxOpen = 0;
  gSimplexWindow = gOrder2Window = gSplxWindow = 0;
  gPadeLaplaceReady = 0;
  gPadeLaplaceExpCount = -1;
  gFitExtensionPoints = 0;
  gFitOrigin = 0;
  gExpFitStart = gExpFitPrevious = gOrder2FitPrevious = ExpFitRecord{};
  gSimulationParams = SimulationParams{};
  gProcessingParams = ProcessingParams{};
  gFormulas.clear();
  gFormulaCount = 0;
  gCurrentFormula = 0;
  gFormulaCode = FormulaCode{};
  gCustomFitPrevious = CustomFitPrevious{};
  gDiffOpen = 0;
  gSimulationOpener = SimulationOpener{};
}

}  // namespace fit

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_fit = [] {
  platform::RegisterResettable("fit state", platform::kResetDrivers, &fit::ResetFitState);
  return true;
}();
