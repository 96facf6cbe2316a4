/*
 * Copies the scan set-up from global state into the profile, one key per value. Values kept per
 * monochromator are written in a loop, the shared ones once after it. A field reaches the profile
 * only if it has its own line here.
 */
#include "spectra/spectra_settings_file.h"

#include "core/app_state.h"
#include "core/settings_access.h"
#include "spectra/spectra_state.h"
#include "spectro/spectro_state.h"

namespace spectra {

void WriteScanSettings() {
  constexpr const char* kSpectrometer = "Spectrometer";
  const std::string& p = core::gProfilePath;
  const auto& scan = spectro::gScanSettings;
  for (int n = 0; n <= 1; ++n) {
    const auto i = static_cast<std::size_t>(n);
    // The array index is also the key's suffix, so element 0 of UpperEnd goes to UpperEnd0 and
    // element 1 to UpperEnd1.
    const std::string k = std::to_string(n);
    core::WriteIniValue(kSpectrometer, "UpperEnd" + k, scan.UpperEnd[i], p);
    core::WriteIniValue(kSpectrometer, "LowerEnd" + k, scan.LowerEnd[i], p);
    core::WriteIniValue(kSpectrometer, "AcquisitionDuration" + k, scan.AcquisitionDuration[i], p);
    core::WriteIniValue(kSpectrometer, "ScanRepeat" + k, scan.ScanRepeat[i], p);
    core::WriteIniValue(kSpectrometer, "FixedWavelength" + k, scan.FixedWavelength[i], p);
    core::WriteIniValue(kSpectrometer, "FixedWavelengthNb" + k, scan.FixedWavelengthNb[i], p);
    core::WriteIniValue(kSpectrometer, "FixedWavelengthStep" + k, scan.FixedWavelengthStep[i], p);
  }
  core::WriteIniValue(kSpectrometer, "Mode", scan.Mode, p);
  core::WriteIniValue(kSpectrometer, "Reference", scan.Reference, p);
  // The spelling of the key is part of the profile's format: under another name, values already
  // saved would no longer be found.
  core::WriteIniValue(kSpectrometer, "ScannigMonochromator", scan.ScannigMonochromator, p);
  core::WriteIniValue(kSpectrometer, "FixedMonochromator", scan.FixedMonochromator, p);
  core::WriteIniValue(kSpectrometer, "Trigger", scan.Trigger, p);
  core::WriteIniValue(kSpectrometer, "FormParam", gSpectraFormParam, p);
  core::WriteIniValue(kSpectrometer, "ShutterMode", spectro::gZel450ShutterMode, p);
  core::WriteIniValue(kSpectrometer, "RecordHV", scan.RecordHV, p);
}

}  // namespace spectra
