// The analysis window's life cycle and file side: opened by the load road, filled from a load
// list or the exchange buffer, adding, the ten-trace limit, Save, Save As, Save + and closing.

#include "analysis/ui/analysis_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>

#include "analysis/analysis_state.h"
#include "analysis/ui/processing_dialogs.h"
#include "app/main_commands.h"
#include "core/app_state.h"
#include "data/binary_trace.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "data/file_paths.h"
#include "data/trace_file.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/load_dispatch.h"
#include "graph/plot_slots.h"
#include "graph/plot_transfer.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/plot_legend.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "msgbox_answerer.h"
#include "plain_user.h"
#include "platform/process_reset.h"
#include "platform/safe_write.h"
#include "test_paths.h"

namespace analysis {
namespace {

using fxtest::MsgBoxAnswerer;
using platform::MsgResult;
using ::testing::ElementsAre;

class Graph1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    graph::gMainWindowServices = graph::MainWindowServices{};
    graph::gGraphWindowServices = graph::GraphWindowServices{};
    RegisterAnalysisWindow();
    data::gFileDialogs = data::FileDialogHooks{};  // no dialog unless a test installs one
  }
  void TearDown() override {
    for (auto& [slot, window] : graph::OpenWindowsOfMode(graph::kAnalysisWindow))
      delete dynamic_cast<QWidget*>(window);
    data::gFileDialogs = data::FileDialogHooks{};
    platform::RemoveInstalledParts();
  }

  // A copy of a fixture in the test's folder.
  std::string copy(const char* fixture, const std::string& name) {
    const std::string path = dir.file(name);
    fxtest::WriteBytes(path, fxtest::ReadBytes(fxtest::FixturePath(fixture)));
    return path;
  }
  // The files of this folder, as a dialog hands them (a 3-D data set for threeD).
  data::FileSelection list(const std::vector<std::string>& names, bool threeD = false) {
    data::gFilePath = dir.path().string();
    return data::FileSelection{data::gFilePath, names, threeD};
  }
  // The files, in this folder, through the load road as the command line sends them.
  // loadIntoCurrent 0: always a new window, as the Load dialog's "New" option asks.
  Graph1* loadNew(const std::vector<std::string>& names, std::int16_t loadIntoCurrent = -1,
                  QObject* caller = nullptr, bool threeD = false) {
    graph::DispatchLoadCommand(graph::kLoadFileCommand, list(names, threeD), loadIntoCurrent,
                               caller, data::gLoadInNewWindow);
    return lastWindow();
  }
  Graph1* lastWindow() {
    const auto open = graph::OpenWindowsOfMode(graph::kAnalysisWindow);
    return open.empty() ? nullptr : dynamic_cast<Graph1*>(open.back().second);
  }
  static std::string legendText(Graph1& w, int position) {
    QLabel* label = graph::LegendLabelAt(w, position);
    return label && label->isVisibleTo(&w) ? label->text().toStdString() : "";
  }

  fxtest::TempDir dir;
};

TEST_F(Graph1Test, ACommandLineFileOpensAnAutoscaledWindowWithItsUnits) {
  const std::string path = copy("kinetic_step.fxw", "k.fxw");
  Graph1* w = loadNew({"k.fxw"});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle().toStdString(), "Analyse 1");
  EXPECT_EQ(w->objectName().toStdString(), "Graph1");
  const data::PlotSet& set = w->Plots();
  EXPECT_EQ(set.PlotCount, 1);
  EXPECT_EQ(set.ActiveSlot, 1);
  EXPECT_EQ(set.Slot[1].FileName, path);
  EXPECT_EQ(set.Slot[1].PointCount, 5);
  EXPECT_EQ(set.XUnit, "s");
  EXPECT_EQ(set.YUnit, "Absorbance");
  graph::GraphWidget& g = *w->CWGraph1;
  EXPECT_EQ(g.axisCaption(graph::GraphWidget::kXAxis).toStdString(), "Time (s)");
  EXPECT_EQ(g.axisCaption(graph::GraphWidget::kYAxis).toStdString(), "Absorbance");
  EXPECT_DOUBLE_EQ(g.axisMinimum(graph::GraphWidget::kXAxis), 2.0);
  EXPECT_DOUBLE_EQ(g.axisMaximum(graph::GraphWidget::kXAxis), 4.0);
  EXPECT_EQ(g.plotPointCount(graph::kFirstTracePlot), 5);
  EXPECT_EQ(legendText(*w, 1), data::ShortenPath(path, 16));
  EXPECT_TRUE(w->Framefile->isVisibleTo(w));
  EXPECT_EQ(data::gLastFiles[1], path);
  EXPECT_EQ(data::gLoadInNewWindow, -1);
  // The trace carries three markers: the markers frame is offered.
  EXPECT_TRUE(w->FrameMarkers->isVisibleTo(w));
}

// Load File into a window holding a trace in no file asks first, as the window's close does: No
// keeps the window as it was, Yes lets the file take its place. A file the load refuses asks
// nothing.
TEST_F(Graph1Test, LoadingOverATraceInNoFileAsksFirst) {
  const std::string first = copy("kinetic_step.fxw", "k.fxw");
  copy("kinetic_step.fxa", "k2.fxa");
  Graph1* w = loadNew({"k.fxw"});
  ASSERT_NE(w, nullptr);
  data::DataSet& d = w->state().Plots.Slot[1];
  d.Header.FileKind = data::kInNoFile;
  d.FileName = "Processed";
  const std::string question =
      "WARNING : Processed not saved.\r\nDo you still want to load a file ?";
  {
    MsgBoxAnswerer boxes;
    loadNew({"gone.fxw"}, -1, w);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text, question);
    EXPECT_EQ(w->Plots().Slot[1].FileName, "Processed");
  }
  {
    MsgBoxAnswerer boxes({MsgResult::No});
    EXPECT_EQ(loadNew({"k2.fxa"}, -1, w), w);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{question});
    EXPECT_EQ(w->Plots().PlotCount, 1);
    EXPECT_EQ(w->Plots().Slot[1].FileName, "Processed");
  }
  MsgBoxAnswerer boxes({MsgResult::Yes});
  EXPECT_EQ(loadNew({"k2.fxa"}, -1, w), w);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{question});
  EXPECT_EQ(w->Plots().Slot[1].FileName, dir.file("k2.fxa"));
  EXPECT_NE(w->Plots().Slot[1].FileName, first);
}

