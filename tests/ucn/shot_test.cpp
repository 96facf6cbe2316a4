// A program downloaded to the simulated controller by both transfer methods, armed, fired and
// watched by the shot display; the synchro line of the fired sequence.

#include <gmock/gmock.h>

#include "link_fixture.h"
#include "ucn/controller_in_use.h"
#include "ucn/data_download.h"
#include "ucn/link_state.h"

namespace {

using ::testing::ElementsAre;

// Takes a two-row sequence through download, arming, firing and cooling on the simulated
// controller. Three clocks move separately: tick() serves the requests raised in the link state
// and updates the shot display, countDown() lowers the program's own shot counters, and
// sim.advance() moves the simulated controller's time in milliseconds. A test raises a flag,
// ticks, then compares the commands sent since clearCommands(). The longer tables are tried with
// the plain link fixture, which needs its own connection and rows.
class ShotTest : public fxtest::LinkTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    model([this](sim::UcnControllerModel& m) {
      m.firmware = static_cast<std::int16_t>(GetParam());
      // With 1000 microsteps in each syringe and 100 pushed per shot by syringe 1, ten shots are
      // left after the download.
      for (int k = 1; k <= 5; ++k) m.setPosition(k, 1000);
      m.onSynchro1 = [this] { ++synchroEdges; };
    });
    ASSERT_TRUE(connect());
    // 10 ms pushing 100 microsteps on syringe 1, then 20 ms still with synchro 1 on.
    ucn::UcnDataTable[1] = {0, 10000, 100, 0, 0, 0, 0, 1, 0, 0};
    ucn::UcnDataTable[2] = {0, 20000, 0, 0, 0, 1, 0, 1, 0, 0};
    ucn::gUcnTableRowCount = 2;
    ucn::gShotDuration = 1;
  }
  void download() {
    // Only raises the request; the transfer itself takes place within the tick that follows.
    ucn::LinkOf(ucn::Shots()).UcnDownloadRequest = -1;
    tick();
  }
  void countDown(int ticks) {
    for (int i = 0; i < ticks; ++i) ucn::CountDownShotTicks();
  }
  int synchroEdges = 0;
};

