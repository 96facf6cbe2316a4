#include "fit/fit_state.h"

namespace fit {

void ResetFitState() {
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
