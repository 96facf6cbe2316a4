#include "app/startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocale>
#include <QSysInfo>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/process_number.h"
#include "core/app_state.h"
#include "core/settings_access.h"
#include "core_app.h"
#include "data/temp_folder.h"
#include "graph/graph_state.h"
#include "plain_user.h"
#include "platform/ini_file.h"
#include "platform/safe_write.h"
#include "test_paths.h"

namespace {

using namespace app;

TEST(StartupTest, CommandLinePath) {
  struct Case {
    const char* line;
    const char* path;
  } cases[] = {
      {"", ""},
      {"a", "a"},
      {"  ab  ", "ab"},
      {"abc", "abc"},
      {"  /data/k 1.fxw\t", "/data/k 1.fxw"},
      {"\"/data/k 1.fxw\"", "/data/k 1.fxw"},
      {"\"/data/k.fxw", "/data/k.fxw"},
      {"/data/k.fxw\"", "/data/k.fxw"},
      {"\"\"\"", "\""},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLinePath(c.line), c.path) << c.line;
}

// Process numbers read back from lock files and bench folders: digits only, within range.
TEST(StartupTest, ProcessNumbers) {
  EXPECT_EQ(app::ProcessNumber("4242"), pid_t{4242});
  for (const char* text : {"", "0", "-12", "+12", " 12", "12a", "99999999999999999999"})
    EXPECT_FALSE(app::ProcessNumber(text).has_value()) << text;
  EXPECT_TRUE(app::ProcessRuns(::getpid()));
}

TEST(StartupTest, EastAsianLocales) {
  struct Case {
    const char* name;
    bool eastAsian;
  } cases[] = {{"ja_JP", true},  {"ko_KR", true},  {"zh_TW", true}, {"zh_CN", true},
               {"zh_HK", false}, {"en_US", false}, {"fr_FR", false}};
  for (const Case& c : cases) EXPECT_EQ(IsEastAsianLocale(QLocale(c.name)), c.eastAsian) << c.name;
}

TEST(StartupTest, SettingsPathsAndFirstStart) {
  fxtest::TempDir dir;
  SetSettingsPaths(dir.path().string());
  EXPECT_EQ(core::gSettingsFolder, dir.path().string() + "/FXSYS");
  EXPECT_EQ(core::gSystemSettingsPath, core::gSettingsFolder + "/fxsys.ini");
  EXPECT_EQ(core::gUcnSettingsPath, core::gSettingsFolder + "/fxucn.ini");
  EXPECT_TRUE(IsFirstStart());
  std::filesystem::create_directory(core::gSettingsFolder);
  EXPECT_FALSE(IsFirstStart());  // the folder alone decides, even when it is empty
  core::ResetAppState();
}

TEST(StartupTest, TemporaryFilesOfTheRunAcrossTheWrap) {
  using ::testing::ElementsAre;
  EXPECT_THAT(TemporaryFileNumbersSince(9998, 2), ElementsAre(9998, 9999, 0, 1));
  EXPECT_THAT(TemporaryFileNumbersSince(3, 6), ElementsAre(3, 4, 5));
  EXPECT_TRUE(TemporaryFileNumbersSince(7, 7).empty());
  EXPECT_EQ(TemporaryFileName("FX", 7), "fx0007.tmp");
  EXPECT_EQ(TemporaryFileName(" ", 12), " 0012.tmp");

  fxtest::TempDir dir;
  for (const char* name :
       {"fx9997.tmp", "fx9998.tmp", "fx9999.tmp", "fx0000.tmp", "fx0002.tmp", "ab0000.tmp"}) {
    fxtest::WriteBytes(dir.file(name), "x");
  }
  // fx0001 is missing: skipped.
  EXPECT_EQ(DeleteTemporaryFiles(dir.path().string(), "Fx", 9998, 2), 3);
  for (const char* kept : {"fx9997.tmp", "fx0002.tmp", "ab0000.tmp"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.file(kept))) << kept;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("fx9999.tmp")));
}

