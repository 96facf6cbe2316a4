// Run and Stop as the controller serves them: the shot request, the wait for the program
// download and the three ways it ends (served, Stop, time-out), and the refusals.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <vector>

#include "core/app_state.h"
#include "core_app.h"
#include "installed_shots.h"
#include "msgbox_answerer.h"
#include "ucn/catalogues.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace {

using ::testing::ElementsAre;
using Request = ucn::ShotController::ShotRequest;
using Shot = ucn::ShotController::ShotState;

// Drives requestShot() and requestStop() on a controller built for each test, with the link fields
// set by hand in place of a real poll. The tests that wait for a download start a single-shot
// timer first; it fires inside the wait of requestShot() and plays the poll or the user.
// Everything that must happen during the wait is therefore arranged before the call, and the
// flags, status texts and message boxes are checked once it has returned.
class ShotRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ucn::InitMixerCatalogue();  // the mixer's name titles the download messages
    ucn::LinkOf(ucn::Shots()).UcnConnected = core::kTrue;
    ucn::LinkOf(ucn::Shots()).UcnPortOpen = core::kTrue;
    // Text and colour are joined with a slash, so one ElementsAre checks both as well as the order
    // of the changes.
    QObject::connect(&*shots, &ucn::ShotController::shotStatusChanged, &view,
                     [this](const std::string& text, std::int32_t color) {
                       statuses.push_back(text + "/" + std::to_string(color));
                     });
    QObject::connect(&*shots, &ucn::ShotController::mainPanelFocusRequested, &view,
                     [this] { ++focuses; });
    // Timerucn, faster: the 600 ms after a download pass quickly.
    countdowns.setInterval(5);
    // The timer fires only while events are processed, as in the waits of requestShot(). The test
    // for zero keeps the countdown from going negative.
    QObject::connect(&countdowns, &QTimer::timeout, [] {
      if (core::gTickCountdown1 > 0) --core::gTickCountdown1;
    });
    countdowns.start();
  }

  // Declared first, so that the application exists before the QObject and the QTimer below and is
  // destroyed after them.
  fxtest::ScopedCoreApp app;
  fxtest::InstalledShots shots;
  QObject view;
  QTimer countdowns;
  std::vector<std::string> statuses;
  int focuses = 0;
};

// Each refused row differs from the "ready" row in one value, so the result can only come from
// that value.
TEST_F(ShotRequestTest, RunAsksForAShotOnlyWhenOneIsLeftAndNoneRunsOrCoolsAndTheLinkIsUp) {
  struct Case {
    const char* what;
    std::int16_t shotsLeft, running, connected;
    Shot display;
    Request result;
  };
  const Case cases[] = {
      {"ready", 5, 0, -1, Shot::Ready, Request::Requested},
      {"no shot left", 0, 0, -1, Shot::Ready, Request::NoShotLeft},
      {"running", 5, -1, -1, Shot::Ready, Request::Running},
      {"cooling", 5, 0, -1, Shot::Cooling, Request::Cooling},
      {"off line", 5, 0, 0, Shot::Ready, Request::OffLine},
  };
  for (const Case& c : cases) {
    ucn::LinkOf(ucn::Shots()).UcnAutoMode = core::kTrue;  // the sequence is armed: no download
    // The "ready" row leaves a fire request behind; cleared here, it cannot pass for one raised by
    // the next row.
    ucn::LinkOf(ucn::Shots()).UcnFireRequest = 0;
    ucn::LinkOf(ucn::Shots()).UcnShotsLeft = c.shotsLeft;
    ucn::LinkOf(ucn::Shots()).UcnRunning = c.running;
    ucn::LinkOf(ucn::Shots()).UcnConnected = c.connected;
    shots->setShotState(c.display);
    int requested = 0;
    // The context object ends the connection with its row. It is declared after the counter and so
    // destroyed before it, which keeps a later emission from writing to a counter that is gone.
    QObject requests;
    QObject::connect(&*shots, &ucn::ShotController::shotRequested, &requests,
                     [&requested] { ++requested; });
    focuses = 0;
    EXPECT_EQ(shots->requestShot(), c.result) << c.what;
    const bool asked = c.result == Request::Requested;
    EXPECT_EQ(shots->firePending(), asked) << c.what;
    EXPECT_EQ(requested, asked ? 1 : 0) << c.what;
    EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadRequest, 0) << c.what;
    // The main panel is asked to take the focus once per call, for a refusal as well as for a
    // shot.
    EXPECT_EQ(focuses, 1) << c.what;
  }
  EXPECT_TRUE(statuses.empty());
}

