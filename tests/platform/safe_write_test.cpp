#include "platform/safe_write.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "killed_save.h"
#include "msgbox_answerer.h"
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
  gCalls.push_back(s == SafeWriteStep::Created        ? "created"
                   : s == SafeWriteStep::BeforeFlush  ? "before flush"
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
    return fxtest::SaveLeftoversIn(dir.path().string());
  }
  // Runs `write` in a child process that dies at the step named: what a kill leaves behind.
  static bool dieWriting(std::function<void()> write,
                         SafeWriteStep at = SafeWriteStep::BeforeRename) {
    static SafeWriteStep gDieAt;
    gDieAt = at;
    const pid_t child = ::fork();
    if (child == 0) {
      platform::testing::SetStepFunction([](SafeWriteStep s) {
        if (s == gDieAt) ::_exit(0);
      });
      write();
      ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
       {"created", "before flush", "flush file", "rename", "renamed", "flush folder"}},
      // A file the program can make again is renamed whole, never forced to the disk.
      {platform::Durability::Rebuildable, {"created", "before flush", "rename", "renamed"}},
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

// A name alone makes no leftover: a user's files named like ours stay, whatever cleans the folder.
TEST_F(SafeWriteTest, FilesThatOnlyHaveALeftoversNameAreKept) {
  EXPECT_TRUE(platform::IsSafeWriteLeftover("fluxora.ini.~fxAb12Z9"));
  EXPECT_FALSE(platform::IsSafeWriteLeftover("fluxora.ini"));
  EXPECT_FALSE(platform::IsSafeWriteLeftover("fluxora.ini.~fx12"));
  EXPECT_FALSE(platform::IsSafeWriteLeftover("fluxora.ini.~fx12-456"));
  EXPECT_FALSE(platform::IsSafeWriteLeftover(".~fxabcdef"));
  const std::vector<std::string> users = {"fluxora.ini.~fxAb12Z9", "fxsys.ini.~fx000000",
                                          "trace.fxw.~fxqwerty"};
  for (const std::string& name : users) fxtest::WriteBytes(dir.file(name), "the user's");
  EXPECT_EQ(platform::RemoveSafeWriteLeftovers(dir.path().string()), 0);
  ASSERT_TRUE(platform::WriteFileReplacing(target, "new"));
  for (const std::string& name : users)
    EXPECT_EQ(fxtest::ReadBytes(dir.file(name)), "the user's") << name;
  // A copy of a leftover of ours is a file of the user's too.
  ASSERT_TRUE(dieWriting([&] { platform::WriteFileReplacing(dir.file("a.fxw"), "half"); }));
  std::vector<std::string> left;
  for (const std::string& name : leftovers())
    if (name.rfind("a.fxw", 0) == 0) left.push_back(name);
  ASSERT_EQ(left.size(), 1u);
  const std::string copy = dir.file(left[0] + ".kept");
  fs::copy_file(dir.file(left[0]), copy);
  fs::remove(dir.file(left[0]));
  fs::rename(copy, dir.file(left[0]));
  EXPECT_EQ(platform::RemoveSafeWriteLeftovers(dir.path().string()), 0);
  EXPECT_TRUE(fs::exists(dir.file(left[0])));
}

// A save clears what killed writes left in its folder, whichever file they were writing (a
// Change Time Origin of another trace, a settings file), and nothing else.
TEST_F(SafeWriteTest, ASaveClearsWhatKilledWritesLeftInItsFolder) {
  // Each killed in a folder of its own (a save clears its folder first), then moved here.
  const struct {
    const char* name;
    SafeWriteStep killedAt;
  } killed[] = {{"trace.fxw", SafeWriteStep::BeforeRename},
                {"other.fxw", SafeWriteStep::BeforeRename},
                {"trace.fxw.bak", SafeWriteStep::BeforeRename},
                {"trace.fxw2", SafeWriteStep::BeforeFlush}};
  for (const auto& k : killed) {
    const fs::path alone = dir.path() / (std::string(k.name) + ".alone");
    fs::create_directory(alone);
    ASSERT_TRUE(dieWriting([&] { platform::WriteFileReplacing((alone / k.name).string(), "half"); },
                           k.killedAt));
    for (const auto& e : fs::directory_iterator(alone))
      fs::rename(e.path(), dir.path() / e.path().filename());
    fs::remove(alone);
  }
  ASSERT_EQ(leftovers().size(), 4u);
  fxtest::WriteBytes(dir.file("trace.fxw.~fxqwerty"), "the user's");
  ASSERT_TRUE(platform::WriteFileReplacing(dir.file("c.fxw"), "new"));
  EXPECT_EQ(leftovers(), std::vector<std::string>{"trace.fxw.~fxqwerty"});
  EXPECT_EQ(fxtest::ReadBytes(dir.file("trace.fxw.~fxqwerty")), "the user's");
  // A folder below is not this save's.
  fs::create_directory(dir.file("below"));
  ASSERT_TRUE(dieWriting([&] { platform::WriteFileReplacing(dir.file("below/d.fxw"), "half"); }));
  ASSERT_TRUE(platform::WriteFileReplacing(dir.file("c.fxw"), "again"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("below")), fs::directory_iterator()), 1);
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
  const std::string record = dir.file("fx0001.tmp");
  ASSERT_TRUE(dieWriting([&] { platform::WriteFileReplacing(target, "new"); }));
  ASSERT_TRUE(dieWriting([&] {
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

// A writer that may replace nothing takes a free name, and leaves whatever has the name, before
// its open or while it writes, as it is, with the reason. Nothing of its own is left behind.
std::string gTakeAtRename;
void TakeTheNameAtRename(SafeWriteStep s) {
  if (s == SafeWriteStep::BeforeRename) fxtest::WriteBytes(gTakeAtRename, "theirs");
}

TEST_F(SafeWriteTest, AWriterThatMayReplaceNothingLeavesATakenNameAsItIs) {
  const std::string target = dir.file("run_ch1_007.fxa");
  const auto write = [&](const std::string& bytes) {
    platform::SafeFileWriter w(target);
    w.replaceNothing();
    const bool ok = w.open() && w.write(bytes) && w.commit();
    return ok ? 0 : w.error();
  };
  EXPECT_EQ(write("mine"), 0);
  EXPECT_EQ(fxtest::ReadBytes(target), "mine");

  const auto theirs = [&] { return fxtest::ReadBytes(target) == "theirs"; };
  struct Case {
    const char* name;
    std::function<void()> take;
    std::function<bool()> left;  // what took the name is there as it was
  } cases[] = {
      {"a file", [&] { fxtest::WriteBytes(target, "theirs"); }, theirs},
      {"a link that leads nowhere", [&] { fs::create_symlink(dir.file("nowhere"), target); },
       [&] { return fs::is_symlink(target) && !fs::exists(dir.file("nowhere")); }},
      {"a folder", [&] { fs::create_directory(target); },
       [&] { return fs::is_directory(target) && fs::is_empty(target); }},
      {"a file made while the writer wrote",
       [&] {
         gTakeAtRename = target;
         platform::testing::SetStepFunction(TakeTheNameAtRename);
       },
       theirs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(target);
    c.take();
    EXPECT_EQ(write("mine"), platform::kErrNameTaken);
    platform::testing::SetStepFunction(nullptr);
    EXPECT_TRUE(c.left());
    EXPECT_TRUE(leftovers().empty());
  }
  EXPECT_EQ(platform::WriteFailureDetail(target, platform::kErrNameTaken),
            "File: " + target + "\rA file of that name is there already: it was left as it is.");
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
    // What a killed save of this file leaves is found by the next one.
    ASSERT_TRUE(dieWriting([&] { platform::WriteFileReplacing(path, "half"); }));
    ASSERT_EQ(leftovers().size(), 1u);
    EXPECT_LE(leftovers()[0].size(), kLongestName);
    ASSERT_TRUE(platform::WriteFileReplacing(path, "three", &error)) << error;
    EXPECT_TRUE(leftovers().empty());
    EXPECT_EQ(fxtest::ReadBytes(path), "three");
  }
}

// A file whose whole path nearly fills what the system takes (4095 bytes) is saved as any other:
// its temporary file beside it, whose name is longer, still fits.
TEST_F(SafeWriteTest, PathsOfAnyLegalLengthCanBeSaved) {
  for (const std::size_t length : {4086u, 4090u, 4095u}) {
    SCOPED_TRACE(length);
    const std::string name = "h.fxw";
    std::string folder = dir.file("p" + std::to_string(length));
    // Folders of 200 bytes, then one of what is left.
    while (length - folder.size() - 1 - name.size() > 202) folder += "/" + std::string(200, 'd');
    folder += "/" + std::string(length - folder.size() - 2 - name.size(), 'e');
    fs::create_directories(folder);
    const std::string path = folder + "/" + name;
    ASSERT_EQ(path.size(), length);
    int error = 0;
    for (const char* content : {"one", "two"}) {
      ASSERT_TRUE(platform::WriteFileReplacing(path, content, &error))
          << platform::WriteErrorReason(error, path);
      EXPECT_EQ(fxtest::ReadBytes(path), content);
    }
    platform::SafeFileWriter out(path);
    ASSERT_TRUE(out.open()) << out.failureDetail();
    ASSERT_TRUE(out.write("three"));
    ASSERT_TRUE(out.commit()) << out.failureDetail();
    EXPECT_EQ(fxtest::ReadBytes(path), "three");
    // What a killed save of it leaves is found by the next one.
    ASSERT_TRUE(dieWriting([&] { platform::WriteFileReplacing(path, "half"); }));
    ASSERT_EQ(fxtest::SaveLeftoversIn(folder).size(), 1u);
    ASSERT_TRUE(platform::WriteFileReplacing(path, "four", &error));
    EXPECT_TRUE(fxtest::SaveLeftoversIn(folder).empty());
    EXPECT_EQ(fxtest::ReadBytes(path), "four");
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

// Every file below `root` (links as links), relative to it, with its content ("->" and the
// target for a link).
std::map<std::string, std::string> filesBelow(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = e.path().lexically_relative(root).string();
    if (e.is_symlink())
      files[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      files[name] = fxtest::ReadBytes(e.path().string());
  }
  return files;
}

// A link's relative target is read from the folder the link lies in, whichever folder the chain
// started from: each hop of a chain that crosses folders, the last one naming a file that may not
// exist yet. Read from the wrong folder, the save would report success, leave the file old and
// make a new one beside a link.
TEST_F(SafeWriteTest, RelativeLinksAcrossFoldersAreReadFromTheLinksOwnFolder) {
  const fs::path root = dir.path() / "lab";
  const std::string abs = root.string();
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link, its target
    const char* saved;                                       // the name saved to
    const char* real;                                        // the file written
    bool realExists;
  } cases[] = {
      {"into a sibling folder, then beside it",
       {{"a/l1", "../b/l2"}, {"b/l2", "real.fxw"}},
       "a/l1",
       "b/real.fxw",
       true},
      {"absolute, then relative into another folder",
       {{"a/l1", abs + "/b/l2"}, {"b/l2", "../c/real.fxw"}},
       "a/l1",
       "c/real.fxw",
       true},
      {"down two folders, then up two",
       {{"l0", "a/l1"}, {"a/l1", "../b/c/l2"}, {"b/c/l2", "../../real.fxw"}},
       "l0",
       "real.fxw",
       true},
      // ".." after a linked folder is the parent of the folder it leads to, as the system
      // reads it, not the folder the link lies in.
      {"in a linked folder, then up",
       {{"lc", "b/c"}, {"b/c/l1", "../real.fxw"}},
       "lc/l1",
       "b/real.fxw",
       true},
      {"a new file at the end of the chain",
       {{"a/l1", "../b/l2"}, {"b/l2", "new.fxw"}},
       "a/l1",
       "b/new.fxw",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root);
    for (const char* folder : {"a", "b/c", "c"}) fs::create_directories(root / folder);
    if (c.realExists) fxtest::WriteBytes((root / c.real).string(), "old");
    for (const auto& [link, to] : c.links) fs::create_symlink(to, root / link);
    std::map<std::string, std::string> expected = filesBelow(root);
    expected[c.real] = "new";

    std::string detail;
    EXPECT_TRUE(platform::WriteFileReplacing((root / c.saved).string(), "new", detail)) << detail;
    // The file at the end of the chain holds the new content, every link stays as it was, and
    // nothing else appeared anywhere (no file beside a link, no leftover).
    EXPECT_EQ(filesBelow(root), expected);
    std::string followed = (root / c.saved).string();
    EXPECT_TRUE(platform::FollowSaveLinks(followed));
    EXPECT_EQ(fs::weakly_canonical(followed), fs::weakly_canonical(root / c.real));
  }
}

// A save through a link makes its temporary file beside the file it replaces: a folder of links
// that this user may not write to does not stop it.
TEST_F(SafeWriteTest, ASaveThroughALinkNeedsNoRightOnTheLinksFolder) {
  const fxtest::TempDir reach(fxtest::TempFor::PlainUser);
  const fs::path links = reach.path() / "links", data = reach.path() / "data";
  fs::create_directory(links);
  fs::create_directory(data);
  const std::string real = (data / "trace.fxw").string();
  fxtest::WriteBytes(real, "old");
  fs::create_symlink("../data/trace.fxw", links / "trace.fxw");
  const fs::perms open = fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(reach.path(), open);
  fs::permissions(links, open);  // only its owner may make files in it
  fs::permissions(data, open | fs::perms::others_write);
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                            fs::perms::others_write);
  std::string detail;
  bool saved = false;
  {
    fxtest::AsPlainUser user;
    if (!user.acting()) GTEST_SKIP() << "acting as another user needs root";
    saved = platform::WriteFileReplacing((links / "trace.fxw").string(), "new", detail);
  }
  EXPECT_TRUE(saved) << detail;
  EXPECT_EQ(fxtest::ReadBytes(real), "new");
  EXPECT_TRUE(fs::is_symlink(links / "trace.fxw"));
}

// A loop of links, or a chain longer than the system follows, leads to no file: the save is
// refused with the reason, and no link is replaced. The longest chain the system follows is saved
// through.
TEST_F(SafeWriteTest, LinkLoopsAndOverlongChainsAreRefused) {
  const std::string real = dir.file("real.fxw");
  fxtest::WriteBytes(real, "old");
  // A chain of `links` links from link<links> down to link1, which names the real file.
  const auto chain = [&](int links) {
    fxtest::WriteBytes(real, "old");
    for (int i = 1; i <= links; ++i) {
      const std::string link = dir.file("link" + std::to_string(i));
      fs::remove(link);
      fs::create_symlink(i == 1 ? std::string("real.fxw") : "link" + std::to_string(i - 1), link);
    }
    return dir.file("link" + std::to_string(links));
  };
  const struct {
    const char* what;
    std::function<std::string()> make;
  } refused[] = {
      {"loop",
       [&] {
         fs::create_symlink("loop-b", dir.file("loop-a"));
         fs::create_symlink("loop-a", dir.file("loop-b"));
         return dir.file("loop-a");
       }},
      {"41 links", [&] { return chain(41); }},
  };
  for (const auto& c : refused) {
    const std::string path = c.make();
    std::string detail;
    EXPECT_FALSE(platform::WriteFileReplacing(path, "new", detail)) << c.what;
    EXPECT_EQ(detail, "File: " + path + "\rToo many symbolic links.") << c.what;
    EXPECT_EQ(fxtest::ReadBytes(real), "old") << c.what;
    EXPECT_TRUE(leftovers().empty()) << c.what;
  }
  for (const char* link : {"loop-a", "loop-b", "link1", "link20", "link40", "link41"})
    EXPECT_TRUE(fs::is_symlink(dir.file(link))) << link;

  const std::string longest = chain(40);
  ASSERT_TRUE(platform::WriteFileReplacing(longest, "new"));
  EXPECT_EQ(fxtest::ReadBytes(real), "new");
  for (int i = 1; i <= 40; ++i) EXPECT_TRUE(fs::is_symlink(dir.file("link" + std::to_string(i))));
}

// The value of an extended attribute of the file, or nullopt when it has none of that name.
std::optional<std::string> attribute(const std::string& path, const char* name) {
  char buf[256];
  const ssize_t n = ::getxattr(path.c_str(), name, buf, sizeof buf);
  if (n < 0) return std::nullopt;
  return std::string(buf, static_cast<std::size_t>(n));
}

// The new file keeps the old one's extended attributes: a user's own, and the access list that
// gives another user his rights.
TEST_F(SafeWriteTest, ExtendedAttributesAreKept) {
  fxtest::WriteBytes(target, "old");
  if (::setxattr(target.c_str(), "user.fluxora.test", "kept", 4, 0) != 0)
    GTEST_SKIP() << "the file system of " << dir.path() << " keeps no user attributes";
  // An access list: the owner rw, user 65534 r, the group r, the mask r, others nothing.
  const auto entry = [](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    std::string e(8, '\0');
    std::memcpy(e.data(), &tag, 2);
    std::memcpy(e.data() + 2, &perm, 2);
    std::memcpy(e.data() + 4, &id, 4);
    return e;
  };
  const std::uint32_t version = 2, none = 0xFFFFFFFF;
  std::string acl(reinterpret_cast<const char*>(&version), 4);
  acl += entry(0x01, 6, none) + entry(0x02, 4, 65534) + entry(0x04, 4, none) +
         entry(0x10, 4, none) + entry(0x20, 0, none);
  const bool withAcl =
      ::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  const std::optional<std::string> aclBefore = attribute(target, "system.posix_acl_access");
  const auto modeBefore = fs::status(target).permissions();

  fxtest::MsgBoxAnswerer answers;
  ASSERT_TRUE(platform::WriteFileReplacing(target, "new"));
  EXPECT_EQ(fxtest::ReadBytes(target), "new");
  EXPECT_EQ(attribute(target, "user.fluxora.test"), "kept");
  if (withAcl) {
    EXPECT_EQ(attribute(target, "system.posix_acl_access"), aclBefore);
    EXPECT_EQ(fs::status(target).permissions(), modeBefore);
  }
  EXPECT_TRUE(answers.shown().empty());
}

// An attribute that the saving user may not set (a security attribute set by the administrator)
// does not stop the save; its loss is said once.
TEST_F(SafeWriteTest, AttributesThatCannotBeCopiedAreToldOnce) {
  const fxtest::TempDir reach(fxtest::TempFor::PlainUser);
  const std::string folder = reach.file("shared");
  fs::create_directory(folder);
  const std::string file = folder + "/trace.fxw";
  fxtest::WriteBytes(file, "old");
  if (::geteuid() != 0 || ::setxattr(file.c_str(), "security.fluxora", "x", 1, 0) != 0)
    GTEST_SKIP() << "no administrator's attribute can be set here";
  ASSERT_EQ(::setxattr(file.c_str(), "user.fluxora.test", "kept", 4, 0), 0);
  ASSERT_EQ(::chown(folder.c_str(), fxtest::kPlainUserId, fxtest::kPlainUserId), 0);
  ASSERT_EQ(::chown(file.c_str(), fxtest::kPlainUserId, fxtest::kPlainUserId), 0);

  fxtest::MsgBoxAnswerer answers;
  bool saved = false;
  {
    fxtest::AsPlainUser user;
    saved = platform::WriteFileReplacing(file, "new");
  }
  EXPECT_TRUE(saved);
  EXPECT_EQ(fxtest::ReadBytes(file), "new");
  EXPECT_EQ(attribute(file, "user.fluxora.test"), "kept");
  EXPECT_EQ(attribute(file, "security.fluxora"), std::nullopt);
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].text, "The file " + file +
                                         " is saved without some of its extended attributes: "
                                         "security.fluxora.\rPermission denied.");
  EXPECT_EQ(answers.shown()[0].icon, platform::MsgIcon::Exclamation);
  // Lost once: the next save has nothing more to lose.
  answers.clear();
  ASSERT_TRUE(platform::WriteFileReplacing(file, "newer"));
  EXPECT_TRUE(answers.shown().empty());
}

// Every way of writing through the safe writer tells, once the file is saved, that the file's
// other names (hard links) keep the old content; a failed save says nothing of them.
TEST_F(SafeWriteTest, EveryWriteTellsThatOtherNamesKeepTheOldContent) {
  const struct {
    const char* what;
    int links;
    std::function<bool(const std::string& path)> write;
  } writes[] = {
      {"bytes, with the error", 1,
       [](const std::string& path) { return platform::WriteFileReplacing(path, "new"); }},
      {"bytes, with the detail", 2,
       [](const std::string& path) {
         std::string detail;
         return platform::WriteFileReplacing(path, "new", detail);
       }},
      {"a stream", 1,
       [](const std::string& path) {
         platform::SafeFileWriter out(path);
         return out.open() && out.write("n") && out.write("ew") && out.commit();
       }},
      {"a file made again at need", 1,
       [](const std::string& path) {
         return platform::WriteFileReplacing(path, "new", nullptr,
                                             platform::Durability::Rebuildable);
       }},
  };
  const std::string file = dir.file("linked.fxw");
  // Through a symbolic link too: the file it names is the one with other names.
  fs::create_symlink(file, dir.file("link.fxw"));
  // The file holding "old" under its own name and `links` others.
  const auto fresh = [&](int links) {
    fs::remove(file);
    fxtest::WriteBytes(file, "old");
    for (int k = 1; k <= 2; ++k) fs::remove(dir.file("other" + std::to_string(k)));
    for (int k = 1; k <= links; ++k)
      fs::create_hard_link(file, dir.file("other" + std::to_string(k)));
  };
  for (const auto& w : writes) {
    for (const std::string& path : {file, dir.file("link.fxw")}) {
      SCOPED_TRACE(std::string(w.what) + " to " + path);
      fresh(w.links);
      fxtest::MsgBoxAnswerer boxes;
      ASSERT_TRUE(w.write(path));
      const std::string names = w.links == 1 ? " other name (hard link), which keeps"
                                             : " other names (hard links), which keep";
      EXPECT_EQ(boxes.texts(),
                std::vector<std::string>{"The file " + path + " was saved, but it had " +
                                         std::to_string(w.links) + names + " the old content."});
      EXPECT_EQ(fxtest::ReadBytes(file), "new");
      EXPECT_EQ(fxtest::ReadBytes(dir.file("other1")), "old");
      // The file saved has one name now: the next save has nothing to tell.
      boxes.clear();
      ASSERT_TRUE(w.write(path));
      EXPECT_TRUE(boxes.texts().empty());
    }
    // A save that fails tells its failure alone.
    fresh(w.links);
    fs::permissions(file, fs::perms::owner_read);
    fxtest::MsgBoxAnswerer boxes;
    EXPECT_FALSE(w.write(file));
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(fxtest::ReadBytes(file), "old");
  }
}

// Another user's file in a folder with the sticky bit (a shared drop folder, /tmp) may be
// replaced by its owner alone, writable or not: the refusal says why, and the file stays.
TEST_F(SafeWriteTest, AnotherUsersFileInAStickyFolderIsRefusedWithTheReason) {
  const fxtest::TempDir reach(fxtest::TempFor::PlainUser);
  const std::string folder = reach.file("drop");
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
  constexpr uid_t kAnna = 4321, kBob = 4322;
  for (const fs::perms mode :
       {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
            fs::perms::others_read,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
            fs::perms::group_write | fs::perms::others_read | fs::perms::others_write}) {
    const std::string file = folder + "/anna.fxw";
    fxtest::WriteBytes(file, "anna's");
    fs::permissions(file, mode);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(file.c_str(), kAnna, kAnna), 0);
    }
    std::string detail;
    bool saved = false;
    {
      fxtest::AsUser user(kBob, kBob);
      if (!user.acting()) GTEST_SKIP() << "acting as other users needs root";
      saved = platform::WriteFileReplacing(file, "bob's", detail);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(detail, "File: " + file +
                          "\rPermission denied: the file belongs to another user, and the "
                          "folder's sticky bit lets only its owner replace it.");
    EXPECT_EQ(fxtest::ReadBytes(file), "anna's");
    EXPECT_TRUE(fxtest::SaveLeftoversIn(folder).empty());
    fs::remove(file);
  }
}

// The set-user-id and set-group-id bits stay through a save: the mode is given after the owner,
// whose change takes them away.
TEST_F(SafeWriteTest, SetIdBitsAreKept) {
  for (const fs::perms mode :
       {fs::perms::set_gid | fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
            fs::perms::others_exec,
        fs::perms::set_uid | fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
            fs::perms::others_read | fs::perms::others_exec}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const std::string file = dir.file("tool");
    fxtest::WriteBytes(file, "old");
    fs::permissions(file, mode);
    ASSERT_EQ(fs::status(file).permissions(), mode);
    ASSERT_TRUE(platform::WriteFileReplacing(file, "new"));
    EXPECT_EQ(fxtest::ReadBytes(file), "new");
    EXPECT_EQ(fs::status(file).permissions(), mode);
    fs::remove(file);
  }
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
  EXPECT_EQ(detail, "File: " + ro +
                        "/a.fxw\rPermission denied: the folder does not allow this user to make "
                        "files in it.");

  const struct {
    int error;
    const char* reason;
  } reasons[] = {{ENOSPC, "No space left on the disk."},
                 {EROFS, "The disk is read-only."},
                 {EACCES, "Permission denied."},
                 {ENOENT, "The folder does not exist."}};
  for (const auto& r : reasons)
    EXPECT_EQ(platform::WriteErrorReason(r.error, dir.file("a.fxw")), r.reason);
}

// A save through a symbolic link that leads into a folder that does not exist names that
// folder, found from the link's own folder, along a chain of links too; a folder missing under
// the path as given keeps the reason that names no folder, the path's line naming it.
TEST_F(SafeWriteTest, AMissingFolderBeyondASymbolicLinkIsTheOneNamed) {
  const std::string c = dir.file("c");
  fs::create_directory(c);
  const struct {
    const char* what;
    std::vector<std::pair<const char*, const char*>> links;  // name in c -> where it leads
    const char* saved;                                       // in c
    std::string reason;
  } cases[] = {
      {"no link", {}, "nowhere/f.bin", "The folder does not exist."},
      {"a link to a missing folder",
       {{"d.bin", "nowhere/f.bin"}},
       "d.bin",
       "The folder " + c + "/nowhere does not exist."},
      {"a chain",
       {{"a.bin", "b.bin"}, {"b.bin", "../far/f.bin"}},
       "a.bin",
       "The folder " + c + "/../far does not exist."},
      {"an absolute link",
       {{"e.bin", "/nonexistent-fx/f.bin"}},
       "e.bin",
       "The folder /nonexistent-fx does not exist."},
      {"a folder that is a dangling link",
       {{"ln", "gone"}},
       "ln/f.bin",
       "The folder " + c + "/gone does not exist."},
      {"a folder below a dangling link",
       {{"ln", "gone"}},
       "ln/day/f.bin",
       "The folder " + c + "/gone does not exist."},
      {"a folder below a missing one",
       {},
       "none/day/f.bin",
       "The folder " + c + "/none does not exist."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    for (const auto& [name, to] : k.links) fs::create_symlink(to, c + "/" + name);
    const std::string path = c + "/" + k.saved;
    std::string detail;
    EXPECT_FALSE(platform::WriteFileReplacing(path, "new", detail));
    EXPECT_EQ(detail, "File: " + path + "\r" + k.reason);
    for (const auto& [name, to] : k.links) fs::remove(c + "/" + name);
  }
  // The folder of a Save + that is itself such a link.
  fs::create_symlink("nowhere", c + "/plus");
  EXPECT_EQ(platform::MissingFolderReason(c + "/plus"),
            "The folder " + c + "/nowhere does not exist.");
  EXPECT_EQ(platform::MissingFolderReason(c + "/none"), "The folder does not exist.");
  EXPECT_EQ(platform::MissingFolderReason(c + "/plus/day"),
            "The folder " + c + "/nowhere does not exist.");
}

// A colleague's save of a file that a group shares keeps it the group's, with its mode, so that
// its owner and the other members go on saving it; the colleague is told that the owner changed.
// A user and a group as the writer names them: by the machine's names where it has them.
std::string userText(uid_t uid) {
  const passwd* pw = ::getpwuid(uid);
  return "user " + (pw && pw->pw_name ? std::string(pw->pw_name) : std::to_string(uid));
}
std::string groupText(gid_t gid) {
  const group* gr = ::getgrgid(gid);
  return "group " + (gr && gr->gr_name ? std::string(gr->gr_name) : std::to_string(gid));
}

TEST_F(SafeWriteTest, AGroupMembersSaveKeepsTheFileTheGroups) {
  const fxtest::TempDir reach(fxtest::TempFor::PlainUser);
  fs::permissions(reach.path(), fs::perms::others_exec | fs::perms::group_exec,
                  fs::perm_options::add);
  const std::string folder = reach.file("shared");
  fs::create_directory(folder);
  constexpr gid_t kLab = 5000;
  constexpr uid_t kAnna = 4321, kBob = 4322;
  const std::string file = folder + "/shared.fxw";
  fxtest::WriteBytes(file, "anna's");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(folder.c_str(), 0, kLab), 0);
    ASSERT_EQ(::chown(file.c_str(), kAnna, kLab), 0);
  }
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                              fs::perms::others_exec);
  const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::group_write | fs::perms::others_read;
  fs::permissions(file, shared);
  const auto ownerOf = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return std::make_pair(st.st_uid, st.st_gid);
  };
  // Each saves in turn, twice: each save finds the file the other left.
  const struct {
    uid_t uid;
    const char* content;
  } saves[] = {{kBob, "bob's"}, {kAnna, "anna's again"}, {kBob, "bob's again"}};
  for (const auto& save : saves) {
    SCOPED_TRACE(save.content);
    const uid_t before = ownerOf().first;
    fxtest::MsgBoxAnswerer boxes;
    std::string detail;
    {
      fxtest::AsUser user(save.uid, save.uid, std::vector<gid_t>{kLab});
      if (!user.acting()) GTEST_SKIP() << "acting as other users needs root";
      EXPECT_TRUE(platform::WriteFileReplacing(file, save.content, detail)) << detail;
    }
    EXPECT_EQ(fxtest::ReadBytes(file), save.content);
    EXPECT_EQ(ownerOf(), std::make_pair(save.uid, kLab));
    EXPECT_EQ(fs::status(file).permissions(), shared);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0],
              "The file " + file + " is saved, but its owner could not be kept: it belonged to " +
                  userText(before) + ", " + groupText(kLab) + " and now belongs to " +
                  userText(save.uid) + ", " + groupText(kLab) + ".");
  }
}

}  // namespace