// Runs named by their date, longer than the legend's room: each shows its end and its extension,
// so that two runs of one day read apart; a load that fails names the file by its end too.
TEST_F(Graph1Test, NamesLongerThanTheirRoomShowTheirEndAndExtension) {
  copy("kinetic_step.fxw", "2026.12.17_run2.fxw");
  copy("kinetic_step.fxw", "2026.12.17_run3.fxw");
  Graph1* w = loadNew({"2026.12.17_run2.fxw", "2026.12.17_run3.fxw"});
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Plots().PlotCount, 2);
  EXPECT_EQ(legendText(*w, 1), "2026..._run2.fxw");
  EXPECT_EQ(legendText(*w, 2), "2026..._run3.fxw");

  const std::string name = "2026.12.17_a_long_description_of_the_run_that_goes_on.fxw";
  fxtest::WriteBytes(dir.file(name), "not a trace");
  MsgBoxAnswerer boxes;
  loadNew({name});
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text.substr(0, boxes.shown()[0].text.find('\r')),
            "Can not read file 2026.12.17_a_long...ription_of_the_run_that_goes_on.fxw");
}

TEST_F(Graph1Test, AddingAFileOfAnotherXUnitIsRefusedAndTheSameUnitIsAdded) {
  copy("kinetic_step.fxw", "k.fxw");
  copy("kinetic_step.fxa", "k2.fxa");
  const std::string spectrum = copy("spectrum_xy.fxw", "spectrum.fxw");
  Graph1* w = loadNew({"k.fxw"});
  ASSERT_NE(w, nullptr);

  MsgBoxAnswerer boxes;
  graph::DispatchLoadCommand(graph::kAddFileCommand, list({"spectrum.fxw"}), -1, w,
                             data::gLoadInNewWindow);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text,
            "Impossible to add " + data::ShortenPath(spectrum, 55) + "\r to Analyse 1 window.");
  EXPECT_EQ(boxes.shown()[0].title, "Add File");
  EXPECT_EQ(w->Plots().PlotCount, 1);

  graph::DispatchLoadCommand(graph::kAddFileCommand, list({"k2.fxa"}), -1, w,
                             data::gLoadInNewWindow);
  EXPECT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(w->Plots().PlotCount, 2);
  EXPECT_EQ(w->Plots().ActiveSlot, 2);
  EXPECT_EQ(legendText(*w, 2), data::ShortenPath(dir.file("k2.fxa"), 16));
  EXPECT_EQ(graph::OpenWindowsOfMode(graph::kAnalysisWindow).size(), 1u);
}

TEST_F(Graph1Test, TracesBeyondTheTenthAreRefusedWithTheLimitMessage) {
  std::vector<std::string> names;
  for (int i = 1; i <= 11; ++i) {
    names.push_back("k" + std::to_string(i) + ".fxw");
    copy("kinetic_step.fxw", names.back());
  }
  MsgBoxAnswerer boxes;
  Graph1* w = loadNew(names);
  ASSERT_NE(w, nullptr);
  EXPECT_THAT(boxes.texts(), ElementsAre("Can not draw more than 10 plots\r on the same graph."));
  EXPECT_EQ(w->Plots().PlotCount, 10);
  EXPECT_EQ(w->Plots().ActiveSlot, 10);
  EXPECT_EQ(data::gLastFiles[1], dir.file("k10.fxw"));  // the eleventh was not read

  // Adding to eight traces: two fit, the third is refused; the last added is active.
  boxes.clear();
  Graph1* v = loadNew({names.begin(), names.begin() + 8}, 0);
  ASSERT_NE(v, nullptr);
  ASSERT_NE(v, w);
  v->AddExternal(list({"k9.fxw", "k10.fxw", "k11.fxw"}));
  EXPECT_THAT(boxes.texts(), ElementsAre("Can not draw more than 10 plots\r on the same graph."));
  EXPECT_EQ(v->Plots().PlotCount, 10);
  EXPECT_EQ(v->Plots().Slot[static_cast<std::size_t>(v->Plots().ActiveSlot)].FileName,
            dir.file("k10.fxw"));
}

// A trace of n points written by the binary writer: X = 0, 1, ..., Y = 2 X.
std::string writeLine(const std::string& path, int n) {
  std::vector<double> X(1, 0.0), Y(1, 0.0);
  for (int i = 0; i < n; ++i) {
    X.push_back(i);
    Y.push_back(2.0 * i);
  }
  data::DataSetHeader h;
  h.XUnit = "s";
  h.YUnit = "Volts";
  EXPECT_TRUE(data::WriteBinaryData(path, X, Y, 1, n, h, data::MarkerList{}).ok());
  return path;
}

struct SaveCase {
  const char* fixture;
  const char* name;
  bool text;
};

class SaveFormatTest : public Graph1Test, public ::testing::WithParamInterface<SaveCase> {};

// Save writes the trace back in the form of its own file, with its markers, and moves the file
// to the top of the recent files.
TEST_P(SaveFormatTest, SaveRewritesTheFileInItsOwnFormat) {
  const SaveCase c = GetParam();
  const std::string path = copy(c.fixture, c.name);
  Graph1* w = loadNew({c.name});
  ASSERT_NE(w, nullptr);
  data::gLastFiles[1] = "/elsewhere.fxw";
  w->Plots().Slot[1].Y[2] = 0.75;
  w->mSave_Click();

  const std::string bytes = fxtest::ReadBytes(path);
  EXPECT_EQ(bytes.rfind("\"FLUX-ORA ASCII FILE\"", 0) == 0, c.text);
  EXPECT_EQ(bytes.rfind("FLUX-ORA for Windows file", 0) == 0, !c.text);
  const data::TraceReadResult back = data::ReadTraceFile(path);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.trace.Count, 5);
  EXPECT_NEAR(back.trace.Y[2], 0.75, 1e-6);
  EXPECT_EQ(back.trace.Markers.Count, 3);
  EXPECT_EQ(w->Plots().Slot[1].Header.FileKind,
            c.text ? data::kAsciiTraceFile : data::kBinaryTraceFile);
  EXPECT_EQ(data::gLastFiles[1], path);
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveFormatTest,
                         ::testing::Values(SaveCase{"kinetic_step.fxw", "k.fxw", false},
                                           SaveCase{"kinetic_step.fxa", "k.fxa", true}));

