#pragma once
// What the main window's load calls of the titrator and the temperature controller.

#include "titrator/peltier.h"

namespace titrator {

// Section Titrator of fxucn.ini.
void ReadTitratorSettings();

}  // namespace titrator
