#pragma once
// Module-level state of the trace-data layer, shared by the load and save roads, the file
// dialogs and the settings that keep them between runs.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace data {

// --- File dialogs, load list and recent files -----------------------------------------------
// Folder in which the file dialogs open, and the folder of every name in gLoadList.
inline std::string gFilePath;

// Names (without folder) of the data files a load command is about to read, 1-based; index 0
// is unused. A count of 0 means nothing is pending. Producers may grow the list beyond ten.
inline constexpr int kLoadListSize = 10;
struct LoadList {
  std::vector<std::string> Names = std::vector<std::string>(kLoadListSize + 1);
  std::int16_t Count = 0;
};
inline LoadList gLoadList;

// The four most recently used data files, entry 1 the most recent; index 0 is unused and an
// empty text is an empty entry. Kept in the profile as [Files] LastFile1..LastFile4.
inline constexpr int kRecentFileCount = 4;
using RecentFileList = std::array<std::string, kRecentFileCount + 1>;
inline RecentFileList gLastFiles;

// Puts every value above back to its start-of-process value (tests).
void ResetDataState();

}  // namespace data
