// The test programs use the simulated board wherever the code under test asks for the board in
// use before a test installs one, as the program does.
#include "platform/board.h"
#include "sim/sim_board.h"

namespace {

const bool kBackEndInstalled = [] {
  platform::SetBoardBackEnd([]() -> platform::Board& { return sim::InstallSimulatedBoard(); });
  return true;
}();

}  // namespace
