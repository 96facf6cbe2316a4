#pragma once
// The syringe controller installed in the process, or null when none is: what the program's
// bench hands on, for tests that build a window or a run the way the program does.

#include "ucn/controller_in_use.h"
#include "ucn/shot_controller.h"

namespace fxtest {

inline ucn::ShotController* InstalledController() {
  return ucn::ShotControllerInstalled() ? &ucn::Shots() : nullptr;
}

}  // namespace fxtest
