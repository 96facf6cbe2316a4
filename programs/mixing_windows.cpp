// No program editor is part of the program yet: the Mixing Sequence button opens nothing.

#include "programs/mixing_windows.h"

namespace programs {

void ShowProgramEditor(std::int16_t) {}

}  // namespace programs
