// The controller link and its poll against the simulated controller: connection, fall-backs
// and failures, byte transcripts of each exchange in their precedence, the shot display.

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QTimer>
#include <functional>

#include "core/app_state.h"
#include "link_fixture.h"
#include "ucn/controller_in_use.h"
#include "ucn/jog_control.h"
#include "ucn/link_state.h"
#include "ucn/program_launch.h"
#include "ucn/shot_mode.h"

namespace {

using fxtest::LinkTest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST_F(LinkTest, ConnectsAndSendsTheMotorSetUp) {
  model([](sim::UcnControllerModel& m) {
    m.firmware = 14;
    m.identity = "UCN-60 SIM";
  });
  ASSERT_TRUE(ucn::ConnectUcn(ucn::Shots()));
  EXPECT_EQ(device, "UCN On Line");
  EXPECT_EQ(deviceColor, 12648384);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(ucn::gUcnFirmwareVersion, 14);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnMotorsDetected, 5);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnIdentity, "UCN-60 SIM");
  EXPECT_EQ(ucn::gUcnType, 1);
  EXPECT_EQ(ucn::gMicrostepsPerTurn, 6400);
  EXPECT_EQ(ucn::gSpeedMax[1], 10);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnPowerOffAllowed, -1);
  // The port's hello, then the connect sequence; the same pass goes on with the manual state.
  const std::vector<int> sent = commands();
  ASSERT_GE(sent.size(), 11u);
  EXPECT_THAT(std::vector<int>(sent.begin(), sent.begin() + 11),
              ElementsAre(53, 53, 57, 21, 25, 12, 15, 56, 10, 10, 10));
  model([](sim::UcnControllerModel& m) {
    EXPECT_EQ(m.microstepMode(), 1);
    EXPECT_EQ(m.motorMask(), 7);
    EXPECT_EQ(m.travel(1), 2 * 79577);
    EXPECT_EQ(m.jogPeriod(), 3784);
    EXPECT_EQ(m.jogSteps(), 264);
  });
  EXPECT_FLOAT_EQ(ucn::LinkOf(ucn::Shots()).SyringePositions[1], 4294967295.0f) << "not referenced";
}

TEST_F(LinkTest, OlderControllerTypeHalvesTheTravels) {
  model([](sim::UcnControllerModel& m) {
    m.firmware = 10;
    m.identity = "UCN-50";
  });
  ASSERT_TRUE(ucn::ConnectUcn(ucn::Shots()));
  EXPECT_EQ(ucn::gUcnType, 0);
  EXPECT_EQ(ucn::gMicrostepsPerTurn, 3200);
  EXPECT_EQ(ucn::gSyringeTypes[1].travel, 70490);
  const std::vector<int> sent = commands();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 25), 0) << "no microstep mode";
  ASSERT_TRUE(ucn::ConnectUcn(ucn::Shots()));
  EXPECT_EQ(ucn::gSyringeTypes[1].travel, 70490) << "same type: no second change";
}

TEST_F(LinkTest, SecondBaudRateAnswersAndIsTriedFirstNextTime) {
  model([](sim::UcnControllerModel& m) { m.faults.onlyBaud = 57600; });
  ASSERT_TRUE(ucn::ConnectUcn(ucn::Shots()));
  EXPECT_EQ(ucn::gUcnBaudRate1, 57600);
  EXPECT_EQ(ucn::gUcnBaudRate2, 19200);
  ucn::SaveUcnSettings();
  EXPECT_THAT(ini(), ::testing::HasSubstr("Baudrate1=57600\r\nBaudrate2=19200"));
}

TEST_F(LinkTest, RefusedConnections) {
  const struct {
    const char* name;
    std::function<void(sim::UcnControllerModel&)> fault;
    std::string box;
    std::string label;
  } cases[] = {
      {"two-byte hello", [](sim::UcnControllerModel& m) { m.faults.doubleHello = true; }, "",
       "UCN Off Line"},
      {"garbage", [](sim::UcnControllerModel& m) { m.faults.garbage = true; }, "", "UCN Off Line"},
      {"low firmware", [](sim::UcnControllerModel& m) { m.firmware = 5; },
       "The UCN Version is V 5... The UCN requires an updated CPU board to RUN this Software. "
       "Please contact VELTRANE",
       "UCN Off Line"},
      {"too few motors", [](sim::UcnControllerModel& m) { m.motors = 2; },
       "ERROR: The detected number of motors is  2. The required number is  3.", "UCN Off Line"},
  };
  for (const auto& c : cases) {
    model([](sim::UcnControllerModel& m) { m = sim::UcnControllerModel(); });
    model(c.fault);
    boxes.clear();
    EXPECT_FALSE(ucn::ConnectUcn(ucn::Shots())) << c.name;
    EXPECT_EQ(device, c.label) << c.name;
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.shown().empty()) << c.name;
    } else {
      ASSERT_EQ(boxes.shown().size(), 1u) << c.name;
      EXPECT_EQ(boxes.shown()[0].text, c.box);
    }
  }
  // After a refused version the rest of the sequence exchanged nothing.
  EXPECT_EQ(ucn::gUcnType, 0);
  EXPECT_EQ(ucn::gMicrostepsPerTurn, 3200);
}