TEST_P(ShotTest, DownloadArmFireAndWatch) {
  download();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadRequest, 0);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadError, 0);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnArmAfterDownload, -1);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnAutoMode, -1);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnShotsLeft, 10);
  const std::vector<int> sent = commands();
  // Only the tail is compared, because the commands before it depend on the transfer method of the
  // firmware.
  EXPECT_THAT(std::vector<int>(sent.end() - 5, sent.end()), ElementsAre(50, 54, 60, 54, 18));
  model([](sim::UcnControllerModel& m) {
    EXPECT_EQ(m.downloadProblem(), "");
    // Two rows give five blocks: the rows are blocks 1 and 2, with one block before them and two
    // after.
    ASSERT_EQ(m.blocks(1).size(), 5u);
    // Periods are in tenths of a microsecond: 10000 µs over 100 microsteps is 100 µs each, hence
    // 1000.
    EXPECT_EQ(m.blocks(1)[1].period, 1000);
    EXPECT_EQ(m.blocks(1)[1].count, 100);
    EXPECT_EQ(m.blocks(1)[1].flags, 0x62);
    // A row without movement still has to last its time: 10 counts of 20000 tenths make 20000 µs.
    EXPECT_EQ(m.blocks(1)[2].period, 20000);
    EXPECT_EQ(m.blocks(1)[2].count, 10);
    EXPECT_EQ(m.blocks(1)[2].flags, 0xB2);
    EXPECT_EQ(m.blocks(1)[3].flags, 0x52);
    EXPECT_EQ(m.blocks(2)[1].flags, 0x73) << "idle blocks of the other motors";
    EXPECT_THAT(m.events(), ElementsAre(3, 2));
    EXPECT_TRUE(m.autoMode());
  });

  // Fire.
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
  ucn::gOverheatingProtection = -1;
  ucn::LinkOf(ucn::Shots()).UcnFireRequest = -1;
  clearCommands();
  tick();
  EXPECT_THAT(commands(), ElementsAre(54, 52, 5));
  EXPECT_EQ(status, "Running");
  EXPECT_FALSE(enabled["Run"]);
  EXPECT_FALSE(enabled["End"]);
  // This countdown is the limit after which the display asks for a stop; the hold-off beside it
  // keeps the poll silent at first.
  EXPECT_EQ(ucn::ShotControlOf(ucn::Shots()).ShotCountdown, 15);
  EXPECT_EQ(ucn::ShotControlOf(ucn::Shots()).PollHoldOff, 10);

  // 5 ms falls inside the first row, which lasts 10 ms; the 6 ms more reach 11 ms, in the second
  // row.
  sim.advance(5);
  EXPECT_EQ(synchroEdges, 0);
  sim.advance(6);
  EXPECT_EQ(synchroEdges, 1) << "synchro 1 rises with the second row";

  // The poll leaves the shot alone during the hold-off.
  clearCommands();
  // Nine of the ten hold-off ticks leave one, so the poll still sends nothing; the tenth lets it
  // ask again.
  countDown(9);
  tick();
  EXPECT_TRUE(commands().empty());
  countDown(1);
  tick();
  EXPECT_THAT(commands(), ElementsAre(52));

  // 5 + 6 + 20 = 31 ms, just past the 30 ms of the sequence, so the next poll finds the shot over.
  sim.advance(20);
  clearCommands();
  tick();
  EXPECT_THAT(commands(), ElementsAre(52, 54, 60, 10, 10, 10));
  EXPECT_EQ(status, "Cooling");
  // The same counter now times the cooling: nine ticks still show "Cooling", the tenth brings
  // "Ready".
  EXPECT_EQ(ucn::ShotControlOf(ucn::Shots()).ShotCountdown, 10);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnShotsLeft, 9);
  EXPECT_FLOAT_EQ(ucn::LinkOf(ucn::Shots()).SyringePositions[1], 900);
  countDown(9);
  tick();
  EXPECT_EQ(status, "Cooling");
  countDown(1);
  tick();
  EXPECT_EQ(status, "Ready");
  EXPECT_TRUE(enabled["Run"]);
  EXPECT_TRUE(ucn::Shots().runEnabled()) << "what a key R in a window asks";
  EXPECT_EQ(synchroEdges, 1);
}

// The controller counts shots in 16 bits without a sign: 40000 shots left are 40000.
TEST_P(ShotTest, ShotsLeftAbove32767) {
  // 4000000 / 100 microsteps per shot is 40000, which a signed 16-bit reading would turn into
  // -25536.
  model([](sim::UcnControllerModel& m) { m.setPosition(1, 4000000); });
  download();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnShotsLeft, 40000);
}

TEST_P(ShotTest, WatchdogStopsAShotThatRunsTooLong) {
  download();
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
  ucn::LinkOf(ucn::Shots()).UcnFireRequest = -1;
  tick();
  ASSERT_EQ(ucn::LinkOf(ucn::Shots()).UcnRunning, -1);
  // Uses up the whole countdown of 15, and the hold-off of 10 with it. The simulated time stands
  // still, so the shot is still running.
  countDown(15);
  tick();  // the display asks for the stop
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnStopRequest, -1);
  clearCommands();
  // The stop takes two ticks: the display raised the request in the one before, and the poll sends
  // it in this one.
  tick();
  EXPECT_THAT(commands(), ElementsAre(52, 9, 60, 10, 10, 10));
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnStopRequest, 0);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnRunning, 0);
}

TEST_P(ShotTest, StartComesBeforeLeaveAndAStaleStopIsDropped) {
  download();
  ucn::LinkOf(ucn::Shots()).UcnFireRequest = -1;
  // Raised together with the fire request; the leave has to wait until the shot is over, so no 51
  // is sent in the first tick.
  ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest = -1;
  ucn::LinkOf(ucn::Shots()).UcnStopRequest = -1;  // raised while no shot ran
  clearCommands();
  tick();
  EXPECT_THAT(commands(), ElementsAre(54, 52, 5));
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnStopRequest, 0)
      << "a stop from before the shot does not stop it";
  sim.advance(40);
  // Cleared by hand instead of counted down, so that the next tick polls and sees the end of the
  // shot; the leave is served one tick later.
  ucn::ShotControlOf(ucn::Shots()).PollHoldOff = 0;
  tick();
  clearCommands();
  tick();
  EXPECT_THAT(commands(), ElementsAre(54, 52, 51, 10, 10, 10));
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnAutoMode, 0);
}

