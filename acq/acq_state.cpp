#include "acq/acq_state.h"

namespace acq {

void ResetAcqState() {
  gMeterBaseLineValue = 0;
  gMeterBlankValue = 0;
  gMeterSubtractBlank = 0;
  spectro::gChannelReferences = spectro::ChannelReferences{};
  spectro::gHighVoltage = {};
  gScopeSettings = ScopeSettings{};
  gScopeFormParam = 0;
  gAnisotropyCalibration = AnisotropyCalibration{};
  gCdCalibration = CdCalibration{};
  gZel250Settings = Zel250AdaptorSettings{};
  gOffset10V = 0;
  gAnisotropyGFactor = 0;
  gAcquisitionBusy = 0;
  gSavedHighVoltage = {};
  gHighVoltageOn = 0;
  gHVProtectionActive = {};
  gAdaptorAutoHV = 0;
  gJ810Pending.clear();
  gAdaptorConfigWord = 0;
  gAdaptorDacCache = {};
  gVoltmeterActive = 0;
  gVoltmeter = VoltmeterState{};
  gVoltmeterPanel = VoltmeterPanel{};
  gAutoHvLastVoltage = {};
  gLiveMean = {};
  gLiveMeanCount = 0;
}

}  // namespace acq
