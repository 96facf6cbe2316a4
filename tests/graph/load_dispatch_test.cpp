// The load road's choice of a window and the recent-file entries, with stand-in windows.

#include "graph/load_dispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QVariant>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/app_state.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/le_bytes.h"
#include "data/trace_file.h"
#include "graph/acquisition_window.h"
#include "graph/graph_window.h"
#include "graph/recent_files_menu.h"
#include "graph/window_registry.h"
#include "io/jasco_import.h"
#include "killed_save.h"
#include "missing_seams.h"
#include "msgbox_answerer.h"
#include "plain_user.h"
#include "platform/safe_write.h"
#include "stub_analysis_window.h"
#include "test_paths.h"
#include "titrator/titrator_files.h"

namespace data {
namespace {
using namespace graph;

using fxtest::MsgBoxAnswerer;
using ::testing::ElementsAre;
using namespace std::string_literals;

// A graph window that records what the road asks of it: the analysis window's loads and the
// spectra window's blank.
class FakeWindow : public QObject,
                   public graph::GraphWindow,
                   public fxtest::StubAnalysisCommands,
                   public graph::AcquisitionWindow {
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
  void LoadExternal(const FileSelection& files) override { called("LoadExternal", files); }
  void AddExternal(const FileSelection& files) override { called("AddExternal", files); }
  void LoadBlankExt(const FileSelection& files) override { called("LoadBlankExt", files); }
  void bSetup() override {}
  std::vector<std::string> calls;
  std::vector<std::string> handed;  // the first file of each call

 private:
  void called(const char* what, const FileSelection& files) {
    calls.push_back(what);
    handed.push_back(files.path(0));
  }
  std::int16_t mode_;
  std::string unitX_;
};

class LoadDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = graph::RegisterWindowFactory(
        graph::kAnalysisWindow, [this](std::int16_t slot, const graph::WindowSource& source) {
          windows.push_back(std::make_unique<FakeWindow>(
              "Graph1", ("Analyse " + std::to_string(slot)).c_str(), "s"));
          opened.push_back(source.Files);
          ++core::gOpenWindowCount;
          return windows.back().get();
        });
    trace = dir.file("k.fxw");
    fxtest::WriteBytes(trace, fxtest::ReadBytes(fxtest::FixturePath("kinetic_step.fxw")));
    spectrum = dir.file("s.fxw");
    fxtest::WriteBytes(spectrum, fxtest::ReadBytes(fxtest::FixturePath("spectrum_xy.fxw")));
  }
  void TearDown() override { graph::RegisterWindowFactory(graph::kAnalysisWindow, previous); }
  void dispatch(const char* command, const std::string& path, QObject* caller,
                std::int16_t current = -1, bool threeD = false) {
    FileSelection files = SingleFile(path);
    files.Is3D = threeD;
    DispatchLoadCommand(command, files, current, caller, gLoadInNewWindow);
  }

