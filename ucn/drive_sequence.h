#pragma once
// The drive sequence of a mixing program: items separated by ";", each a phase p or a repeated
// range n(a:b), expanded into the list of phases the shot runs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ucn/mixing_program.h"

namespace ucn {

inline constexpr int kMaxBlocks = 3998;

struct DriveSequenceResult {
  bool ok = false;
  std::vector<std::int16_t> blocks;  // phase of each block, in order
  std::string message;               // "Bad Drive sequence" or the too-many-blocks text
};

// lastPhase: the highest phase whose duration is above 0. Phases whose duration is 0 or less
// are left out silently.
DriveSequenceResult ParseDriveSequence(std::string_view text, std::int16_t lastPhase,
                                       const PhaseCells& cells);

}  // namespace ucn
