#include "platform/safe_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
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
  ASSERT_TRUE(platform::WriteFileReplacing(target, "new"));
  const std::vector<std::string> expected = {"before flush", "flush file", "rename", "renamed",
                                             "flush folder"};
  EXPECT_EQ(gCalls, expected);
  EXPECT_EQ(fxtest::ReadBytes(target), "new");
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
  fxtest::WriteBytes(dir.file("other.fxw.~fxqwerty"), "half");
  ASSERT_TRUE(platform::WriteFileReplacing(target, "new"));
  EXPECT_FALSE(fs::exists(dir.file("trace.fxw.~fxqwerty")));
  EXPECT_TRUE(fs::exists(dir.file("other.fxw.~fxqwerty")));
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