// A failed save keeps the message as its first line and adds which file and why; the old file
// stays as it was.
TEST_F(Graph1Test, AFailedSaveSaysWhichFileAndWhy) {
  struct RestoreFlush {
    ~RestoreFlush() { platform::testing::SetFlushFunction(nullptr); }
  } restore;
  const std::string first = "Impossible to save datas : file or path error.\rFile: ";
  const std::string path = copy("kinetic_step.fxw", "k.fxw");
  Graph1* w = loadNew({"k.fxw"});
  ASSERT_NE(w, nullptr);
  const std::string before = fxtest::ReadBytes(path);
  w->Plots().Slot[1].Y[2] = 0.75;

  // A write-protected file is not replaced.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  {
    MsgBoxAnswerer boxes;
    w->mSave_Click();
    EXPECT_THAT(boxes.texts(), ElementsAre(first + path + "\rThe file is write-protected."));
  }
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(fxtest::ReadBytes(path), before);

  // A full disk (the flush to the disk fails as it would).
  platform::testing::SetFlushFunction([](int) {
    errno = ENOSPC;
    return -1;
  });
  {
    MsgBoxAnswerer boxes;
    w->mSave_Click();
    EXPECT_THAT(boxes.texts(), ElementsAre(first + path + "\rNo space left on the disk."));
  }
  platform::testing::SetFlushFunction(nullptr);
  EXPECT_EQ(fxtest::ReadBytes(path), before);

  // A folder that this user may not write into.
  const std::string ro = dir.file("ro");
  std::filesystem::create_directory(ro);
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  std::filesystem::permissions(
      ro, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
              std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
              std::filesystem::perms::others_exec);
  data::gFileDialogs.showSaveDialog = [&](QObject*) {
    data::gSaveOptions.NameToSave = ro + "/new.fxw";
    data::gSaveOptions.SaveAsAscii = 0;
    data::gSaveOptions.Selected[1] = -1;
    data::gSaveOptions.SelectedCount = 1;
    w->SaveExternal({});
  };
  {
    MsgBoxAnswerer boxes;
    fxtest::AsPlainUser user;
    w->mSaveAs_Click();
    EXPECT_THAT(boxes.texts(),
                ElementsAre(first + ro +
                            "/new.fxw\rPermission denied: the folder does not allow this user to "
                            "make files in it."));
  }
  EXPECT_FALSE(std::filesystem::exists(ro + "/new.fxw"));
}

// A save onto a symbolic link that leads into a folder that is not there (found from the link's
// own folder) names that folder, whatever the form written; so does Save + into a folder that is
// such a link. Nothing is written.
TEST_F(Graph1Test, ASaveOntoADanglingLinkNamesTheMissingFolder) {
  namespace fs = std::filesystem;
  copy("kinetic_step.fxw", "k.fxw");
  copy("kinetic_step.fxw", "k2.fxw");
  Graph1* w = loadNew({"k.fxw", "k2.fxw"});
  ASSERT_NE(w, nullptr);
  const std::string c = dir.file("c");
  fs::create_directory(c);
  fs::create_symlink("nowhere/f.bin", c + "/d.bin");
  const std::string reason = "The folder " + c + "/nowhere does not exist.";
  const struct {
    const char* what;
    bool text;
    int traces;
  } cases[] = {{"binary", false, 1}, {"ascii", true, 1}, {"multi-column", true, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    data::gFileDialogs.showSaveDialog = [&](QObject*) {
      data::gSaveOptions.NameToSave = c + "/d.bin";
      data::gSaveOptions.SaveAsAscii = k.text ? -1 : 0;
      data::gSaveOptions.Selected[1] = -1;
      data::gSaveOptions.Selected[2] = k.traces > 1 ? -1 : 0;
      data::gSaveOptions.SelectedCount = static_cast<std::int16_t>(k.traces);
      w->SaveExternal({});
    };
    MsgBoxAnswerer boxes;
    w->mSaveAs_Click();
    EXPECT_THAT(boxes.texts(), ElementsAre(std::string(data::kSaveFailureText) + "\rFile: " + c +
                                           "/d.bin\r" + reason));
    EXPECT_FALSE(fs::exists(c + "/nowhere"));
    EXPECT_EQ(w->Plots().Slot[1].FileName, dir.file("k.fxw"));
  }

  fs::create_symlink("nowhere", c + "/plus");
  data::gSavePlus.Folder = c + "/plus";
  MsgBoxAnswerer boxes;
  w->mSavePlus_Click();
  EXPECT_THAT(boxes.texts(), ElementsAre(std::string(data::kSaveFailureText) + "\rFolder: " + c +
                                         "/plus\r" + reason));
}

// A save through a symbolic link writes the file it names and keeps the link; a file with
// another name (a hard link) is saved and the user is told that the other name keeps the old
// content.
TEST_F(Graph1Test, SavesKeepLinksOrTellWhatBecameOfThem) {
  std::filesystem::create_directory(dir.file("real"));
  const std::string real = dir.file("real/k.fxw");
  fxtest::WriteBytes(real, fxtest::ReadBytes(fxtest::FixturePath("kinetic_step.fxw")));
  std::filesystem::create_symlink(real, dir.file("k.fxw"));
  Graph1* w = loadNew({"k.fxw"});
  ASSERT_NE(w, nullptr);
  w->Plots().Slot[1].Y[2] = 0.75;
  {
    MsgBoxAnswerer boxes;
    w->mSave_Click();
    EXPECT_TRUE(boxes.texts().empty());
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("k.fxw")));
  EXPECT_NEAR(data::ReadTraceFile(real).trace.Y[2], 0.75, 1e-6);

  std::filesystem::create_hard_link(real, dir.file("second.fxw"));
  const std::string before = fxtest::ReadBytes(real);
  w->Plots().Slot[1].Y[2] = 0.5;
  {
    MsgBoxAnswerer boxes;
    w->mSave_Click();
    EXPECT_THAT(boxes.texts(),
                ElementsAre("The file " + dir.file("k.fxw") +
                            " was saved, but it had 1 other name (hard link), which keeps the "
                            "old content."));
  }
  EXPECT_NEAR(data::ReadTraceFile(real).trace.Y[2], 0.5, 1e-6);
  EXPECT_EQ(fxtest::ReadBytes(dir.file("second.fxw")), before);
}

