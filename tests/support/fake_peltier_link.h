#pragma once
// The Peltier set-point outputs a test chooses, as the instrument bench would offer them, on
// the board the test hands (the one in use unless it hands its own).

#include "platform/board.h"
#include "platform/board_in_use.h"
#include "titrator/peltier.h"

namespace fxtest {

struct FakePeltierLink : titrator::PeltierLink {
  FakePeltierLink() = default;
  explicit FakePeltierLink(titrator::PeltierOutputs o) : outputs(o) {}
  titrator::PeltierOutputs peltierOutputs() override { return outputs; }
  platform::Board& board() override { return handedBoard ? *handedBoard : platform::BoardInUse(); }
  titrator::PeltierOutputs outputs;
  platform::Board* handedBoard = nullptr;
};

}  // namespace fxtest
