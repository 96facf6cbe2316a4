// Save + with the overwrite question off replaces nothing: not a file that another program saves
// into the same folder with the same prefix at the same moment, nor one whose name another
// program takes while a set is written. The set moves whole to the next free number.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/trace_file.h"
#include "graph/graph_state.h"
#include "graph/save_dispatch.h"
#include "msgbox_answerer.h"
#include "plain_user.h"
#include "platform/safe_write.h"
#include "test_paths.h"
#include "tests/graph/two_trace_window.h"

namespace graph {
namespace {

namespace fs = std::filesystem;

// A window of two traces whose values are its own: slot k holds mark + k at every point.
class MarkedWindow final : public TwoTraceWindow {
 public:
  explicit MarkedWindow(double mark)
      : TwoTraceWindow("Save +", [mark](int k, data::DataSet& d) {
          d.X = {0, 0, 1, 2};
          d.Y = {0, mark + k, mark + k, mark + k};
          d.PointCount = 3;
          d.FileName = "Channel" + std::to_string(k);
          d.Header.XUnit = "s";
          d.Header.YUnit = "Volts";
          d.Header.LastX = 2;
          d.Header.PointCount = 3;
          d.Header.XAscending = -1;
        }) {}
};

// The value every point of the trace file holds; NaN when it cannot be read or they differ.
double MarkOf(const std::string& path) {
  const data::TraceReadResult r = data::ReadTraceFile(path);
  if (!r.ok() || r.trace.Count < 1) return std::nan("");
  for (int i = 2; i <= r.trace.Count; ++i)
    if (r.trace.Y[static_cast<std::size_t>(i)] != r.trace.Y[1]) return std::nan("");
  return r.trace.Y[1];
}

class SavePlusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir.file("plus");
    fs::create_directory(folder);
    data::gSavePlus.Folder = folder;
    data::gSavePlus.Prefix = "Race";
    data::gSavePlus.Counter = 0;
    data::gSavePlus.ConfirmOverwrite = 0;
    data::gSaveOptions.SaveAsAscii = -1;
  }
  std::string named(int slot, int number) const {
    return data::JoinPath(folder, SavePlusFileName("race", slot, number, false, true));
  }

  fxtest::TempDir dir;
  std::string folder;
};