TEST_F(Graph1Test, SavingAHugeTraceOntoItsOwnFileIsRefused) {
  const std::string path = writeLine(dir.file("huge.fxw"), 9000);
  const std::string before = fxtest::ReadBytes(path);
  Graph1* w = loadNew({"huge.fxw"});
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->Plots().Slot[1].Header.Decimation, 0);
  MsgBoxAnswerer boxes;
  w->mSave_Click();
  EXPECT_THAT(
      boxes.texts(),
      ElementsAre("Abort save operation : data on disk and can not copy data file to itself"));
  EXPECT_EQ(fxtest::ReadBytes(path), before);
}

// A huge trace is copied from its file when saved under another name; when that copy fails the
// window keeps its name, file kind and recent files, and the user is told.
TEST_F(Graph1Test, AFailedCopyOfAHugeTraceChangesNothingAndIsReported) {
  const std::string path = writeLine(dir.file("huge.fxw"), 9000);
  Graph1* w = loadNew({"huge.fxw"});
  ASSERT_NE(w, nullptr);
  std::filesystem::rename(path, dir.file("away.fxw"));  // the data on disk are gone
  data::gLastFiles[1] = "/first.fxw";
  data::gFileDialogs.showSaveDialog = [&](QObject*) {
    data::gSaveOptions.NameToSave = dir.file("copy.fxa");
    data::gSaveOptions.SaveAsAscii = -1;
    data::gSaveOptions.Selected[1] = -1;
    data::gSaveOptions.SelectedCount = 1;
    w->SaveExternal({});
  };
  MsgBoxAnswerer boxes;
  w->mSaveAs_Click();
  EXPECT_THAT(boxes.texts(), ElementsAre("Impossible to save datas : file or path error.\rFile: " +
                                         path + "\rNo such file."));
  EXPECT_EQ(w->Plots().Slot[1].FileName, path);
  EXPECT_EQ(w->Plots().Slot[1].Header.FileKind, data::kBinaryTraceFile);
  EXPECT_EQ(data::gLastFiles[1], "/first.fxw");
  EXPECT_FALSE(std::filesystem::exists(dir.file("copy.fxa")));

  // Moved back after another program wrote over one of its points and put its time back: only
  // the change time moved, as a move alone moves it, but the bytes are not those loaded. The copy
  // is refused as from a changed file, and nothing moves.
  std::string bytes = fxtest::ReadBytes(dir.file("away.fxw"));
  bytes[bytes.size() - 1] ^= 1;
  ASSERT_TRUE(fxtest::WriteOverKeepingTimes(dir.file("away.fxw"), bytes));
  std::filesystem::rename(dir.file("away.fxw"), path);
  boxes.clear();
  w->mSaveAs_Click();
  EXPECT_THAT(boxes.texts(), ElementsAre(std::string(data::kSaveFailureText) + "\rThe file " +
                                         path + " changed since it was loaded."));
  EXPECT_EQ(w->Plots().Slot[1].FileName, path);
  EXPECT_FALSE(std::filesystem::exists(dir.file("copy.fxa")));

  // Loaded again, the same copy is written and renames the slot.
  w = loadNew({"huge.fxw"});
  ASSERT_NE(w, nullptr);
  boxes.clear();
  w->mSaveAs_Click();
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(w->Plots().Slot[1].FileName, dir.file("copy.fxa"));
  EXPECT_EQ(w->Plots().Slot[1].Header.FileKind, data::kAsciiTraceFile);
  const data::TraceReadResult copied = data::ReadTraceFile(dir.file("copy.fxa"));
  ASSERT_TRUE(copied.ok());
  EXPECT_EQ(copied.trace.Header.PointCount, 9000);
  EXPECT_EQ(data::gLastFiles[1], dir.file("copy.fxa"));
}

// A huge trace of n points with a constant step: X = 0, 1, ..., Y = 2 X + shift.
std::string writeHuge(const std::string& path, std::int16_t kind, int n, double shift = 0) {
  data::DataSetHeader h;
  h.XUnit = "s";
  h.YUnit = "Volts";
  data::TracePointWriter out;
  EXPECT_TRUE(out.open(path, kind, h, data::MarkerList{}, n, 1, 0, false).ok());
  for (int i = 0; i < n; ++i) out.writePoint(i, 2.0 * i + shift);
  EXPECT_TRUE(out.commit().ok());
  return path;
}

