// The titrator and the Peltier controller are not driven yet: nothing to prepare.

#include "titrator/titrator_startup.h"

namespace titrator {

void ReadTitratorSettings() {}
void ResetPeltier() {}

}  // namespace titrator