// A file that was there before the run (a chart record kept from a crash) is passed over when
// names are handed out, and the exit's clearing leaves it.
TEST(StartupTest, TheExitClearsOnlyTheTemporaryFilesOfItsRun) {
  fxtest::TempDir dir;
  data::ForgetTemporaryFilesOfThisRun();
  fxtest::WriteBytes(dir.file("fx0007.tmp"), "record of a crashed run");
  std::int16_t counter = 7;
  EXPECT_EQ(data::NextFreeTemporaryPath(dir.path().string(), "fx", counter),
            dir.file("fx0008.tmp"));
  fxtest::WriteBytes(dir.file("fx0008.tmp"), "this run's");
  EXPECT_EQ(DeleteTemporaryFiles(dir.path().string(), "fx", 7, counter), 1);
  EXPECT_EQ(fxtest::ReadBytes(dir.file("fx0007.tmp")), "record of a crashed run");
  EXPECT_FALSE(std::filesystem::exists(dir.file("fx0008.tmp")));
  data::ForgetTemporaryFilesOfThisRun();
}

// The letters of the temporary files changed during the run: the exit's clearing takes the files
// the run made under its first letters, and leaves the record under the new letters that a
// crashed run kept there.
TEST(StartupTest, TheExitsClearingFollowsTheRunAcrossAChangeOfLetters) {
  fxtest::TempDir dir;
  data::ForgetTemporaryFilesOfThisRun();
  const std::string folder = dir.path().string();
  fxtest::WriteBytes(dir.file("ab0001.tmp"), "record of a crashed run");
  CleanUpAfterEndedSessions(dir.file("FXSYS"), folder);
  std::int16_t counter = 0;
  for (const char* name : {"fx0000.tmp", "fx0001.tmp"}) {
    const std::string path = data::NextFreeTemporaryPath(folder, "fx", counter);
    ASSERT_EQ(path, dir.file(name));
    fxtest::WriteBytes(path, "this run's");
  }
  EXPECT_EQ(DeleteTemporaryFiles(folder, "ab", 0, counter), 2);
  EXPECT_EQ(fxtest::ReadBytes(dir.file("ab0001.tmp")), "record of a crashed run");
  EXPECT_FALSE(std::filesystem::exists(dir.file("fx0000.tmp")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("fx0001.tmp")));
  data::ForgetTemporaryFilesOfThisRun();
}

// Two sessions in one settings folder, each with its own temporary folder (two users, say). The
// first one's exit is saving its profile, held just before the rename, when the second one
// starts and cleans the folder: the save goes on and nothing is lost.
TEST(StartupTest, AStartLeavesTheSaveOfAnotherSessionAlone) {
  fxtest::TempDir dir, secondTemp;
  SetSettingsPaths(dir.path().string());
  ASSERT_EQ(PrepareSettingsFolder().folder, SettingsFolderOutcome::Folder::Ready);
  static std::string settings, secondPrivate;
  static std::size_t leftoversSeen;
  settings = core::gSettingsFolder;
  secondPrivate = secondTemp.path().string();
  leftoversSeen = 0;
  platform::testing::SetStepFunction([](platform::SafeWriteStep s) {
    if (s != platform::SafeWriteStep::BeforeRename) return;
    platform::testing::SetStepFunction(nullptr);
    for (const auto& e : std::filesystem::directory_iterator(settings))
      leftoversSeen += platform::IsSafeWriteLeftover(e.path().filename().string());
    CleanUpAfterEndedSessions(settings, secondPrivate);
  });
  platform::IniWriteBatch exitSave;
  core::WriteIniValue("Files", "FilePath", std::string("/data/kept"), core::gProfilePath);
  EXPECT_TRUE(exitSave.commit());
  EXPECT_TRUE(exitSave.failedDetails().empty()) << exitSave.failedDetails().at(0);
  EXPECT_EQ(leftoversSeen, 1u);
  EXPECT_EQ(core::ReadIniText("Files", "FilePath", "", core::gProfilePath), "/data/kept");
  core::ResetAppState();
}

