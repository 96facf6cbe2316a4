#include "spectro/zel450_shutter.h"

namespace spectro {

// The detector control words belong to the ZEL-450 driver; until it drives them the shutter
// commands have no effect.
void OpenZel450Shutter(std::int16_t) {}

void CloseZel450Shutter() {}

}  // namespace spectro
