#include "spectra/spectra_state.h"
#include "platform/process_reset.h"

namespace spectra {

void ResetSpectraState() {
  gSpectraFormParam = 0;
  gSpectraClearPlots = 0;
  gSpectraClearBlank = 0;
  gSpectraClearBaseLine = 0;
  gBaseLineDone = 0;
  gBaseLineMode = 0;
  gScanStopRequest = 0;
  gTriggerWait = 0;
}

}  // namespace spectra

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_spectra = [] {
  platform::RegisterResettable("spectra state", platform::kResetModes, &spectra::ResetSpectraState);
  platform::RegisterHooks<spectra::gShowScanSetup>("spectra::gShowScanSetup",
                                                   platform::kResetModes);
  return true;
}();
