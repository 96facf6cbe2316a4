// A file's identity kept for later checks, and the one check every reader and rewrite makes
// before it trusts a byte of a file it knows: a change of attributes alone leaves the file as
// known, a rewrite does not, whatever its times and whatever attributes changed with it.

#include "platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/safe_write.h"
#include "test_paths.h"

namespace {

// A file system that keeps whole seconds, as this process sees it.
struct WholeSeconds {
  WholeSeconds() : before(platform::SetFileTimeResolution(1000000000)) {}
  ~WholeSeconds() { platform::SetFileTimeResolution(before); }
  std::int64_t before;
};

// The digest of the bytes written out plainly, one 8-byte word per lane in turn over sixteen
// lanes: what the digest gives whatever way the bytes are fed and whatever the processor.
std::uint64_t PlainDigest(const std::string& bytes) {
  constexpr std::uint64_t p1 = 0x9E3779B185EBCA87ull, p2 = 0xC2B2AE3D27D4EB4Full,
                          p3 = 0x165667B19E3779F9ull;
  const auto rotl = [](std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); };
  const auto mix = [&](std::uint64_t acc, std::uint64_t w) { return rotl(acc + w * p2, 31) * p1; };
  std::uint64_t lanes[16] = {p1 + p2, p2, 0, 0 - p1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t at = 0;
  for (; at + 128 <= bytes.size(); at += 128)
    for (int lane = 0; lane < 16; ++lane) {
      std::uint64_t w = 0;
      for (int i = 7; i >= 0; --i) w = (w << 8) | b[at + 8 * lane + i];
      lanes[lane] = mix(lanes[lane], w);
    }
  for (int lane = 4; lane < 16; ++lane) lanes[lane % 4] = mix(lanes[lane % 4], lanes[lane]);
  std::uint64_t h = rotl(lanes[0], 1) + rotl(lanes[1], 7) + rotl(lanes[2], 12) +
                    rotl(lanes[3], 18) + bytes.size();
  for (; at < bytes.size(); ++at) h = rotl(h ^ (b[at] * p3), 11) * p1;
  h ^= h >> 33;
  h *= p2;
  h ^= h >> 29;
  h *= p3;
  return h ^ (h >> 32);
}

TEST(FileIdentity, ContentsDigestIsTheSameWhateverThePiecesFed) {
  std::string bytes(70001, '\0');
  std::uint64_t s = 88172645463325252ull;
  for (char& c : bytes) {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    c = static_cast<char>(s >> 56);
  }
  // Whole stripes, a stripe cut, single bytes, and pieces that start inside a stripe.
  const std::vector<std::vector<std::size_t>> cuts = {
      {bytes.size()}, {127, 1, 256, 5}, {1, 1, 1, 1, 124}, {129, 128 * 100 + 7, 29}, {70000, 1}};
  for (std::size_t length : {std::size_t{0}, std::size_t{127}, std::size_t{128}, bytes.size()}) {
    const std::string part = bytes.substr(0, length);
    for (const auto& pieces : cuts) {
      platform::ContentsDigest d;
      std::size_t at = 0;
      for (std::size_t k = 0; at < part.size(); k = (k + 1) % pieces.size()) {
        const std::size_t n = std::min(pieces[k], part.size() - at);
        d.feed(part.data() + at, n);
        at += n;
      }
      EXPECT_EQ(d.value(), PlainDigest(part)) << length << " bytes, pieces from " << pieces[0];
      EXPECT_EQ(d.length(), static_cast<std::int64_t>(length));
    }
  }
}

// What another program may do to the file at `path` ("0123456789", permissions 0644), and whether
// it is still the file known after it; `second` is a free name in its folder.
struct FileChange {
  const char* what;
  std::function<void()> change;
  bool still;
};
std::vector<FileChange> ChangesOfAFile(const std::string& path, const std::string& second) {
  auto rewrite = [path] { ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, "0123455789")); };
  auto chmod = [path] { ASSERT_EQ(::chmod(path.c_str(), 0600), 0); };
  auto link = [path, second] { ASSERT_EQ(::link(path.c_str(), second.c_str()), 0); };
  return {
      {"nothing", [] {}, true},
      {"permissions", chmod, true},
      {"second name", link, true},
      {"times put back alone",
       [path] { ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, "0123456789")); }, true},
      {"rewritten, times put back", rewrite, false},
      {"rewritten, times put back, permissions",
       [rewrite, chmod] {
         rewrite();
         chmod();
       },
       false},
      {"rewritten, times put back, second name",
       [rewrite, link] {
         rewrite();
         link();
       },
       false},
      {"grown", [path] { fxtest::WriteBytes(path, "01234567890"); }, false},
      {"another file in its place",
       [path, second] {
         fxtest::WriteBytes(second, "0123456789");
         ASSERT_EQ(::rename(second.c_str(), path.c_str()), 0);
       },
       false},
  };
}