  fxtest::TempDir dir;
  std::string trace, spectrum;
  std::vector<std::unique_ptr<FakeWindow>> windows;
  std::vector<FileSelection> opened;  // what each new window was opened on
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
      {kLoadFileCommand, garbage, nullptr, false,
       "Can not read file " + ShortenPath(garbage, 55) + "\rThis is not a trace file."},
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

// Every load failure keeps its first line and says why on a second one, from the reader's error.
TEST_F(LoadDispatchTest, LoadErrorsSayWhyOnASecondLine) {
  const std::string kinetic = fxtest::ReadBytes(fxtest::FixturePath("kinetic_step.fxw"));
  const std::string ascii = fxtest::ReadBytes(fxtest::FixturePath("kinetic_step.fxa"));
  auto without = [&ascii](const char* key) {
    const std::size_t at = ascii.find(key);
    return ascii.substr(0, at) + ascii.substr(ascii.find('\n', at) + 1);
  };
  auto cutAt = [&ascii](const char* key) { return ascii.substr(0, ascii.find(key)); };
  // The file with the line that begins with `from` in place of the one that begins so.
  auto with = [&ascii](const char* from, const std::string& line) {
    const std::size_t at = ascii.find(from);
    return ascii.substr(0, at) + line + ascii.substr(ascii.find('\r', at));
  };
  std::string zeroCount = kinetic;
  StoreF64(reinterpret_cast<unsigned char*>(zeroCount.data()) + 1027, 0);
  // A step whose last X (first X + 4 steps) lies beyond single precision.
  std::string farStep = kinetic;
  StoreF32(reinterpret_cast<unsigned char*>(farStep.data()) + 1023, 3e38f);

  enum class Setup { File, None, Folder, Pipe, NoRight };
  struct Case {
    const char* name;
    Setup setup;
    std::string bytes;
    bool threeD;
    // The probe refuses the file ("Can not read file"), or the window's read does ("Can not
    // load file").
    bool probeRefuses;
    TraceFileError error;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"missing.fxw", Setup::None, "", false, true, TraceFileError::Missing, "No such file."},
      {"folder.fxw", Setup::Folder, "", false, true, TraceFileError::Folder,
       "This is a folder, not a file."},
      {"pipe.fxw", Setup::Pipe, "", false, true, TraceFileError::NotRegular,
       "This is a device or a pipe, not a file."},
      {"locked.fxw", Setup::NoRight, kinetic, false, true, TraceFileError::Unreadable,
       "The file can not be read (no right to read it, or a read error)."},
      {"empty.fxw", Setup::File, "", false, true, TraceFileError::Empty, "The file is empty."},
      {"notes.fxw", Setup::File, "shopping list\r\n", false, true, TraceFileError::WrongMagic,
       "This is not a trace file."},
      {"trace.fx3a", Setup::File, kinetic, true, true, TraceFileError::Not3DFile,
       "This is not a 3D data file."},
      {"zero.fxw", Setup::File, zeroCount, false, true, TraceFileError::BadHeader,
       "The file's header is damaged."},
      {"cut.fxw", Setup::File, kinetic.substr(0, 1058), false, true, TraceFileError::ShortFile,
       "The file ends before its points."},
      {"long.fxw", Setup::File, kinetic + "\0\0"s, false, true, TraceFileError::LengthMismatch,
       "The file is longer than its header announces."},
      {"nounit.fxa", Setup::File, without("\"_UNITY\""), false, true, TraceFileError::MissingYUnit,
       "Line 9 of the file, \"_MARK\"\t0.25, stands where the \"_UNITY\" line belongs."},
      {"nodata.fxa", Setup::File, cutAt("\"_DATA\""), false, false, TraceFileError::MissingData,
       "The file holds no data."},
      // A key line out of the order the keys come in: the file holds its data all the same.
      {"order.fxa", Setup::File, with("\"_FIRSTX\"", "\"_FIRSTX\"\t2\r\n\"_MARK\"\t3"), false,
       false, TraceFileError::MissingData,
       "Line 15 of the file, \"_MARK\"\t3, stands where the \"_DATA\" line belongs."},
      // Data lines of another form than the step wants: the file holds them all the same.
      {"xy.fxa", Setup::File, with("\"_DELTAX\"", "\"_DELTAX\"\t0"), false, false,
       TraceFileError::MissingData,
       "Line 16 of the file, 0.1, where the data begin, is not an X and its Y."},
      // A header value beyond what single precision, which the trace keeps it in, holds.
      {"step.fxa", Setup::File, with("\"_DELTAX\"", "\"_DELTAX\"\t1e39"), false, false,
       TraceFileError::Unheld,
       "The value 1e39 of \"_DELTAX\" lies beyond the range of single-precision numbers."},
      {"tiny.fxa", Setup::File, with("\"_DELTAX\"", "\"_DELTAX\"\t1e-46"), false, false,
       TraceFileError::Unheld,
       "The value 1e-46 of \"_DELTAX\" is too small for single precision, which would keep it "
       "as 0."},
      {"first.fxa", Setup::File, with("\"_FIRSTX\"", "\"_FIRSTX\"\t-1e39"), false, false,
       TraceFileError::Unheld,
       "The value -1e39 of \"_FIRSTX\" lies beyond the range of single-precision numbers."},
      {"mark.fxa", Setup::File, with("\"_MARK\"", "\"_MARK\"\t2e-45"), false, false,
       TraceFileError::Unheld,
       "The value 2e-45 of \"_MARK\" is too small for single precision, which would keep it as "
       "1.401298e-45."},
      {"last.fxa", Setup::File, with("\"_DELTAX\"", "\"_DELTAX\"\t1e38"), false, false,
       TraceFileError::Unheld,
       "The X of point 5, 4e38, that the first X and the step give lies beyond the range of "
       "single-precision numbers."},
      {"last.fxw", Setup::File, farStep, false, false, TraceFileError::Unheld,
       "The X of point 5, 1.2e39, that the first X and the step give lies beyond the range of "
       "single-precision numbers."},
      // A key line whose key and value a blank separates: not a key line.
      {"blank.fxa", Setup::File, with("\"_DELTAX\"", "\"_DELTAX\" 0.5"), false, false,
       TraceFileError::BadHeader,
       "Line 13 of the file, \"_DELTAX\" 0.5, is not a key and its value separated by a TAB."},
  };
  // The file without rights is read as a plain user: root reads whatever the rights say.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    switch (c.setup) {
      case Setup::File:
      case Setup::NoRight:
        fxtest::WriteBytes(path, c.bytes);
        if (c.setup == Setup::NoRight)
          std::filesystem::permissions(path, std::filesystem::perms::none);
        break;
      case Setup::Folder:
        std::filesystem::create_directory(path);
        break;
      case Setup::Pipe:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
      case Setup::None:
        break;
    }
    std::optional<fxtest::AsPlainUser> user;
    if (c.setup == Setup::NoRight) user.emplace();
    // The window's read of a listed file: what its reader gives.
    if (c.threeD) {
      EXPECT_EQ(TraceFileErrorReason(TraceFileError::Not3DFile), c.reason);
    } else {
      const TraceReadResult r = ReadTraceFile(path);
      EXPECT_EQ(r.error, c.error);
      EXPECT_EQ(r.reason.empty() ? std::string(TraceFileErrorReason(r.error)) : r.reason, c.reason);
    }

    windows.clear();
    graph::ResetWindowRegistry();
    core::gOpenWindowCount = 0;
    MsgBoxAnswerer boxes;
    dispatch(kLoadFileCommand, path, nullptr, -1, c.threeD);
    const std::string firstLine =
        (c.probeRefuses ? "Can not read file " : "Can not load file ") + ShortenPath(path, 55);
    if (c.probeRefuses) {
      EXPECT_THAT(boxes.texts(), ElementsAre(firstLine + "\r" + c.reason));
      EXPECT_TRUE(windows.empty());
    } else {
      // The probe lets it through; the new window's read reports it.
      ASSERT_EQ(windows.size(), 1u);
      PlotSet set;
      MarkerList shared;
      ListedFilesTarget target{set, shared, nullptr, {}, {}};
      boxes.clear();
      EXPECT_TRUE(ReadListedFiles(target, opened.back()).empty());
      EXPECT_THAT(boxes.texts(), ElementsAre(firstLine + "\r" + c.reason));
    }
  }
}

