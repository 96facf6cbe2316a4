#include "spectra/spectra_state.h"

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