// With the poll stopped, every wait for it gives up at its own deadline on the link's clock,
// not on the wall clock (1 s receive time-out: 1.5 s per byte, 6 s per request).
TEST_F(LinkTest, PollWaitsGiveUpAtTheirDeadlineOnTheLinkClock) {
  const struct {
    const char* name;
    int deadlineMs;
    std::function<void()> wait;
  } cases[] = {
      {"connection", 4 * 1500 + 5000, [] { EXPECT_FALSE(ucn::ConnectUcn(ucn::Shots())); }},
      {"syringe selection", 6000, [] { ucn::SelectSyringe(ucn::Shots(), 2); }},
      {"download", 6000,
       [] { EXPECT_EQ(ucn::RequestDownload(ucn::Shots()), ucn::DownloadOutcome::TimedOut); }},
      {"leaving shot mode", 6000,
       [] {
         ucn::LinkOf(ucn::Shots()).UcnRunning = core::kTrue;
         ucn::LeaveShotMode(ucn::Shots());
       }},
      {"six tenths", 3 * 200 + 1000, [] { ucn::WaitTenths(6); }},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(connect()) << c.name;
    timer.stop();
    const std::int64_t start = clock.nowMs();
    c.wait();
    const std::int64_t waited = clock.nowMs() - start;
    EXPECT_GE(waited, c.deadlineMs) << c.name;
    EXPECT_LT(waited, c.deadlineMs + 1000) << c.name;
    timer.start();
  }
}

TEST_F(LinkTest, MotorListWithoutEndMark) {
  model([](sim::UcnControllerModel& m) {
    m.motors = 3;
    m.faults.noEndMark = true;
  });
  ASSERT_TRUE(ucn::ConnectUcn(ucn::Shots()));
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnMotorsDetected, 5);
  EXPECT_EQ(device, "UCN On Line");
}

TEST_F(LinkTest, PortThatCannotOpen) {
  setenv("FLUXORA_COM7", "/nonexistent/tty", 1);
  EXPECT_FALSE(ucn::ConnectUcn(ucn::Shots()));
  EXPECT_EQ(device, "Error Port");
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnPortOpen, 0);
}

TEST_F(LinkTest, SilentControllerRetryThenCancel) {
  ASSERT_TRUE(connect());
  model([](sim::UcnControllerModel& m) { m.faults.silent = true; });
  boxes.answer(platform::MsgResult::Retry);
  boxes.answer(platform::MsgResult::Cancel);
  tick();
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].text, "The UCN is not responding");
  EXPECT_EQ(boxes.shown()[0].title, "UCN Communication");
  EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::RetryCancel);
  EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Critical);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnConnected, 0);
  model([](sim::UcnControllerModel& m) {
    m.faults.silent = false;
    m.clearCommands();
  });
  ucn::LinkOf(ucn::Shots()).UcnSelectRequest = 2;
  ucn::LinkOf(ucn::Shots()).UcnDownloadRequest = -1;
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_TRUE(commands().empty()) << "nothing is sent while the link is down";
  EXPECT_EQ(boxes.shown().size(), 2u);
}

TEST_F(LinkTest, GarbageRepliesNeverIndexAnything) {
  ASSERT_TRUE(connect());
  model([](sim::UcnControllerModel& m) { m.faults.garbage = true; });
  ucn::LinkOf(ucn::Shots()).UcnSelectRequest = 2;
  ucn::LinkOf(ucn::Shots()).UcnTemperatureRequest = -1;
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_GE(ucn::LinkOf(ucn::Shots()).SelectedMotor, 1);
  EXPECT_LE(ucn::LinkOf(ucn::Shots()).SelectedMotor, 5);
}

