#pragma once
// The spectrometer drivers a test uses, standing for the program's own (their wavelengths and DEK
// words are the program's): over the board in use for it, unless given another.

#include "platform/board.h"
#include "platform/board_in_use.h"
#include "spectro/spectrometer_services.h"

namespace fxtest {

struct BoardServices : spectro::SpectrometerServices {
  BoardServices() : BoardServices(platform::BoardInUse()) {}
  explicit BoardServices(platform::Board& board)
      : SpectrometerServices(board) {}
};

}  // namespace fxtest
