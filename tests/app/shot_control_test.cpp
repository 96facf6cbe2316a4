// Run and Stop of the shot control: the shot request, the wait for the program download and the
// three ways it ends (served, Stop, time-out).

#include "app/shot_control.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <vector>

#include "app/main_timers.h"
#include "core/app_state.h"
#include "core_app.h"
#include "msgbox_answerer.h"
#include "ucn/catalogues.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace {

using namespace app;
using ::testing::ElementsAre;

// The tests drive RunShot and StopShot directly, with the view's callbacks recording what they do.
// RunShot does not return while it waits for a download, but events are still handled, so a
// single-shot timer started before the call can play the controller poll or the user's Stop from
// inside the wait.
class ShotControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ucn::InitMixerCatalogue();  // the mixer's name titles the download messages
    ucn::Shots().link().UcnConnected = core::kTrue;
    // Text and colour are joined into one string, such as "Loading/8438015", so one ElementsAre
    // checks wording, colour and order together.
    view.showStatus = [this](const std::string& text, std::int32_t color) {
      statuses.push_back(text + "/" + std::to_string(color));
    };
    view.focusMainPanel = [this] { ++focuses; };
    // Timerucn, faster: the 600 ms after a download pass quickly.
    countdowns.setInterval(5);
    QObject::connect(&countdowns, &QTimer::timeout, [] { CountDownTicks(); });
    countdowns.start();
  }

  // Declared before the timer: members are built in order and destroyed in reverse, so the
  // application object exists for the timer's whole life.
  fxtest::ScopedCoreApp app;
  QTimer countdowns;
  ShotControlView view;
  std::vector<std::string> statuses;
  int focuses = 0;
};

TEST_F(ShotControlTest, RunAsksForAShotOnlyWhenOneIsLeftAndNoneRunsOrCools) {
  using Shot = ucn::ShotController::ShotState;
  struct Case {
    std::int16_t shotsLeft, running;
    Shot display;
    bool requested;
  };
  // The first case meets every condition; each later one changes a single value (no shot left, a
  // shot running, the display cooling), so a refusal has only one possible cause.
  for (const Case& c : {Case{5, 0, Shot::Ready, true}, Case{0, 0, Shot::Ready, false},
                        Case{5, -1, Shot::Ready, false}, Case{5, 0, Shot::Cooling, false}}) {
    ucn::Shots().link().UcnAutoMode = core::kTrue;  // the sequence is armed: no download
    // The first case leaves this request set; without the reset the refused cases would fail on
    // it.
    ucn::Shots().link().UcnStartRequest = 0;
    ucn::gUcnShotsLeft = c.shotsLeft;
    ucn::Shots().link().UcnRunning = c.running;
    ucn::Shots().setShotState(c.display);
    focuses = 0;
    EXPECT_EQ(RunShot(view), c.requested);
    EXPECT_EQ(ucn::Shots().link().UcnStartRequest != 0, c.requested);
    EXPECT_EQ(ucn::Shots().link().UcnDownloadRequest, 0);
    EXPECT_EQ(focuses, 1);
  }
  // The list is not cleared between cases, so this covers all four runs.
  EXPECT_TRUE(statuses.empty());
}

TEST_F(ShotControlTest, RunWaitsForTheDownloadThenAsksForTheShot) {
  ucn::gUcnShotsLeft = 5;
  // Started before RunShot, which returns only after the wait; both flags change in one callback,
  // so the wait cannot see the request cleared but the program not yet armed.
  QTimer::singleShot(30, [] {
    EXPECT_EQ(core::gRunLoadPending, core::kTrue);
    // The poll has downloaded and armed the program.
    ucn::Shots().link().UcnDownloadRequest = core::kFalse;
    ucn::Shots().link().UcnArmAfterDownload = core::kTrue;
  });
  EXPECT_TRUE(RunShot(view));
  EXPECT_EQ(ucn::Shots().link().UcnStartRequest, core::kTrue);
  EXPECT_EQ(core::gRunLoadPending, core::kFalse);
  EXPECT_THAT(statuses, ElementsAre("Loading/8438015"));
}

