/*
 * Registers with the platform layer the function that supplies the board, here the simulated one.
 */
#include "app/board_back_end.h"

#include "platform/board.h"
#include "platform/board_in_use.h"
#include "sim/sim_board.h"

namespace app {

void InstallBoardBackEnd() {
  platform::SetBoardBackEnd([]() -> platform::Board& { return sim::InstallSimulatedBoard(); });
}

}  // namespace app
