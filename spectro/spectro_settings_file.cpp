/*
 * Saves the spectrometers' calibration and drive settings to the system settings file, taking the
 * values from the driver globals and, for part of the drive's, from the caller's record.
 */
#include "spectro/spectro_settings_file.h"

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/settings_access.h"
#include "spectro/spectro_state.h"

namespace spectro {

void WriteSpectrometerOffsets() {
  const std::string& s = core::gSystemSettingsPath;
  core::WriteIniValue("Spectrometer", "DeltaSteps0", gCalibrationOffset[0], s);
  core::WriteIniValue("Spectrometer", "DeltaSteps1", gCalibrationOffset[1], s);
  core::WriteIniValue("ZEL-250", "COM Number", gScanSettings.ComNumber, s);
}

void WriteMotorSettings(DriverRecord& found) {
  const std::string& s = core::gSystemSettingsPath;
  core::WriteIniValue("Spectrometer", "UseEmissionMonochromator", found.emissionMonoInUse, s);
  core::WriteIniValue("Spectrometer", "Speedmotor", found.speedFactor(), s);
  // The step comes from the global, not from found, so gWavelengthStep must be current before the
  // call.
  core::WriteIniValue("Spectrometer", "WavelengthByStep",
                      core::FormatNumber(gWavelengthStep, "0.0#"), s);
}

}  // namespace spectro
