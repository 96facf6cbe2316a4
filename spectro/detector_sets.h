#pragma once
// The photomultiplier detector sets of the ZEL-450 and ZEL-200/M and their regulation state.

#include <cstdint>

namespace spectro {

// The detector sets found by the instrument's initialisation. Booleans are -1 and 0.
struct DekSetPresence {
  std::int16_t Dek450Set1 = 0;  // DEK-450 on set 1
  std::int16_t Dek250Set1 = 0;  // DEK-250 on set 1
  std::int16_t Dek250Set2 = 0;  // DEK-250 on set 2
};

// How the detector sets are driven.
struct DekControl {
  std::int16_t AutoHV450Set1 = 0;  // the DEK-450 on set 1 regulates its HV
  std::int16_t AutoHV250Set1 = 0;  // the DEK-250 on set 1 regulates its HV
  std::int16_t AutoHV250Set2 = 0;  // the DEK-250 on set 2 regulates its HV
  std::int16_t ShutterClosed = 0;  // the ZEL-450 shutter is closed
};

}  // namespace spectro