TEST_F(ShotControlTest, StopEndsTheDownloadWaitAndNoShotFollows) {
  ucn::gUcnShotsLeft = 5;
  QTimer::singleShot(30, [this] { StopShot(view); });
  QElapsedTimer clock;
  clock.start();
  // The 60 s time-out lies far beyond the 5 s bound below, so a quick return can only come from
  // the Stop at 30 ms.
  EXPECT_FALSE(RunShot(view, 60000));
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(ucn::Shots().link().UcnStartRequest, 0);
  EXPECT_EQ(ucn::Shots().link().UcnDownloadRequest, 0);
  EXPECT_EQ(ucn::Shots().link().UcnLeaveAutoRequest, core::kTrue);
  EXPECT_EQ(core::gRunLoadPending, core::kFalse);
  EXPECT_THAT(statuses, ElementsAre("Loading/8438015", "Ready/12632256"));
}

TEST_F(ShotControlTest, ADownloadThatIsNeverServedEndsAtTheTimeOutWithAMessage) {
  ucn::gUcnShotsLeft = 5;
  fxtest::MsgBoxAnswerer answers;
  // Nothing plays the poll here, so the wait runs its full 100 ms.
  EXPECT_FALSE(RunShot(view, 100));
  EXPECT_EQ(ucn::Shots().link().UcnStartRequest, 0);
  EXPECT_EQ(ucn::Shots().link().UcnDownloadRequest, 0);  // the poll will not download it later
  EXPECT_EQ(core::gRunLoadPending, core::kFalse);
  EXPECT_THAT(statuses, ElementsAre("Loading/8438015", "Ready/12632256"));
  // An ASSERT, because the element read below does not exist when the list is empty.
  ASSERT_EQ(answers.shown().size(), 1u);
  // Titled like the same message of the program launch: with the mixer model's name.
  ASSERT_FALSE(ucn::MixerTitle().empty());
  EXPECT_EQ(answers.shown()[0].title, ucn::MixerTitle());
  EXPECT_EQ(focuses, 1);
}

TEST_F(ShotControlTest, AFailedDownloadOrALostLinkIsReportedAndNoShotFollows) {
  struct Case {
    const char* name;
    std::function<void()> poll;
  };
  const Case cases[] = {
      {"bad sum",
       [] {
         // The request is cleared as in a successful download; the error flag and the missing
         // arming tell the two apart.
         ucn::Shots().link().UcnDownloadError = core::kTrue;
         ucn::Shots().link().UcnArmAfterDownload = core::kFalse;
         ucn::Shots().link().UcnDownloadRequest = core::kFalse;
       }},
      {"link lost", [] { ucn::Shots().link().UcnConnected = core::kFalse; }},
  };
  for (const Case& c : cases) {
    // Restores the link for any case that follows the lost one.
    ucn::Shots().link().UcnConnected = core::kTrue;
    ucn::gUcnShotsLeft = 5;
    // A stop request left from earlier, which RunShot is expected to clear even though no shot
    // follows.
    ucn::Shots().link().UcnStopRequest = core::kTrue;
    fxtest::MsgBoxAnswerer answers;
    QTimer::singleShot(20, c.poll);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(RunShot(view, 60000)) << c.name;
    EXPECT_LT(clock.elapsed(), 5000) << c.name;
    EXPECT_EQ(ucn::Shots().link().UcnStartRequest, 0) << c.name;
    EXPECT_EQ(ucn::Shots().link().UcnStopRequest, 0) << c.name;
    EXPECT_EQ(ucn::Shots().link().UcnDownloadRequest, 0) << c.name;
    ASSERT_EQ(answers.shown().size(), 1u) << c.name;
    EXPECT_EQ(answers.shown()[0].title, ucn::MixerTitle()) << c.name;
  }
}

TEST_F(ShotControlTest, StopAsksTheRunningShotToStop) {
  ucn::gUcnShotsLeft = 3;
  ucn::Shots().link().UcnRunning = core::kTrue;
  // Called without a RunShot in progress, so unlike the Stop during a download it writes no
  // "Ready" status.
  StopShot(view);
  EXPECT_EQ(ucn::Shots().link().UcnStopRequest, core::kTrue);
  EXPECT_EQ(ucn::Shots().link().UcnLeaveAutoRequest, core::kTrue);
  EXPECT_TRUE(statuses.empty());  // nothing was loading
}

}  // namespace
