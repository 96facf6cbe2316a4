#include "titrator/titrator_state.h"

namespace titrator {

void ResetTitratorState() {
  gAutoTitration = AutoTitration{};
  gTitratorRunOpen = 0;
  gPeltierTemperature = 0;
}

}  // namespace titrator
