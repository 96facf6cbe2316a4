/*
 * Asks the board layer for a device type name, giving nothing unless the query returns kBoardOk.
 */
#include "acq/board_detection.h"

#include "acq/daq_board.h"

namespace acq {

std::optional<std::string> DetectBoard() {
  std::string typeName;
  if (BoardInUse().deviceTools().queryDeviceType(1, typeName) != platform::kBoardOk) {
    return std::nullopt;
  }
  return typeName;
}

}  // namespace acq
