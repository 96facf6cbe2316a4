#pragma once
// A user formula compiled as the current one, for the fit tests that run the "Custom" model.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fit/fit_state.h"
#include "fit/formula_compiler.h"

namespace fxtest {

// Compiles `text` with the parameter names (1-based, names[0] unused) as formula 1, the current
// one; a failure to compile fails the test.
inline void UseFormula(const std::string& text, const std::vector<std::string>& names) {
  fit::UserFormula f;
  f.Formula = text;
  f.ParamName = names;
  f.NbParam = static_cast<std::int16_t>(names.size() - 1);
  fit::gFormulas = {fit::UserFormula{}, f};
  fit::gFormulaCount = fit::gCurrentFormula = 1;
  std::string token;
  std::int16_t error = 0, syntax = 0;
  fit::CompileFormula(token, error, syntax);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(syntax, 0);
}

}  // namespace fxtest
