#include "spectra/spectra_data.h"

namespace spectra {

void SpectraData::clearBaseLine() {
  BaseLineValid = 0;
  BaseLineCount = 0;
  BaseLineX.assign(1, 0.0);
  BaseLineY.assign(1, 0.0);
}

void SpectraData::clearBlank() {
  BlankCount = 0;
  BlankX.assign(1, 0.0);
  BlankY.assign(1, 0.0);
}

}  // namespace spectra
