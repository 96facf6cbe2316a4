// The window tests' guard: a test that leaves a window (shown, hidden or never shown), a timer
// of its own (running, or a single shot still to come) or work queued for the event loop fails,
// and the next test finds none of it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "process_guard.h"
#include "test_paths.h"
#include "window_leftovers.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Shared by the child tests: the timers they leave set it, and the last of them expects it still
// false. Nothing resets it, so a firing in any test in between shows. The parent test runs in
// another process and never sees the child's value, so it judges by the child's output.
bool gFired = false;

// A timer of the test's left running on the application, which outlives every test.
void LeaveATimer(const char* name, int ms) {
  // The application is the parent, so the end of the test neither deletes nor stops the timer. The
  // name and the parent are what the guard's message quotes.
  auto* timer = new QTimer(qApp);
  timer->setObjectName(name);
  QObject::connect(timer, &QTimer::timeout, [] { gFired = true; });
  timer->start(ms);
}

// Run only as the child of the test below: each leaves one thing behind.
TEST(UiProcessGuardChild, DISABLED_LeavesAZeroDelayTimer) {
  // A delay of zero is expected to be reported as a queued call, not as a pending single shot like
  // the 20 ms one below.
  QTimer::singleShot(0, [] { gFired = true; });
}
TEST(UiProcessGuardChild, DISABLED_LeavesARunningTimerOfNoDelay) {
  LeaveATimer("noDelay", 0);
}
TEST(UiProcessGuardChild, DISABLED_LeavesASingleShotOf20Ms) {
  QTimer::singleShot(20, [] { gFired = true; });
}
TEST(UiProcessGuardChild, DISABLED_LeavesATimerEvery5Ms) {
  LeaveATimer("every5", 5);
}
TEST(UiProcessGuardChild, DISABLED_LeavesAWindowOpen) {
  auto* window = new QWidget;
  window->setObjectName("leftOpen");
  window->setWindowTitle("Left open");
  window->show();
}
TEST(UiProcessGuardChild, DISABLED_LeavesAHiddenWindow) {
  auto* window = new QWidget;
  window->setObjectName("leftHidden");
  window->show();
  window->hide();
}
// Without a parent, a widget is a top-level one from its construction, so it is left behind even
// though show() is never called.
TEST(UiProcessGuardChild, DISABLED_LeavesADialogNeverShown) {
  (new QDialog)->setObjectName("neverShown");
}
// Has to stay last in this suite: gtest runs a suite's tests in the order they are defined, and
// this one looks for what the seven above left.
TEST(UiProcessGuardChild, DISABLED_FindsNothingLeft) {
  // Runs what is queued or due, so a zero-delay call that outlived its test would set gFired
  // before the check.
  QCoreApplication::processEvents();
  EXPECT_FALSE(gFired);
  // Hidden windows are listed too. The prefix covers leftOpen and leftHidden; the madeBefore
  // window of ProcessParts may be there and passes.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    EXPECT_THAT(w->objectName().toStdString(), ::testing::Not(::testing::StartsWith("left")));
    EXPECT_NE(w->objectName(), "neverShown");
  }
  // Nothing left to fire later: no single shot pending, no timer of the earlier tests running.
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  for (QObject* o : dispatcher->children()) EXPECT_THAT(dispatcher->registeredTimers(o), IsEmpty());
  // Looks only below the application, so the 5 ms timer of ProcessParts, which has no parent, does
  // not count.
  for (auto* timer : qApp->findChildren<QTimer*>()) EXPECT_FALSE(timer->isActive());
}

