#pragma once
// The kinds of graph window (WindowMode). Logic below the windows (detector drivers, the board
// layer) takes a kind as a parameter and compares it with these.

#include <cstdint>

namespace core {

enum WindowKind : std::int16_t {
  kAnalysisWindow = 1,    // Graph1
  kGlobalModeWindow = 2,  // Graphgk
  kKineticsWindow = 3,    // Graph3
  kSpectraWindow = 4,     // GraphSP
  kChartWindow = 5,       // Graph5
  kDiodeArrayWindow = 6,  // GraphDAD
};

}  // namespace core
