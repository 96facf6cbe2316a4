#pragma once
// Titrator files (.TIT): the steps, the lines, information for the reader and the automatic
// sequence, as text (Windows-1252, CR LF). What the load road asks of the titrator: whether the
// program runs in titrator mode, and the editor reading a titrator file.

#include <functional>
#include <string>
#include <vector>

#include "platform/safe_write.h"

namespace titrator {

// True in titrator mode.
bool TitratorModeOn();

// The file's text from the current steps, lines and automatic sequence.
std::string TitratorFileText();
// Writes the file through a temporary file and a rename; nothing when the editor is not loaded.
// A write that fails leaves the old file and is reported; false then. Elsewhere than the lines'
// own file the write replaces only what `agreed` lets it (data::MayReplaceNamedFile).
bool SaveTitratorFile(const std::string& path, const platform::MayReplace& agreed = {});
// Reads a file into the steps, the grid and the automatic sequence and shows the editor;
// every failure is reported in a warning titled with the mixer's name and leaves them as they
// were. `name` is the file title for the caption. `mayReplace`, when given, is asked once the
// whole file has been read, with the lines it would replace still in place: false keeps them.
bool ReadTitratorFile(const std::string& path, const std::string& name,
                      const std::function<bool()>& mayReplace = {});

// The step lines as the file writes them; `measureText` is the file's or the printout's text
// of a measurement step.
std::vector<std::string> StepLines(const std::string& measureText);
// The heading of the lines section for a layout.
std::string LinesHeading(bool syr2As1, bool eastAsian);

}  // namespace titrator
