#include "titrator/titrator_state.h"

namespace titrator {

void ResetTitratorState() {
  gAutoTitration = AutoTitration{};
  gTitratorRunOpen = 0;
  gPeltierTemperature = 0;
  gTitratorMode = 0;
  gPushFlowRate = 100;
  gPullFlowRate = 100;
}

}  // namespace titrator
