// Any text as a user formula: compiling never crashes or loops, a refused formula leaves nothing
// compiled, and an accepted one evaluates to a finite value or a reported failure (0, flag -1),
// the same point by point and over a block of points.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fit/formula_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  const std::vector<std::string> names{"", "a", "b", "k"};
  fit::FormulaCode code;
  std::string token;
  std::int16_t error = 0, syntax = 0;
  fit::CompileFormulaText(text, names, 3, code, token, error, syntax);
  if (error != 0 || syntax != 0) {
    if (code.RowCount != 0) std::abort();
    return 0;
  }
  const std::vector<double> values{0, 1.5, -2, 0.25};
  const std::vector<std::int16_t> index{0, 1, 2, 3};
  const double xs[] = {-3, -1, 0, 0.5, 1, 2, 700};
  double block[7];
  fit::EvaluateFormulaPoints(code, xs, 7, values, index, block);
  for (int i = 0; i < 7; ++i) {
    std::int16_t failed = 1;
    const double v = fit::EvaluateFormula(code, xs[i], values, index, failed);
    if (!std::isfinite(v) || (failed != 0 && v != 0) || (failed != 0 && failed != -1)) std::abort();
    if (v != block[i]) std::abort();
  }
  return 0;
}
