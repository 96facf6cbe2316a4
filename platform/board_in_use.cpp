#include "platform/board_in_use.h"

#include <memory>
#include <utility>

#include "platform/missing_seam.h"
#include "platform/process_reset.h"

namespace platform {
namespace {

Board*& current() {
  static Board* board = nullptr;
  return board;
}

BoardBackEnd& backEnd() {
  static BoardBackEnd b;
  return b;
}

// The board in use outlives the tests: its right to acquire starts free before each, whatever
// hold a test left behind.
const bool kBoardRightReset =
    RegisterResettable("platform::Board right of the board in use", kResetPlatform, [] {
      if (Board* board = current()) board->acquisitionRight() = AcquisitionRight();
    });

}  // namespace

Board* SetCurrentBoard(Board* board) {
  return std::exchange(current(), board);
}

BoardBackEnd SetBoardBackEnd(BoardBackEnd next) {
  return std::exchange(backEnd(), std::move(next));
}

Board& BoardInUse() {
  if (Board* board = current()) return *board;
  if (!backEnd()) {
    ReportMissingSeam("platform::BoardInUse (no acquisition board back end installed)");
    static const std::unique_ptr<Board> absent = MakeAbsentBoard();
    return *absent;
  }
  return backEnd()();
}

}  // namespace platform
