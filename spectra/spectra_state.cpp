#include "spectra/spectra_state.h"

namespace spectra {

void ResetSpectraState() {
  gSpectraFormParam = 0;
  gMeterBaseLineValue = 0;
  gMeterBlankValue = 0;
  gMeterSubtractBlank = 0;
}

}  // namespace spectra
