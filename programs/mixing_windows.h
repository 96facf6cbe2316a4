#pragma once
// The mixing-program windows as the main window opens them.

#include <cstdint>

namespace programs {

// Opens the program editor of the current mode, or restores or minimises it when it is open;
// isNew set resets the program.
void ShowProgramEditor(std::int16_t isNew);

}  // namespace programs
