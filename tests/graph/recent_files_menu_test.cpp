/*
 * Passes path lists to the menu update through a spy host and checks the captions, visibility and
 * separator it sets. One spy serves both filled and empty lists, so the second check also shows
 * that earlier entries get hidden again.
 */
#include "graph/recent_files_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MenuSpy : public graph::RecentFilesMenuHost {
 public:
  void setLastFileItem(int index, const std::string& caption, bool visible) override {
    // at() throws for an index outside 0 to 4, so a wrong slot fails the test.
    captions.at(index) = caption;
    visibleItems.at(index) = visible;
  }
  void setLastFileSeparatorVisible(bool visible) override { separator = visible; }

  std::vector<std::string> captions = std::vector<std::string>(5);
  std::vector<bool> visibleItems = std::vector<bool>(5, false);
  bool separator = true;
};

TEST(UpdateRecentFilesMenu, ShowsTheSetEntriesAndTheSeparator) {
  const std::string longPath = "/experiments/2024/march/kinetics/run-17/second-series/trace.fxw";
  MenuSpy menu;
  graph::UpdateRecentFilesMenu({"", "/data/a.fxw", "", longPath, ""}, &menu);
  EXPECT_EQ(menu.visibleItems, (std::vector<bool>{false, true, false, true, false}));
  EXPECT_EQ(menu.captions[1], "&1 /data/a.fxw");
  // The number is the slot, not the place among visible entries.
  EXPECT_EQ(menu.captions[3], "&3 /.../trace.fxw");
  EXPECT_TRUE(menu.separator);

  graph::UpdateRecentFilesMenu({}, &menu);
  EXPECT_EQ(menu.visibleItems, std::vector<bool>(5, false));
  EXPECT_FALSE(menu.separator);

  graph::UpdateRecentFilesMenu({"", "/a"}, nullptr);  // no window: nothing to do
}

}  // namespace
