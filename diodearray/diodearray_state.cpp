#include "diodearray/diodearray_state.h"

#include <algorithm>

namespace diodearray {

float PixelWavelength(std::int32_t index) {
  const auto& table = gDad.PixelWavelengths;
  if (table.empty()) return 0.0f;
  const auto last = static_cast<std::int32_t>(table.size()) - 1;
  return table[static_cast<std::size_t>(std::clamp(index, 0, last))];
}

void ResetDiodeArrayState() {
  gDad = DiodeArrayState{};
  gOrvexConnected = 0;
}

}  // namespace diodearray