// Two programs, each Save + of its two traces into one folder with one prefix, started at the
// same moment, thirty times over: each says saved, each file holds the traces of the program
// that says it saved them there, the two numbers differ and no file holds a mixture.
TEST_F(SavePlusTest, TwoProgramsSavingAtOnceReplaceNothingOfEachOther) {
  constexpr int kRuns = 30;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string runFolder = data::JoinPath(folder, "run" + std::to_string(run));
    fs::create_directory(runFolder);
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::array<pid_t, 2> programs{};
    std::array<int, 2> told{};
    for (int p = 0; p < 2; ++p) {
      int names[2];
      ASSERT_EQ(::pipe(names), 0);
      programs[static_cast<std::size_t>(p)] = ::fork();
      if (programs[static_cast<std::size_t>(p)] == 0) {
        ::close(start[1]);
        ::close(names[0]);
        char go = 0;
        if (::read(start[0], &go, 1) != 1) ::_exit(2);
        data::gSavePlus.Folder = runFolder;
        MarkedWindow window(100.0 * (p + 1));
        fxtest::MsgBoxAnswerer boxes;
        const SaveOutcome saved = SavePlusTraces({1, 2}, window, false);
        const std::string said = window.fileOf(1) + "\n" + window.fileOf(2) + "\n";
        const bool toldAll =
            ::write(names[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(saved.written && boxes.shown().empty() && toldAll ? 0 : 1);
      }
      ::close(names[1]);
      told[static_cast<std::size_t>(p)] = names[0];
    }
    ::close(start[0]);
    // Both go at once.
    ASSERT_EQ(::write(start[1], "gg", 2), 2);
    ::close(start[1]);

    std::set<std::string> files;
    for (int p = 0; p < 2; ++p) {
      std::string said;
      char buffer[512];
      for (ssize_t n; (n = ::read(told[static_cast<std::size_t>(p)], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
      ::close(told[static_cast<std::size_t>(p)]);
      int status = 0;
      ::waitpid(programs[static_cast<std::size_t>(p)], &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "program " << p;
      const std::size_t cut = said.find('\n');
      ASSERT_NE(cut, std::string::npos) << "program " << p << " told no file";
      const std::array<std::string, 2> saved = {said.substr(0, cut),
                                                said.substr(cut + 1, said.size() - cut - 2)};
      for (int k : {1, 2}) {
        const std::string& path = saved[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(MarkOf(path), 100.0 * (p + 1) + k)
            << path << " is not the trace program " << p << " saved there";
        files.insert(path);
      }
    }
    EXPECT_EQ(files.size(), 4u) << "the programs said they saved under the same names";
    std::size_t inFolder = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(runFolder)) ++inFolder;
    EXPECT_EQ(inFolder, 4u);
    if (::testing::Test::HasFailure()) break;
  }
}

// Another program takes the name `gNameToTake` as the file of that name is about to take it, once
// `gRenamesFirst` other files have taken theirs.
std::string gNameToTake;
int gRenamesFirst = 0;
void TakeTheNameAtItsRename(platform::SafeWriteStep step) {
  if (step != platform::SafeWriteStep::BeforeRename || gNameToTake.empty()) return;
  if (gRenamesFirst-- > 0) return;
  fxtest::WriteBytes(gNameToTake, "another program's");
  gNameToTake.clear();
}

// Another program takes a name of the set while it is written: its file stays as it is, and the
// set goes whole to the next free number, the file written under the lost number taken back
// and the traces named after the files they are in.
TEST_F(SavePlusTest, ANameTakenWhileTheSetIsWrittenMovesTheSetToTheNextNumber) {
  struct Case {
    const char* name;
    int takenSlot;
  } cases[] = {{"the first trace's name", 1}, {"the second trace's name", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    data::gSavePlus.Counter = 4;
    data::gLastFiles = {};
    MarkedWindow window(10);
    gNameToTake = named(c.takenSlot, 4);
    gRenamesFirst = c.takenSlot - 1;
    platform::testing::SetStepFunction(TakeTheNameAtItsRename);
    fxtest::MsgBoxAnswerer boxes;
    const SaveOutcome saved = SavePlusTraces({1, 2}, window, false);
    platform::testing::SetStepFunction(nullptr);
    EXPECT_TRUE(saved.written);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(fxtest::ReadBytes(named(c.takenSlot, 4)), "another program's");
    EXPECT_FALSE(fs::exists(named(c.takenSlot == 1 ? 2 : 1, 4)))
        << "a file of the lost number left behind";
    for (int k : {1, 2}) {
      EXPECT_EQ(window.fileOf(k), named(k, 5));
      EXPECT_EQ(MarkOf(named(k, 5)), 10.0 + k);
    }
    EXPECT_EQ(data::gSavePlus.Counter, 6);
    EXPECT_EQ(data::gLastFiles[1], named(2, 5));
    EXPECT_EQ(data::gLastFiles[2], named(1, 5));
    EXPECT_TRUE(data::gLastFiles[3].empty()) << "the recent files name a file taken back";
  }
}

// With the overwrite question on, the question names the file it asks about; where the folder
// cannot take the file (closed to this user, as a read-only disk is), Save + says why before any
// question, and the file there stays.
TEST_F(SavePlusTest, TheQuestionNamesItsFileAndAFolderThatCannotTakeItIsSaidFirst) {
  data::gSavePlus.ConfirmOverwrite = -1;
  fxtest::WriteBytes(named(1, 0), "keep");
  MarkedWindow window(100.0);
  {
    fxtest::MsgBoxAnswerer boxes({platform::MsgResult::No});
    EXPECT_TRUE(SavePlusTraces({1, 2}, window, false).written);
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{named(1, 0) + "\r\n" + kSavePlusOverwriteText});
  }
  EXPECT_EQ(fxtest::ReadBytes(named(1, 0)), "keep");
  EXPECT_EQ(MarkOf(named(2, 0)), 102.0);

  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const fxtest::TempDir reach(fxtest::TempFor::PlainUser);
  const fs::path closed = fs::path(reach.path()) / "closed";
  fs::create_directory(closed);
  data::gSavePlus.Folder = closed.string();
  data::gSavePlus.Counter = 0;
  const std::string taken =
      data::JoinPath(closed.string(), SavePlusFileName("race", 1, 0, false, true));
  fxtest::WriteBytes(taken, "keep");
  fxtest::MakeReadOnlyForPlainUser(reach, closed.string(), {taken});
  fxtest::MsgBoxAnswerer boxes({platform::MsgResult::Yes});
  SaveOutcome saved;
  {
    fxtest::AsPlainUser user;
    saved = SavePlusTraces({1, 2}, window, false);
  }
  EXPECT_FALSE(saved.written);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0].rfind(std::string(data::kSaveFailureText), 0), 0u);
  EXPECT_NE(boxes.texts()[0].find("Permission denied: the folder does not allow this user to "
                                  "make files in it."),
            std::string::npos)
      << boxes.texts()[0];
  EXPECT_EQ(fxtest::ReadBytes(taken), "keep");
}

}  // namespace
}  // namespace graph
