#include "data/recent_files.h"

#include "graph/recent_files_menu.h"

namespace data {

void AddRecentFile(const std::string& path, RecentFileList& list,
                   graph::RecentFilesMenuHost* window) {
  if (list[1] == path) return;
  const std::string entry = path;  // path may be one of the entries that the shift moves
  int from = kRecentFileCount;     // the entry that is overwritten by the shift
  for (int i = 2; i <= kRecentFileCount; ++i) {
    if (list[i] == entry) {
      from = i;
      break;
    }
  }
  for (int i = from; i > 1; --i) list[i] = std::move(list[i - 1]);
  list[1] = entry;
  graph::UpdateRecentFilesMenu(list, window);
}

}  // namespace data