TEST_F(ShotRequestTest, RunWaitsForTheDownloadThenAsksForTheShot) {
  ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 5;
  // UcnAutoMode is not set here, so the call has to wait for the download. The handler runs to its
  // end before the wait looks again, so both flags change together for requestShot().
  QTimer::singleShot(30, [] {
    EXPECT_EQ(core::gRunLoadPending, core::kTrue);
    // The poll has downloaded and armed the program.
    ucn::LinkOf(ucn::Shots()).UcnDownloadRequest = core::kFalse;
    ucn::LinkOf(ucn::Shots()).UcnArmAfterDownload = core::kTrue;
  });
  EXPECT_EQ(shots->requestShot(), Request::Requested);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnFireRequest, core::kTrue);
  EXPECT_EQ(core::gRunLoadPending, core::kFalse);
  // A served download leaves "Loading" as the last text; "Ready" is put back only when no shot
  // follows.
  EXPECT_THAT(statuses, ElementsAre("Loading/8438015"));
}

TEST_F(ShotRequestTest, StopEndsTheDownloadWaitAndNoShotFollows) {
  ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 5;
  // Stop arrives while requestShot() is still on the stack, as a click during the wait would.
  QTimer::singleShot(30, [this] { shots->requestStop(); });
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(shots->requestShot(60000), Request::NotLoaded);
  // Far below the 60000 ms allowed, so it was Stop and not the time-out that ended the wait.
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnFireRequest, 0);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadRequest, 0);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest, core::kTrue);
  EXPECT_EQ(core::gRunLoadPending, core::kFalse);
  EXPECT_THAT(statuses, ElementsAre("Loading/8438015", "Ready/12632256"));
}

TEST_F(ShotRequestTest, ADownloadThatIsNeverServedEndsAtTheTimeOutWithAMessage) {
  ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 5;
  // Must exist before the call: the time-out message is shown, and has to be answered, inside
  // requestShot().
  fxtest::MsgBoxAnswerer answers;
  EXPECT_EQ(shots->requestShot(100), Request::NotLoaded);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnFireRequest, 0);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadRequest,
            0);  // the poll will not download it later
  EXPECT_EQ(core::gRunLoadPending, core::kFalse);
  EXPECT_THAT(statuses, ElementsAre("Loading/8438015", "Ready/12632256"));
  ASSERT_EQ(answers.shown().size(), 1u);
  // Titled like the same message of the program launch: with the mixer model's name.
  ASSERT_FALSE(ucn::MixerName().empty());
  EXPECT_EQ(answers.shown()[0].title, ucn::MixerName());
  EXPECT_EQ(focuses, 1);
}

TEST_F(ShotRequestTest, AFailedDownloadOrALostLinkIsReportedAndNoShotFollows) {
  struct Case {
    const char* name;
    std::function<void()> poll;
  };
  // The first row is a download served but not armed, with the error flag up. The second never
  // clears the download request, so requestShot() has to withdraw it itself.
  const Case cases[] = {
      {"bad sum",
       [] {
         ucn::LinkOf(ucn::Shots()).UcnDownloadError = core::kTrue;
         ucn::LinkOf(ucn::Shots()).UcnArmAfterDownload = core::kFalse;
         ucn::LinkOf(ucn::Shots()).UcnDownloadRequest = core::kFalse;
       }},
      {"link lost", [] { ucn::LinkOf(ucn::Shots()).UcnConnected = core::kFalse; }},
  };
  for (const Case& c : cases) {
    // The "link lost" row clears this flag; setting it again keeps the rows independent of their
    // order.
    ucn::LinkOf(ucn::Shots()).UcnConnected = core::kTrue;
    ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 5;
    // A stop left from earlier must be gone after the call, even though no shot was asked for.
    ucn::LinkOf(ucn::Shots()).UcnStopRequest = core::kTrue;
    fxtest::MsgBoxAnswerer answers;
    QTimer::singleShot(20, c.poll);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(shots->requestShot(60000), Request::NotLoaded) << c.name;
    EXPECT_LT(clock.elapsed(), 5000) << c.name;
    EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnFireRequest, 0) << c.name;
    EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnStopRequest, 0) << c.name;
    EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadRequest, 0) << c.name;
    ASSERT_EQ(answers.shown().size(), 1u) << c.name;
    EXPECT_EQ(answers.shown()[0].title, ucn::MixerName()) << c.name;
  }
}

TEST_F(ShotRequestTest, StopAsksTheRunningShotToStop) {
  ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 3;
  ucn::LinkOf(ucn::Shots()).UcnRunning = core::kTrue;
  shots->requestStop();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnStopRequest, core::kTrue);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest, core::kTrue);
  EXPECT_TRUE(statuses.empty());  // nothing was loading
}

// The controller a test builds is the one the program's code reaches while it lives, and only
// then.
TEST(InstalledShotController, IsTheLastInstalledUntilItGoes) {
  EXPECT_EQ(fxtest::InstalledController(), nullptr);
  {
    fxtest::InstalledShots first;
    EXPECT_EQ(&ucn::Shots(), &*first);
    {
      ucn::ShotController second;
      ucn::InstallShotController(&second);
      EXPECT_EQ(&ucn::Shots(), &second);
    }
    // The first controller is still alive here, but it does not become the installed one again.
    EXPECT_EQ(fxtest::InstalledController(), nullptr);  // the one that went took itself out
  }
  EXPECT_EQ(fxtest::InstalledController(), nullptr);
}

}  // namespace
