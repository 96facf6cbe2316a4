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

// --- Titrator mode ----------------------------------------------------------------------------
// The syringe controller works as a titrator ([Titrator] UseTitrator of fxucn.ini) (flag).
inline std::int16_t gTitratorMode = 0;
// [Titrator] PushFlowRate and PullFlowRate, µl/s.
inline float gPushFlowRate = 100;
inline float gPullFlowRate = 100;

// Puts every value above back to its start-of-process value (tests).
void ResetTitratorState();

}  // namespace titrator
