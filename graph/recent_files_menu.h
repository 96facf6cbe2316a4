#pragma once
// The recent-file entries of a File menu: the items mLastFile(1..4) and the separator m2 above
// them, carried by the main window and by every graph window.

#include <string>

#include "data/data_state.h"

namespace graph {

// A window whose File menu has the recent-file items.
class RecentFilesMenuHost {
 public:
  virtual ~RecentFilesMenuHost() = default;
  // mLastFile(index), index 1..4.
  virtual void setLastFileItem(int index, const std::string& caption, bool visible) = 0;
  // m2.
  virtual void setLastFileSeparatorVisible(bool visible) = 0;
};

// Caption of item index: "&" + index + " " + the path shortened to 55 characters. A "&" of the
// path is doubled so that it shows as itself rather than as an accelerator.
std::string RecentFileCaption(int index, const std::string& path);

// Item i shows path i and is visible only when path i is set; m2 is visible when any is set.
// Nothing happens without a window.
void UpdateRecentFilesMenu(const data::RecentFileList& paths, RecentFilesMenuHost* window);

}  // namespace graph