TEST(FileIdentity, StillAsKnownTellsARewriteFromAChangeOfAttributes) {
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxa");
  const std::string second = dir.file("second");
  for (const FileChange& c : ChangesOfAFile(path, second)) {
    SCOPED_TRACE(c.what);
    ::unlink(second.c_str());
    fxtest::WriteBytes(path, "0123456789");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    platform::FileIdentity known = platform::KeptIdentityOfFile(path);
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
  platform::FileIdentity bare = platform::IdentityOfFile(path);
  EXPECT_TRUE(platform::StillAsKnown(bare, path));
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  EXPECT_FALSE(platform::StillAsKnown(bare, path));
  platform::FileIdentity none;
  EXPECT_FALSE(platform::StillAsKnown(none, path));
}

// A file read whole once, for what a reader wants of it: the read's own digest tells what a check
// of its own would (a change of permissions leaves the file as known, a rewrite whose times were
// put back or a growth does not), and a read begun once the change is settled settles what it
// confirms, so that the next check asks the file's times alone.
TEST(FileIdentity, AWholeReadTellsWhatACheckOfItsOwnTells) {
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxa");
  const std::string second = dir.file("second");
  for (const FileChange& c : ChangesOfAFile(path, second)) {
    SCOPED_TRACE(c.what);
    ::unlink(second.c_str());
    fxtest::WriteBytes(path, "0123456789");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    platform::FileIdentity known = platform::KeptIdentityOfFile(path);
    ASSERT_TRUE(known.ContentsKnown);
    c.change();
    platform::AdvanceFileClock(platform::kRacyWindowNs + 100000000);
    ASSERT_GE(platform::FileClockNow(), platform::SettledAt(platform::IdentityOfFile(path)));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    platform::ReadIdentity read;
    read.start(fd);
    char bytes[64];
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
    ASSERT_GT(got, 0);
    read.saw(0, bytes, static_cast<std::size_t>(got));
    const platform::FileIdentity whole = read.kept(fd);
    ::close(fd);
    EXPECT_EQ(platform::StillAsKnownFromRead(known, whole), c.still);
    if (c.still) {
      EXPECT_FALSE(known.racy());
      EXPECT_TRUE(known == platform::IdentityOfFile(path));
    }
  }
}

// A file longer than the digest limit, kept well after its last change, is kept without a digest
// and is the file known only while nothing of it changes. Kept within the tick of that change
// (a trace read as soon as it was written), its times could not tell a rewrite in that tick: it
// is read to its end once for its digest, which tells that rewrite.
TEST(FileIdentity, AFileBeyondTheDigestLimitIsKeptWithoutOneUnlessRacy) {
  fxtest::TempDir dir;
  const std::string path = dir.file("huge");
  for (const bool racy : {true, false}) {
    SCOPED_TRACE(racy ? "kept in the second of its last write" : "kept long after");
    std::optional<WholeSeconds> wholeSeconds;
    if (racy) wholeSeconds.emplace();
    bool sameSecond = false;
    for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::ftruncate(fd, platform::kContentsDigestLimit + 1), 0);
      ::close(fd);
      if (!racy) platform::AdvanceFileClock(platform::kRacyWindowNs + 100000000);
      platform::FileIdentity known = platform::KeptIdentityOfFile(path);
      ASSERT_TRUE(known.known());
      EXPECT_EQ(known.ContentsKnown, racy);
      EXPECT_EQ(known.racy(), racy);
      EXPECT_TRUE(platform::StillAsKnown(known, path));
      if (!racy) {
        sameSecond = true;
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        EXPECT_FALSE(platform::StillAsKnown(known, path));
        continue;
      }
      // One byte written in place by another program, in the same second.
      const platform::FileIdentity before = platform::IdentityOfFile(path);
      const int w = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(w, 0);
      ASSERT_EQ(::pwrite(w, "x", 1, platform::kContentsDigestLimit / 2), 1);
      ::close(w);
      sameSecond = platform::IdentityOfFile(path) == before;
      if (sameSecond) {
        EXPECT_FALSE(platform::StillAsKnown(known, path));
      }
    }
    EXPECT_TRUE(sameSecond) << "no write landed within the second";
  }
  // Racy without a digest (the file changed while it was read for one): never taken as
  // unchanged, whatever its times say.
  platform::FileIdentity bare = platform::IdentityOfFile(path);
  bare.KeptAtNs = bare.ChangedNs;
  ASSERT_TRUE(bare.racy());
  EXPECT_FALSE(platform::StillAsKnown(bare, path));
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
    platform::FileIdentity known = platform::KeptIdentityOfFile(path);
    ASSERT_TRUE(known.ContentsKnown);
    c.change();
    EXPECT_EQ(platform::StillAsKnown(known, path), c.still);
  }
}

}  // namespace

