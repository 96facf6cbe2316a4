#pragma once
// The titrator printout as text lines: the steps, the automatic sequence when one is defined,
// the flow rates and the syringes, and the lines.

#include <string>
#include <vector>

namespace titrator {

std::vector<std::string> TitratorPrintLines();

}  // namespace titrator
