// Writers of the system settings file fxsys.ini: calibrations, monochromator offsets, the
// spectrometer's serial port and the ZEL-450 motor. Its keys are read by ReadDeviceSettings.

#include "acq/acq_state.h"
#include "app/app_state.h"
#include "app/numeric.h"
#include "app/settings_access.h"
#include "app/settings_catalogue.h"
#include "spectro/spectro_state.h"

namespace app {

void WriteAnisotropyCalibration() {
  const std::string& s = gSystemSettingsPath;
  WriteIniValue("AnisotropySP", "m", acq::gAnisotropyCalibration.m, s);
  WriteIniValue("AnisotropySP", "n", acq::gAnisotropyCalibration.n, s);
  WriteIniValue("Spectrometer", "AnisotropyCalibration",
                spectro::gScanSettings.AnisotropyCalibration, s);
  WriteIniValue("GainOffset", "Tolerance", acq::gCdCalibration.Tolerance, s);
  WriteIniValue("GainOffset", "VOKmax", acq::gCdCalibration.VOKmax, s);
  WriteIniValue("GainOffset", "VOKmin", acq::gCdCalibration.VOKmin, s);
  WriteIniValue("GainOffset", "HTZEL450", acq::gCdCalibration.HTZEL450, s);
}

void WriteGainOffsetCalibration() {
  const std::string& s = gSystemSettingsPath;
  if (s.empty()) return;
  const acq::CdCalibration& cd = acq::gCdCalibration;
  WriteIniValue("GainOffset", "Tolerance", cd.Tolerance, s);
  WriteIniValue("GainOffset", "VOKmax", cd.VOKmax, s);
  WriteIniValue("GainOffset", "VOKmin", cd.VOKmin, s);
  WriteIniValue("GainOffset", "kDac0", cd.kDac0, s);
  WriteSingleList("GainOffset", "V1Offset",
                  std::vector<float>(cd.V1Offset.begin(), cd.V1Offset.end()), s);
  WriteIniValue("GainOffset", "HVCalibration", cd.HVCalibration, s);
  WriteIniValue("CD", "Etalonnage", cd.Etalonnage, s);
}

void WriteSpectrometerOffsets() {
  const std::string& s = gSystemSettingsPath;
  WriteIniValue("Spectrometer", "DeltaSteps0", spectro::gCalibrationOffset[0], s);
  WriteIniValue("Spectrometer", "DeltaSteps1", spectro::gCalibrationOffset[1], s);
  WriteIniValue("ZEL-250", "COM Number", spectro::gScanSettings.ComNumber, s);
}

void WriteMotorSettings() {
  const std::string& s = gSystemSettingsPath;
  WriteIniValue("Spectrometer", "UseEmissionMonochromator", spectro::gEmissionMonoPresent, s);
  WriteIniValue("Spectrometer", "Speedmotor", spectro::gMotorSpeedFactor, s);
  WriteIniValue("Spectrometer", "WavelengthByStep", FormatNumber(spectro::gWavelengthStep, "0.0#"),
                s);
}

}  // namespace app
