#pragma once
// The board the program uses: the one installed, or, while none is, the one its back end brings.
// Everything else is handed the board it works on (a Board&), so that a test's board is reached
// the same way. Only board_in_use.cpp, app/, which chooses the board and hands it on, and the
// simulated board of sim/, which installs itself, read this header (fluxora_private_header in
// platform/CMakeLists.txt): scripts/check_layers refuses it in any other source, and any call of
// what board_in_use.cpp defines from any other folder.

#include <functional>

#include "platform/board.h"

namespace platform {

// Installs the board the program uses (not owned; nullptr: none) and returns the previous one.
Board* SetCurrentBoard(Board* board);

// Where the board comes from when none is installed yet: the program chooses the back end at
// start-up (the vendor's board or the simulated one); it installs its board and returns it.
using BoardBackEnd = std::function<Board&()>;
// Sets the back end and returns the previous one.
BoardBackEnd SetBoardBackEnd(BoardBackEnd backEnd);

// The current board; without one, the back end's. Without either (a fault of the program's
// wiring, reported as a missing seam) the absent board: every call refused as kBoardNotFound,
// which the callers report as they report any board failure.
Board& BoardInUse();

}  // namespace platform
