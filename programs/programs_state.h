#pragma once
// Module-level state of the mixing-program windows that other subsystems read.

#include <cstdint>

namespace programs {

// --- Open mixing windows (flags; their load sets them, their unload clears them) ----------------
inline std::int16_t gProgramEditorOpen = 0;  // the stopped-flow program editor Prgstd
inline std::int16_t gRatioMixingOpen = 0;    // the ratio-mixing window mix1

// Puts every value above back to its start-of-process value (tests).
void ResetProgramsState();

}  // namespace programs
