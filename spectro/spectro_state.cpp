#include "spectro/spectro_state.h"

namespace spectro {

void ResetSpectroState() {
  gScanSettings = ScanSetup{};
  gCalibrationOffset = {};
  gCurrentWavelengths = {};
  gMotorSpeedFactor = 0;
  gEmissionMonoPresent = 0;
  gWavelengthStep = 0;
  gAcquisitionDurations = {};
  gCalibrationMonochromator = 0;
  gZel450ShutterMode = 0;
  gZel250Connected = 0;
  gJ810Connected = 0;
  gHighVoltage = {};
  gSavedHighVoltage = {};
  gHighVoltageOn = 0;
  gHVProtectionActive = {};
  gDekSetPresent = DekSetPresence{};
  gDekControl = DekControl{};
  gZel450AutoInit = 0;
}

}  // namespace spectro
