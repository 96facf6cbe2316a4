#pragma once
// Opening a mixing-program file (extensions HV2 to HV5, KR2 to KR5, with "A" in ratio mode).

#include <string>

namespace programs {

// Reads the file into the program model and opens the matching program editor; reports its
// own errors.
void ReadProgramFile(const std::string& path, const std::string& name);

}  // namespace programs
