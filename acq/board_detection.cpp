// No board layer is attached yet: no board answers.

#include "acq/board_detection.h"

namespace acq {

std::optional<std::string> DetectBoard() { return std::nullopt; }

}  // namespace acq
