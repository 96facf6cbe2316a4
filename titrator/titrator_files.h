#pragma once
// What the load road asks of the titrator: whether the program runs in titrator mode, and the
// titrator window reading a titration file.

#include <string>

namespace titrator {

// True in titrator mode.
bool TitratorModeOn();
// Shows the titrator window and reads the file into it; reports its own errors.
void ReadTitratorFile(const std::string& path, const std::string& name);

}  // namespace titrator
