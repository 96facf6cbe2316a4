// The controller link and its poll against the simulated controller: connection, fall-backs
// and failures, byte transcripts of each exchange in their precedence, the shot display.

#include <gmock/gmock.h>

#include "core/app_state.h"
#include "link_fixture.h"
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
  EXPECT_EQ(ucn::Link().UcnMotorsDetected, 5);
  EXPECT_EQ(ucn::Link().UcnIdentity, "UCN-60 SIM");
  EXPECT_EQ(ucn::gUcnType, 1);
  EXPECT_EQ(ucn::gMicrostepsPerTurn, 6400);
  EXPECT_EQ(ucn::gSpeedMax[1], 10);
  EXPECT_EQ(ucn::Link().UcnPowerOffAllowed, -1);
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
  EXPECT_FLOAT_EQ(ucn::Link().SyringePositions[1], 4294967295.0f) << "not referenced";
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
      {"download", 6000, [] { EXPECT_EQ(ucn::RequestDownload(ucn::Shots()), ucn::DownloadOutcome::TimedOut); }},
      {"leaving shot mode", 6000,
       [] {
         ucn::Link().UcnRunning = core::kTrue;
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
  EXPECT_EQ(ucn::Link().UcnMotorsDetected, 5);
  EXPECT_EQ(device, "UCN On Line");
}

TEST_F(LinkTest, PortThatCannotOpen) {
  setenv("FLUXORA_COM7", "/nonexistent/tty", 1);
  EXPECT_FALSE(ucn::ConnectUcn(ucn::Shots()));
  EXPECT_EQ(device, "Error Port");
  EXPECT_EQ(ucn::Link().UcnPortOpen, 0);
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
  EXPECT_EQ(ucn::Link().UcnConnected, 0);
  model([](sim::UcnControllerModel& m) {
    m.faults.silent = false;
    m.clearCommands();
  });
  ucn::Link().UcnSelectRequest = 2;
  ucn::Link().UcnDownloadRequest = -1;
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_TRUE(commands().empty()) << "nothing is sent while the link is down";
  EXPECT_EQ(boxes.shown().size(), 2u);
}

TEST_F(LinkTest, GarbageRepliesNeverIndexAnything) {
  ASSERT_TRUE(connect());
  model([](sim::UcnControllerModel& m) { m.faults.garbage = true; });
  ucn::Link().UcnSelectRequest = 2;
  ucn::Link().UcnTemperatureRequest = -1;
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_GE(ucn::Link().SelectedMotor, 1);
  EXPECT_LE(ucn::Link().SelectedMotor, 5);
}

TEST_F(LinkTest, Temperature) {
  ASSERT_TRUE(connect());
  ucn::Link().UcnTemperatureRequest = -1;
  tick();
  EXPECT_EQ(ucn::gUcnTemperature.Valid, -1);
  EXPECT_NEAR(ucn::gUcnTemperature.Celsius, 21.5, 0.051);
  EXPECT_EQ(ucn::Link().UcnTemperatureRequest, 0);

  // An odd firmware has no temperature: nothing is exchanged.
  model([](sim::UcnControllerModel& m) { m.firmware = 15; });
  ASSERT_TRUE(connect());
  ucn::gUcnTemperature = {};
  ucn::Link().UcnTemperatureRequest = -1;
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
    ucn::Link().UcnTemperatureRequest = -1;
    tick();
    EXPECT_EQ(ucn::gUcnTemperature.Valid, 0);
    EXPECT_EQ(ucn::Link().UcnConnected, c.connected);
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text, "The UCN is not responding");
    const std::vector<int> sent = commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 26), 1) << "the query is sent once";
  }
}

TEST_F(LinkTest, ManualStateTranscripts) {
  ASSERT_TRUE(connect());
  // Jog of +3: begin, three steps, then the end once the count is 0.
  ucn::Link().UcnJogCount = 3;
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_THAT(commands(), ElementsAre(17, 1, 2, 2, 2, 17, 54, 4, 18, 19, 20, 10, 54, 18));
  EXPECT_EQ(ucn::Link().UcnJogCount, 0);

  clearCommands();
  ucn::Link().UcnSelectRequest = 2;
  ucn::Link().UcnResetRequest = 2;
  ucn::gManualSpeed = 6;
  tick();
  EXPECT_THAT(commands(), ElementsAre(17, 54, 12, 8, 55, 19, 20, 10, 54, 18));
  EXPECT_EQ(ucn::Link().SelectedMotor, 2);
  EXPECT_EQ(ucn::Link().JogSpeedSent, 6);
  model([](sim::UcnControllerModel& m) {
    EXPECT_EQ(m.position(2), 0) << "reset references the motor";
    EXPECT_EQ(m.jogSteps(), 1057);
  });

  clearCommands();
  ucn::Link().UcnHardStopWanted = 0;
  tick();
  EXPECT_THAT(commands(), ElementsAre(17, 54, 19, 20, 61, 54, 18));
  model([](sim::UcnControllerModel& m) { EXPECT_FALSE(m.hardStopClosed()); });

  // A busy controller ends the pass after the status.
  clearCommands();
  model([](sim::UcnControllerModel& m) { m.busy = true; });
  ucn::Link().UcnSelectRequest = 1;
  tick();
  EXPECT_THAT(commands(), ElementsAre(17));
  EXPECT_EQ(ucn::Link().UcnSelectRequest, 1);
}

TEST_F(LinkTest, LinkLostDuringAJogStillEndsIt) {
  ASSERT_TRUE(connect());
  ucn::Link().UcnJogCount = 5;
  tick();
  ASSERT_EQ(ucn::Link().UcnJogActive, -1);
  ucn::Link().UcnConnected = 0;
  clearCommands();
  tick();
  EXPECT_THAT(commands(), ElementsAre(4, 18));
  tick();
  EXPECT_THAT(commands(), ElementsAre(4, 18));
}

}  // namespace
