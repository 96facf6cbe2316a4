// A file's identity kept for later checks, and the one check every reader and rewrite makes
// before it trusts a byte of a file it knows: a change of attributes alone leaves the file as
// known, a rewrite does not, whatever its times and whatever attributes changed with it.

#include "platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "test_paths.h"

namespace {

TEST(FileIdentity, StillAsKnownTellsARewriteFromAChangeOfAttributes) {
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxa");
  const std::string second = dir.file("second");
  auto rewrite = [&] { ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, "0123455789")); };
  auto chmod = [&] { ASSERT_EQ(::chmod(path.c_str(), 0600), 0); };
  auto link = [&] { ASSERT_EQ(::link(path.c_str(), second.c_str()), 0); };
  const struct {
    const char* what;
    std::function<void()> change;
    bool still;
  } cases[] = {
      {"nothing", [] {}, true},
      {"permissions", chmod, true},
      {"second name", link, true},
      {"times put back alone",
       [&] { ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, "0123456789")); }, true},
      {"rewritten, times put back", rewrite, false},
      {"rewritten, times put back, permissions",
       [&] {
         rewrite();
         chmod();
       },
       false},
      {"rewritten, times put back, second name",
       [&] {
         rewrite();
         link();
       },
       false},
      {"grown", [&] { fxtest::WriteBytes(path, "01234567890"); }, false},
      {"another file in its place",
       [&] {
         fxtest::WriteBytes(second, "0123456789");
         ASSERT_EQ(::rename(second.c_str(), path.c_str()), 0);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(second.c_str());
    fxtest::WriteBytes(path, "0123456789");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const platform::FileIdentity known = platform::KeptIdentityOfFile(path);
    ASSERT_TRUE(known.ContentsKnown);
    c.change();
    EXPECT_EQ(platform::StillAsKnown(known, path), c.still);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(platform::StillAsKnown(known, fd), c.still);
    ::close(fd);
  }
  // An identity that holds no digest (a file too long to read again at each check, or taken
  // without one) is the file known only while nothing of it changed.
  fxtest::WriteBytes(path, "0123456789");
  const platform::FileIdentity bare = platform::IdentityOfFile(path);
  EXPECT_TRUE(platform::StillAsKnown(bare, path));
  chmod();
  EXPECT_FALSE(platform::StillAsKnown(bare, path));
  EXPECT_FALSE(platform::StillAsKnown(platform::FileIdentity{}, path));
}

TEST(FileIdentity, AFileBeyondTheDigestLimitIsKeptWithoutOne) {
  fxtest::TempDir dir;
  const std::string path = dir.file("huge");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, platform::kContentsDigestLimit + 1), 0);
  ::close(fd);
  const platform::FileIdentity known = platform::KeptIdentityOfFile(path);
  EXPECT_TRUE(known.known());
  EXPECT_FALSE(known.ContentsKnown);
  EXPECT_TRUE(platform::StillAsKnown(known, path));
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  EXPECT_FALSE(platform::StillAsKnown(known, path));
}

// Another program writes over a file of exactly the digest limit and puts its times back: a
// byte changed in the middle, or the file cut short and grown again to its length. Neither is
// the file known; a change of permissions alone still is.
TEST(FileIdentity, AFileAtTheDigestLimitIsToldFromARewriteOfItsLength) {
  fxtest::TempDir dir;
  const std::string path = dir.file("limit");
  constexpr std::int64_t kLength = platform::kContentsDigestLimit;
  auto make = [&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kLength), 0);
    ASSERT_EQ(::pwrite(fd, "tail", 4, kLength - 4), 4);
    ::close(fd);
  };
  auto keepingTimes = [&](const std::function<void(int)>& write) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    write(fd);
    ::close(fd);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  const struct {
    const char* what;
    std::function<void()> change;
    bool still;
  } cases[] = {
      {"permissions", [&] { ASSERT_EQ(::chmod(path.c_str(), 0600), 0); }, true},
      {"a byte in the middle, times put back",
       [&] { keepingTimes([&](int fd) { ASSERT_EQ(::pwrite(fd, "x", 1, kLength / 2), 1); }); },
       false},
      {"cut short and grown again, times put back",
       [&] {
         keepingTimes([&](int fd) {
           ASSERT_EQ(::ftruncate(fd, kLength / 2), 0);
           ASSERT_EQ(::ftruncate(fd, kLength), 0);
         });
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make();
    const platform::FileIdentity known = platform::KeptIdentityOfFile(path);
    ASSERT_TRUE(known.ContentsKnown);
    c.change();
    EXPECT_EQ(platform::StillAsKnown(known, path), c.still);
  }
}

}  // namespace