// A multi-column file refused for a value or a line of its header says why, as a one-trace file
// does (a line where another key belongs loaded nothing without a word); the window keeps its
// traces.
TEST_F(LoadDispatchTest, AMultiColumnFileRefusedSaysWhy) {
  const std::string head =
      "\"FLUX-ORA MULTI-Y ASCII FILE\"\r\n\"_UNITX\"\t\"s\"\r\n\"_NBY\"\t2\r\n"
      "\"_UNITY1\"\t\"a\"\r\n\"_UNITY2\"\t\"b\"\r\n";
  const struct {
    const char* step;
    std::string reason;
  } cases[] = {
      {"\"_DELTAX\"\t1e39",
       "The value 1e39 of \"_DELTAX\" lies beyond the range of single-precision numbers."},
      {"\"_DELTAT\"\t0.5",
       "Line 6 of the file, \"_DELTAT\"\t0.5, stands where the \"_DELTAX\" line belongs."},
  };
  const std::string path = dir.file("columns.fxa");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    fxtest::WriteBytes(path, head + c.step + "\r\n\"_DATA\"\r\n1\t2\r\n");
    PlotSet set;
    MarkerList shared;
    ListedFilesTarget target{set, shared, nullptr, {}, {}};
    MsgBoxAnswerer boxes;
    const FileSelection files{dir.path().string(), {"columns.fxa"}};
    EXPECT_TRUE(ReadListedFiles(target, files).empty());
    EXPECT_THAT(boxes.texts(),
                ElementsAre("Can not load file " + ShortenPath(path, 55) + "\r" + c.reason));
    EXPECT_EQ(set.PlotCount, 0);
  }
}

