#pragma once
// The photomultiplier high voltages of the ZEL-450/200 detector sets, on the board's two analog
// outputs: 0 to 10 V for 0 to 1000 V, on the board the drivers are handed.

#include "platform/board.h"

namespace spectro {

// hv (V) on analog output "0", the high voltage of detector set 1.
platform::BoardStatus SetHighVoltageSet1(platform::Board& board, double hv);
// hv (V) on analog output "1", the high voltage of detector set 2.
platform::BoardStatus SetHighVoltageSet2(platform::Board& board, double hv);

}  // namespace spectro
