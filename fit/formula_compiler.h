#pragma once
// Compilation of the current user formula into code rows.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fit {

// The compiled current formula. Rows and constants are 1-based (index 0 unused).
struct FormulaCode {
  std::vector<std::array<std::int16_t, 3>> CodeRows;  // Opcode, Left, Right
  std::int16_t RowCount = 0;                          // 0: nothing compiled
  std::int16_t NextRow = 0;
  std::vector<double> Constants;
  std::int16_t ConstantCount = 0;
  std::vector<double> NodeValues;
};

// Compiles gFormulas(gCurrentFormula).Formula into gFormulaCode. errorCode: 0 tokens accepted,
// 1 unbalanced parentheses, 2 unknown word (returned in token), 3 no current formula or an empty
// formula. syntaxError is -1 when the tokens do not form a formula.
void CompileFormula(std::string& token, std::int16_t& errorCode, std::int16_t& syntaxError);

}  // namespace fit