TEST(StartupTest, ControllerPollWait) {
  using namespace std::chrono_literals;
  // The wait's own clock: stands still unless a case moves it, and counts its readings.
  std::chrono::steady_clock::time_point clock{};
  int readings = 0;
  const SteadyNow now = [&] {
    ++readings;
    return clock;
  };
  fxtest::ScopedCoreApp app;
  std::int16_t busy = 0;
  EXPECT_FALSE(WaitForControllerPoll(busy, false, 30, now));
  busy = -1;
  // Asked from inside the poll tick: the flag cannot clear while we wait, so no wait at all.
  EXPECT_FALSE(WaitForControllerPoll(busy, true, 30, now));
  EXPECT_EQ(readings, 0);
  // A poll that finishes on this thread ends the wait as soon as it has, the deadline far off.
  QTimer::singleShot(0, [&] { busy = 0; });
  EXPECT_FALSE(WaitForControllerPoll(busy, false, 30, now));
  EXPECT_EQ(busy, 0);
  // A poll that never finishes: the wait ends on its time-out, only once the deadline has passed.
  busy = -1;
  readings = 0;
  const SteadyNow ticking = [&] {
    ++readings;
    clock += 250ms;
    return clock;
  };
  EXPECT_TRUE(WaitForControllerPoll(busy, false, 1, ticking));
  // The deadline is set at 250 + 1000 ms; the wait reads 500, 750, 1000 and 1250 ms and ends
  // at 1500 ms, the first reading past it.
  EXPECT_EQ(readings, 6);
}

TEST(StartupTest, InstanceLock) {
  fxtest::TempDir dir;
  InstanceLock first = AcquireInstanceLock(dir.path().string());
  ASSERT_EQ(first.state, InstanceLock::State::Held);
  EXPECT_EQ(AcquireInstanceLock(dir.path().string()).state, InstanceLock::State::HeldByAnother);
  first.lock.reset();
  EXPECT_EQ(AcquireInstanceLock(dir.path().string()).state, InstanceLock::State::Held);
  // No lock can be made: nobody can tell whether another instance runs, and the text says why.
  for (const std::string& folder : {dir.file("missing"), std::string()}) {
    const InstanceLock none = AcquireInstanceLock(folder);
    EXPECT_EQ(none.state, InstanceLock::State::Unavailable) << folder;
    EXPECT_THAT(InstanceCheckFailedText(none),
                ::testing::HasSubstr(folder.empty() ? "temporary folder" : folder));
  }
}

// Two starts at once. The first is held between opening the lock file and locking it while the
// second runs its whole check: exactly one of them holds the lock.
std::string gLockFolder;
InstanceLock gSecondStart;

TEST(StartupTest, TwoStartsAtOnceNeverBothHoldTheLock) {
  fxtest::TempDir dir;
  gLockFolder = dir.path().string();
  app::testing::SetInstanceLockStep([] {
    app::testing::SetInstanceLockStep(nullptr);
    gSecondStart = AcquireInstanceLock(gLockFolder);
  });
  {
    InstanceLock first = AcquireInstanceLock(gLockFolder);
    EXPECT_EQ(gSecondStart.state, InstanceLock::State::Held);
    EXPECT_EQ(first.state, InstanceLock::State::HeldByAnother);
    gSecondStart = InstanceLock{};
  }
  EXPECT_EQ(AcquireInstanceLock(gLockFolder).state, InstanceLock::State::Held);

  // Another program's start has made the file and not locked it yet: a start now takes that
  // same file, so the other start's lock fails when it comes.
  const std::string path = dir.file("fxqtr200.lock");
  const int other = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  InstanceLock now = AcquireInstanceLock(gLockFolder);
  EXPECT_EQ(now.state, InstanceLock::State::Held);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
}

