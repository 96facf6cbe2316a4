#pragma once
// The list of the four most recently used data files that every File menu offers.

#include <string>

#include "data/data_state.h"

namespace graph {
class RecentFilesMenuHost;
}

namespace graph {

// Puts path first in list: an entry already in the list (exact text, case included) moves to
// the top, otherwise entry 4 drops out; then refreshes the menu of window (may be null). When
// path is already first nothing changes and no menu is refreshed.
void AddRecentFile(const std::string& path, data::RecentFileList& list,
                   graph::RecentFilesMenuHost* window);

}  // namespace graph