// A huge trace is saved from its file. A file cut short, written over or replaced by another
// since the load is not copied, whole, as a range or converted, and the message names the file
// and why; the window keeps its name for it.
TEST_F(Graph1Test, AHugeTraceWhoseFileChangedSinceTheLoadIsNotSaved) {
  namespace fs = std::filesystem;
  constexpr int kPoints = 20000;
  const struct {
    const char* what;
    std::function<void(const std::string& path, std::int16_t kind)> change;
  } changes[] = {
      {"cut short", [](const std::string& path,
                       std::int16_t) { fs::resize_file(path, fs::file_size(path) / 2 + 7); }},
      {"written over in place",
       [&](const std::string& path, std::int16_t kind) {
         const std::string other = writeHuge(dir.file("other"), kind, kPoints, 1);
         const auto loaded = fs::last_write_time(path);
         fxtest::WriteBytes(path, fxtest::ReadBytes(other));
         // Later than the load, as another program's write is.
         fs::last_write_time(path, loaded + std::chrono::seconds(1));
         fs::remove(other);
       }},
      {"replaced by another file",
       [&](const std::string& path, std::int16_t kind) {
         fs::rename(writeHuge(dir.file("other"), kind, kPoints, 1), path);
       }},
  };
  const struct {
    const char* what;
    bool text, area, forceXY;
  } saves[] = {
      {"whole, same form", false, false, false},
      {"converted", true, false, false},
      {"graph area", false, true, false},
      {"with X on every line", true, false, true},
  };
  Graph1* w = nullptr;  // each file is loaded into the one window, in place of the last
  for (const std::int16_t kind : {data::kBinaryTraceFile, data::kAsciiTraceFile}) {
    for (const auto& c : changes) {
      for (const auto& save : saves) {
        const bool text = save.text != (kind == data::kAsciiTraceFile);
        if (save.forceXY && !text) continue;
        SCOPED_TRACE(std::string(kind == data::kAsciiTraceFile ? "fxa, " : "fxw, ") + c.what +
                     ", " + save.what);
        const std::string name = kind == data::kAsciiTraceFile ? "h.fxa" : "h.fxw";
        const std::string path = writeHuge(dir.file(name), kind, kPoints);
        w = loadNew({name}, -1, w);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(graph::OpenWindowsOfMode(graph::kAnalysisWindow).size(), 1u);
        ASSERT_NE(w->Plots().Slot[1].Header.Decimation, 0);
        if (save.area) w->CWGraph1->setAxisRange(graph::GraphWidget::kXAxis, 100, 5000);
        c.change(path, kind);
        const std::string target = dir.file(text ? "copy.fxa" : "copy.fxw");
        data::gFileDialogs.showSaveDialog = [&](QObject*) {
          data::gSaveOptions.NameToSave = target;
          data::gSaveOptions.SaveAsAscii = text ? -1 : 0;
          data::gSaveOptions.SaveGraphArea = save.area ? -1 : 0;
          data::gSaveOptions.ForceXYAscii = save.forceXY ? -1 : 0;
          data::gSaveOptions.Selected[1] = -1;
          data::gSaveOptions.SelectedCount = 1;
          w->SaveExternal({});
        };
        MsgBoxAnswerer boxes;
        w->mSaveAs_Click();
        const std::string refusal = std::string(data::kSaveFailureText) + "\rThe file " + path +
                                    " changed since it was loaded.";
        // The graph area is looked for in the file first, which may find too few points in
        // what is left of it, and say so.
        if (save.area) {
          ASSERT_FALSE(boxes.texts().empty());
          EXPECT_EQ(boxes.texts().back(), refusal);
        } else {
          EXPECT_THAT(boxes.texts(), ElementsAre(refusal));
        }
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(w->Plots().Slot[1].FileName, path);
        fs::remove(path);
      }
    }
  }
}

// The file as loaded is copied as asked: "Force XY" puts X on every line of a whole copy too,
// and the copy is the window's file from then on, which it can be saved from again.
TEST_F(Graph1Test, AHugeTraceIsSavedAsLoadedWithItsOptions) {
  const std::string path = writeHuge(dir.file("h.fxa"), data::kAsciiTraceFile, 20000);
  Graph1* w = loadNew({"h.fxa"});
  ASSERT_NE(w, nullptr);
  std::string target = dir.file("xy.fxa");
  data::gFileDialogs.showSaveDialog = [&](QObject*) {
    data::gSaveOptions.NameToSave = target;
    data::gSaveOptions.SaveAsAscii = -1;
    data::gSaveOptions.SaveGraphArea = 0;
    data::gSaveOptions.ForceXYAscii = -1;
    data::gSaveOptions.Selected[1] = -1;
    data::gSaveOptions.SelectedCount = 1;
    w->SaveExternal({});
  };
  MsgBoxAnswerer boxes;
  w->mSaveAs_Click();
  EXPECT_TRUE(boxes.texts().empty());
  const std::string copied = fxtest::ReadBytes(target);
  EXPECT_NE(copied.find("\"_DATA\"\r\n0\t0\r\n1\t2\r\n"), std::string::npos);
  EXPECT_NE(copied.find("\r\n19999\t39998\r\n"), std::string::npos);
  EXPECT_EQ(w->Plots().Slot[1].FileName, target);

  target = dir.file("again.fxa");
  w->mSaveAs_Click();
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(fxtest::ReadBytes(target), copied);
  EXPECT_EQ(fxtest::ReadBytes(path).size() < copied.size(), true);
}

// Save + writes one numbered file per trace into its folder and advances the counter once; with
// the overwrite question off, numbers whose files exist are passed over.
TEST_F(Graph1Test, SavePlusWritesTheNumberedSeries) {
  copy("kinetic_step.fxw", "a.fxw");
  copy("kinetic_step.fxa", "b.fxa");
  Graph1* w = loadNew({"a.fxw", "b.fxa"});
  ASSERT_NE(w, nullptr);
  std::filesystem::create_directory(dir.file("plus"));
  data::gSavePlus.Folder = dir.file("plus");
  data::gSavePlus.Prefix = "Run";
  data::gSavePlus.Counter = 7;
  data::gSaveOptions.SaveAsAscii = -1;
  w->mSavePlus_Click();
  EXPECT_TRUE(std::filesystem::exists(dir.file("plus/run_ch1_007.fxa")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("plus/run_ch2_007.fxa")));
  EXPECT_EQ(data::gSavePlus.Counter, 8);
  EXPECT_EQ(w->Plots().Slot[2].FileName, dir.file("plus/run_ch2_007.fxa"));

  // The counter wrapped onto files that are there: the next free number, nothing overwritten.
  data::gSavePlus.ConfirmOverwrite = 0;
  data::gSavePlus.Counter = 999;
  fxtest::WriteBytes(dir.file("plus/run_ch1_999.fxa"), "old 999");
  fxtest::WriteBytes(dir.file("plus/run_ch2_000.fxa"), "old 000");
  w->mSavePlus_Click();
  EXPECT_EQ(fxtest::ReadBytes(dir.file("plus/run_ch1_999.fxa")), "old 999");
  EXPECT_EQ(fxtest::ReadBytes(dir.file("plus/run_ch2_000.fxa")), "old 000");
  EXPECT_TRUE(data::ReadTraceFile(dir.file("plus/run_ch1_001.fxa")).ok());
  EXPECT_TRUE(data::ReadTraceFile(dir.file("plus/run_ch2_001.fxa")).ok());
  EXPECT_EQ(data::gSavePlus.Counter, 2);

  // With the question on, No keeps an existing file and the counter still advances.
  data::gSavePlus.ConfirmOverwrite = -1;
  data::gSavePlus.Counter = 1;
  MsgBoxAnswerer boxes({MsgResult::No, MsgResult::No});
  w->mSavePlus_Click();
  // Each question names its file.
  EXPECT_THAT(boxes.texts(),
              ElementsAre(dir.file("plus/run_ch1_001.fxa") +
                              "\r\nFile Already exist, do you want to rewrite it ?",
                          dir.file("plus/run_ch2_001.fxa") +
                              "\r\nFile Already exist, do you want to rewrite it ?"));
  EXPECT_EQ(boxes.shown()[0].title, "Analyse 1");
  EXPECT_EQ(data::gSavePlus.Counter, 2);

  // A folder that is not there: the Save + message with the folder and why, the counter stays.
  data::gSavePlus.Folder = dir.file("missing");
  boxes.clear();
  w->mSavePlus_Click();
  EXPECT_THAT(boxes.texts(),
              ElementsAre("Impossible to save datas : file or path error.\rFolder: " +
                          dir.file("missing") + "\rThe folder does not exist."));
  EXPECT_EQ(data::gSavePlus.Counter, 2);
}

