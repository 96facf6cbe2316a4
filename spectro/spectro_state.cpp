#include "spectro/spectro_state.h"

namespace spectro {

void ResetSpectroState() {
  gJ810MeasurementPeriod = 0;
  gJ810MeasurementPoints = 0;
  gChannelReferences = ChannelReferences{};
  gHighVoltage = {};
  gScanSettings = ScanSetup{};
  gCalibrationOffset = {};
  gCurrentWavelengths = {};
  gMotorSpeedFactor = 0;
  gEmissionMonoPresent = 0;
  gWavelengthStep = 0;
  gAcquisitionDurations = {};
  gCalibrationMonochromator = 0;
  gZel450ShutterMode = 0;
  gDekSetPresent = DekSetPresence{};
  gZel250Connected = 0;
  gPMGainX10 = 0;
  gDekControl = DekControl{};
  gJ810Connected = 0;
  gZel450AutoInit = 0;
  gMotorDirection = {};
  gMotorSteps = {};
  gMonochromatorsReady = 0;
  gRefDiodeVoltage = 0;
  gCalibrationNegative = 0;
  gDetectionTickCount = 0;
  gFactoryTestOpen = 0;
  gJ810Meters = {};
}

}  // namespace spectro
