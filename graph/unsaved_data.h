#pragma once
// The question every graph window asks before it would lose traces that were never written to a
// file, or only to a temporary file: before it closes, when the program ends, before a new
// acquisition set-up or run, and before one trace is erased.

#include <cstdint>
#include <span>
#include <string>

#include "data/plot_set.h"

namespace graph {

// What is about to happen; 0 to 4 are the reasons a window is unloaded.
enum UnsavedDataAction : std::int16_t {
  kCloseBoxAction = 0,  // the window's close box or menu
  kUnloadFromCodeAction = 1,
  kSystemEndAction = 2,  // shut-down or log-off
  kTaskManagerAction = 3,
  kMainWindowClosingAction = 4,
  kNewSetupAction = 5,
  kErasePlotAction = 6,
  kNewRunAction = 7,
  kLoadFileAction = 8,  // files loaded in place of the window's contents
};

// The words of kLoadFileAction, for a 3-D data set too.
inline constexpr const char* kLoadFileActionWords = "load a file";

// A trace counts as saved once its header's FileKind is not 0, and as saved only temporarily
// when it is saved and its file name ends in ".tmp" (any case).
bool IsTemporaryFileName(std::string_view fileName);

// The words the question uses for an action ("close window", "exit", ...; "erase " + name for
// action 6; empty for an unknown code).
std::string UnsavedDataActionWords(std::int16_t action, const std::string& plotName);

// Asks, when needed, whether to go on although traces are not saved; cancel becomes -1 when the
// user answers No and is left as it was otherwise. `slotList` lists the slots to check from index 1
// (index 0 unused; a SlotOrder array serves), `count` how many; entries outside 1..10 are
// skipped. Action 6 checks `slot` alone. Nothing is asked when skip is set or count <= 0.
// The question is titled `title` (the window's caption). Texts are Windows-1252; file names are
// the file system's bytes.
void ConfirmUnsavedData(std::int16_t& cancel, std::int16_t action, const data::PlotSet& set,
                        std::span<const std::int16_t> slotList, std::int16_t count,
                        const std::string& title, std::int16_t skip, std::int16_t slot = 0);

}  // namespace graph
