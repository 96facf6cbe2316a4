#include "scankin/scankin_state.h"
#include "platform/process_reset.h"

namespace scankin {

bool ReferenceAvailable() {
  return gReferenceRecorded != 0 && gReferenceSpectrum.RefPointCount > 0;
}

void ResetScankinState() {
  gGlobalModeSettings = GlobalModeSettings{};
  gReferenceSpectrum = ReferenceSpectrum{};
  gReferenceRecorded = 0;
}

}  // namespace scankin

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_scankin = [] {
  platform::RegisterResettable("scankin state", platform::kResetModes, &scankin::ResetScankinState);
  return true;
}();
