#include "titrator/titrator_state.h"

namespace titrator {

void ResetTitratorState() {
  gAutoTitration = AutoTitration{};
}

}  // namespace titrator
