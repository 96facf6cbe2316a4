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
  gAdaptorAutoHV = 0;
}

}  // namespace acq
