#pragma once
// The syringe controller the program installed. Everything else is handed the controller it works
// with (a ShotController&), so that a test reaches it the same way. Only app/, which builds,
// installs and hands it on, and this folder read this header (fluxora_private_header in
// ucn/CMakeLists.txt); scripts/check_layers refuses it, and any call of what
// controller_in_use.cpp defines, in any other folder.

#include "ucn/shot_controller.h"

namespace ucn {

// The controller the program installed. Called with none installed it reports the missing seam
// and ends the process: nothing can stand in for the controller.
ShotController& Shots();
// Whether a controller is installed (Shots() then answers it).
bool ShotControllerInstalled();
// Installs the controller (null: none) and returns the previous one. A controller being
// destroyed takes itself out.
ShotController* InstallShotController(ShotController* controller);

}  // namespace ucn
