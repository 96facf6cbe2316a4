#include "fit/fit_state.h"

namespace fit {

void ResetFitState() {
  gSimplexOpen = gOrder2Open = gSplxOpen = 0;
  gSimplexWindow = gOrder2Window = gSplxWindow = 0;
  gFitModel.clear();
  gPadeLaplaceReady = 0;
  gPadeLaplaceExpCount = -1;
  gFitExtensionPoints = 0;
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
