#pragma once
// The program editor and ratio window as the shot description asks about them (installed by the
// program with ucn::SetMixingWindows).

#include "ucn/shot_controller.h"

namespace programs {

const ucn::MixingWindows& OpenMixingWindows();

}  // namespace programs
