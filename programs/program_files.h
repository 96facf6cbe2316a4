#pragma once
// Mixing-program files: the phase dialect, the ratio dialect ("ADVANCED MODE") and the older
// dialect that is only read. The extension is the mixer's program-file code (HV2..HV5,
// KR2..KR5), with "A" appended for ratio programs. A file is outside input: the reader parses
// into a scratch program and nothing changes unless the whole file is valid.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/safe_write.h"
#include "ucn/mixing_program.h"

namespace programs {

// The text of a program file (Windows-1252, CR LF). Phase dialect: `phaseColumns` PHASE
// blocks (the editor grid's phase columns) and `driveSequence` as the editor's box holds it.
std::string PhaseProgramText(const ucn::MixingProgram& program, const std::string& driveSequence,
                             int phaseColumns);
std::string RatioProgramText(const ucn::MixingProgram& program);

enum class ProgramFileKind { Phase, Ratio };

struct ProgramFileRead {
  bool ok = false;
  ProgramFileKind kind = ProgramFileKind::Phase;
  ucn::MixingProgram program;         // the current program with the file's fields read in
  std::vector<std::string> messages;  // shown in order (also "Too many blocks !" on success)
};

// Parses a file's bytes against the current mixer model. phaseEditorOpen: Prgstd or prgk400
// is open; ratioWindowOpen: mix1 is open.
ProgramFileRead ParseProgramFile(std::string_view bytes, bool phaseEditorOpen,
                                 bool ratioWindowOpen);

// The text after the first TAB of a line; empty when there is none.
std::string ValueAfterTab(std::string_view line);
// The part after the last "/" or "\"; the whole text when there is none or it ends the text.
std::string FileNameFromPath(const std::string& path);
// The folder of a file chosen in a dialog, for the next dialog to start in: absolute (a relative
// path is taken from the working folder) and the disk's bytes, as the path's.
std::string FolderOfFile(const std::string& path);
// The model's program-file code, with "A" in ratio mode.
std::string ProgramFileCode(bool ratio);
// The file dialogs' filter: "HVX Files (*.HV3 *.hv3);;All Files (*)".
std::string ProgramFileFilter(bool ratio);
// The path chosen in Save As with the program-file code as its extension when its name has none
// ("ratio1" becomes "ratio1.HV3A"), as the save dialog's default extension gives it.
std::string WithProgramExtension(const std::string& path, bool ratio);

// Writes the current program (phase dialect when a phase editor is open, else the ratio
// dialect) through a temporary file and a rename; clears `modified`, keeps the file written as
// the program's (`fileSource`) and puts the path at the head of the recent files. Over the file
// the program was read from or last saved to, changed since by another program, the user is
// asked first (data::WriteKnownFile). False (nothing changed, the old file intact) when it fails
// or the user keeps that file; `error` then receives why (platform::WriteErrorReason), 0 when
// there is nothing more to say (the reason already shown, or the user's No). Elsewhere the write
// replaces only what `agreed` lets it (data::MayReplaceNamedFile: what the user agreed to in a
// Save As).
bool WriteProgramFile(const std::string& path, const std::string& driveSequence, int phaseColumns,
                      int* error = nullptr, const platform::MayReplace& agreed = {});
// Puts the path at the head of the recent-file list and refreshes the main window's menu.
void AddRecentProgramFile(const std::string& path);

}  // namespace programs
