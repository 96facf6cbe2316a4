// Without a board layer the board counts as absent.

#include "acq/daq_board.h"

#include "app/installed_devices.h"

namespace acq {

void InitDAQBoard() {
  app::gBoardPresent = 0;
}

}  // namespace acq