// The instance that held the lock ends and removes its file between this start's open and its
// lock, and another start makes a new file and locks it: the file this start locks is no longer
// the one under the name, so it does not hold the lock.
TEST(StartupTest, ALockFileReplacedBeforeItIsLockedIsNotHeldTwice) {
  fxtest::TempDir dir;
  gLockFolder = dir.path().string();
  app::testing::SetInstanceLockStep([] {
    app::testing::SetInstanceLockStep(nullptr);
    std::filesystem::remove(gLockFolder + "/fxqtr200.lock");
    gSecondStart = AcquireInstanceLock(gLockFolder);
  });
  InstanceLock first = AcquireInstanceLock(gLockFolder);
  EXPECT_EQ(gSecondStart.state, InstanceLock::State::Held);
  EXPECT_EQ(first.state, InstanceLock::State::HeldByAnother);
  gSecondStart = InstanceLock{};
}

// A folder where the lock cannot be made is named with the reason.
TEST(StartupTest, ALockThatCannotBeMadeSaysWhy) {
  fxtest::TempDir dir;
  std::filesystem::permissions(
      dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                      std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  InstanceLock lock;
  {
    fxtest::AsPlainUser user;
    lock = AcquireInstanceLock(dir.path().string());
  }
  EXPECT_EQ(lock.state, InstanceLock::State::Unavailable);
  EXPECT_EQ(InstanceCheckFailedText(lock),
            "FLUX-ORA cannot check that no other instance is running: the lock file " +
                dir.file("fxqtr200.lock") + " cannot be made (Permission denied).");
  EXPECT_THAT(InstanceCheckFailedText(AcquireInstanceLock(dir.file("missing"))),
              ::testing::HasSubstr("cannot be made (The folder does not exist)."));
}

// A lock file held by a program that is no instance (a backup, a tool that locks what it
// copies) is named with that program: no instance runs, and none can start while it holds it.
TEST(StartupTest, ALockHeldByAnotherProgramNamesIt) {
  fxtest::TempDir dir;
  const std::string lock = dir.file("fxqtr200.lock");
  int ready[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // The lock goes with the open file into the program run next.
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(1);
  }
  ::close(ready[1]);
  // The pipe's end closes when the child runs the other program.
  char byte = 0;
  EXPECT_EQ(::read(ready[0], &byte, 1), 0);
  ::close(ready[0]);
  const InstanceLock refused = AcquireInstanceLock(dir.path().string());
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  EXPECT_EQ(refused.state, InstanceLock::State::Unavailable);
  EXPECT_EQ(InstanceCheckFailedText(refused),
            "FLUX-ORA cannot check that no other instance is running: the lock file " + lock +
                " is held by the program sleep (process " + std::to_string(other) +
                "), which is not FLUX-ORA: end that program, then start FLUX-ORA again.");
  // A lock held is never to be removed.
  EXPECT_THAT(InstanceCheckFailedText(refused), ::testing::Not(::testing::HasSubstr("remove")));
  // Given back, the file is taken.
  EXPECT_EQ(AcquireInstanceLock(dir.path().string()).state, InstanceLock::State::Held);
}

TEST(StartupTest, InstanceLockLeftByAProgramThatDiedIsTakenOver) {
  fxtest::TempDir dir;
  // The lock file of a process that no longer exists on this machine.
  fxtest::WriteBytes(dir.file("fxqtr200.lock"),
                     "2147483000\nfxqtr200\n" + QSysInfo::machineHostName().toStdString() + "\n");
  EXPECT_EQ(AcquireInstanceLock(dir.path().string()).state, InstanceLock::State::Held);
}

TEST(StartupTest, InstanceLockOfALongRunningProgramStaysHeld) {
  fxtest::TempDir dir;
  // The lock of a running instance (held by an open file of this process), written a minute ago:
  // not stale for its age.
  const std::string lock = dir.file("fxqtr200.lock");
  fxtest::WriteBytes(lock, std::to_string(QCoreApplication::applicationPid()) + "\ntest_app\n" +
                               QSysInfo::machineHostName().toStdString() + "\n");
  std::filesystem::last_write_time(
      lock, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
  const int running = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(running, 0);
  ASSERT_EQ(::flock(running, LOCK_EX | LOCK_NB), 0);
  const InstanceLock refused = AcquireInstanceLock(dir.path().string());
  EXPECT_EQ(refused.state, InstanceLock::State::HeldByAnother);
  EXPECT_EQ(refused.path, lock);
  ::close(running);
}

// A lock file that nobody holds names a process that runs, of another user, whose program
// cannot be seen: a plain user's start takes it all the same, since an instance that ran would
// hold it.
TEST(StartupTest, AnUnheldLockNamingAnotherUsersProcessIsTakenByAPlainUser) {
  namespace fs = std::filesystem;
  const fxtest::TempDir dir(fxtest::TempFor::PlainUser);
  const std::string folder = dir.file("fluxora-plain");
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::owner_all);
  const std::string lock = folder + "/fxqtr200.lock";
  // Process 1 runs, and is not the plain user's.
  fxtest::WriteBytes(lock, "1\nfxqtr200\n" + QSysInfo::machineHostName().toStdString() + "\n");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(folder.c_str(), fxtest::kPlainUserId, fxtest::kPlainUserId), 0);
    ASSERT_EQ(::chown(lock.c_str(), fxtest::kPlainUserId, fxtest::kPlainUserId), 0);
  }
  fxtest::AsPlainUser user;
  if (!(::kill(1, 0) != 0 && errno == EPERM))
    GTEST_SKIP() << "process 1 can be signalled by this user: it is not another user's";
  InstanceLock taken = AcquireInstanceLock(folder);
  EXPECT_EQ(taken.state, InstanceLock::State::Held) << taken.problem;
  EXPECT_THAT(fxtest::ReadBytes(lock), ::testing::StartsWith(std::to_string(::getpid()) + "\n"));
  taken = InstanceLock{};
}

}  // namespace

