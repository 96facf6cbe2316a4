#pragma once
// Module-level state of the mixing-program windows that other subsystems read.

#include <cstdint>

#include "ucn/ucn_state.h"

namespace programs {

// --- Open mixing windows (flags; their load sets them, their unload clears them) ----------------
inline std::int16_t gProgramEditorOpen = 0;  // the phase-program editor Prgstd
inline std::int16_t gRatioMixingOpen = 0;    // the ratio-mixing window mix1
inline std::int16_t gPrgk400Open = 0;        // the quench-flow editor prgk400
// The spelling the program windows use for the first two.
inline std::int16_t& gPrgstdOpen = gProgramEditorOpen;
inline std::int16_t& gMix1Open = gRatioMixingOpen;

// The read-outs may follow the editor grid's current cell (false while the program itself
// rebuilds or walks the grid).
inline std::int16_t gReadoutsEnabled = 0;
// The program itself moves the editor grid's current cell: the ageing-time read-out waits.
inline std::int16_t gGridSelectByProgram = 0;

// The window through which the shared routines reach the current program editor.
enum class ProgramForm { None, Prgstd, Prgk400, Mix1, Titrator };
inline ProgramForm gProgramForm = ProgramForm::None;

// The configuration dialog's working copy of ucn::gSyringeAtPosition.
inline ucn::PerPosition<std::int16_t> gPendingSyringeAtPosition{};

// Puts every value above back to its start-of-process value (tests).
void ResetProgramsState();

}  // namespace programs
