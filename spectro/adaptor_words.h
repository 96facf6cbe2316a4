#pragma once
// The words one board's ZEL-250 detector adaptor was last sent. Each adaptor is a box on its own
// board's lines, so what it holds is that board's: the board keeps the record
// (platform::Board::record) for as long as it lives, beside its high voltages, and a word asked
// over one board is compared with what that board's adaptor holds and nothing else.

#include <array>
#include <cstdint>

#include "platform/board.h"

namespace spectro {

struct AdaptorWords {
  // The last configuration value sent (before the x 8 of its word); 0, which no configuration
  // has, until one is sent or the ZEL-250 start-up sets the adaptor's own.
  std::int16_t config = 0;
  // The last value sent on each DAC channel 0..3.
  std::array<std::int16_t, 4> dac{};
};

// The adaptor words of this board (made at the first ask).
AdaptorWords& AdaptorWordsOf(platform::Board& board);

// This board's adaptor words as the ZEL-250 start-up leaves them: configuration 33 (routing 0, no
// filter, offset off, gain code 0) and every DAC channel at full scale (10000).
void ResetAdaptorCaches(platform::Board& board);

}  // namespace spectro
