#pragma once
// The DAC of the ZEL-450 detector electronics, reached through the board's serial word output.

#include <cstdint>

#include "platform/board.h"

namespace spectro {

// The word sent for a value in mV (brought into 0..10000) on a selector: the 12-bit code
// round(value x 4095 / 10000) x 8, plus 6 for selector 0 or 1 for selector 1 (the Peltier
// set-point).
std::int32_t DekDacWord(std::int16_t selector, std::int16_t value);

// Sends DekDacWord through the serial word output of the board given; the status of the
// transfer.
platform::BoardStatus WriteDekDac(platform::Board& board, std::int16_t selector,
                                  std::int16_t value);

}  // namespace spectro
