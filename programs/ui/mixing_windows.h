#pragma once
// The program editor and ratio window as the shot description asks about them (installed by the
// program with ucn::SetMixingWindows).

#include "platform/msgbox.h"
#include "ucn/shot_controller.h"

namespace programs {

const ucn::MixingWindows& OpenMixingWindows();

// What either window asks before a changed program goes: "Do you want to save program file ?".
platform::MsgResult AskToSaveProgramFile();

}  // namespace programs