TEST_P(ShotTest, WrongSumOrSilenceFailsTheDownload) {
  // Set after SetUp has connected, so the fault touches the download alone.
  model([](sim::UcnControllerModel& m) { m.faults.wrongSum = true; });
  download();
  EXPECT_TRUE(boxes.shown().empty()) << "a bad sum is silent here";
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadError, -1);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnArmAfterDownload, 0);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadRequest, 0);
  const std::vector<int> sent = commands();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 50), 0) << "not armed";
}

TEST_P(ShotTest, RowsTheMotorsCannotRunAreCalculationErrors) {
  ucn::UcnDataTable[1][3] = 5000;  // syringe 2: 2 µs per microstep, faster than 10
  download();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "Calculation Error Mot: 2");
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadError, -1);
  model([](sim::UcnControllerModel& m) { EXPECT_FALSE(m.sequenceLoaded()); });
}

TEST_P(ShotTest, SynchroValuesOtherThanZeroOrOne) {
  ucn::UcnDataTable[2][5] = 2;
  download();
  EXPECT_TRUE(boxes.sawText("Synchro Error "));
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnArmAfterDownload, 0);
}

// Firmware 10 is loaded byte by byte and 14 in packets, so each test of the suite covers both
// methods.
INSTANTIATE_TEST_SUITE_P(Firmware, ShotTest, ::testing::Values(10, 14));

using DownloadTest = fxtest::LinkTest;

TEST_F(DownloadTest, PacketsOfSevenHundredBytes) {
  model([](sim::UcnControllerModel& m) {
    m.firmware = 12;
    for (int k = 1; k <= 5; ++k) m.setPosition(k, 100000);
  });
  ASSERT_TRUE(connect());
  // 750 timed rows: 753 blocks per motor (8 packets) and 750 events (one full packet).
  for (int r = 1; r <= 750; ++r) ucn::UcnDataTable[r] = {0, 1000, r % 2, 0, 0, 1, 0, 1, 0, 0};
  ucn::gUcnTableRowCount = 750;
  ucn::LinkOf(ucn::Shots()).UcnDownloadRequest = -1;
  tick();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadError, 0);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnArmAfterDownload, -1);
  model([](sim::UcnControllerModel& m) {
    EXPECT_EQ(m.downloadProblem(), "");
    // One block per row plus the same three extra blocks as in the two-row sequence.
    EXPECT_EQ(m.blocks(1).size(), 753u);
    EXPECT_EQ(m.events().size(), 750u);
  });

  // Byte by byte the event count has one byte: more than 254 rows are refused before sending.
  model([](sim::UcnControllerModel& m) { m.firmware = 11; });
  // Connects again so that the program works with the firmware just changed; the 750 rows are
  // still in the table.
  ASSERT_TRUE(connect());
  ucn::LinkOf(ucn::Shots()).UcnDownloadRequest = -1;
  tick();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadError, -1);
  const std::vector<int> sent = commands();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 6), 0);
  EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(DownloadTest, StalledLineFailsTheDownload) {
  model([](sim::UcnControllerModel& m) {
    m.firmware = 14;
    for (int k = 1; k <= 5; ++k) m.setPosition(k, 100000);
  });
  ASSERT_TRUE(connect());
  for (int r = 1; r <= 2000; ++r) ucn::UcnDataTable[r] = {0, 1000, 1, 0, 0, 0, 0, 1, 0, 0};
  ucn::gUcnTableRowCount = 2000;
  // Stalled only after the connection is made, so it is the transfer of the 2000 rows that hangs.
  model([](sim::UcnControllerModel& m) { m.faults.stalled = true; });
  // Given beforehand because the box appears within the tick. After Cancel the download counts as
  // failed and the link as down.
  boxes.answer(platform::MsgResult::Cancel);
  ucn::LinkOf(ucn::Shots()).UcnDownloadRequest = -1;
  tick();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadError, -1);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadRequest, 0);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnConnected, 0);
}

}  // namespace
