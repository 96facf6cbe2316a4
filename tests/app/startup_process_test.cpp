// The built program started in a directory of its own, closing itself through its test
// variable: first start, profile chooser, second instance, profile written at exit.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/file_paths.h"
#include "platform/ini_file.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class ProgramRun : public ::testing::Test {
 protected:
  fxtest::TempDir dir;   // the current directory of the program
  fxtest::TempDir temp;  // its temporary folder (instance lock, temporary files)

  std::unique_ptr<QProcess> start(int autoCloseMs) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", QString::fromStdString(temp.path().string()));
    env.insert("FLUXORA_TEST_AUTOCLOSE_MS", QString::number(autoCloseMs));
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(QString::fromStdString(dir.path().string()));
    p->start(QString::fromStdString(fxtest::BinPath("fxqtr200")), QStringList());
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
  }
  // Waits for the end; the program's standard error.
  std::string finish(QProcess& p, int timeoutMs = 60000) {
    EXPECT_TRUE(p.waitForFinished(timeoutMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    return p.readAllStandardError().toStdString();
  }
  std::string settings(const char* name) { return dir.file(std::string("FXSYS/") + name); }
  bool lockHeld() { return lockSize() >= 0; }
  // The size of the instance lock file, -1 when there is none.
  std::intmax_t lockSize() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(temp.path(), ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().filename() == "fxqtr200.lock") {
        const std::uintmax_t size = fs::file_size(it->path(), ec);
        return ec ? -1 : static_cast<std::intmax_t>(size);
      }
    }
    return -1;
  }
  // Waits for `done`, looking again at each change in the temporary folder or a folder made in
  // it, never on a clock; false when the deadline came first.
  bool waitInTemp(const std::function<bool()>& done, int deadlineMs) {
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) return false;
    constexpr std::uint32_t kChanges = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    bool met = false;
    for (;;) {
      // Every folder is watched before the look, so no change between the two is missed.
      ::inotify_add_watch(fd, temp.path().c_str(), kChanges);
      std::error_code ec;
      for (auto it = fs::recursive_directory_iterator(temp.path(), ec);
           it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec)) ::inotify_add_watch(fd, it->path().c_str(), kChanges);
      }
      if (done()) {
        met = true;
        break;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) break;
      pollfd changes{fd, POLLIN, 0};
      if (::poll(&changes, 1, static_cast<int>(left)) > 0) {
        char events[4096];
        while (::read(fd, events, sizeof events) > 0) {
        }
      }
    }
    ::close(fd);
    return met;
  }
};

// How a run of the program ended, and what it wrote on its standard error.
struct RawRun {
  bool exited = false;  // ended by itself, not by a signal
  int code = -1;        // its exit code, or the signal that ended it
  std::string err;
};

