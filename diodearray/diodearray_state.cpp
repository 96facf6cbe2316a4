#include "diodearray/diodearray_state.h"

#include <algorithm>
#include "diodearray/diode_array_services.h"
#include "platform/process_reset.h"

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

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_diodearray = [] {
  platform::RegisterResettable("diodearray state", platform::kResetModes,
                               &diodearray::ResetDiodeArrayState);
  platform::RegisterHooks<diodearray::gInstalledDiodeArray>("diodearray::gInstalledDiodeArray",
                                                            platform::kResetModes);
  return true;
}();