TEST_F(LinkTest, Temperature) {
  ASSERT_TRUE(connect());
  ucn::LinkOf(ucn::Shots()).UcnTemperatureRequest = -1;
  tick();
  EXPECT_EQ(ucn::gUcnTemperature.Valid, -1);
  EXPECT_NEAR(ucn::gUcnTemperature.Celsius, 21.5, 0.051);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnTemperatureRequest, 0);

  // An odd firmware has no temperature: nothing is exchanged.
  model([](sim::UcnControllerModel& m) { m.firmware = 15; });
  ASSERT_TRUE(connect());
  ucn::gUcnTemperature = {};
  ucn::LinkOf(ucn::Shots()).UcnTemperatureRequest = -1;
  tick();
  EXPECT_EQ(ucn::gUcnTemperature.Valid, 0);
  EXPECT_EQ(commands().front(), 17);
}

// A short temperature reply: one not-responding box and the reading is skipped whatever the
// answer; Retry keeps the link up without asking again.
TEST_F(LinkTest, ShortTemperatureReplyIsNotResponding) {
  const struct {
    platform::MsgResult answer;
    std::int16_t connected;
  } cases[] = {{platform::MsgResult::Cancel, 0}, {platform::MsgResult::Retry, -1}};
  for (const auto& c : cases) {
    model([](sim::UcnControllerModel& m) { m.faults.shortTemperature = false; });
    ASSERT_TRUE(connect());
    model([](sim::UcnControllerModel& m) { m.faults.shortTemperature = true; });
    // A second box, were there one, would end the asking.
    fxtest::MsgBoxAnswerer answers({c.answer, platform::MsgResult::Cancel});
    ucn::gUcnTemperature = {};
    ucn::LinkOf(ucn::Shots()).UcnTemperatureRequest = -1;
    tick();
    EXPECT_EQ(ucn::gUcnTemperature.Valid, 0);
    EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnConnected, c.connected);
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text, "The UCN is not responding");
    const std::vector<int> sent = commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 26), 1) << "the query is sent once";
  }
}

TEST_F(LinkTest, ManualStateTranscripts) {
  ASSERT_TRUE(connect());
  // Jog of +3: begin, three steps, then the end once the count is 0.
  ucn::LinkOf(ucn::Shots()).UcnJogCount = 3;
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_THAT(commands(), ElementsAre(17, 1, 2, 2, 2, 17, 54, 4, 18, 19, 20, 10, 54, 18));
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnJogCount, 0);

  clearCommands();
  ucn::LinkOf(ucn::Shots()).UcnSelectRequest = 2;
  ucn::LinkOf(ucn::Shots()).UcnResetRequest = 2;
  ucn::gManualSpeed = 6;
  tick();
  EXPECT_THAT(commands(), ElementsAre(17, 54, 12, 8, 55, 19, 20, 10, 54, 18));
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).SelectedMotor, 2);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).JogSpeedSent, 6);
  model([](sim::UcnControllerModel& m) {
    EXPECT_EQ(m.position(2), 0) << "reset references the motor";
    EXPECT_EQ(m.jogSteps(), 1057);
  });

  clearCommands();
  ucn::LinkOf(ucn::Shots()).UcnHardStopWanted = 0;
  tick();
  EXPECT_THAT(commands(), ElementsAre(17, 54, 19, 20, 61, 54, 18));
  model([](sim::UcnControllerModel& m) { EXPECT_FALSE(m.hardStopClosed()); });

  // A busy controller ends the pass after the status.
  clearCommands();
  model([](sim::UcnControllerModel& m) { m.busy = true; });
  ucn::LinkOf(ucn::Shots()).UcnSelectRequest = 1;
  tick();
  EXPECT_THAT(commands(), ElementsAre(17));
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnSelectRequest, 1);
}

TEST_F(LinkTest, LinkLostDuringAJogStillEndsIt) {
  ASSERT_TRUE(connect());
  ucn::LinkOf(ucn::Shots()).UcnJogCount = 5;
  tick();
  ASSERT_EQ(ucn::LinkOf(ucn::Shots()).UcnJogActive, -1);
  ucn::LinkOf(ucn::Shots()).UcnConnected = 0;
  clearCommands();
  tick();
  EXPECT_THAT(commands(), ElementsAre(4, 18));
  tick();
  EXPECT_THAT(commands(), ElementsAre(4, 18));
}

