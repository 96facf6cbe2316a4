#pragma once
// The spectrum scan's keys of the profile.

namespace spectra {

// Profile section Spectrometer: the scan set-up of both monochromators (gScanSettings), the
// spectra window's FormParam and the ZEL-450 shutter mode.
void WriteScanSettings();

}  // namespace spectra
