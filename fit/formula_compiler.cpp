#include "fit/formula_compiler.h"

#include "fit/fit_state.h"

namespace fit {

// Until the formula compiler is built, nothing is compiled: the code stays empty, so an
// evaluation gives 0. The checks for a missing current formula are already those of the
// compiler.
void CompileFormula(std::string& token, std::int16_t& errorCode, std::int16_t& syntaxError) {
  token.clear();
  syntaxError = 0;
  gFormulaCode.RowCount = 0;
  const bool current = gFormulaCount >= 1 && gCurrentFormula >= 1 &&
                       gCurrentFormula <= gFormulaCount &&
                       static_cast<std::size_t>(gCurrentFormula) < gFormulas.size();
  if (!current || gFormulas[static_cast<std::size_t>(gCurrentFormula)].Formula.empty()) {
    errorCode = 3;
    return;
  }
  errorCode = 0;
}

}  // namespace fit
