#include "platform/safe_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "plain_user.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using platform::SafeWriteStep;

std::vector<std::string> gCalls;

int recordFlush(int fd) {
  struct stat st {};
  ::fstat(fd, &st);
  gCalls.push_back(S_ISDIR(st.st_mode) ? "flush folder" : "flush file");
  return ::fsync(fd);
}

void recordStep(SafeWriteStep s) {
  gCalls.push_back(s == SafeWriteStep::BeforeFlush    ? "before flush"
                   : s == SafeWriteStep::BeforeRename ? "rename"
                                                      : "renamed");
}

int failingFlush(int) {
  errno = EIO;
  return -1;
}

class SafeWriteTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::testing::SetFlushFunction(nullptr);
    platform::testing::SetStepFunction(nullptr);
    gCalls.clear();
  }
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (platform::IsSafeWriteLeftover(e.path().filename().string()))
        names.push_back(e.path().filename().string());
    return names;
  }
  fxtest::TempDir dir;
  std::string target = dir.file("trace.fxw");
};

TEST_F(SafeWriteTest, FlushesTheFileBeforeTheRenameAndTheFolderAfter) {
  platform::testing::SetFlushFunction(recordFlush);
  platform::testing::SetStepFunction(recordStep);
  const struct {
    platform::Durability durability;
    std::vector<std::string> calls;
  } cases[] = {
      {platform::Durability::Flushed,
       {"before flush", "flush file", "rename", "renamed", "flush folder"}},
      // A file the program can make again is renamed whole, never forced to the disk.
      {platform::Durability::Rebuildable, {"before flush", "rename", "renamed"}},
  };
  for (const auto& c : cases) {
    gCalls.clear();
    fxtest::WriteBytes(target, "old");
    ASSERT_TRUE(platform::WriteFileReplacing(target, "new", nullptr, c.durability));
    EXPECT_EQ(gCalls, c.calls);
    EXPECT_EQ(fxtest::ReadBytes(target), "new");
    EXPECT_TRUE(leftovers().empty());
  }
}

