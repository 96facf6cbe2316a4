// The file commands of the graph windows reach the dialogs, and the windows reach the main window,
// through seams that the program installs at start-up: one that nothing installed is reported by
// name, never skipped quietly. Without a main window at all, its entries are not called.

#include <gtest/gtest.h>

#include <QAction>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/app_state.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "graph/load_dispatch.h"
#include "graph/ui/common_menus.h"
#include "graph/ui/load_road.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/window_activation.h"
#include "graph/window_services.h"
#include "missing_seams.h"
#include "test_graph_window.h"

namespace graph {
namespace {

// A window whose shared menus hold the items the shared menu code connects.
class MenuWindow : public fxtest::TestGraphWindow {
 public:
  MenuWindow() {
    const std::pair<QAction**, const char*> items[] = {
        {&Menus.mLoad, "mLoad"},         {&Menus.mClipboard, "mClipboard"},
        {&Menus.mTextFile, "mTextFile"}, {&Menus.mLastFile[1], "mLastFile1"},
        {&Menus.mSavePlusSetup, "mSavePlusSetup"}, {&Menus.mTmpSetup, "mTmpSetup"},
        {&Menus.mAbout, "mAbout"}};
    for (const auto& [item, name] : items) {
      *item = new QAction(this);
      (*item)->setObjectName(QString::fromLatin1(name));
    }
    ConnectCommonMenuItems(*this, grid);
  }
  void trigger(const char* name) { findChild<QAction*>(QString::fromLatin1(name))->trigger(); }
  std::int16_t grid = 0;
};

struct SeamCase {
  const char* seam;
  std::function<void(MenuWindow&)> road;
};

void PrintTo(const SeamCase& c, std::ostream* os) {
  *os << c.seam;
}

const SeamCase kCases[] = {
    {"graph::gGraphWindowServices.showLoadFileDialog", [](MenuWindow& w) { w.trigger("mLoad"); }},
    {"graph::gGraphWindowServices.showImportDialog",
     [](MenuWindow& w) { w.trigger("mClipboard"); }},
    {"graph::gGraphWindowServices.openRecentFile", [](MenuWindow& w) { w.trigger("mLastFile1"); }},
    {"data::gFileDialogs.showSavePlusSetup", [](MenuWindow& w) { w.trigger("mSavePlusSetup"); }},
    {"data::gFileDialogs.showTempFilesSetup", [](MenuWindow& w) { w.trigger("mTmpSetup"); }},
    {"data::gFileDialogs.showLoadDialog", [](MenuWindow& w) { data::ShowLoadFileDialog(w); }},
    {"data::gFileDialogs.showImportDialog",
     [](MenuWindow& w) { data::ShowImportDialog(w.windowMode(), 1, -1); }},
    {"data::gFileDialogs.closeLoadDialog",
     [](MenuWindow& w) {
       // A Jasco file named in the Load dialog: the dialog closes before the import.
       gForeignFileReaders.importJasco = [](const std::string&) {};
       data::gLoadDialogOpen = -1;
       DispatchLoadCommand(kLoadFileCommand, data::SingleFile("/nowhere/scan.jws"), -1, &w,
                           data::gLoadInNewWindow);
     }},
    {"data::gFileDialogs.focusWindow",
     [](MenuWindow& w) {
       // A Load dialog that loads into the window itself: the window gets the focus after it.
       data::gFileDialogs.showLoadDialog = [&w](const std::string&, bool, QObject*) {
         data::gLoadInNewWindow = 0;
         core::gDialogResult = 0;
         gLoadTargetForm = &w;
       };
       data::ShowLoadFileDialog(w);
     }},
    {"graph::gMainWindowHooks.activateVoltmeter",
     [](MenuWindow& w) {
       gMainWindowHooks.activateVoltmeter = nullptr;
       ActivateGraphWindow(w);
     }},
    {"graph::gMainWindowHooks.updateWaveLengths",
     [](MenuWindow& w) {
       gMainWindowHooks.updateWaveLengths = nullptr;
       ActivateGraphWindow(w);
     }},
    {"graph::gMainWindowHooks.showAboutBox",
     [](MenuWindow& w) {
       gMainWindowHooks.showAboutBox = nullptr;
       w.trigger("mAbout");
     }},
};

class WindowSeamsTest : public ::testing::TestWithParam<SeamCase> {
 protected:
  void TearDown() override {
    data::gFileDialogs = {};
    gForeignFileReaders = {};
    gLoadTargetForm = nullptr;
  }
  fxtest::FakeMainWindow main;
};

TEST_P(WindowSeamsTest, ACommandWithNothingInstalledIsReported) {
  data::gFileDialogs = {};
  gGraphWindowServices = {};
  MenuWindow w;
  core::gActiveWindowMode = 0;
  fxtest::MissingSeams missing;
  GetParam().road(w);
  EXPECT_EQ(missing.seen, std::vector<std::string>{GetParam().seam});
}

// A window shown on its own, or one that outlives the main window: nothing to tell it.
TEST(MainWindowSeams, WithoutAMainWindowNothingIsCalledOrReported) {
  MenuWindow w;
  core::gActiveWindowMode = 0;
  fxtest::MissingSeams missing;
  ActivateGraphWindow(w);
  w.trigger("mAbout");
  EXPECT_TRUE(missing.seen.empty());
}

INSTANTIATE_TEST_SUITE_P(Seams, WindowSeamsTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.seam;
  for (char& c : name) {
    if (c == ':' || c == '.') c = '_';
  }
  return name;
});

}  // namespace
}  // namespace graph
