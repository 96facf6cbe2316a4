// Every file writer, killed at each step of its commit, leaves the old file or the new one.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/data3d.h"
#include "data/huge_trace.h"
#include "killed_save.h"
#include "platform/ini_file.h"
#include "platform/safe_write.h"
#include "test_paths.h"

namespace {

using platform::SafeWriteStep;

// Set by the parent before each fork, so the child starts with its own copy of the value and
// compares every step it reaches with it.
SafeWriteStep gKillAt = SafeWriteStep::BeforeFlush;

class WriterCrashTest : public ::testing::Test {
 protected:
  // The function that kills is installed in the forked child alone; the parent's own saves run to
  // their end.
  void TearDown() override { platform::testing::SetStepFunction(nullptr); }
  fxtest::TempDir dir;
};

// Versions 0 and 1 must differ in their bytes, or an old file could not be told from a new one.
// The name also begins the names of the writer's files in the test folder.
struct Writer {
  const char* name;
  // Writes version v (0 or 1) of the file.
  std::function<void(const std::string& path, int v)> write;
};

// The huge trace copy reads source, which must be written before that entry runs. The lambdas hold
// their own copies of it and of the two data makers, so the list can outlive this call.
std::vector<Writer> writers(const std::string& source) {
  auto trace = [](int v) {
    // Points count from 1, so index 0 is only filler. Version 1 turns the first Y from 1 into 2
    // and the last from 4 into 14.
    std::vector<double> X{0, 0, 0.5, 1, 1.5}, Y{0, 1.0 + v, 2, 3, 4 + 10.0 * v};
    return std::make_pair(X, Y);
  };
  auto cube = [](int v) {
    data::Data3D d;
    d.Wavelengths = {400, 500};
    d.Times = {0, 1, 2};
    d.Values = {1, 2, 3, 4, 5, 6.0 + v};
    return d;
  };
  return {
      {"binary trace",
       [=](const std::string& p, int v) {
         auto [X, Y] = trace(v);
         data::DataSetHeader h;
         data::WriteBinaryData(p, X, Y, 1, 4, h, {});
       }},
      {"ASCII trace",
       [=](const std::string& p, int v) {
         auto [X, Y] = trace(v);
         data::DataSetHeader h;
         data::WriteAsciiData(p, X, Y, 1, 4, h, {}, false);
       }},
      {"3-D text", [=](const std::string& p, int v) { data::Write3DTextFile(p, cube(v), "s", "UA"); }},
      {"3-D binary", [=](const std::string& p, int v) { data::Write3DBinaryFile(p, cube(v), "UA"); }},
      {"huge trace copy",
       [=](const std::string& p, int v) {
         data::DataSetHeader h;
         h.FileKind = data::kBinaryTraceFile;
         // Version 0 copies points 1 to 4, version 1 only points 2 to 4, which makes the two
         // copies differ.
         data::CopyHugeTrace(source, p, data::kAsciiTraceFile, 1 + v, 4, 0.5 * v, h, {}, false);
       }},
      {"settings",
       [](const std::string& p, int v) {
         // A file with only one of the two keys changed would be neither version, so both are
         // written within one batch.
         platform::IniWriteBatch batch;
         platform::WritePrivateProfileString("Files", "Number", std::to_string(v), p);
         platform::WritePrivateProfileString("Files", "Other", v ? "new" : "old", p);
       }},
  };
}

TEST_F(WriterCrashTest, AWriterKilledAtAnyStepLeavesTheOldOrTheNewFile) {
  const std::string source = dir.file("source.fxw");
  {
    std::vector<double> X{0, 0, 1, 2, 3}, Y{0, 5, 6, 7, 8};
    ASSERT_TRUE(data::WriteBinaryData(source, X, Y, 1, 4, data::DataSetHeader{}, {}).ok());
  }
  // The rename gives the new bytes the file's name: killed at any step before it, the writer must
  // leave the old file, and after it the new one.
  const struct {
    SafeWriteStep step;
    bool expectNew;
    bool leavesNothing;  // nothing beside the file, before any other save
  } steps[] = {{SafeWriteStep::Created, false, true},
               {SafeWriteStep::BeforeFlush, false, false},
               {SafeWriteStep::BeforeRename, false, false},
               {SafeWriteStep::AfterRename, true, false}};
  const auto leftovers = [&] { return fxtest::SaveLeftoversIn(dir.path().string()); };
  for (const Writer& w : writers(source)) {
    const std::string oldRef = dir.file(std::string(w.name) + ".old"),
                      newRef = dir.file(std::string(w.name) + ".new");
    w.write(oldRef, 0);
    w.write(newRef, 1);
    const std::string oldBytes = fxtest::ReadBytes(oldRef), newBytes = fxtest::ReadBytes(newRef);
    // With an empty or an unchanged reference the comparison after the kill would prove nothing.
    ASSERT_FALSE(oldBytes.empty()) << w.name;
    ASSERT_NE(oldBytes, newBytes) << w.name;
    for (const auto& s : steps) {
      const std::string target = dir.file(std::string(w.name) + ".target");
      fxtest::WriteBytes(target, oldBytes);
      gKillAt = s.step;
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        platform::testing::SetStepFunction([](SafeWriteStep at) {
          // SIGKILL can not be caught, so no destructor or handler tidies up and the folder stays
          // as a crash leaves it.
          if (at == gKillAt) ::raise(SIGKILL);
        });
        w.write(target, 1);
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      // A child that finishes its save exits normally, so this fails for a writer that never
      // reaches the step.
      EXPECT_TRUE(WIFSIGNALED(status)) << w.name;
      EXPECT_EQ(fxtest::ReadBytes(target), s.expectNew ? newBytes : oldBytes)
          << w.name << " killed at step " << static_cast<int>(s.step);
      // Killed before its temporary file had its marked name, which no cleaning could tell
      // from a user's file: it made no file.
      if (s.leavesNothing) {
        EXPECT_EQ(leftovers(), std::vector<std::string>{})
            << w.name << " killed at step " << static_cast<int>(s.step);
      }
      // The next save of the file clears what the killed one left beside it.
      w.write(target, 1);
      EXPECT_EQ(leftovers(), std::vector<std::string>{}) << w.name;
    }
  }
}

}  // namespace
