#pragma once
// The mixing program as the phase editors see it: which row holds what for the current mixer,
// the reset program, phases inserted and removed in the cell table, the typed-key rules of the
// cells and the locked durations of the quench-flow editor.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "programs/programs_state.h"
#include "ucn/mixing_program.h"

namespace programs {

// The number at the start of a typed text, "." as decimal mark; 0 when there is none, an infinity
// of its sign beyond the range of a double.
double LeadingNumber(std::string_view text);

// The current mixer: its syringe count N and whether it is a quench-flow kind.
int SyringeCountN();
bool QuenchFlowKind();
bool LockModel();  // models 13 and 14: the quench-flow editor with lock row and ageing time

// The phase editor of a mixer model: prgk400 for models 13 and 14, else Prgstd.
ProgramForm EditorForModel(int model);

// What a row of the phase grid holds for the current mixer and editor.
enum class CellRole { Duration, Volume, OnOff, Valve, Lock, Unused };
CellRole PhaseCellRole(int row);
// Grid rows, header row included: N+3 on model 5 and on a stopped-flow mixer with the hard
// stop, N+4 otherwise (always N+4 on the quench-flow editor).
std::int16_t PhaseGridRows();
// Caption of grid row 1..Rows-1 in the label column.
std::string PhaseRowCaption(int row);
// "Phase " and the phase number with a blank for its sign ("Phase  7").
std::string PhaseHeader(int phase);
// Grid columns, label column included, for a phase count (clamped to 20 in the caller's
// variable): always at least five phase columns.
std::int16_t WantedGridCols(std::int16_t& phaseCount);

// A new, empty phase program for the current mixer; chooses the editor.
void ResetProgramModel();
// The state cells of a freshly reset or inserted phase.
void ResetPhaseCells(ucn::PhaseCells& cells, int phase);

// Phase c moves right (phases c..lastPhase-1 to c+1..lastPhase) and phase c becomes a reset
// phase; lastPhase is the editor grid's new last phase column.
void InsertPhaseCells(ucn::PhaseCells& cells, int c, int lastPhase);
// Phases c+1..lastPhase move one to the left; the cells of lastPhase keep their values.
void RemovePhaseCells(ucn::PhaseCells& cells, int c, int lastPhase);

// Double-click toggle: `second` becomes `first`, anything else becomes `second`.
std::string TogglePhaseText(const std::string& text, const char* first, const char* second);
// State cells set by a key: "On" for O/o else "Off"; "Collect" for C/c else "Waste".
std::string OnOffByKey(int key);
std::string ValveByKey(int key);

// The edit box opened by a key on a duration or volume cell: its text, or nothing (the key
// beeps). minusAllowed is false on the quench-flow editor.
std::optional<std::string> EditBoxStart(int key, const std::string& cell, bool minusAllowed);
// A key typed in the open edit box: the new text, or nothing when the key is swallowed
// (minusAllowed as above; Enter is handled by the caller).
std::optional<std::string> EditBoxKey(int key, const std::string& text, bool minusAllowed);

// The duration of a locked phase of the quench-flow editor: ageing time a (ms) times the volume
// of syringes 1..N-1 over the delay-line volume, rounded to one decimal; empty when that volume
// is not above 0. Nothing when the phase is not locked or a or the volume is 0.
std::optional<std::string> LockedPhaseDuration(const ucn::PhaseCells& cells, int phase,
                                               float ageing, float delayLineVolume);

}  // namespace programs