// A window filled from the exchange buffer: slots and legend order kept, the buffer emptied.
// Closing it with a trace in no file asks first; No keeps the window.
TEST_F(Graph1Test, ExchangeTracesAndTheQuestionBeforeClosingUnsavedTraces) {
  graph::PlotExchange& ex = graph::gPlotExchange;
  for (int k : {3, 5}) {
    data::DataSet& d = ex.Slot[static_cast<std::size_t>(k)];
    d.X = {0, 0, 1, 2};
    d.Y = {0, 1, 4, 9};
    d.PointCount = 3;
    d.FileName = "Channel" + std::to_string(k);
    d.Header.XUnit = "s";
    d.Header.YUnit = "Volts";
    d.Header.FirstX = 0;
    d.Header.LastX = 2;
    d.Header.XAscending = -1;
  }
  ex.SlotOrder[1] = 3;
  ex.SlotOrder[2] = 5;
  ex.PlotCount = 2;
  ex.Markers = {0, 0.5f};
  ex.MarkerCount = 1;
  Graph1* w = dynamic_cast<Graph1*>(graph::OpenModeWindow(graph::kAnalysisWindow));
  ASSERT_NE(w, nullptr);
  const data::PlotSet& set = w->Plots();
  EXPECT_EQ(set.PlotCount, 2);
  EXPECT_EQ(set.SlotOrder[1], 3);
  EXPECT_EQ(set.SlotOrder[2], 5);
  EXPECT_EQ(set.ActiveSlot, 5);
  EXPECT_EQ(set.Slot[3].Markers.Count, 1);  // single traces: each its own copy
  EXPECT_EQ(set.Slot[5].Markers.Count, 1);
  EXPECT_EQ(w->CWGraph1->plotLineColor(graph::kFirstTracePlot + 1), graph::gTraceColors[5]);
  EXPECT_EQ(ex.PlotCount, 0);
  EXPECT_TRUE(ex.Slot[3].FileName.empty());
  EXPECT_EQ(ex.Slot[5].PointCount, 0);
  EXPECT_EQ(ex.MarkerCount, 0);
  EXPECT_DOUBLE_EQ(w->CWGraph1->axisMaximum(graph::GraphWidget::kXAxis), 2.0);

  {
    MsgBoxAnswerer boxes({MsgResult::No});
    w->close();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "WARNING : Channel3 not saved.\r\nDo you still want to close window ?");
    EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(graph::WindowSlotInUse(graph::kAnalysisWindow, 1));
  }
  // While a fit window is open no analysis window closes, without a question.
  fit::gSimplexOpen = -1;
  w->close();
  EXPECT_TRUE(w->isVisible());
  fit::gSimplexOpen = 0;

  MsgBoxAnswerer boxes({MsgResult::Yes});
  w->close();
  EXPECT_FALSE(graph::WindowSlotInUse(graph::kAnalysisWindow, 1));
}

// A trace read from a file and then smoothed is no longer what its file holds: closing asks, as
// for any unsaved trace, until it is saved again.
TEST_F(Graph1Test, ATraceChangedSinceItWasReadIsAskedAboutUntilSaved) {
  const std::string path = copy("kinetic_step.fxw", "k.fxw");
  Graph1* w = loadNew({"k.fxw"});
  ASSERT_NE(w, nullptr);
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<AverageFilterDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->TextPts->setText(QStringLiteral("3"));
    d->Proceed->click();
    d->buttonClose->click();
  });
  const std::vector<double> read = w->Plots().Slot[1].Y;
  w->mAverageFilter->trigger();
  ASSERT_NE(w->Plots().Slot[1].Y, read);

  {
    MsgBoxAnswerer boxes({MsgResult::No});
    w->close();
    ASSERT_EQ(boxes.shown().size(), 1u);
    // The question names the trace's file whole.
    EXPECT_EQ(boxes.shown()[0].text,
              "WARNING : " + path + " not saved.\r\nDo you still want to close window ?");
    EXPECT_TRUE(w->isVisible());
  }
  {
    MsgBoxAnswerer boxes;
    w->mSave_Click();
    EXPECT_TRUE(boxes.shown().empty());
    w->close();
    EXPECT_TRUE(boxes.shown().empty());
  }
  EXPECT_FALSE(graph::WindowSlotInUse(graph::kAnalysisWindow, 1));
}

// Device > Peltier temperature controller, shown when the controller is installed, opens its
// window from the analysis window too.
TEST_F(Graph1Test, ThePeltierItemOpensThePeltierWindow) {
  copy("kinetic_step.fxw", "k.fxw");
  Graph1* w = loadNew({"k.fxw"});
  ASSERT_NE(w, nullptr);
  int shown = 0;
  graph::gMainWindowServices.showPeltierWindow = [&shown] { ++shown; };
  w->Menus.mPeltier->trigger();
  EXPECT_EQ(shown, 1);
}

// Device > ZEL-250 asks the program, which owns the instruments, to start the spectrometer and
// open the spectra window: the analysis window starts nothing itself.
TEST_F(Graph1Test, TheZel250ItemAsksTheProgramForTheSpectraWindow) {
  copy("kinetic_step.fxw", "k.fxw");
  Graph1* w = loadNew({"k.fxw"});
  ASSERT_NE(w, nullptr);
  int asked = 0;
  graph::gMainWindowServices.showZel250Window = [&asked] { ++asked; };
  w->Menus.mZel250->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(graph::WindowSlotInUse(graph::kSpectraWindow, 1));
}