namespace {

using namespace app;

class StartupFirstRunTest : public ::testing::Test {
 protected:
  fxtest::TempDir dir;
  void SetUp() override { SetSettingsPaths(dir.path().string()); }
  void TearDown() override { core::ResetAppState(); }
};

TEST_F(StartupFirstRunTest, WritesTheCalibrationsAndTheDefaultProfileOnly) {
  const SettingsFolderOutcome out = PrepareSettingsFolder();
  ASSERT_EQ(out.folder, SettingsFolderOutcome::Folder::Ready);
  EXPECT_TRUE(out.unwritten.empty());
  EXPECT_EQ(SettingsFolderReport(out), "");
  EXPECT_EQ(core::gProfilePath, core::gSettingsFolder + "/fluxora.ini");
  const std::string system = fxtest::ReadBytes(core::gSystemSettingsPath);
  EXPECT_THAT(system, ::testing::HasSubstr("[AnisotropySP]"));
  EXPECT_THAT(system, ::testing::HasSubstr("DeltaSteps0="));
  // Neither the current profile nor the list: they are written when the profile changes.
  EXPECT_THAT(system, ::testing::Not(::testing::HasSubstr("IniFile")));
  const std::string profile = fxtest::ReadBytes(core::gProfilePath);
  for (const char* section : {"[Install]", "[Files]", "[Colors]", "[Version]", "[Scope]"}) {
    EXPECT_THAT(profile, ::testing::HasSubstr(section));
  }
  EXPECT_FALSE(std::filesystem::exists(core::gUcnSettingsPath));
}

TEST_F(StartupFirstRunTest, AStartCutShortIsCompletedAndWhatIsThereIsKept) {
  // The files as a complete first start leaves them.
  ASSERT_EQ(PrepareSettingsFolder().folder, SettingsFolderOutcome::Folder::Ready);
  const std::string system = fxtest::ReadBytes(core::gSystemSettingsPath);
  const std::string profile = fxtest::ReadBytes(core::gSettingsFolder + "/fluxora.ini");
  const std::string mine = "[Fluxora]\r\nIniFile=anna.ini\r\n";
  struct Case {
    const char* name;
    bool systemThere, profileThere;
    bool chosen = false;  // fxsys.ini names a profile
  };
  const Case cases[] = {
      {"cut after the folder was made", false, false},
      {"cut before the profile", true, false},
      {"profile there, fxsys.ini not", false, true},
      {"nothing missing", true, true},
      {"a profile chosen: its file is written at exit", true, false, true},
  };
  const std::string calibrationsOnly = "[AnisotropySP]\r\nDeltaSteps0=1\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stored = c.chosen ? mine : calibrationsOnly;
    std::filesystem::remove_all(core::gSettingsFolder);
    std::filesystem::create_directory(core::gSettingsFolder);
    if (c.systemThere) fxtest::WriteBytes(core::gSystemSettingsPath, stored);
    if (c.profileThere) fxtest::WriteBytes(core::gSettingsFolder + "/fluxora.ini", "[Files]\r\n");
    const SettingsFolderOutcome out = PrepareSettingsFolder();
    EXPECT_EQ(out.folder, SettingsFolderOutcome::Folder::Ready);
    EXPECT_TRUE(out.unwritten.empty());
    EXPECT_EQ(fxtest::ReadBytes(core::gSystemSettingsPath), c.systemThere ? stored : system);
    if (c.chosen) {
      EXPECT_FALSE(std::filesystem::exists(core::gSettingsFolder + "/fluxora.ini"));
    } else {
      EXPECT_EQ(fxtest::ReadBytes(core::gSettingsFolder + "/fluxora.ini"),
                c.profileThere ? "[Files]\r\n" : profile);
    }
  }
}

