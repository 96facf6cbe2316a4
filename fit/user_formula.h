#pragma once
// One user formula y = f(x) with named, lockable parameters.

#include <cstdint>
#include <string>
#include <vector>

namespace fit {

// The parameter arrays are 1-based (index 0 unused); an empty array has no element.
struct UserFormula {
  std::string Name;
  std::string Formula;   // the expression in x and the parameter names
  std::string Comments;  // lines joined by CR LF
  std::int16_t NbParam = 0;
  std::vector<std::string> ParamName;
  std::vector<double> ParamValue;
  std::vector<std::int16_t> ParamLocked;  // -1: held fixed in a fit
};

}  // namespace fit
