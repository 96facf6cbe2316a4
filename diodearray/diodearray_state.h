#pragma once
// Module-level state of the diode-array acquisition.

#include <cstdint>

namespace diodearray {

class DiodeArrayServices;

// --- Driver link ---------------------------------------------------------------------------------
inline std::int16_t gOrvexConnected = 0;  // -1 while the diode array answers

// Puts every value above back to its start-of-process value (tests).
void ResetDiodeArrayState();

// Diode-array services that replace the default ones (null: the defaults). Not part of the
// reset: whoever installs them (SetDiodeArray) puts the previous ones back.
inline DiodeArrayServices* gInstalledDiodeArray = nullptr;

}  // namespace diodearray
