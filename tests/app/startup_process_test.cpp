// The built program started in a directory of its own, closing itself through its test
// variable: first start, profile chooser, second instance, profile written at exit.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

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
