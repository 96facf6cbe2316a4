#pragma once
// Whether an acquisition board answers, as the device installation asks before it lets the
// user choose a device that needs one.

#include <optional>
#include <string>

namespace platform {
class Board;
}

namespace daq {

// The board's type name when it answers; nothing when no board answers.
std::optional<std::string> DetectBoard(platform::Board& board);

}  // namespace daq
