#pragma once
// Module-level state of the conductimetry subsystem.

#include <cstdint>

namespace cond {

// --- Conductimeter link ------------------------------------------------------------------------
// 1 while the conductimeter is connected through ptx2lib, 0 otherwise.
inline std::int16_t gConductimeterConnected = 0;

}  // namespace cond
