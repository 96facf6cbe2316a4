/*
 * Asks the driver for the type of device 1; any status but kBoardOk, a warning included, counts as
 * no board.
 */
#include "daq/board_detection.h"

#include "daq/daq_board.h"

namespace daq {

std::optional<std::string> DetectBoard(platform::Board& board) {
  std::string typeName;
  if (board.deviceTools().queryDeviceType(1, typeName) != platform::kBoardOk) {
    return std::nullopt;
  }
  return typeName;
}

}  // namespace daq
