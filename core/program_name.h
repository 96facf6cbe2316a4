#pragma once
// The program's name as captions, menus and lists of file kinds show it: one spelling everywhere.

#include <string>

#include "core/app_state.h"

namespace core {

inline constexpr const char* kProgramName = "Fluxora";

// The main window's caption, also the title of the messages that speak for the whole program.
inline std::string ProgramCaption() {
  return std::string(" ") + kProgramName + " V" + kVersionText;
}

}  // namespace core