namespace {

// Sets the file's modification time `secondsAgo` seconds before now.
void AgeFile(const std::string& path, int secondsAgo) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec -= secondsAgo;
  const timespec times[2] = {now, now};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A descriptor that cannot be read from: a check that reads the contents through it fails.
struct WriteOnly {
  explicit WriteOnly(const std::string& path) : fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC)) {}
  ~WriteOnly() { ::close(fd); }
  int fd;
};

// A change of permissions confirmed by the digest once is kept: the next check finds the file as
// known from its times alone, without reading it again; a rewrite after that still shows.
TEST(FileIdentity, WhatTheDigestConfirmsIsKeptForTheNextCheck) {
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxa");
  fxtest::WriteBytes(path, "0123456789");
  AgeFile(path, 10);
  platform::FileIdentity known = platform::KeptIdentityOfFile(path);
  ASSERT_TRUE(known.ContentsKnown);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  // The check comes a while after the change, as a user's next zoom does.
  platform::AdvanceFileClock(platform::kRacyWindowNs + 100000000);
  EXPECT_TRUE(platform::StillAsKnown(known, path));
  {
    WriteOnly unreadable(path);
    ASSERT_GE(unreadable.fd, 0);
    EXPECT_TRUE(platform::StillAsKnown(known, unreadable.fd));
  }
  ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, "0123455789"));
  EXPECT_FALSE(platform::StillAsKnown(known, path));
}

// Writes `bytes` over the start of the file in place (`cat other > file` of the same length);
// false when the write did not land within the second of `known`, so that the caller tries again.
bool RewriteWithinTheSecond(const std::string& path, const platform::FileIdentity& known,
                            const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool wrote =
      ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return wrote && platform::IdentityOfFile(path) == known;
}

// On a file system that keeps whole seconds, a rewrite of the same length within the second of
// the last write leaves every time as it was: the identity kept then is told from it by its
// contents, whether kept by a reader or by the writer itself.
TEST(FileIdentity, ARewriteWithinTheSecondIsToldOnAWholeSecondFileSystem) {
  WholeSeconds wholeSeconds;
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxa");
  const struct {
    const char* what;
    bool byWriter;
    bool rewrite;
  } cases[] = {
      {"read, untouched", false, false},
      {"read, rewritten", false, true},
      {"written, untouched", true, false},
      {"written, rewritten", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool sameSecond = false;
    for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
      platform::FileIdentity known;
      if (c.byWriter) {
        platform::SafeFileWriter out(path);
        ASSERT_TRUE(out.open() && out.write("0123456789") && out.commit());
        known = out.written();
      } else {
        fxtest::WriteBytes(path, "0123456789");
        known = platform::KeptIdentityOfFile(path);
      }
      ASSERT_TRUE(known.ContentsKnown);
      sameSecond = !c.rewrite || RewriteWithinTheSecond(path, known, "9876543210");
      if (sameSecond) {
        EXPECT_EQ(platform::StillAsKnown(known, path), !c.rewrite);
      }
    }
    EXPECT_TRUE(sameSecond) << "no rewrite landed within the second of the identity";
  }
}

// A racy identity is read at each check only until a check made long enough after the last
// write confirms its contents: from then on the times alone speak for the file.
TEST(FileIdentity, ARacyIdentityIsSettledByACheckLongAfterTheWrite) {
  WholeSeconds wholeSeconds;
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxa");
  fxtest::WriteBytes(path, "0123456789");
  platform::FileIdentity known = platform::KeptIdentityOfFile(path);
  ASSERT_TRUE(known.ContentsKnown);
  WriteOnly unreadable(path);
  ASSERT_GE(unreadable.fd, 0);
  EXPECT_FALSE(platform::StillAsKnown(known, unreadable.fd));
  EXPECT_TRUE(platform::StillAsKnown(known, path));
  // A window and a tenth of a second on: the file was last written before now.
  platform::AdvanceFileClock(platform::kRacyWindowNs + 100000000);
  EXPECT_TRUE(platform::StillAsKnown(known, path));
  EXPECT_TRUE(platform::StillAsKnown(known, unreadable.fd));
}

