#pragma once
// Module-level state of the diode-array acquisition.

#include <cstdint>

namespace diodearray {

// --- Driver link ---------------------------------------------------------------------------------
inline std::int16_t gOrvexConnected = 0;  // -1 while the diode array answers

// Puts every value above back to its start-of-process value (tests).
void ResetDiodeArrayState();

}  // namespace diodearray
