#pragma once
// The shutter of the ZEL-450, driven through the control word of its detector set 1.

#include <cstdint>

namespace spectro {

// Opens the shutter; with wait set, waits 250 ms for it.
void OpenZel450Shutter(std::int16_t wait);
void CloseZel450Shutter();

}  // namespace spectro
