#pragma once
// The program's name (platform/program_name.h) and the main window's caption made from it.

#include <string>

#include "core/app_state.h"
#include "platform/program_name.h"

namespace core {

using platform::kProgramName;

// The main window's caption, also the title of the messages that speak for the whole program.
inline std::string ProgramCaption() {
  return std::string(" ") + kProgramName + " V" + kVersionText;
}

}  // namespace core
