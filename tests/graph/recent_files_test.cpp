/*
 * Checks that adding a path puts it in slot 1 and shifts the others down only as far as the gap it
 * left, with slot 0 staying empty. The tests compare whole lists, so a lost or doubled entry
 * shows, and use a spy host to see whether and how the menu was refreshed.
 */
#include "graph/recent_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/recent_files_menu.h"

namespace {

using data::RecentFileList;
using namespace graph;

// Records what the list does to a window's File menu.
class MenuSpy : public graph::RecentFilesMenuHost {
 public:
  void setLastFileItem(int index, const std::string& caption, bool visible) override {
    captions.at(index) = caption;
    visibleItems.at(index) = visible;
    // Counts item calls, not whole refreshes: one pass over the slots adds data::kRecentFileCount.
    ++updates;
  }
  void setLastFileSeparatorVisible(bool visible) override { separator = visible; }

  std::vector<std::string> captions = std::vector<std::string>(5);
  std::vector<bool> visibleItems = std::vector<bool>(5, false);
  bool separator = false;
  int updates = 0;
};

TEST(AddRecentFile, MovesOrShiftsEntries) {
  struct Case {
    const char* what;
    RecentFileList before;
    std::string path;
    RecentFileList after;
  };
  const Case cases[] = {
      {"entry 3 moves up, entry 4 stays",
       {"", "/a", "/b", "/c", "/d"},
       "/c",
       {"", "/c", "/a", "/b", "/d"}},
      {"entry 4 moves up", {"", "/a", "/b", "/c", "/d"}, "/d", {"", "/d", "/a", "/b", "/c"}},
      {"new path drops entry 4", {"", "/a", "/b", "/c", "/d"}, "/e", {"", "/e", "/a", "/b", "/c"}},
      {"another case is another file",
       {"", "/data/A.fxw", "/b", "", ""},
       "/data/a.fxw",
       {"", "/data/a.fxw", "/data/A.fxw", "/b", ""}},
      {"first into an empty list", {}, "/a", {"", "/a", "", "", ""}},
      {"entry 2 of a short list", {"", "/a", "/b", "", ""}, "/b", {"", "/b", "/a", "", ""}},
  };
  for (const Case& c : cases) {
    RecentFileList list = c.before;
    MenuSpy menu;
    graph::AddRecentFile(c.path, list, &menu);
    EXPECT_EQ(list, c.after) << c.what;
    EXPECT_EQ(menu.updates, data::kRecentFileCount) << c.what;
  }
}

TEST(AddRecentFile, SamePathFirstChangesNothing) {
  RecentFileList list = {"", "/a", "/b", "", ""};
  MenuSpy menu;
  graph::AddRecentFile("/a", list, &menu);
  EXPECT_EQ(list, (RecentFileList{"", "/a", "/b", "", ""}));
  // A path already in slot 1 must leave the menu untouched too.
  EXPECT_EQ(menu.updates, 0);
  graph::AddRecentFile("/c", list, nullptr);  // no window: only the list changes
  EXPECT_EQ(list, (RecentFileList{"", "/c", "/a", "/b", ""}));
}

TEST(AddRecentFile, PathTakenFromTheListItself) {
  RecentFileList list = {"", "/a", "/b", "/c", "/d"};
  // The argument is an element of the list being shifted. Were it read by reference after the
  // shift, slot 3 would already hold "/b", and that would land in slot 1 instead of "/c".
  graph::AddRecentFile(list[3], list, nullptr);
  EXPECT_EQ(list, (RecentFileList{"", "/c", "/a", "/b", "/d"}));
}

TEST(AddRecentFile, RefreshesTheWindowMenu) {
  RecentFileList list = {"", "/data/b.fxw", "", "", ""};
  MenuSpy menu;
  graph::AddRecentFile("/data/R&D/a.fxw", list, &menu);
  // A single & marks the shortcut key in a menu caption, so the one inside the path is doubled to
  // show as a plain character.
  EXPECT_EQ(menu.captions[1], "&1 /data/R&&D/a.fxw");
  EXPECT_EQ(menu.captions[2], "&2 /data/b.fxw");
  EXPECT_EQ(menu.visibleItems, (std::vector<bool>{false, true, true, false, false}));
  EXPECT_TRUE(menu.separator);
}

}  // namespace
