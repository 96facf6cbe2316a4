// The load road's choice of a window and the recent-file entries, with stand-in windows.

#include "graph/load_dispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QVariant>
#include <memory>

#include "core/app_state.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "graph/graph_window.h"
#include "graph/window_registry.h"
#include "io/jasco_import.h"
#include "msgbox_answerer.h"
#include "test_paths.h"
#include "titrator/titrator_files.h"

namespace data {
namespace {
using namespace graph;

using fxtest::MsgBoxAnswerer;
using ::testing::ElementsAre;

// A graph window that records what the road asks of it.
class FakeWindow : public QObject, public graph::GraphWindow {
 public:
  FakeWindow(const char* form, const char* caption, std::string unitX, std::int16_t mode = 1)
      : mode_(mode), unitX_(std::move(unitX)) {
    setObjectName(form);
    setProperty("windowTitle", QString::fromLatin1(caption));
  }
  std::int16_t windowMode() const override { return mode_; }
  QWidget* widget() override { return nullptr; }
  graph::GraphWidget* graph() override { return nullptr; }
  std::string GetUnitX() override { return unitX_; }
  void LoadExternal() override { calls.push_back("LoadExternal"); }
  void AddExternal() override { calls.push_back("AddExternal"); }
  void LoadBlankExt() override { calls.push_back("LoadBlankExt"); }
  std::vector<std::string> calls;

 private:
  std::int16_t mode_;
  std::string unitX_;
};

class LoadDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAppState();
    ResetDataState();
    previous = graph::RegisterWindowFactory(graph::kAnalysisWindow, [this](std::int16_t slot) {
      windows.push_back(
          std::make_unique<FakeWindow>("Graph1", ("Analyse " + std::to_string(slot)).c_str(), "s"));
      ++core::gOpenWindowCount;
      return windows.back().get();
    });
    trace = dir.file("k.fxw");
    fxtest::WriteBytes(trace, fxtest::ReadBytes(fxtest::FixturePath("kinetic_step.fxw")));
    spectrum = dir.file("s.fxw");
    fxtest::WriteBytes(spectrum, fxtest::ReadBytes(fxtest::FixturePath("spectrum_xy.fxw")));
  }
  void TearDown() override {
    graph::RegisterWindowFactory(graph::kAnalysisWindow, previous);
    core::ResetAppState();
    ResetDataState();
  }
  void dispatch(const char* command, const std::string& path, QObject* caller,
                std::int16_t current = -1) {
    gLoadList.Count = 1;
    DispatchLoadCommand(command, path, current, caller, gLoadInNewWindow);
  }

  fxtest::TempDir dir;
  std::string trace, spectrum;
  std::vector<std::unique_ptr<FakeWindow>> windows;
  graph::WindowFactory previous;
};

TEST_F(LoadDispatchTest, RefusalsKeepEveryWindowAsItWas) {
  FakeWindow spectra("GraphSP", "Acquire Spectra 1", "nm", graph::kSpectraWindow);
  struct Case {
    const char* command;
    std::string path;
    QObject* caller;
    bool windowOpen;
    std::string text;
  };
  const std::string garbage = dir.file("garbage.fxw");
  fxtest::WriteBytes(garbage, "not a trace");
  const std::vector<Case> cases = {
      {kAddFileCommand, trace, nullptr, false, "No child window"},
      {kLoadBlankCommand, trace, &spectra, false, "No child window"},
      {kLoadFileCommand, garbage, nullptr, false, "Can not read file " + ShortenPath(garbage, 55)},
      {kLoadBlankCommand, trace, &spectra, true,
       "Impossible to add " + ShortenPath(trace, 55) + "\r to Acquire Spectra 1 window."},
      {kAddFileCommand, trace, &spectra, true,
       "Impossible to add " + ShortenPath(trace, 55) + "\r to Acquire Spectra 1 window."},
  };
  for (const Case& c : cases) {
    core::gOpenWindowCount = c.windowOpen ? 1 : 0;
    MsgBoxAnswerer boxes;
    dispatch(c.command, c.path, c.caller);
    EXPECT_THAT(boxes.texts(), ElementsAre(c.text)) << c.command;
    EXPECT_EQ(boxes.shown()[0].title, c.command);
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_TRUE(windows.empty());
    EXPECT_TRUE(spectra.calls.empty());
  }
  // A blank spectrum in nm goes to the spectra window that asked for it.
  fxtest::WriteBytes(spectrum, fxtest::ReadBytes(fxtest::FixturePath("spectrum_xy.fxw")));
  core::gOpenWindowCount = 1;
  dispatch(kLoadBlankCommand, spectrum, &spectra);
  EXPECT_THAT(spectra.calls, ElementsAre("LoadBlankExt"));
}

