#pragma once

namespace acq {

// Prepares the acquisition board at start-up and after a device installation: sets
// app::gBoardPresent, and with the board present sets up its inputs and outputs.
void InitDAQBoard();

}  // namespace acq
