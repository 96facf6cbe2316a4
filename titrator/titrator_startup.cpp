// No titrator or Peltier controller is driven here: nothing to prepare.

#include "titrator/titrator_startup.h"

namespace titrator {

void ReadTitratorSettings() {}
void ResetPeltier() {}

}  // namespace titrator
