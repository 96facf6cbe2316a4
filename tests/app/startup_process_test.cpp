// The built program started in a directory of its own, closing itself through its test
// variable: first start, profile chooser, second instance, profile written at exit.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <thread>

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
  bool lockHeld() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(temp.path(), ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().filename() == "fxqtr200.lock") return true;
    }
    return false;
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!lockHeld() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(lockHeld());
  auto second = start(500);
  const std::string err = finish(*second, 30000);
  EXPECT_THAT(err, HasSubstr("Only one instance of FLUX-ORA can be loaded"));
  EXPECT_EQ(first->state(), QProcess::Running);
  first->terminate();
  first->waitForFinished(30000);
}

}  // namespace
