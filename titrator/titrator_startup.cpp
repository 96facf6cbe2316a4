// No titrator is driven here: nothing to prepare.

#include "titrator/titrator_startup.h"

namespace titrator {

void ReadTitratorSettings() {}

}  // namespace titrator
