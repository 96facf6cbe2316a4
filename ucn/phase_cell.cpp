#include "ucn/phase_cell.h"

#include <algorithm>

#include "core/numeric.h"
#include "core/vb_text.h"

namespace ucn {

double PhaseCellValue(std::string_view cell) {
  const auto from = cell.find_first_not_of(" \t");
  if (from == std::string_view::npos) return 0;
  cell.remove_prefix(from);
  // The typed-number reader passes over blanks inside a number: the cell's number ends there.
  return core::TypedValue(cell.substr(0, cell.find_first_of(" \t\r\n")));
}

std::int32_t RoundedPhaseCell(std::string_view cell) {
  const double v = core::RoundHalfEven(PhaseCellValue(cell));
  return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace ucn
