#pragma once
// Module-level state of the titrator and the temperature control.

#include <cstdint>

#include "titrator/titration_sequence.h"

namespace titrator {

// --- Automatic titration ----------------------------------------------------------------------
inline AutoTitration gAutoTitration;

// --- Titrator run window and Peltier temperature ---------------------------------------------
inline std::int16_t gTitratorRunOpen = 0;  // the titrator run window is open (flag)
inline float gPeltierTemperature = 0;      // °C, the last reading of the Peltier probe

// Puts every value above back to its start-of-process value (tests).
void ResetTitratorState();

}  // namespace titrator