// The program started in `dir` as the system starts it: the arguments and the environment as
// bytes (a name that is not UTF-8 included, which QProcess cannot pass), under a limit on the
// size of the files it writes.
class RawProgramRun : public ProgramRun {
 protected:
  RawRun run(const std::vector<std::string>& arguments,
             const std::vector<std::pair<std::string, std::string>>& environment,
             rlim_t fileSizeLimit = RLIM_INFINITY, int autoCloseMs = 1500) {
    // The font library under Qt leaks a few hundred bytes when the path of its user settings
    // ($HOME/.config by default) passes about 90 characters, as a home made in a long TMPDIR
    // does; the program itself reads nothing there, so it is pointed at a short path that names
    // no folder.
    std::vector<std::pair<std::string, std::string>> set = {
        {"QT_QPA_PLATFORM", "offscreen"},
        {"TMPDIR", temp.path().string()},
        {"XDG_CONFIG_HOME", "/dev/null/config"},
        {"FLUXORA_TEST_AUTOCLOSE_MS", std::to_string(autoCloseMs)}};
    for (const auto& kv : environment) {
      const auto same =
          std::find_if(set.begin(), set.end(), [&](const auto& s) { return s.first == kv.first; });
      if (same != set.end()) {
        same->second = kv.second;
      } else {
        set.push_back(kv);
      }
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string key = entry.substr(0, entry.find('='));
      if (std::none_of(set.begin(), set.end(), [&](const auto& kv) { return kv.first == key; }))
        env.push_back(entry);
    }
    for (const auto& [key, value] : set) env.push_back(key + "=" + value);
    std::vector<std::string> args = {fxtest::BinPath("fxqtr200")};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string folder = dir.path().string();

    RawRun result;
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return result;
    const pid_t child = ::fork();
    if (child == 0) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      if (::chdir(folder.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0 ||
          ::dup2(errPipe[1], 2) < 0)
        ::_exit(127);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(errPipe[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buffer[4096];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      pollfd out{errPipe[0], POLLIN, 0};
      if (left <= 0 || ::poll(&out, 1, static_cast<int>(left)) <= 0) {
        ADD_FAILURE() << "the program did not end";
        ::kill(child, SIGKILL);
        break;
      }
      const ssize_t n = ::read(errPipe[0], buffer, sizeof buffer);
      if (n <= 0) break;
      result.err.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exited = WIFEXITED(status);
    result.code = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return result;
  }
  std::string profileKey(const char* key) {
    std::string out;
    platform::GetPrivateProfileString("Files", key, "<missing>", out, settings("fluxora.ini"));
    return out;
  }
};

// A file manager's "Open with" hands the path in UTF-8: the file is loaded (and so becomes the
// first recent file, which the exit writes); a path that names no file is said.
TEST_F(RawProgramRun, AFileNamedOnTheCommandLineIsLoadedByItsBytes) {
  const std::string file = dir.file("caf\xC3\xA9.fxw");
  fxtest::WriteBytes(file, fxtest::ReadBytes(fxtest::FixturePath("kinetic_step.fxw")));
  RawRun r = run({file}, {});
  EXPECT_TRUE(r.exited && r.code == 0) << r.code << r.err;
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr("message box")));
  EXPECT_EQ(profileKey("LastFile1"), file);

  const std::string gone = dir.file("gone \xC3\xA9.fxw");
  r = run({gone}, {});
  EXPECT_TRUE(r.exited && r.code == 0) << r.code << r.err;
  EXPECT_THAT(r.err,
              HasSubstr("Can not read file " + data::ShortenPath(gone, 55) + "\rNo such file."));
}

// A temporary folder and a home folder whose names are not UTF-8 are the ones used: the private
// folder (with the instance lock) is made in the one, the first start stores the other.
TEST_F(RawProgramRun, TemporaryAndHomeFoldersWhoseNamesAreNotUtf8AreTheOnesUsed) {
  const std::string tempFolder = temp.file("T\xE9");
  const std::string home = dir.file("caf\xE9");
  fs::create_directory(tempFolder);
  fs::create_directory(home);
  const RawRun r = run({}, {{"TMPDIR", tempFolder}, {"HOME", home}});
  EXPECT_TRUE(r.exited && r.code == 0) << r.code << r.err;
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr("message box")));
  bool privateFolder = false;
  for (const auto& e : fs::directory_iterator(tempFolder))
    privateFolder |= e.is_directory() && e.path().filename().string().rfind("fluxora-", 0) == 0;
  EXPECT_TRUE(privateFolder);
  EXPECT_EQ(profileKey("FilePath"), home);
  EXPECT_EQ(profileKey("SavePlusFilesPath"), home);
}

// Under a limit on the size of the files it writes, the program does not end at the first
// write past it: the first start's profile is not written, which the program says, and it runs
// on to its end.
TEST_F(RawProgramRun, AWritePastTheFileSizeLimitIsAFailedWriteNotTheEnd) {
  const RawRun r = run({}, {}, 1024);
  EXPECT_TRUE(r.exited) << "ended by signal " << r.code;
  EXPECT_EQ(r.code, 0);
  EXPECT_THAT(r.err, HasSubstr(settings("fluxora.ini") + "\rFile too large."));
  EXPECT_FALSE(fs::exists(settings("fluxora.ini")));
}

TEST_F(ProgramRun, FirstStartCreatesTheSettingsAndEnds) {
  auto p = start(1500);
  const std::string err = finish(*p);
  EXPECT_TRUE(fs::exists(settings("fxsys.ini")));
  EXPECT_THAT(fxtest::ReadBytes(settings("fluxora.ini")), HasSubstr("[Files]"));
  EXPECT_THAT(err, ::testing::Not(HasSubstr("message box")));
  EXPECT_FALSE(lockHeld());
}

TEST_F(ProgramRun, AnEmptySettingsFolderIsCompletedAsAFirstStart) {
  // A first start cut short after the folder was made.
  fs::create_directory(dir.file("FXSYS"));
  auto p = start(1500);
  finish(*p);
  EXPECT_THAT(fxtest::ReadBytes(settings("fxsys.ini")), HasSubstr("[AnisotropySP]"));
  EXPECT_THAT(fxtest::ReadBytes(settings("fluxora.ini")), HasSubstr("Software=1.08"));
}

TEST_F(ProgramRun, CancelInTheChooserEndsWithoutWriting) {
  fs::create_directory(dir.file("FXSYS"));
  fxtest::WriteBytes(settings("fxsys.ini"), "[Fluxora]\r\nLastIniFiles0=anna.ini\r\n");
  auto p = start(500);
  finish(*p);
  EXPECT_FALSE(fs::exists(settings("fluxora.ini")));
  EXPECT_FALSE(fs::exists(settings("anna.ini")));
}

TEST_F(ProgramRun, ASecondInstanceIsRefused) {
  auto first = start(20000);
  // The lock is written with its holder once it is taken.
  ASSERT_TRUE(waitInTemp([this] { return lockSize() > 0; }, 30000));
  auto second = start(500);
  const std::string err = finish(*second, 30000);
  EXPECT_THAT(err, HasSubstr("Only one instance of FLUX-ORA can be loaded"));
  EXPECT_EQ(first->state(), QProcess::Running);
  first->terminate();
  first->waitForFinished(30000);
}

}  // namespace
