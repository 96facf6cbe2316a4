#include "titrator/titrator_state.h"

#include "titrator/peltier.h"

namespace titrator {

void ResetTitratorState() {
  gAutoTitration = AutoTitration{};
  gTitratorRunOpen = 0;
  gPeltierTemperature = 0;
  gPeltierSlope = 0;
  gPeltierOffset = 0;
  gPeltierSetPoint = 20;
  gTitratorMode = 0;
  gPushFlowRate = 100;
  gPullFlowRate = 100;
}

}  // namespace titrator