TEST_F(StartupFirstRunTest, NothingIsWrittenWhenTheFolderCannotBeMadeOrIsAFile) {
  SetSettingsPaths(dir.file("missing/deeper"));
  SettingsFolderOutcome out = PrepareSettingsFolder();
  EXPECT_EQ(out.folder, SettingsFolderOutcome::Folder::CannotCreate);
  EXPECT_THAT(SettingsFolderReport(out),
              ::testing::HasSubstr("Impossible to create the settings folder"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));

  SetSettingsPaths(dir.path().string());
  fxtest::WriteBytes(core::gSettingsFolder, "not a folder");
  out = PrepareSettingsFolder();
  EXPECT_EQ(out.folder, SettingsFolderOutcome::Folder::NotAFolder);
  EXPECT_THAT(SettingsFolderReport(out),
              ::testing::HasSubstr(core::gSettingsFolder + " is a file"));
  EXPECT_EQ(fxtest::ReadBytes(core::gSettingsFolder), "not a folder");
}

// The report of a settings folder that cannot be made says why: a link under its name that
// leads nowhere, a folder open to read only, a folder that is not there.
TEST_F(StartupFirstRunTest, ASettingsFolderThatCannotBeMadeIsReportedWithTheReason) {
  namespace fs = std::filesystem;
  const auto search = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  const auto read = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(dir.path(), search, fs::perm_options::add);
  const struct {
    const char* what;
    std::function<std::string()> make;  // the current directory
    bool plainUser;
    std::string reason;
  } cases[] = {
      {"dangling link",
       [&] {
         fs::create_directory(dir.file("linked"));
         fs::create_symlink(dir.file("gone"), dir.file("linked/FXSYS"));
         return dir.file("linked");
       },
       false, "It is a symbolic link to " + dir.file("gone") + ", which leads to no folder."},
      {"read-only folder",
       [&] {
         fs::create_directory(dir.file("ro"));
         fs::permissions(dir.file("ro"), read | search);
         return dir.file("ro");
       },
       true, "Permission denied."},
      {"missing folder", [&] { return dir.file("missing"); }, false, "The folder does not exist."},
  };
  for (const auto& c : cases) {
    SetSettingsPaths(c.make());
    SettingsFolderOutcome out;
    {
      std::optional<fxtest::AsPlainUser> user;
      if (c.plainUser) user.emplace();
      out = PrepareSettingsFolder();
    }
    EXPECT_EQ(out.folder, SettingsFolderOutcome::Folder::CannotCreate) << c.what;
    EXPECT_EQ(SettingsFolderReport(out),
              "Impossible to create the settings folder " + core::gSettingsFolder + "\r" + c.reason)
        << c.what;
  }
  EXPECT_TRUE(fs::is_symlink(dir.file("linked/FXSYS")));
  EXPECT_FALSE(fs::exists(dir.file("gone")));
  EXPECT_FALSE(fs::exists(dir.file("ro/FXSYS")));
  fs::permissions(dir.file("ro"), fs::perms::owner_all);
}

