#include "scankin/scankin_state.h"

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
