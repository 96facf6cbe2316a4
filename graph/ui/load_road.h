#pragma once
// The window side of the load road: the File menu's "&Load data file" of every graph window,
// the Import menus, and the stand-in dialogs that serve the load and save roads until the file
// dialogs are installed (data/file_dialog_hooks.h).

#include <cstdint>

namespace graph {
class GraphWindowBase;
}

namespace data {

// "&Load data file" of a graph window: zoom mode off, the Load dialog modal ("Load File", with
// its window choice) with the window as its caller; afterwards the window that received an
// existing window's load gets the focus, and gLoadTargetForm is cleared.
void ShowLoadFileDialog(graph::GraphWindowBase& window);

// The import dialog for an opener: its window kind (0 the main window), its instance slot and
// -1 for the clipboard (0 a text file).
void ShowImportDialog(std::int16_t kind, std::int16_t index, std::int16_t clipboard);

// Fills the hooks that no dialog has taken yet: the Load dialog and the save dialog as the
// platform's file dialogs, and the focus of a window that received a load; and the main
// window's File-menu services that lead to the load road (recent files, Load, Import, the
// set-ups) where they are empty.
void InstallFileDialogStandIns();

}  // namespace data
