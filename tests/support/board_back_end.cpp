// The test programs use the simulated board wherever the code under test asks for the board in
// use before a test installs one, as the program does. Every test starts on that board as new;
// a test that installs a board of its own puts the simulated one back.
#include "platform/board.h"
#include "platform/board_in_use.h"
#include "platform/process_reset.h"
#include "sim/sim_board.h"

namespace {

platform::Board& simulatedBoard() {
  return sim::InstallSimulatedBoard();
}

const bool kBackEndInstalled = [] {
  platform::SetBoardBackEnd(simulatedBoard);
  return platform::RegisterResettable(
      "the board in use", platform::kResetPlatform,
      [] {
        platform::SetBoardBackEnd(simulatedBoard);
        sim::SimBoard& board = sim::InstallSimulatedBoard();
        platform::SetCurrentBoard(&board);
        board.restart();
      },
      [] {
        std::vector<std::string> left;
        platform::Board* installed = platform::SetCurrentBoard(nullptr);
        platform::SetCurrentBoard(installed);
        if (installed != &sim::InstallSimulatedBoard()) {
          left.push_back("another board than the simulated one is installed");
        }
        return left;
      });
}();

}  // namespace
