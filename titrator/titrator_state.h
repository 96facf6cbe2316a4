#pragma once
// Module-level state of the titrator and the temperature control.

#include "titrator/titration_sequence.h"

namespace titrator {

// --- Automatic titration ----------------------------------------------------------------------
inline AutoTitration gAutoTitration;

// Puts every value above back to its start-of-process value (tests).
void ResetTitratorState();

}  // namespace titrator