TEST_F(LoadDispatchTest, LoadFileGoesToTheOnlyOpenAnalysisWindowWhereverItsSlot) {
  dispatch(kLoadFileCommand, trace, nullptr);  // none open: a new window, opened on the file
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(gLoadInNewWindow, -1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].path(0), trace);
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
  EXPECT_THAT(windows[1]->handed, ElementsAre(trace, trace));
}

// The road tells its caller by the window's kind: an object's name says nothing to it.
TEST_F(LoadDispatchTest, TheCallerIsToldByItsKindNotItsName) {
  core::gOpenWindowCount = 1;
  FakeWindow unnamed("", "Analyse 7", "s");
  FakeWindow spectra("", "Acquire Spectra 1", "nm", graph::kSpectraWindow);
  FakeWindow kinetics("Graph1", "Acquire Kinetics", "s", graph::kKineticsWindow);
  dispatch(kAddFileCommand, trace, &unnamed);
  dispatch(kLoadFileCommand, trace, &unnamed);
  EXPECT_THAT(unnamed.calls, ElementsAre("AddExternal", "LoadExternal"));
  EXPECT_EQ(gLoadTargetForm.data(), &unnamed);
  dispatch(kLoadBlankCommand, spectrum, &spectra);
  EXPECT_THAT(spectra.calls, ElementsAre("LoadBlankExt"));
  EXPECT_TRUE(windows.empty());
  // A window of another kind is no analysis window, whatever it is called.
  MsgBoxAnswerer boxes;
  dispatch(kAddFileCommand, trace, &kinetics);
  EXPECT_THAT(boxes.texts(), ElementsAre("Impossible to add " + ShortenPath(trace, 55) +
                                         "\r to Acquire Kinetics window."));
  EXPECT_TRUE(kinetics.calls.empty());
}

// A load clears what killed saves left in the folder of its files (a Change Time Origin cut
// short beside its trace); a user's file that only has such a name stays.
TEST_F(LoadDispatchTest, ALoadClearsWhatKilledSavesLeftInItsFolder) {
  ASSERT_NO_FATAL_FAILURE(fxtest::KillSaveBeforeRename(trace, "half of a new trace"));
  fxtest::WriteBytes(dir.file("k.fxw.~fxqwerty"), "the user's");
  const auto leftovers = [&] { return fxtest::SaveLeftoversIn(dir.path().string()); };
  ASSERT_EQ(leftovers().size(), 2u);
  dispatch(kLoadFileCommand, trace, nullptr);
  EXPECT_EQ(leftovers(), std::vector<std::string>{"k.fxw.~fxqwerty"});
  EXPECT_EQ(fxtest::ReadBytes(trace), fxtest::ReadBytes(fxtest::FixturePath("kinetic_step.fxw")));
}