// "Load File" from a window that is not an analysis window, with two analysis windows open,
// asks which one; the files replace that window's traces (its range stays).
TEST_F(Graph1Test, LoadFileChoosesAmongOpenWindowsAndReplacesTheTraces) {
  copy("kinetic_step.fxw", "k.fxw");
  copy("spectrum_xy.fxw", "s.fxw");
  Graph1* first = loadNew({"k.fxw"});
  Graph1* second = loadNew({"k.fxw"}, 0);
  ASSERT_NE(first, second);
  std::vector<std::string> offered;
  data::gFileDialogs.chooseAnalysisWindow = [&](const std::vector<std::string>& captions,
                                                QObject*) {
    offered = captions;
    core::gDialogResult = 0;
    data::gChosenAnalysisWindow = 2;
  };
  const data::AxisRange range = second->state().Current;
  QObject mainWindow;
  loadNew({"s.fxw"}, -1, &mainWindow);
  EXPECT_THAT(offered, ElementsAre("Analyse 1", "Analyse 2"));
  EXPECT_EQ(data::gLoadInNewWindow, 0);
  EXPECT_EQ(second->Plots().PlotCount, 1);
  EXPECT_EQ(second->Plots().XUnit, "nm");
  EXPECT_EQ(second->CWGraph1->axisCaption(graph::GraphWidget::kXAxis).toStdString(),
            "Wavelength (nm)");
  EXPECT_EQ(second->state().Current.XMax, range.XMax);
  EXPECT_EQ(first->Plots().XUnit, "s");
  EXPECT_EQ(graph::OpenWindowsOfMode(graph::kAnalysisWindow).size(), 2u);
}

// A 3-D file makes a 3-D window; Save As writes the data set, after which closing asks nothing.
TEST_F(Graph1Test, ThreeDimensionalFileLoadsAndSavesAsADataSet) {
  copy("set_3x4.fx3a", "set.fx3a");
  Graph1* w = loadNew({"set.fx3a"}, -1, nullptr, true);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Fields.Is3D, 1);
  EXPECT_NE(w->Fields.Saved3D, 0);
  EXPECT_EQ(data::gSaveOptions.Save3D, 0);
  EXPECT_FALSE(w->Menus.mAdd->isEnabled());
  EXPECT_NE(w->state().View3D, 0);
  data::Data3D copied;
  ASSERT_TRUE(w->Get_3D_Data(copied));
  EXPECT_EQ(copied.Values, w->Fields.Data.Values);

  data::gFileDialogs.showSaveDialog = [&](QObject*) {
    EXPECT_EQ(data::gSaveOptions.Save3D, -1);
    EXPECT_EQ(data::gSaveOptions.NameToSave, dir.file("set.fx3a"));
    data::gSaveOptions.NameToSave = dir.file("again.dat");
    data::gSaveOptions.SaveAsAscii3D = 0;
    w->SaveExternal({});
    data::gSaveOptions.Save3D = 0;
  };
  w->mSaveAs_Click();
  EXPECT_EQ(w->Fields.FileName3D, dir.file("again.dat"));
  data::Data3D back;
  std::string timeUnit, valueUnit;
  ASSERT_TRUE(data::Read3DFile(dir.file("again.dat"), back, timeUnit, valueUnit));
  EXPECT_EQ(back.Times.size(), w->Fields.Data.Times.size());
}

// Save of a trace read from a multi-column file goes to Save As, which leaves the exchange
// buffer empty once the dialog has closed.
TEST_F(Graph1Test, SaveOfAMultiColumnTraceOpensSaveAs) {
  copy("three_columns.fxa", "three.fxa");
  Graph1* w = loadNew({"three.fxa"});
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Plots().PlotCount, 3);
  int shown = 0;
  data::gFileDialogs.showSaveDialog = [&](QObject* caller) {
    ++shown;
    EXPECT_EQ(graph::gPlotExchange.PlotCount, 3);
    EXPECT_EQ(graph::gPlotExchange.ActiveSlot, w->Plots().ActiveSlot);
    EXPECT_EQ(caller, w);
  };
  const std::string before = fxtest::ReadBytes(dir.file("three.fxa"));
  w->mSave_Click();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(fxtest::ReadBytes(dir.file("three.fxa")), before);
  EXPECT_EQ(graph::gPlotExchange.PlotCount, 0);
}

// Curves a window hands over in milli display (ms, mV) arrive in the units of their files.
TEST_F(Graph1Test, CurvesSentToAnalysisArriveInFileUnits) {
  data::PlotSet shots;
  shots.XUnit = "s";
  data::DataSet& d = shots.Slot[2];
  d.X = {0, 0, 500, 1000};
  d.Y = {0, 100, 200, 300};
  d.PointCount = 3;
  d.FileName = "Channel2";
  d.Header.XUnit = "s";
  d.Header.YUnit = "Volts";
  d.Header.FirstX = 0;
  d.Header.LastX = 1;
  d.Header.XAscending = -1;
  shots.SlotOrder[1] = 2;
  shots.PlotCount = 1;
  shots.XMilli = -1;
  shots.YMilli = -1;
  auto* w = dynamic_cast<Graph1*>(
      graph::SendPlotsToAnalysis(graph::kAnalysisWindow, shots, graph::gPlotExchange));
  ASSERT_NE(w, nullptr);
  const data::DataSet& got = w->Plots().Slot[2];
  EXPECT_EQ(got.PointCount, 3);
  EXPECT_DOUBLE_EQ(got.X[3], 1.0);
  EXPECT_DOUBLE_EQ(got.Y[3], 0.3);
  EXPECT_EQ(w->Plots().ActiveSlot, 2);
  EXPECT_EQ(w->Plots().YUnit, "Volts");
  EXPECT_DOUBLE_EQ(w->CWGraph1->axisMaximum(graph::GraphWidget::kXAxis), 1.0);
  EXPECT_EQ(graph::gPlotExchange.PlotCount, 0);
}

