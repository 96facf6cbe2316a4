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
#include "ucn/ucn_state.h"

namespace {

using namespace app;
using ::testing::ElementsAre;

class ShotControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ucn::InitMixerCatalogue();  // the mixer's name titles the download messages
    ucn::gUcnConnected = core::kTrue;
    view.showStatus = [this](const std::string& text, std::int32_t color) {
      statuses.push_back(text + "/" + std::to_string(color));
    };
    view.focusMainPanel = [this] { ++focuses; };
    // Timerucn, faster: the 600 ms after a download pass quickly.
    countdowns.setInterval(5);
    QObject::connect(&countdowns, &QTimer::timeout, [] { CountDownTicks(); });
    countdowns.start();
  }

  fxtest::ScopedCoreApp app;
  QTimer countdowns;
  ShotControlView view;
  std::vector<std::string> statuses;
  int focuses = 0;
};

TEST_F(ShotControlTest, RunAsksForAShotOnlyWhenOneIsLeftAndNoneRuns) {
  struct Case {
    std::int16_t shotsLeft, running;
    bool requested;
  };
  for (const Case& c : {Case{5, 0, true}, Case{0, 0, false}, Case{5, -1, false}}) {
    ucn::gUcnAutoMode = core::kTrue;  // the sequence is armed: no download
    ucn::gUcnStartRequest = 0;
    ucn::gUcnShotsLeft = c.shotsLeft;
    ucn::gUcnRunning = c.running;
    focuses = 0;
    EXPECT_EQ(RunShot(view), c.requested);
    EXPECT_EQ(ucn::gUcnStartRequest != 0, c.requested);
    EXPECT_EQ(ucn::gUcnDownloadRequest, 0);
    EXPECT_EQ(focuses, 1);
  }
  EXPECT_TRUE(statuses.empty());
}

TEST_F(ShotControlTest, RunWaitsForTheDownloadThenAsksForTheShot) {
  ucn::gUcnShotsLeft = 5;
  QTimer::singleShot(30, [] {
    EXPECT_EQ(core::gRunLoadPending, core::kTrue);
    ucn::gUcnDownloadRequest = core::kFalse;  // the poll has downloaded and armed the program
    ucn::gUcnArmAfterDownload = core::kTrue;
  });
  EXPECT_TRUE(RunShot(view));
  EXPECT_EQ(ucn::gUcnStartRequest, core::kTrue);
  EXPECT_EQ(core::gRunLoadPending, core::kFalse);
  EXPECT_THAT(statuses, ElementsAre("Loading/8438015"));
}

TEST_F(ShotControlTest, StopEndsTheDownloadWaitAndNoShotFollows) {
  ucn::gUcnShotsLeft = 5;
  QTimer::singleShot(30, [this] { StopShot(view); });
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(RunShot(view, 60000));
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(ucn::gUcnStartRequest, 0);
  EXPECT_EQ(ucn::gUcnDownloadRequest, 0);
  EXPECT_EQ(ucn::gUcnLeaveAutoRequest, core::kTrue);
  EXPECT_EQ(core::gRunLoadPending, core::kFalse);
  EXPECT_THAT(statuses, ElementsAre("Loading/8438015", "Ready/12632256"));
}

TEST_F(ShotControlTest, ADownloadThatIsNeverServedEndsAtTheTimeOutWithAMessage) {
  ucn::gUcnShotsLeft = 5;
  fxtest::MsgBoxAnswerer answers;
  EXPECT_FALSE(RunShot(view, 100));
  EXPECT_EQ(ucn::gUcnStartRequest, 0);
  EXPECT_EQ(ucn::gUcnDownloadRequest, 0);  // the poll will not download it later
  EXPECT_EQ(core::gRunLoadPending, core::kFalse);
  EXPECT_THAT(statuses, ElementsAre("Loading/8438015", "Ready/12632256"));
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
         ucn::gUcnDownloadError = core::kTrue;
         ucn::gUcnArmAfterDownload = core::kFalse;
         ucn::gUcnDownloadRequest = core::kFalse;
       }},
      {"link lost", [] { ucn::gUcnConnected = core::kFalse; }},
  };
  for (const Case& c : cases) {
    ucn::gUcnConnected = core::kTrue;
    ucn::gUcnShotsLeft = 5;
    ucn::gUcnStopRequest = core::kTrue;
    fxtest::MsgBoxAnswerer answers;
    QTimer::singleShot(20, c.poll);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(RunShot(view, 60000)) << c.name;
    EXPECT_LT(clock.elapsed(), 5000) << c.name;
    EXPECT_EQ(ucn::gUcnStartRequest, 0) << c.name;
    EXPECT_EQ(ucn::gUcnStopRequest, 0) << c.name;
    EXPECT_EQ(ucn::gUcnDownloadRequest, 0) << c.name;
    ASSERT_EQ(answers.shown().size(), 1u) << c.name;
    EXPECT_EQ(answers.shown()[0].title, ucn::MixerTitle()) << c.name;
  }
}

TEST_F(ShotControlTest, StopAsksTheRunningShotToStop) {
  ucn::gUcnShotsLeft = 3;
  ucn::gUcnRunning = core::kTrue;
  StopShot(view);
  EXPECT_EQ(ucn::gUcnStopRequest, core::kTrue);
  EXPECT_EQ(ucn::gUcnLeaveAutoRequest, core::kTrue);
  EXPECT_TRUE(statuses.empty());  // nothing was loading
}

}  // namespace