TEST(UiProcessGuard, FailsTheTestThatLeavesATimerOrAWindowAndTheNextStartsClean) {
  QProcess child;
  // The failures are wanted, so they happen in a process of their own. The filter matches only the
  // suite ending in Child, which leaves this test out and keeps the child from starting another
  // child.
  child.start(QString::fromStdString(fxtest::BinPath("test_platform_ui")),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=UiProcessGuardChild.*"});
  // False if the child did not start or still runs after 60 s; its output would then be
  // incomplete.
  ASSERT_TRUE(child.waitForFinished(60000));
  const std::string out = child.readAllStandardOutput().toStdString();
  EXPECT_NE(child.exitCode(), 0);
  // Each leaving test has its message and its FAILED line here, the last one its OK line. The
  // search ignores their order but needs the exact wording, so a change to the guard's messages
  // must be repeated here.
  for (const char* expected :
       {"The test left this pending: a queued call (a zero-delay timer or a queued signal)",
        "[  FAILED  ] UiProcessGuardChild.DISABLED_LeavesAZeroDelayTimer",
        "The test left a running timer every 0 ms (QTimer \"noDelay\" of QApplication)",
        "[  FAILED  ] UiProcessGuardChild.DISABLED_LeavesARunningTimerOfNoDelay",
        "The test left a pending QTimer::singleShot of 20 ms with no context object",
        "[  FAILED  ] UiProcessGuardChild.DISABLED_LeavesASingleShotOf20Ms",
        "The test left a running timer every 5 ms (QTimer \"every5\" of QApplication)",
        "[  FAILED  ] UiProcessGuardChild.DISABLED_LeavesATimerEvery5Ms",
        "The test left a window open: QWidget \"leftOpen\" titled \"Left open\"",
        "[  FAILED  ] UiProcessGuardChild.DISABLED_LeavesAWindowOpen",
        "The test left a hidden window: QWidget \"leftHidden\"",
        "[  FAILED  ] UiProcessGuardChild.DISABLED_LeavesAHiddenWindow",
        "The test left a hidden window: QDialog \"neverShown\"",
        "[  FAILED  ] UiProcessGuardChild.DISABLED_LeavesADialogNeverShown",
        "[       OK ] UiProcessGuardChild.DISABLED_FindsNothingLeft"}) {
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  }
}

// What the process had before the test started is not the test's: timers and a hidden window
// made before the first test.
class ProcessParts : public ::testing::Environment {
 public:
  // A QWidget needs the QApplication to exist, so these are made here and not by static
  // initialisers. idle is left unstarted, for a test to start a timer older than itself.
  void SetUp() override {
    timer = std::make_unique<QTimer>();
    timer->start(5);
    idle = std::make_unique<QTimer>();
    window = std::make_unique<QWidget>();
    window->setObjectName("madeBefore");
  }
  // Left to static destruction, these would be destroyed only after main returns.
  void TearDown() override {
    timer.reset();
    idle.reset();
    window.reset();
  }
  static inline std::unique_ptr<QTimer> timer;
  static inline std::unique_ptr<QTimer> idle;
  static inline std::unique_ptr<QWidget> window;
};
// The initialiser registers the environment before main runs. gtest owns the object, so nothing
// here deletes it.
const auto* const kProcessParts = ::testing::AddGlobalTestEnvironment(new ProcessParts);

// The guard's own checks, on what a test leaves: each names it once and takes it away, so that
// a second look finds nothing.
TEST(UiProcessGuard, NamesTheTimersATestLeavesAndTakesThemAway) {
  QObject context;
  auto madeHere = std::make_unique<QObject>();
  const struct {
    const char* what;
    std::function<void()> leave;
    std::vector<std::string> named;
  } cases[] = {
      {"a single shot of 20 ms with no context",
       [] { QTimer::singleShot(20, [] {}); },
       {"a pending QTimer::singleShot of 20 ms with no context object"}},
      {"a single shot whose context outlives the test",
       [] { QTimer::singleShot(20, qApp, [] {}); },
       {"a pending QTimer::singleShot of 20 ms whose context object lives"}},
      {"a single shot calling a slot by name that lives",
       [] { QTimer::singleShot(20, qApp, SLOT(aboutQt())); },
       {"a pending QTimer::singleShot of 20 ms whose context object lives"}},
      {"a single shot whose context died",
       [&] {
         // Qt drops a single shot whose context is destroyed, in the functor and the slot form
         // alike, so no name is expected.
         QTimer::singleShot(20, madeHere.get(), [] {});
         QTimer::singleShot(20, madeHere.get(), SLOT(deleteLater()));
         madeHere.reset();
       },
       {}},
      {"a repeating timer of 5 ms on a long-lived object",
       [] {
         auto* t = new QTimer(qApp);
         t->setObjectName("every5");
         t->start(5);
       },
       {"a running timer every 5 ms (QTimer \"every5\" of QApplication)"}},
      {"a single-shot QTimer of 20 ms made by the test",
       [&] {
         auto* t = new QTimer(&context);
         t->setSingleShot(true);
         t->start(20);
       },
       {"a running single-shot timer of 20 ms (QTimer of QObject)"}},
      {"an object's own timer",
       [&] { context.startTimer(5); },
       {"a running timer every 5 ms of QObject"}},
      {"a timer of the process's that the test started", [] { ProcessParts::idle->start(7); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.leave();
    // The whole list is compared, so the 5 ms timer of ProcessParts must not turn up in any case.
    EXPECT_EQ(fxtest::TimersLeftRunning(), c.named);
    EXPECT_THAT(fxtest::TimersLeftRunning(), IsEmpty());
  }
  // The guard is expected not to name idle, so the test stops it itself.
  ProcessParts::idle->stop();
  qDeleteAll(qApp->findChildren<QTimer*>("every5"));
}

TEST(UiProcessGuard, NamesTheWindowsATestLeavesAndTakesThemAway) {
  ProcessParts::window->show();
  ProcessParts::window->hide();
  auto* hidden = new QWidget;
  hidden->setObjectName("hidden");
  hidden->show();
  hidden->hide();
  // A QPointer turns null when its object is deleted, which lets the checks below tell a deleted
  // window from one merely hidden.
  QPointer<QDialog> neverShown = new QDialog;
  neverShown->setWindowTitle("Never shown");
  QPointer<QWidget> open = new QWidget;
  open->setObjectName("open");
  open->show();
  std::vector<std::string> left = fxtest::WindowsLeft();
  // ElementsAre compares in order, and Qt promises none for its top-level widgets.
  std::sort(left.begin(), left.end());
  EXPECT_THAT(
      left, ElementsAre("a hidden window: QDialog titled \"Never shown\"",
                        "a hidden window: QWidget \"hidden\"", "a window open: QWidget \"open\""));
  EXPECT_TRUE(neverShown.isNull());
  EXPECT_TRUE(open.isNull());
  EXPECT_THAT(fxtest::WindowsLeft(), IsEmpty());
}

}  // namespace