// Saving the displayed part writes only the points in view and leaves the window's name, file
// kind and recent files as they were.
TEST_F(Graph1Test, SavingTheGraphAreaWritesThePointsInView) {
  writeLine(dir.file("line.fxw"), 101);  // X = 0 .. 100
  Graph1* w = loadNew({"line.fxw"});
  ASSERT_NE(w, nullptr);
  w->CWGraph1->setAxisRange(graph::GraphWidget::kXAxis, 10.0005, 20.9995);
  data::gLastFiles[1] = "/first.fxw";
  data::gFileDialogs.showSaveDialog = [&](QObject*) {
    data::gSaveOptions.NameToSave = dir.file("part.fxa");
    data::gSaveOptions.SaveAsAscii = -1;
    data::gSaveOptions.SaveGraphArea = -1;
    data::gSaveOptions.Selected[1] = -1;
    data::gSaveOptions.SelectedCount = 1;
    w->SaveExternal({});
  };
  w->mSaveAs_Click();
  const data::TraceReadResult part = data::ReadTraceFile(dir.file("part.fxa"));
  ASSERT_TRUE(part.ok());
  EXPECT_EQ(part.trace.Count, 12);  // X 10 .. 21: both edges within 0.1 % of the spacing
  EXPECT_DOUBLE_EQ(part.trace.X[1], 10.0);
  EXPECT_EQ(w->Plots().Slot[1].FileName, dir.file("line.fxw"));
  EXPECT_EQ(w->Plots().Slot[1].Header.FileKind, data::kBinaryTraceFile);
  EXPECT_EQ(data::gLastFiles[1], "/first.fxw");
  EXPECT_EQ(w->AreaOnly, -1);
}

// A trace added while the window shows milliseconds is shown in milliseconds like the others,
// and saved back in seconds.
TEST_F(Graph1Test, AnAddedTraceFollowsTheMilliDisplay) {
  copy("kinetic_step.fxw", "k.fxw");
  copy("kinetic_step.fxa", "k2.fxa");
  Graph1* w = loadNew({"k.fxw"});
  ASSERT_NE(w, nullptr);
  graph::SetXDisplayUnit(graph::kSetMilliUnit, *w);
  ASSERT_DOUBLE_EQ(w->Plots().Slot[1].X[1], 2000.0);
  w->AddExternal(list({"k2.fxa"}));
  EXPECT_DOUBLE_EQ(w->Plots().Slot[2].X[1], 2000.0);
  EXPECT_DOUBLE_EQ(w->Plots().Slot[2].X[5], 4000.0);
  w->mSave_Click();
  const data::TraceReadResult back = data::ReadTraceFile(dir.file("k2.fxa"));
  ASSERT_TRUE(back.ok());
  EXPECT_NEAR(back.trace.X[5], 4.0, 1e-6);
}

// Traces saved together into one multi-column file are from then on that file's columns: Save
// of one of them goes to Save As instead of writing it alone over the whole file.
TEST_F(Graph1Test, TracesOfAMultiColumnSaveAreNotSavedAloneOverTheFile) {
  copy("kinetic_step.fxw", "a.fxw");
  copy("kinetic_step.fxw", "b.fxw");
  Graph1* w = loadNew({"a.fxw", "b.fxw"});
  ASSERT_NE(w, nullptr);
  int dialogs = 0;
  data::gFileDialogs.showSaveDialog = [&](QObject*) {
    if (++dialogs > 1) return;
    data::gSaveOptions.NameToSave = dir.file("both.fxa");
    data::gSaveOptions.Selected[1] = data::gSaveOptions.Selected[2] = -1;
    data::gSaveOptions.SelectedCount = 2;
    w->SaveExternal({});
  };
  w->mSaveAs_Click();
  ASSERT_EQ(w->Plots().Slot[1].FileName, dir.file("both.fxa"));
  EXPECT_EQ(w->Plots().Slot[2].FileName, dir.file("both.fxa"));
  const std::string file = fxtest::ReadBytes(dir.file("both.fxa"));
  ASSERT_EQ(file.rfind("\"FLUX-ORA MULTI-Y ASCII FILE\"", 0), 0u);
  w->mSave_Click();
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(fxtest::ReadBytes(dir.file("both.fxa")), file);
}

// The main window's recent-file entry opens the file in an analysis window.
TEST_F(Graph1Test, TheMainWindowsRecentFileOpensAnAnalysisWindow) {
  data::gLastFiles[2] = copy("kinetic_step.fxa", "recent.fxa");
  ASSERT_TRUE(graph::gMainWindowServices.openRecentFile);
  graph::gMainWindowServices.openRecentFile(2);
  Graph1* w = lastWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Plots().Slot[1].FileName, dir.file("recent.fxa"));
  EXPECT_EQ(data::gFilePath, dir.path().string());
  EXPECT_EQ(data::gLastFiles[1], dir.file("recent.fxa"));
}

// Up and Down step the active trace through the legend with wrap-around; the Comments window
// shows the active trace's comment and its Valid stores the edited text there.
TEST_F(Graph1Test, KeysStepTheActiveTraceAndCommentsEditIt) {
  for (const char* name : {"a.fxw", "b.fxw", "c.fxw"}) copy("kinetic_step.fxw", name);
  Graph1* w = loadNew({"a.fxw", "b.fxw", "c.fxw"});
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Plots().ActiveSlot, 3);
  EXPECT_TRUE(w->Form_KeyDown(40, 0));  // Down on the last position: the first
  EXPECT_EQ(w->Plots().ActiveSlot, 1);
  EXPECT_TRUE(w->Form_KeyDown(38, 0));  // Up on the first: the last
  EXPECT_EQ(w->Plots().ActiveSlot, 3);

  w->CommentsButton_Click();
  ASSERT_TRUE(graph::CommentsWindowOpen());
  EXPECT_EQ(graph::CommentsText().rfind("Shot 12", 0), 0u);
  graph::SetCommentsText("new comment\nsecond line");
  w->CommentsOK();
  EXPECT_EQ(w->Plots().Slot[3].Header.Comment, "new comment\r\nsecond line");
  EXPECT_EQ(w->Plots().Slot[1].Header.Comment, w->Plots().Slot[2].Header.Comment);
  w->CommentsButton_Click();
  EXPECT_FALSE(graph::CommentsWindowOpen());
}

}  // namespace
}  // namespace analysis
