// The window tests' guard: a test that leaves a window open, or work queued for the event loop
// (a zero-delay timer), fails, and the next test finds neither.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <string>

#include "test_paths.h"

namespace {

bool gFired = false;

// Run only as the child of the test below: each leaves one thing behind.
TEST(UiProcessGuardChild, DISABLED_LeavesAZeroDelayTimer) {
  QTimer::singleShot(0, [] { gFired = true; });
}
TEST(UiProcessGuardChild, DISABLED_LeavesARunningTimerOfNoDelay) {
  auto* timer = new QTimer(qApp);
  timer->setObjectName("noDelay");
  QObject::connect(timer, &QTimer::timeout, [] { gFired = true; });
  timer->start(0);
}
TEST(UiProcessGuardChild, DISABLED_LeavesAWindowOpen) {
  auto* window = new QWidget;
  window->setObjectName("leftOpen");
  window->setWindowTitle("Left open");
  window->show();
}
TEST(UiProcessGuardChild, DISABLED_FindsNothingLeft) {
  QCoreApplication::processEvents();
  EXPECT_FALSE(gFired);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "leftOpen");
}

TEST(UiProcessGuard, FailsTheTestThatLeavesATimerOrAWindowAndTheNextStartsClean) {
  QProcess child;
  child.start(QString::fromStdString(fxtest::BinPath("test_platform_ui")),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=UiProcessGuardChild.*"});
  ASSERT_TRUE(child.waitForFinished(60000));
  const std::string out = child.readAllStandardOutput().toStdString();
  EXPECT_NE(child.exitCode(), 0);
  for (const char* expected :
       {"The test left this pending: a queued call (a zero-delay timer or a queued signal)",
        "[  FAILED  ] UiProcessGuardChild.DISABLED_LeavesAZeroDelayTimer",
        "The test left this pending: a running zero-delay timer QTimer \"noDelay\"",
        "[  FAILED  ] UiProcessGuardChild.DISABLED_LeavesARunningTimerOfNoDelay",
        "The test left a window open: QWidget \"leftOpen\" titled \"Left open\"",
        "[  FAILED  ] UiProcessGuardChild.DISABLED_LeavesAWindowOpen",
        "[       OK ] UiProcessGuardChild.DISABLED_FindsNothingLeft"}) {
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  }
}

}  // namespace
