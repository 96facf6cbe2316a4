#pragma once
// The words the ZEL-250 detector adaptor was last sent: a word asked is compared with what the
// adaptor holds, and sent only when it differs.

#include <array>
#include <cstdint>

namespace spectro {

struct AdaptorWords {
  // The last configuration value sent (before the x 8 of its word); 0, which no configuration
  // has, until one is sent or the ZEL-250 start-up sets the adaptor's own.
  std::int16_t config = 0;
  // The last value sent on each DAC channel 0..3.
  std::array<std::int16_t, 4> dac{};
};

// The adaptor words as the ZEL-250 start-up leaves them: configuration 33 (routing 0, no filter,
// offset off, gain code 0) and every DAC channel at full scale (10000).
void ResetAdaptorCaches();

}  // namespace spectro
