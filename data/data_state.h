#pragma once
// Module-level state of the trace-data layer, shared by the load and save roads, the file
// dialogs and the settings that keep them between runs.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace data {

// --- File dialogs and recent files -----------------------------------------------------------
// Folder in which the file dialogs open: the folder of the files last chosen or named. The files
// a load reads travel as its argument (data/file_selection.h).
inline std::string gFilePath;

// The four most recently used data files, entry 1 the most recent; index 0 is unused and an
// empty text is an empty entry. Kept in the profile as [Files] LastFile1..LastFile4.
inline constexpr int kRecentFileCount = 4;
using RecentFileList = std::array<std::string, kRecentFileCount + 1>;
inline RecentFileList gLastFiles;

// --- Save choices, Save + and temporary files (kept in the profile section Files) ----------
// Flags are -1 (true) and 0 (false).
struct SaveOptions {
  std::string NameToSave;                   // full path of the file to write
  std::int16_t SaveAsAscii = 0;             // traces as ASCII trace files, else binary
  std::int16_t SaveAsAscii3D = 0;           // 3-D data as text files, else binary
  std::int16_t SaveGraphArea = 0;           // only the displayed X range
  std::int16_t ForceXYAscii = 0;            // ASCII files always carry an X column
  std::int16_t Save3D = 0;                  // the save dialog or the exchange serves a 3-D set
  std::array<std::int16_t, 11> Selected{};  // per legend position 1..10
  std::int16_t SelectedCount = 0;
};

struct SavePlusSettings {
  std::string Prefix;                  // first part of every Save + file name, up to 8 characters
  std::string Folder;                  // folder of the Save + files
  std::int16_t Counter = 0;            // number of the next Save +, 0..999
  std::int16_t AutoSaveTraces = 0;     // automatic Save + of the traces after each shot
  std::int16_t AutoSaveAverages = 0;   // automatic Save + of the averages
  std::int32_t AverageNumber = -1;     // number shared by one average series; -1: none open
  std::int16_t ConfirmOverwrite = -1;  // ask before a Save + file replaces an existing one
};

inline constexpr std::size_t kTempLettersWidth = 2;

struct TempFileSettings {
  std::string Letters = std::string(kTempLettersWidth, ' ');  // exactly 2 characters
  std::int16_t ClearAtExit = 0;  // offer to delete this run's temporary files at exit
  std::int16_t Number = 0;       // number of the next temporary file, 0..9999
  std::int16_t StartNumber = 0;  // Number at start-up
};

inline SaveOptions gSaveOptions;
inline SavePlusSettings gSavePlus;
inline TempFileSettings gTempFiles;
inline std::int16_t gLoadPatternIndex = 0;  // file-type entry of the Load dialog
inline std::int16_t gSavePatternIndex = 0;  // file-type entry of the Save dialog
inline std::string gTempFolder;             // folder of the temporary files

// --- Load road: window choice, import opener (the target window: data/load_dispatch.h)
// ---------------------------------- -1 when the last load went to a new analysis window, 0 when it
// went to an open window.
inline std::int16_t gLoadInNewWindow = -1;
// Answer of the window-choice dialog: -1 "New Analysis Window", else the 1-based entry chosen.
inline std::int16_t gChosenAnalysisWindow = -1;
// -1 while the Load dialog is open.
inline std::int16_t gLoadDialogOpen = 0;
// The opener of the import dialog: its window kind (0 the main window) and instance slot, and
// -1 when it imports from the clipboard (0 from a text file).
inline std::int16_t gImportCallerKind = 0;
inline std::int16_t gImportCallerIndex = 0;
inline std::int16_t gImportFromClipboard = 0;

// --- Load dialog: kind of file ------------------------------------------------------------------
// -1 when the Load dialog was last switched to 3-D files: its next opening starts there. Not kept
// in the profile.
inline std::int16_t gLoadDialog3D = 0;

// Puts every value above back to its start-of-process value (tests).
void ResetDataState();

// Puts the path at the head of the recent-file list, the others moving down; false when it
// was already there (the list is left as it is).
bool AddRecentFileEntry(const std::string& path, RecentFileList& list);

}  // namespace data
