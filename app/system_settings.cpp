// Writers of the system settings file fxsys.ini: calibrations, monochromator offsets, the
// spectrometer's serial port and the ZEL-450 motor. Its keys are read by ReadDeviceSettings.

#include "acq/acq_state.h"
#include "app/settings_catalogue.h"
#include "core/app_state.h"
#include "core/numeric.h"
#include "core/settings_access.h"
#include "spectro/spectro_state.h"

namespace app {

// The Tolerance, VOKmax and VOKmin keys are written by WriteGainOffsetCalibration too, from the
// same gCdCalibration fields, so for these three the order of the two calls makes no difference.
// Of the writers here, this is the one that stores HTZEL450.
void WriteAnisotropyCalibration() {
  const std::string& s = core::gSystemSettingsPath;
  core::WriteIniValue("AnisotropySP", "m", acq::gAnisotropyCalibration.m, s);
  core::WriteIniValue("AnisotropySP", "n", acq::gAnisotropyCalibration.n, s);
  core::WriteIniValue("Spectrometer", "AnisotropyCalibration",
                      spectro::gScanSettings.AnisotropyCalibration, s);
  core::WriteIniValue("GainOffset", "Tolerance", acq::gCdCalibration.Tolerance, s);
  core::WriteIniValue("GainOffset", "VOKmax", acq::gCdCalibration.VOKmax, s);
  core::WriteIniValue("GainOffset", "VOKmin", acq::gCdCalibration.VOKmin, s);
  core::WriteIniValue("GainOffset", "HTZEL450", acq::gCdCalibration.HTZEL450, s);
}

void WriteGainOffsetCalibration() {
  const std::string& s = core::gSystemSettingsPath;
  // With no settings path there is no file to write, and the call leaves everything as it was.
  if (s.empty()) return;
  const acq::CdCalibration& cd = acq::gCdCalibration;
  core::WriteIniValue("GainOffset", "Tolerance", cd.Tolerance, s);
  core::WriteIniValue("GainOffset", "VOKmax", cd.VOKmax, s);
  core::WriteIniValue("GainOffset", "VOKmin", cd.VOKmin, s);
  core::WriteIniValue("GainOffset", "kDac0", cd.kDac0, s);
  // All the offsets go under one key, in the order of the array; the copy is there because the
  // list is handed over as a vector of floats.
  core::WriteSingleList("GainOffset", "V1Offset",
                        std::vector<float>(cd.V1Offset.begin(), cd.V1Offset.end()), s);
  core::WriteIniValue("GainOffset", "HVCalibration", cd.HVCalibration, s);
  core::WriteIniValue("CD", "Etalonnage", cd.Etalonnage, s);
}

void WriteSpectrometerOffsets() {
  const std::string& s = core::gSystemSettingsPath;
  // The array index is part of the key name, one key for each offset, so a reader must use the
  // same numbering.
  core::WriteIniValue("Spectrometer", "DeltaSteps0", spectro::gCalibrationOffset[0], s);
  core::WriteIniValue("Spectrometer", "DeltaSteps1", spectro::gCalibrationOffset[1], s);
  core::WriteIniValue("ZEL-250", "COM Number", spectro::gScanSettings.ComNumber, s);
}

void WriteMotorSettings() {
  const std::string& s = core::gSystemSettingsPath;
  core::WriteIniValue("Spectrometer", "UseEmissionMonochromator", spectro::gEmissionMonoPresent, s);
  core::WriteIniValue("Spectrometer", "Speedmotor", spectro::gMotorSpeedFactor, s);
  // The step is stored as text with at least one decimal and at most two: 1 becomes 1.0 and 0.05
  // stays 0.05, while finer digits are not kept.
  core::WriteIniValue("Spectrometer", "WavelengthByStep",
                      core::FormatNumber(spectro::gWavelengthStep, "0.0#"), s);
}

}  // namespace app
