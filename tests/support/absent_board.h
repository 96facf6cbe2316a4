#pragma once
// A board that refuses every call, for an object a test builds over a board it must never touch.

#include <memory>

#include "platform/board.h"

namespace fxtest {

inline platform::Board& AbsentBoard() {
  static const std::unique_ptr<platform::Board> absent = platform::MakeAbsentBoard();
  return *absent;
}

}  // namespace fxtest
