/*
 * Ties the recent-file list to its menu: items are rewritten only when the list update returns
 * true.
 */
#include "graph/recent_files.h"

#include "data/data_state.h"
#include "graph/recent_files_menu.h"

namespace graph {

void AddRecentFile(const std::string& path, data::RecentFileList& list,
                   graph::RecentFilesMenuHost* window) {
  if (data::AddRecentFileEntry(path, list)) UpdateRecentFilesMenu(list, window);
}

}  // namespace graph