TEST_F(LoadDispatchTest, LoadFileGoesToTheOnlyOpenAnalysisWindowWhereverItsSlot) {
  dispatch(kLoadFileCommand, trace, nullptr);  // none open: a new window
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(gLoadInNewWindow, -1);
  graph::OpenModeWindow(graph::kAnalysisWindow);
  ASSERT_EQ(windows.size(), 2u);
  graph::ReleaseWindowSlot(graph::kAnalysisWindow, 1);

  QObject mainWindow;
  dispatch(kLoadFileCommand, trace, &mainWindow);
  EXPECT_EQ(windows.size(), 2u);
  EXPECT_EQ(gLoadInNewWindow, 0);
  EXPECT_THAT(windows[1]->calls, ElementsAre("LoadExternal"));
  EXPECT_EQ(gLoadTargetForm.data(), windows[1].get());

  // "Add File" compares the window's X unit with the file's.
  MsgBoxAnswerer boxes;
  dispatch(kAddFileCommand, spectrum, windows[1].get());
  EXPECT_EQ(boxes.shown().size(), 1u);
  dispatch(kAddFileCommand, trace, windows[1].get());
  EXPECT_THAT(windows[1]->calls, ElementsAre("LoadExternal", "AddExternal"));
}

TEST_F(LoadDispatchTest, RecentFilesOpenByTheirKind) {
  struct Case {
    std::string name;
    std::vector<std::string> texts;
    bool loaded;
  };
  const std::vector<Case> cases = {
      {"k.fxw", {}, true},
      // Only ".jws" in lower case is a Jasco file; in capitals it goes to the load road.
      {"j.JWS", {"Can not read file " + ShortenPath(dir.file("j.JWS"), 55)}, false},
      // A .jws file that is not a Jasco file goes to the Jasco reader, which says so.
      {"j.jws", {"This is not a Jasco file"}, false},
      {"t.tit", {"Titrator file not available in this mode."}, false},
      {"p.HV3", {}, false},
  };
  // The readers the program installs at start-up.
  gForeignFileReaders.importJasco = io::ImportJascoFile;
  gForeignFileReaders.titratorModeOn = titrator::TitratorModeOn;
  gForeignFileReaders.readTitratorFile = titrator::ReadTitratorFile;
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    if (c.name != "k.fxw") fxtest::WriteBytes(path, "x");
    gLastFiles[2] = path;
    gFilePath = "/elsewhere";
    windows.clear();
    graph::ResetWindowRegistry();
    MsgBoxAnswerer boxes;
    OpenRecentFile(2, nullptr);
    EXPECT_EQ(boxes.texts(), c.texts) << c.name;
    EXPECT_EQ(windows.size(), c.loaded ? 1u : 0u) << c.name;
    EXPECT_EQ(gFilePath, dir.path().string()) << c.name;
    EXPECT_EQ(gLoadList.Names[1], c.name);
  }
  gLastFiles[3] = dir.file("missing.fxw");
  MsgBoxAnswerer boxes;
  OpenRecentFile(3, nullptr);
  EXPECT_THAT(boxes.texts(), ElementsAre(FileErrorText(kErrFileNotFound)));
  gForeignFileReaders = {};
}

}  // namespace
}  // namespace data
