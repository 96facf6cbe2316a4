// The parts of the process that every test starts from: what a part reports as left installed,
// and the test main failing the test that leaves it.

#include "platform/process_reset.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core_app.h"
#include "missing_seams.h"
#include "platform/board.h"
#include "platform/board_in_use.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "test_paths.h"

namespace {

struct Links {
  std::function<void()> first;
  std::function<int(int)> second;
  std::function<void(const std::string&)> third;
};
Links gLinks;
const bool kLinksRegistered = platform::RegisterHooks<gLinks>("test links", platform::kResetCore);

int gCounter = 0;
const bool kCounterRegistered =
    platform::RegisterResettable("test counter", platform::kResetCore, [] { gCounter = 0; });

std::vector<std::string> LeftoversNamed(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& item : platform::ProcessLeftovers()) {
    if (item.rfind(prefix, 0) == 0) out.push_back(item);
  }
  return out;
}

TEST(ProcessReset, NamesTheHooksStillSetAndTheResetEmptiesThem) {
  EXPECT_TRUE(LeftoversNamed("test links").empty());
  gLinks.second = [](int v) { return v; };
  gLinks.third = [](const std::string&) {};
  gCounter = 7;
  EXPECT_EQ(LeftoversNamed("test links"),
            (std::vector<std::string>{"test links: member 2 of 3 still set",
                                      "test links: member 3 of 3 still set"}));

  platform::RemoveInstalledParts();
  EXPECT_TRUE(LeftoversNamed("test links").empty());
  EXPECT_EQ(gCounter, 7);  // state is not a hook: only the full reset brings it back

  gLinks.first = [] {};
  platform::ResetProcessParts();
  EXPECT_TRUE(LeftoversNamed("test links").empty());
  EXPECT_EQ(gCounter, 0);
}

// Run only as the child of the test below: each leaves one thing behind.
TEST(ProcessGuardChild, DISABLED_LeavesAHook) {
  gLinks.first = [] {};
}
TEST(ProcessGuardChild, DISABLED_LeavesAMessageBoxAnswerer) {
  platform::SetMsgHandler([](const platform::MsgRequest& r) { return platform::DefaultAnswer(r); });
}
TEST(ProcessGuardChild, DISABLED_LeavesABoard) {
  static struct : platform::Board {
    platform::AnalogInput& analogInput() override { return platform::BoardInUse().analogInput(); }
    platform::AnalogInputPoint& analogInputPoint() override {
      return platform::BoardInUse().analogInputPoint();
    }
    platform::AnalogOutputPoint& analogOutputPoint() override {
      return platform::BoardInUse().analogOutputPoint();
    }
    platform::DigitalIO& digitalIO() override { return platform::BoardInUse().digitalIO(); }
    platform::Counter& counter() override { return platform::BoardInUse().counter(); }
    platform::PulseGenerator& pulseGenerator() override {
      return platform::BoardInUse().pulseGenerator();
    }
    platform::DeviceTools& deviceTools() override { return platform::BoardInUse().deviceTools(); }
  } other;
  platform::SetCurrentBoard(&other);
}
TEST(ProcessGuardChild, DISABLED_LeavesAPtx2libVariable) {
  ::setenv("PTX2LIB_LEFT_BY_A_TEST", "1", 1);
}
// The root folder: the parent starts the child elsewhere, and unlike the temporary folder (given
// as "." or so) it names no folder relative to the working one.
const std::filesystem::path kElsewhere = "/";
TEST(ProcessGuardChild, DISABLED_LeavesTheWorkingFolder) {
  std::filesystem::current_path(kElsewhere);
}
TEST(ProcessGuardChild, DISABLED_CallsASeamNobodyInstalled) {
  EXPECT_EQ(platform::CallSeam("test links.second", gLinks.second, 4), 0);
}
TEST(ProcessGuardChild, DISABLED_FindsEverythingAsItStarted) {
  EXPECT_FALSE(gLinks.first);
  EXPECT_EQ(platform::SetMsgHandler(nullptr).target_type(), typeid(void));
  platform::Board* current = platform::SetCurrentBoard(nullptr);
  platform::SetCurrentBoard(current);
  EXPECT_EQ(current, &platform::BoardInUse());
  EXPECT_EQ(::getenv("PTX2LIB_LEFT_BY_A_TEST"), nullptr);
  EXPECT_NE(std::filesystem::current_path(), kElsewhere);
}

TEST(ProcessGuard, FailsTheTestThatLeavesSomethingInstalledAndTheNextStartsClean) {
  fxtest::ScopedCoreApp app;
  QProcess child;
  // Not the folder the child's test moves to.
  child.setWorkingDirectory(QString::fromStdString(fxtest::BinPath("")));
  child.start(QString::fromStdString(fxtest::BinPath("test_platform")),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=ProcessGuardChild.*"});
  ASSERT_TRUE(child.waitForFinished(30000));
  const std::string out = child.readAllStandardOutput().toStdString();
  EXPECT_NE(child.exitCode(), 0);
  for (const char* expected :
       {"The test left this installed: test links: member 1 of 3 still set",
        "[  FAILED  ] ProcessGuardChild.DISABLED_LeavesAHook",
        "The test left a message-box answerer installed",
        "[  FAILED  ] ProcessGuardChild.DISABLED_LeavesAMessageBoxAnswerer",
        "The test left this installed: the board in use: another board",
        "[  FAILED  ] ProcessGuardChild.DISABLED_LeavesABoard",
        "The test left the environment variable PTX2LIB_LEFT_BY_A_TEST=1",
        "[  FAILED  ] ProcessGuardChild.DISABLED_LeavesAPtx2libVariable",
        "The test left the working directory at",
        "[  FAILED  ] ProcessGuardChild.DISABLED_LeavesTheWorkingFolder",
        "Called with nothing installed: test links.second",
        "[  FAILED  ] ProcessGuardChild.DISABLED_CallsASeamNobodyInstalled",
        "[       OK ] ProcessGuardChild.DISABLED_FindsEverythingAsItStarted"}) {
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  }
}

// A seam reached through CallSeam: what is installed answers; a missing one is reported by
// name to the handler (the program's default only logs) and answers nothing.
TEST(MissingSeam, InstalledAnswersAndMissingIsReported) {
  fxtest::MissingSeams missing;
  gLinks.second = [](int v) { return v * 3; };
  EXPECT_EQ(platform::CallSeam("test links.second", gLinks.second, 4), 12);
  EXPECT_TRUE(missing.seen.empty());
  gLinks.second = nullptr;
  EXPECT_EQ(platform::CallSeam("test links.second", gLinks.second, 4), 0);
  platform::CallSeam("test links.first", gLinks.first);
  EXPECT_EQ(missing.seen, (std::vector<std::string>{"test links.second", "test links.first"}));
}

}  // namespace