// A rewrite of the same length with its times put back (as tar, rsync -t or cp -p leave a file),
// made in the second of the file's last change of another kind, on a file system that keeps whole
// seconds: every time, the change time included, stays as the identity knows it. That change was
// a change of permissions that a check confirmed, or an earlier rewrite whose times were put
// back just before the file was read: in both the file was last changed long after its
// modification time says, and only its contents tell the rewrite.
TEST(FileIdentity, ARewriteWithTimesPutBackInTheSecondOfTheLastChangeIsTold) {
  WholeSeconds wholeSeconds;
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxa");
  const struct {
    const char* what;
    bool changedBeforeRead;
  } cases[] = {
      {"permissions changed after the read, confirmed by a check", false},
      {"read just after a rewrite whose times were put back", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool sameSecond = false;
    for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
      fxtest::WriteBytes(path, "0123456789");
      ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
      AgeFile(path, 10);
      platform::FileIdentity known;
      if (c.changedBeforeRead) {
        ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, "0123456789"));
        known = platform::KeptIdentityOfFile(path);
      } else {
        known = platform::KeptIdentityOfFile(path);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        ASSERT_TRUE(platform::StillAsKnown(known, path));
      }
      ASSERT_TRUE(known.ContentsKnown);
      const platform::FileIdentity before = platform::IdentityOfFile(path);
      ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, "9876543210"));
      sameSecond = platform::IdentityOfFile(path) == before;
      if (sameSecond) {
        EXPECT_FALSE(platform::StillAsKnown(known, path)) << "another file's bytes accepted";
      }
    }
    EXPECT_TRUE(sameSecond) << "no rewrite landed within the second of the last change";
  }
}

}  // namespace

namespace {

// A whole file read with its identity: the bytes, or why none; a file of exactly the most asked
// for is read, one byte more is refused.
TEST(ReadWholeFile, ReadsTheFileOrSaysWhyNot) {
  fxtest::TempDir dir;
  const std::string file = dir.file("f"), fifo = dir.file("pipe");
  fxtest::WriteBytes(file, "line 1\r\nline 2");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string path;
    std::int64_t most;
    int error;
  };
  const Case cases[] = {
      {"a file", file, 100, 0},
      {"a file of the most bytes", file, 14, 0},
      {"a file of one byte more", file, 13, EFBIG},
      {"a missing file", dir.file("none"), 100, ENOENT},
      {"a folder", dir.path().string(), 100, EISDIR},
      {"a pipe, without waiting for a writer", fifo, 100, EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::WholeFile read = platform::ReadWholeFile(c.path, c.most);
    EXPECT_EQ(read.error, c.error);
    EXPECT_EQ(read.bytes, c.error == 0 ? "line 1\r\nline 2" : "");
    EXPECT_EQ(read.kept.known(), c.error == 0);
    EXPECT_EQ(read.kept.ContentsKnown, c.error == 0);
  }
}

// The identity comes from the bytes read, in the one read: the file is read once, and what is
// kept tells a change of permissions from a rewrite of the same length with its times put back.
TEST(ReadWholeFile, KeepsTheIdentityOfTheBytesItRead) {
  fxtest::TempDir dir;
  const std::string path = dir.file("f");
  const std::string bytes(4 << 20, 'x');
  fxtest::WriteBytes(path, bytes);
  const std::int64_t before = fxtest::BytesReadSoFar();
  ASSERT_GE(before, 0);
  const platform::WholeFile read = platform::ReadWholeFile(path, 8 << 20);
  EXPECT_LT(fxtest::BytesReadSoFar() - before, std::int64_t{5} << 20);
  ASSERT_EQ(read.bytes, bytes);
  platform::FileIdentity kept = read.kept;
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  EXPECT_TRUE(platform::StillAsKnown(kept, path));
  std::string other = bytes;
  other[1 << 20] = 'y';
  ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, other));
  EXPECT_FALSE(platform::StillAsKnown(kept, path));
}

}  // namespace
