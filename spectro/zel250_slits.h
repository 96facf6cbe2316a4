#pragma once
// The ZEL-250 slit choices as the bandwidth texts written into header comments.

#include <cstdint>
#include <string>

namespace spectro {

// Text of a slit choice: 0 "0 nm", 1 "5 nm", 2 "10 nm", 3 "20 nm"; empty for any other.
std::string SlitBandwidthText(std::int16_t choice);

}  // namespace spectro