TEST_F(StartupFirstRunTest, FilesThatCannotBeWrittenAreReportedOnce) {
  // The folders are open to read only, to their owner too (and root is left).
  namespace fs = std::filesystem;
  const fxtest::TempDir reach(fxtest::TempFor::PlainUser);
  SetSettingsPaths(reach.path().string());
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec;
  fs::create_directory(core::gSettingsFolder);
  fs::permissions(reach.path(), readOnly);
  fs::permissions(core::gSettingsFolder, readOnly);
  SettingsFolderOutcome out;
  {
    fxtest::AsPlainUser user;
    out = PrepareSettingsFolder();
  }
  fs::permissions(reach.path(), fs::perms::owner_all);
  fs::permissions(core::gSettingsFolder, fs::perms::owner_all);
  EXPECT_EQ(out.folder, SettingsFolderOutcome::Folder::Ready);
  EXPECT_EQ(out.unwritten, (std::vector<std::string>{core::gSettingsFolder + "/fluxora.ini",
                                                     core::gSystemSettingsPath}));
  // Each file with the reason.
  const std::string folderDenied =
      "Permission denied: the folder does not allow this user to make files in it.";
  EXPECT_EQ(SettingsFolderReport(out),
            "Impossible to write the settings files:\rFile: " + core::gSettingsFolder +
                "/fluxora.ini\r" + folderDenied + "\rFile: " + core::gSystemSettingsPath + "\r" +
                folderDenied);
  EXPECT_TRUE(std::filesystem::is_empty(core::gSettingsFolder));

  // A full disk.
  fs::remove_all(core::gSettingsFolder);
  platform::testing::SetFlushFunction([](int) {
    errno = ENOSPC;
    return -1;
  });
  out = PrepareSettingsFolder();
  platform::testing::SetFlushFunction(nullptr);
  EXPECT_EQ(SettingsFolderReport(out),
            "Impossible to write the settings files:\rFile: " + core::gSettingsFolder +
                "/fluxora.ini\rNo space left on the disk.\rFile: " + core::gSystemSettingsPath +
                "\rNo space left on the disk.");
  EXPECT_TRUE(std::filesystem::is_empty(core::gSettingsFolder));
}

TEST_F(StartupFirstRunTest, AGraphColourOfZeroBecomesLightBlue) {
  std::filesystem::create_directory(core::gSettingsFolder);
  core::gProfilePath = core::gSettingsFolder + "/fluxora.ini";
  fxtest::WriteBytes(core::gProfilePath,
                     "[Colors]\r\nColors=1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0\r\n");
  LoadAllSettings();
  EXPECT_EQ(graph::gGraphColor, 16769242);
  EXPECT_EQ(graph::gPlotAreaColor, 1);
  graph::ResetGraphState();
}

}  // namespace