// A multi-column file read into a window goes to the top of the recent files, and that
// window's File menu follows.
TEST_F(LoadDispatchTest, AMultiColumnFileJoinsTheRecentFilesAndTheWindowMenu) {
  struct Menu : graph::RecentFilesMenuHost {
    void setLastFileItem(int index, const std::string& caption, bool visible) override {
      items[index] = visible ? caption : std::string();
    }
    void setLastFileSeparatorVisible(bool) override {}
    std::map<int, std::string> items;
  } menu;
  const std::string path = dir.file("m.fxa");
  fxtest::WriteBytes(path, fxtest::ReadBytes(fxtest::FixturePath("three_columns.fxa")));
  gLastFiles[1] = trace;
  PlotSet set;
  MarkerList shared;
  ListedFilesTarget target{set, shared, &menu, {}, {}};
  EXPECT_EQ(ReadListedFiles(target, FileSelection{dir.path().string(), {"m.fxa"}}).size(), 3u);
  EXPECT_EQ(gLastFiles[1], path);
  EXPECT_EQ(gLastFiles[2], trace);
  EXPECT_EQ(menu.items[1], graph::RecentFileCaption(1, path));
  EXPECT_EQ(menu.items[2], graph::RecentFileCaption(2, trace));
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
      {"j.JWS",
       {"Can not read file " + ShortenPath(dir.file("j.JWS"), 55) + "\rThis is not a trace file."},
       false},
      // A .jws file that is not a Jasco file goes to the Jasco reader, which says so.
      {"j.jws", {"This is not a Jasco file"}, false},
      {"t.tit", {"Titrator file not available in this mode."}, false},
      {"p.HV3", {}, false},
  };
  // The readers the program installs at start-up; the mixing-program editor is a window.
  gForeignFileReaders.importJasco = io::ImportJascoFile;
  gForeignFileReaders.titratorModeOn = titrator::TitratorModeOn;
  gForeignFileReaders.readTitratorFile = [](const std::string& path, const std::string& name) {
    titrator::ReadTitratorFile(path, name);
  };
  std::vector<std::string> programs;
  gForeignFileReaders.readProgramFile = [&programs](const std::string&, const std::string& name) {
    programs.push_back(name);
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    if (c.name != "k.fxw") fxtest::WriteBytes(path, "x");
    gLastFiles[2] = path;
    gFilePath = "/elsewhere";
    windows.clear();
    opened.clear();
    graph::ResetWindowRegistry();
    MsgBoxAnswerer boxes;
    OpenRecentFile(2, nullptr);
    EXPECT_EQ(boxes.texts(), c.texts) << c.name;
    EXPECT_EQ(windows.size(), c.loaded ? 1u : 0u) << c.name;
    EXPECT_EQ(gFilePath, dir.path().string()) << c.name;
    if (c.loaded) {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0].Folder, dir.path().string());
      EXPECT_THAT(opened[0].Names, ElementsAre(c.name));
      EXPECT_FALSE(opened[0].Is3D);
    }
  }
  EXPECT_THAT(programs, ElementsAre("p.HV3"));
  gLastFiles[3] = dir.file("missing.fxw");
  MsgBoxAnswerer boxes;
  OpenRecentFile(3, nullptr);
  EXPECT_THAT(boxes.texts(),
              ElementsAre(FileErrorText(kErrFileNotFound) + " : " + dir.file("missing.fxw")));
  gForeignFileReaders = {};
}

// A reader the program did not install is a wiring fault: the recent file is reported by the
// reader's name and nothing else happens. Without the titrator-mode check no message claims a
// mode: the user is in none of them.
TEST_F(LoadDispatchTest, RecentFilesWithTheirReaderMissingAreReported) {
  struct Case {
    std::string name;
    std::function<void()> install;
    std::string seam;
  };
  const std::vector<Case> cases = {
      {"s.jws", [] {}, "graph::gForeignFileReaders.importJasco"},
      {"t.tit", [] {}, "graph::gForeignFileReaders.titratorModeOn"},
      {"p.KR2", [] {}, "graph::gForeignFileReaders.titratorModeOn"},
      {"t.tit", [] { gForeignFileReaders.titratorModeOn = [] { return true; }; },
       "graph::gForeignFileReaders.readTitratorFile"},
      {"p.HV2A", [] { gForeignFileReaders.titratorModeOn = [] { return false; }; },
       "graph::gForeignFileReaders.readProgramFile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.seam);
    fxtest::WriteBytes(dir.file(c.name), "x");
    gLastFiles[1] = dir.file(c.name);
    gForeignFileReaders = {};
    c.install();
    MsgBoxAnswerer boxes;
    fxtest::MissingSeams missing;
    OpenRecentFile(1, nullptr);
    EXPECT_EQ(missing.seen, std::vector<std::string>{c.seam});
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_TRUE(windows.empty());
  }
  gForeignFileReaders = {};
}

}  // namespace
}  // namespace data
