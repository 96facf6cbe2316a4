#pragma once
// Module-level state of the trace data layer: the file-dialog folder, the load list, the recent
// files, the save choices, Save + and the temporary files.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace data {

// --- Save choices, Save +, temporary files, load list and recent files ----------------------
// Flags are -1 (true) and 0 (false).
struct SaveOptions {
  std::string NameToSave;                   // full path of the file to write
  std::int16_t SaveAsAscii = 0;             // traces as ASCII trace files, else binary
  std::int16_t SaveAsAscii3D = 0;           // 3-D data as text files, else binary
  std::int16_t SaveGraphArea = 0;           // only the displayed X range
  std::int16_t ForceXYAscii = 0;            // ASCII files always carry an X column
  std::int16_t Save3D = 0;                  // the dialogs serve a 3-D data set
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

// Names (without folder) of the data files to load, 1-based; a count of 0: nothing pending.
struct LoadList {
  std::vector<std::string> Names = std::vector<std::string>(11);
  std::int16_t Count = 0;
};

inline SaveOptions gSaveOptions;
inline SavePlusSettings gSavePlus;
inline TempFileSettings gTempFiles;
inline LoadList gLoadList;
inline std::array<std::string, 5> gLastFiles;  // recent files 1..4, most recent first
inline std::string gFilePath;                  // folder of the file dialogs and of gLoadList
inline std::int16_t gLoadPatternIndex = 0;     // file-type entry of the Load dialog
inline std::int16_t gSavePatternIndex = 0;     // file-type entry of the Save dialog
inline std::string gTempFolder;                // folder of the temporary files

// Puts every value above back to its start-of-process value (tests).
void ResetDataState();

}  // namespace data
