// No program editor is part of this build: opening a program file does nothing.

#include "programs/program_files.h"

namespace programs {

void ReadProgramFile(const std::string&, const std::string&) {}

}  // namespace programs
