#include "acq/acq_state.h"

namespace acq {

void ResetAcqState() {
  gScopeSettings = ScopeSettings{};
  gScopeFormParam = 0;
  gChannelReferences = ChannelReferences{};
  gAnisotropyCalibration = AnisotropyCalibration{};
  gCdCalibration = CdCalibration{};
  gZel250Settings = Zel250AdaptorSettings{};
  gOffset10V = 0;
  gAnisotropyGFactor = 0;
  gAcquisitionBusy = 0;
  gHighVoltage = {};
  gSavedHighVoltage = {};
  gHighVoltageOn = 0;
  gHVProtectionActive = {};
  gAdaptorAutoHV = 0;
  gJ810Pending.clear();
}

}  // namespace acq