// With no controller connected the program is not woken for it: the poll's timer and the
// countdowns' run from a connect to the link's loss, and a wait of tenths runs the countdowns
// alone. The controller's own timers play the poll here, at 0 ms: each pass of the event loop
// is a tick, and the wall clock plays no part.
TEST_F(LinkTest, ThePollAndTheCountdownsRunOnlyWhileAControllerIsConnected) {
  timer.stop();
  ucn::ShotController& shots = ucn::Shots();
  QTimer& poll = *shots.pollTimer();
  QTimer& countdowns = *shots.countdownTimer();
  EXPECT_EQ(poll.interval(), 100);
  EXPECT_EQ(countdowns.interval(), 200);
  poll.setInterval(0);
  countdowns.setInterval(0);
  int countdownTicks = 0;
  QObject::connect(&countdowns, &QTimer::timeout, &view, [&countdownTicks] {
    ++countdownTicks;
    if (core::gTickCountdown1 > 0) --core::gTickCountdown1;  // the main window's part
    ucn::CountDownShotTicks();
  });
  const auto runEventsUntil = [](const std::function<bool()>& done) {
    for (int i = 0; i < 50 && !done(); ++i) QCoreApplication::processEvents();
    return done();
  };
  const auto never = [] { return false; };
  shots.startPolling();
  ucn::LinkOf(ucn::Shots()).UcnSelectRequest = 2;
  runEventsUntil(never);
  EXPECT_FALSE(poll.isActive());
  EXPECT_FALSE(countdowns.isActive());
  EXPECT_EQ(countdownTicks, 0);
  EXPECT_TRUE(commands().empty());

  // A connect wakes the poll, which serves it; connected, it goes on serving its requests.
  ASSERT_TRUE(ucn::ConnectUcn(shots));
  EXPECT_TRUE(poll.isActive());
  EXPECT_TRUE(countdowns.isActive());
  shots.requestTemperature();
  EXPECT_TRUE(runEventsUntil([] { return ucn::LinkOf(ucn::Shots()).UcnTemperatureRequest == 0; }));
  EXPECT_TRUE(ucn::gUcnTemperature.Valid);
  ucn::LinkOf(ucn::Shots()).UcnJogCount = 2;
  EXPECT_TRUE(runEventsUntil([] { return ucn::LinkOf(ucn::Shots()).UcnJogCount == 0; }));

  // Lost with a jog open (as a controller that falls silent leaves it): the pass after the loss
  // still closes the jog, then the timers stop.
  ASSERT_EQ(ucn::LinkOf(ucn::Shots()).UcnJogActive, -1);
  ucn::LinkOf(ucn::Shots()).UcnConnected = 0;
  clearCommands();
  EXPECT_TRUE(runEventsUntil([&poll] { return !poll.isActive(); }));
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnJogActive, 0);
  EXPECT_THAT(commands(), ElementsAre(4, 18));
  EXPECT_TRUE(runEventsUntil([&countdowns] { return !countdowns.isActive(); }));
  clearCommands();
  countdownTicks = 0;
  ucn::LinkOf(ucn::Shots()).UcnSelectRequest = 2;
  runEventsUntil(never);
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(countdownTicks, 0);

  // A wait of tenths with the link down: the countdowns alone, until theirs has run out.
  ucn::WaitTenths(6);
  EXPECT_TRUE(runEventsUntil([&countdowns] { return !countdowns.isActive(); }));
  EXPECT_EQ(core::gTickCountdown1, 0);
  EXPECT_EQ(countdownTicks, 4) << "three to lower, and the one that finds nothing left";
  EXPECT_FALSE(poll.isActive());
  EXPECT_TRUE(commands().empty());
}

// In shot mode the lost link is shown once, then the poll stops; it wakes once more to forget
// it when shot mode is left.
TEST_F(LinkTest, InShotModeThePollStopsOnceTheLostLinkIsShown) {
  ucn::ShotController& shots = ucn::Shots();
  // Its ticks are the test's own: the timer's activity alone is looked at.
  shots.pollTimer()->setInterval(3600 * 1000);
  shots.countdownTimer()->setInterval(3600 * 1000);
  shots.startPolling();
  ASSERT_TRUE(connect());
  shots.enterShotMode();
  EXPECT_TRUE(shots.pollTimer()->isActive());
  ucn::LinkOf(ucn::Shots()).UcnConnected = 0;
  tick();
  EXPECT_EQ(device, "UCN Off Line");
  EXPECT_FALSE(enabled["Run"]);
  EXPECT_FALSE(shots.pollTimer()->isActive());
  shots.leaveShotMode();
  EXPECT_TRUE(shots.pollTimer()->isActive());
  tick();
  EXPECT_FALSE(shots.pollTimer()->isActive());
  // Shot mode entered again with the link still down: the next tick shows it lost again.
  shots.enterShotMode();
  EXPECT_TRUE(enabled["Run"]);
  ASSERT_TRUE(shots.pollTimer()->isActive());
  tick();
  EXPECT_FALSE(enabled["Run"]);
  EXPECT_FALSE(shots.pollTimer()->isActive());
}

}  // namespace
