#pragma once
// What the kinetics window uses of the titrator run and of the Peltier temperature control.

#include <functional>

#include "titrator/peltier.h"

namespace titrator {

// The titrator run window's Run (gRun.Click(True)): starts the titration run, its titrant
// additions and shots. The run window installs it while it is open; without it nothing runs.
void SetTitratorRunButton(std::function<void()> press);
void PressTitratorRun();

}  // namespace titrator
