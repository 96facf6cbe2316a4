// No titrator window is part of this build: the program never runs in titrator mode.

#include "titrator/titrator_files.h"

namespace titrator {

bool TitratorModeOn() {
  return false;
}

void ReadTitratorFile(const std::string&, const std::string&) {}

}  // namespace titrator
