#pragma once
// The spectrometer drivers a test uses: over the board in use for it, unless given another.

#include "platform/board.h"
#include "spectro/spectrometer_services.h"

namespace fxtest {

struct BoardServices : spectro::SpectrometerServices {
  BoardServices() : SpectrometerServices(platform::BoardInUse()) {}
  explicit BoardServices(platform::Board& board) : SpectrometerServices(board) {}
};

}  // namespace fxtest
