/*
 * Turns the recent-file list into menu items, rewriting every item on each update so that no old
 * caption or visibility lingers.
 */
#include "graph/recent_files_menu.h"

#include "data/file_paths.h"

namespace graph {

std::string RecentFileCaption(int index, const std::string& path) {
  std::string caption = "&" + std::to_string(index) + " ";
  for (const char c : data::ShortenPath(path, 55)) {
    // Doubling comes after the shortening, so a caption can exceed 55 characters; "R&D" becomes
    // "R&&D".
    if (c == '&') caption += '&';
    caption += c;
  }
  return caption;
}

void UpdateRecentFilesMenu(const data::RecentFileList& paths, RecentFilesMenuHost* window) {
  if (window == nullptr) return;
  bool any = false;
  for (int i = 1; i <= data::kRecentFileCount; ++i) {
    const bool set = !paths[i].empty();
    window->setLastFileItem(i, RecentFileCaption(i, paths[i]), set);
    any = any || set;
  }
  window->setLastFileSeparatorVisible(any);
}

}  // namespace graph
