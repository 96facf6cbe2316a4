#pragma once
// What the main window's load calls of the titrator and the temperature controller.

namespace titrator {

// Section Titrator of fxucn.ini.
void ReadTitratorSettings();
// Peltier conversion coefficients and a set-point of 20 °C.
void ResetPeltier();

}  // namespace titrator
