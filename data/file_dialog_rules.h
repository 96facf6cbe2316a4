#pragma once
// The rules of the Load and save dialogs that need no window: their file types, the names they
// propose and complete, the check of a multi-column save and the Jasco header preview.
// Names are file-system bytes; messages are Windows-1252 text.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/plot_set.h"

namespace data {

inline constexpr const char* kNoFileSelectedText = "No file selected";
inline constexpr const char* kFileSyntaxErrorText = "File syntax error";
inline constexpr const char* kBadFileNameText = "Bad File Name";
inline constexpr const char* kMultiYHugeText = "Multi-Y files not allowed for huge files.";
inline constexpr const char* kMultiYSameXText = "Multi-Y files must have the same X values";

// The file-type entries of the Load dialog for 2-D traces or 3-D data sets; each pattern stands
// between the parentheses. The temporary files' pattern begins with the two letters of
// gTempFiles (blank-padded).
std::vector<std::string> LoadFileTypes(bool threeD, const std::string& tempLetters);
// The save dialog's entries, "All Files (*.*)" last.
std::vector<std::string> SaveFileTypes(bool threeD, const std::string& tempLetters);

// The file name proposed for a trace: a Jasco file's name ends in ".fxa" (text) or ".fxw"; a
// Jasco channel ("spectrum.jws - 2") in ".fx" and its number. Other names are returned as they
// are.
std::string JWStoFX(const std::string& name, bool text);
// The save dialog's text option switched: a name ending in ".fxw" (any case) takes ".fxa" when
// text is set, one ending in ".fxa" takes ".fxw" when it is cleared.
std::string SwitchTraceExtension(const std::string& name, bool text);

// The name typed in the save dialog made ready to save: the blanks of its name part become "_",
// a final "." is dropped (no extension), and a name part without extension gets ".dat" (3-D
// binary), ".fx3a" (3-D text), ".fxa" (text) or ".fxw".
std::string CompleteSaveName(const std::string& typed, bool threeD, bool text);

// The Jasco files (".jws", any case) taken out of names, in order; names keeps the others.
std::vector<std::string> TakeOutJascoFiles(std::vector<std::string>& names);

// Whether the traces chosen for one multi-column file (legend positions whose flag is set) can
// share an X column: empty when they can, else the message. The first chosen trace is the
// reference; a trace of more than 8000 points cannot be written to such a file.
std::string CheckMultiYSelection(const data::PlotSet& set,
                                 const std::array<std::int16_t, data::kMaxSlots + 1>& selected);

}  // namespace data