TEST_F(SafeWriteTest, AFailedFlushKeepsTheOldFileAndSaysWhy) {
  fxtest::WriteBytes(target, "old");
  platform::testing::SetFlushFunction(failingFlush);
  int error = 0;
  EXPECT_FALSE(platform::WriteFileReplacing(target, "new", &error));
  EXPECT_EQ(error, EIO);
  EXPECT_EQ(fxtest::ReadBytes(target), "old");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(SafeWriteTest, LeftoversAreRecognisedAndRemovedFromAFolder) {
  EXPECT_TRUE(platform::IsSafeWriteLeftover("fluxora.ini.~fxAb12Z9"));
  EXPECT_FALSE(platform::IsSafeWriteLeftover("fluxora.ini"));
  EXPECT_FALSE(platform::IsSafeWriteLeftover("fluxora.ini.~fx12"));
  EXPECT_FALSE(platform::IsSafeWriteLeftover("fluxora.ini.~fx12-456"));
  EXPECT_FALSE(platform::IsSafeWriteLeftover(".~fxabcdef"));
  fxtest::WriteBytes(dir.file("fluxora.ini.~fxAb12Z9"), "half");
  fxtest::WriteBytes(dir.file("fxsys.ini.~fx000000"), "half");
  fxtest::WriteBytes(dir.file("fluxora.ini"), "keep");
  fxtest::WriteBytes(dir.file("notes.XXXXXX"), "keep");
  EXPECT_EQ(platform::RemoveSafeWriteLeftovers(dir.path().string()), 2);
  EXPECT_TRUE(leftovers().empty());
  EXPECT_TRUE(fs::exists(dir.file("fluxora.ini")));
  EXPECT_TRUE(fs::exists(dir.file("notes.XXXXXX")));
}

TEST_F(SafeWriteTest, ASaveRemovesOnlyItsOwnTargetsLeftovers) {
  fxtest::WriteBytes(dir.file("trace.fxw.~fxqwerty"), "half");
  // Other files' leftovers, two of them with names that begin with this target's name.
  for (const char* other :
       {"other.fxw.~fxqwerty", "trace.fxw.bak.~fxqwerty", "trace.fxw2.~fxqwerty"})
    fxtest::WriteBytes(dir.file(other), "half");
  ASSERT_TRUE(platform::WriteFileReplacing(target, "new"));
  EXPECT_FALSE(fs::exists(dir.file("trace.fxw.~fxqwerty")));
  for (const char* other :
       {"other.fxw.~fxqwerty", "trace.fxw.bak.~fxqwerty", "trace.fxw2.~fxqwerty"})
    EXPECT_TRUE(fs::exists(dir.file(other))) << other;
}

// Two writers at once: the save of this file by another program (or another user) is held just
// before its rename, while a second save of the same file and a start-up's cleaning of the folder
// run. Neither may take the first one's file away.
struct HeldSave {
  static inline std::function<void()> whileHeld;
  static void step(SafeWriteStep s) {
    if (s != SafeWriteStep::BeforeRename || !whileHeld) return;
    auto act = std::move(whileHeld);
    whileHeld = nullptr;
    act();
  }
};

TEST_F(SafeWriteTest, AWriteInProgressIsNeverTakenForALeftover) {
  fxtest::WriteBytes(target, "old");
  std::vector<std::string> seen;
  bool secondSaved = false;
  int removed = -1;
  HeldSave::whileHeld = [&] {
    seen = leftovers();
    secondSaved = platform::WriteFileReplacing(target, "second");
    removed = platform::RemoveSafeWriteLeftovers(dir.path().string());
  };
  platform::testing::SetStepFunction(HeldSave::step);
  int error = 0;
  EXPECT_TRUE(platform::WriteFileReplacing(target, "first", &error)) << error;
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(secondSaved);
  EXPECT_EQ(removed, 0);
  // The held save ended last.
  EXPECT_EQ(fxtest::ReadBytes(target), "first");
  EXPECT_TRUE(leftovers().empty());
}

// A writer that dies half-way (its process ends at the step named) leaves a leftover that the
// next cleaning removes, and nothing at the file's name.
TEST_F(SafeWriteTest, TheLeftoverOfAWriterThatDiedIsRemoved) {
  auto dieAt = [](std::function<void()> write) {
    const pid_t child = ::fork();
    if (child == 0) {
      platform::testing::SetStepFunction([](SafeWriteStep s) {
        if (s == SafeWriteStep::BeforeRename) ::_exit(0);
      });
      write();
      ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  const std::string record = dir.file("fx0001.tmp");
  ASSERT_TRUE(dieAt([&] { platform::WriteFileReplacing(target, "new"); }));
  ASSERT_TRUE(dieAt([&] {
    int error = 0;
    platform::CreateFileHolding(record, std::string(1039, 'h'), 0600, error);
  }));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(record));  // never without its first bytes
  EXPECT_EQ(leftovers().size(), 2u);
  EXPECT_EQ(platform::RemoveSafeWriteLeftovers(dir.path().string()), 2);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(SafeWriteTest, AFileIsCreatedHoldingItsFirstBytesOrNotAtAll) {
  const std::string record = dir.file("fx0002.tmp");
  int error = 0;
  const int fd = platform::CreateFileHolding(record, "head", 0600, error);
  ASSERT_GE(fd, 0) << error;
  ASSERT_EQ(::write(fd, "+tail", 5), 5);
  ::close(fd);
  EXPECT_EQ(fxtest::ReadBytes(record), "head+tail");
  EXPECT_EQ(fs::status(record).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // A name that is taken stays as it is.
  EXPECT_EQ(platform::CreateFileHolding(record, "other", 0600, error), -1);
  EXPECT_EQ(error, EEXIST);
  EXPECT_EQ(fxtest::ReadBytes(record), "head+tail");
  EXPECT_TRUE(leftovers().empty());
}

// Names up to the longest a folder takes can be saved: the temporary name is cut to fit, and the
// next save of the same file still finds its leftovers.
TEST_F(SafeWriteTest, NamesOfAnyLegalLengthCanBeSaved) {
  const std::string e9 = "\xC3\xA9";  // one character, two bytes
  // A trace's name of the given length in bytes, extension included.
  const auto traceNameOfBytes = [](std::size_t bytes, char fill) {
    return std::string(bytes - 4, fill) + ".fxw";
  };
  constexpr std::size_t kLongestName = 255;
  const std::string names[] = {
      traceNameOfBytes(kLongestName - 6, 'a'),
      traceNameOfBytes(kLongestName, 'b'),
      // The longest name again, with the temporary name's cut falling inside a character.
      std::string(kLongestName - 11, 'c') + e9 + e9 + "ddd.txt",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    const std::string path = dir.file(name);
    int error = 0;
    ASSERT_TRUE(platform::WriteFileReplacing(path, "one", &error)) << error;
    EXPECT_EQ(fxtest::ReadBytes(path), "one");
    std::string seen;
    HeldSave::whileHeld = [&] { seen = leftovers().at(0); };
    platform::testing::SetStepFunction(HeldSave::step);
    ASSERT_TRUE(platform::WriteFileReplacing(path, "two", &error)) << error;
    platform::testing::SetStepFunction(nullptr);
    EXPECT_LE(seen.size(), kLongestName);
    // Whole characters only: the cut never leaves half of one.
    EXPECT_NE(seen.find(".~fx"), std::string::npos);
    EXPECT_NE(static_cast<unsigned char>(seen[seen.find(".~fx") - 1]), 0xC3);
    // A leftover of that name is this file's: the next save removes it.
    fxtest::WriteBytes(dir.file(seen), "half");
    ASSERT_TRUE(platform::WriteFileReplacing(path, "three", &error)) << error;
    EXPECT_TRUE(leftovers().empty());
    EXPECT_EQ(fxtest::ReadBytes(path), "three");
  }
}

// A device or a pipe at the name is not replaced by a plain file, and a pipe does not hang the
// save.
TEST_F(SafeWriteTest, ADeviceOrAPipeIsRefusedWithTheReason) {
  const std::string pipe = dir.file("pipe.fxw");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const std::string device = dir.file("null.fxw");
  fs::create_symlink("/dev/null", device);
  for (const std::string& path : {pipe, device}) {
    std::string detail;
    EXPECT_FALSE(platform::WriteFileReplacing(path, "new", detail));
    EXPECT_EQ(detail, "File: " + path + "\rA device or a pipe of that name is there, not a file.");
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(SafeWriteTest, AWriteProtectedFileIsNotReplaced) {
  fxtest::WriteBytes(target, "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string detail;
  EXPECT_FALSE(platform::WriteFileReplacing(target, "new", detail));
  EXPECT_EQ(detail, "File: " + target + "\rThe file is write-protected.");
  EXPECT_EQ(fxtest::ReadBytes(target), "old");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(SafeWriteTest, ASymbolicLinkKeepsPointingAtTheNewContent) {
  fs::create_directory(dir.file("real"));
  const std::string real = dir.file("real/trace.fxw");
  fxtest::WriteBytes(real, "old");
  fs::create_symlink("real/trace.fxw", target);
  ASSERT_TRUE(platform::WriteFileReplacing(target, "new"));
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_EQ(fxtest::ReadBytes(real), "new");
  EXPECT_EQ(fxtest::ReadBytes(target), "new");
}

TEST_F(SafeWriteTest, OtherNamesOfAFileAreCounted) {
  fxtest::WriteBytes(target, "old");
  EXPECT_EQ(platform::OtherNameCount(target), 0);
  fs::create_hard_link(target, dir.file("second.fxw"));
  EXPECT_EQ(platform::OtherNameCount(target), 1);
  EXPECT_EQ(platform::OtherNameCount(dir.file("missing.fxw")), 0);
}

TEST_F(SafeWriteTest, AFailureSaysWhichFileAndWhy) {
  fs::create_directory(target);  // a folder where the file should go
  std::string detail;
  EXPECT_FALSE(platform::WriteFileReplacing(target, "new", detail));
  EXPECT_EQ(detail, "File: " + target + "\rA folder of that name is there.");

  const std::string ro = dir.file("ro");
  fs::create_directory(ro);
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                          fs::perms::others_exec);
  {
    fxtest::AsPlainUser user;
    EXPECT_FALSE(platform::WriteFileReplacing(ro + "/a.fxw", "new", detail));
  }
  EXPECT_EQ(detail, "File: " + ro + "/a.fxw\rPermission denied.");

  const struct {
    int error;
    const char* reason;
  } reasons[] = {{ENOSPC, "No space left on the disk."},
                 {EROFS, "The disk is read-only."},
                 {EACCES, "Permission denied."},
                 {ENOENT, "The folder does not exist."}};
  for (const auto& r : reasons) EXPECT_EQ(platform::WriteErrorReason(r.error), r.reason);
}

}  // namespace
