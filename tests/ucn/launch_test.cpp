// CompileAndLoadProgram end to end against the simulated controller: connection, compile,
// sequence dump, download by both methods, arming, shot mode, firing, End; and the shot
// description texts.

#include <gmock/gmock.h>

#include "link_fixture.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/program_launch.h"
#include "ucn/shot_mode.h"
#include "ucn/ucn_state.h"

namespace {

using ::testing::HasSubstr;

// Runs whole launches against the simulated controller, once for each firmware version given as
// the parameter. To LinkTest the fixture adds a fast countdown, a valid two-phase program and
// records of the selected cells and the shot frame. The refusal tests spoil one cell or set one
// simulator fault before load(), then compare the message boxes, the link's flags and the commands
// the simulator received. The ShotDescription tests at the end use no link, only the global mixer
// state.
class LaunchTest : public fxtest::LinkTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    model([](sim::UcnControllerModel& m) {
      m.firmware = static_cast<std::int16_t>(GetParam());
      for (int k = 1; k <= 5; ++k) m.setPosition(k, 100000);
    });
    ucn::gAutoAcceleration = 0;
    ucn::gAutoPulse = 0;
    // With view as the receiver, the disconnect(&view) in LinkTest::TearDown also drops this
    // lambda, which must not outlive the fixture it captures.
    QObject::connect(&ucn::Shots(), &ucn::ShotController::shotControlShown, &view,
                     [this](bool shown) { frameVisible = shown; });
    grid.select = [this](std::int16_t row, std::int16_t first, std::int16_t last) {
      selected = {row, first, last};
    };
    // Timerucn, fast: WaitTenths and the shot countdowns pass quickly.
    countdowns.setClock(&clock);
    countdowns.setInterval(2);
    // The handler starts the timer again after each time-out, or the countdown would stop after
    // one step; it halts at 0 and never goes negative.
    QObject::connect(&countdowns, &platform::ClockTimer::timeout, [this] {
      if (core::gTickCountdown1 > 0) --core::gTickCountdown1;
      countdowns.start();
    });
    countdowns.start();
    // Model 1: three syringes. 10 ms pushing 10 µl on syringe 1 with synchro 1 on, 20 ms still.
    cells[1][1] = "10";
    // Cells are indexed by row, then phase: row 1 holds the times, rows 2 to 4 the three syringes,
    // rows 5 and 6 the synchros. A syringe cell left blank means no movement.
    cells[2][1] = "10";
    cells[5][1] = "On";
    cells[6][1] = "Off";
    cells[1][2] = "20";
    cells[5][2] = "Off";
    cells[6][2] = "Off";
  }
  // The sequence is one pass over the filled phases, its end of 20 being clipped to the last one.
  // For singleShot and run, -1 means yes and 0 no.
  bool load(std::int16_t singleShot = -1, std::int16_t run = -1) {
    return ucn::CompileAndLoadProgram(ucn::Shots(), cells, 9, 21, grid, "1(1:20)", singleShot, run);
  }

  platform::ClockTimer countdowns;
  ucn::PhaseCells cells;
  ucn::ProgramGridView grid;
  std::array<int, 3> selected{};
  bool frameVisible = false;
};

TEST_P(LaunchTest, LoadsArmsAndEntersShotMode) {
  ASSERT_TRUE(load());
  // The streamed text is evaluated only when the check fails, and then a box exists, so index 0 is
  // in range.
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
  EXPECT_TRUE(ucn::Shots().shotModeOn());
  EXPECT_TRUE(frameVisible);
  EXPECT_EQ(status, "Ready");
  EXPECT_EQ(ucn::ShotControlOf(ucn::Shots()).SingleShotMode, -1);
  EXPECT_EQ(ucn::gUcnTableRowCount, 2);
  // The table holds volumes as whole microsteps, so the 10 µl are divided by the step volume and
  // rounded.
  EXPECT_EQ(ucn::UcnDataTable[1][2],
            static_cast<int>(std::nearbyint(10 / ucn::SyringeStepVolume(1))));
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnAutoMode, -1);
  // Syringes 2 and 3 do not move in this program, yet each still gets its own download.
  const std::vector<int> sent = commands();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 6), 3) << "one download per syringe";
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 50), 1);
  model([](sim::UcnControllerModel& m) {
    EXPECT_TRUE(m.sequenceLoaded());
    EXPECT_TRUE(m.autoMode());
    EXPECT_EQ(m.downloadProblem(), "");
  });

  // Run: the poll fires the shot.
  ucn::LinkOf(ucn::Shots()).UcnFireRequest = -1;
  tick();
  EXPECT_EQ(status, "Running");
  // The two phases last 10 + 20 = 30 ms, so 40 ms takes the simulator past the end of the shot.
  sim.advance(40);
  ucn::ShotControlOf(ucn::Shots()).PollHoldOff = 0;
  ucn::gOverheatingProtection = 0;
  tick();
  EXPECT_EQ(status, "") << "single shot: nothing more to fire";
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnRunning, 0);

  // End leaves shot mode and the controller's automatic mode.
  ucn::LeaveShotMode(ucn::Shots());
  EXPECT_FALSE(ucn::Shots().shotModeOn());
  EXPECT_FALSE(frameVisible);
  // Shot mode and the frame change within LeaveShotMode, but the controller's automatic mode is
  // checked only after another pass of the poll.
  tick();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnAutoMode, 0);
  model([](sim::UcnControllerModel& m) { EXPECT_FALSE(m.autoMode()); });
}

TEST_P(LaunchTest, RefusalsArmNothing) {
  ASSERT_TRUE(ucn::ConnectUcn(ucn::Shots()));
  clearCommands();
  // In the 20 ms of phase 2 this would be 5000 µl per ms.
  cells[3][2] = "100000";  // syringe 2 far too fast
  EXPECT_FALSE(load());
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "Flow rate too fast in syringe 2 (phase 2)");
  EXPECT_EQ(boxes.shown()[0].title, ucn::MixerName());
  EXPECT_EQ(selected, (std::array<int, 3>{3, 2, 2}));
  EXPECT_FALSE(ucn::Shots().shotModeOn());
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadRequest, 0);
  // A download request left pending would be served by these passes and show up as command 6.
  for (int i = 0; i < 2; ++i) tick();
  const std::vector<int> sent = commands();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 6), 0);
}

TEST_P(LaunchTest, WrongSumGivesAMessageAndNoShotMode) {
  model([](sim::UcnControllerModel& m) { m.faults.wrongSum = true; });
  EXPECT_FALSE(load());
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "The mixing program could not be loaded into the UCN.");
  EXPECT_FALSE(ucn::Shots().shotModeOn());
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnFireRequest, 0);
  EXPECT_EQ(cells[2][1], "10") << "the program is untouched";
}

TEST_P(LaunchTest, ControllerFallingSilentMidDownload) {
  model([](sim::UcnControllerModel& m) { m.faults.silenceAtCommand = 6; });
  // The answer is queued first because the box opens while load() is still running.
  boxes.answer(platform::MsgResult::Cancel);
  EXPECT_FALSE(load());
  EXPECT_TRUE(boxes.sawText("The UCN is not responding"));
  EXPECT_FALSE(ucn::Shots().shotModeOn());
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnDownloadRequest, 0);
  EXPECT_EQ(boxes.shown().back().text, "The UCN is off line: the mixing program was not loaded.");
}

TEST_P(LaunchTest, NoConnection) {
  model([](sim::UcnControllerModel& m) { m.faults.doubleHello = true; });
  EXPECT_FALSE(load());
  // ConnectUcn alone shows no box for this fault, so the message belongs to the launch.
  EXPECT_TRUE(boxes.sawText("Impossible to establish connection with UCN Device"));
  EXPECT_EQ(device, "UCN Off Line");
}

TEST_P(LaunchTest, SequenceDumpWhenAskedFor) {
  const std::string path = dir.file("sequence.txt");
  ucn::gPrintSequence = 0;
  ASSERT_TRUE(load(0, 0)) << (boxes.shown().empty() ? "" : boxes.shown()[0].text);
  EXPECT_TRUE(fxtest::ReadBytes(path).empty()) << "nothing written";
  ucn::gPrintSequence = 1;
  ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest =
      -1;  // the poll downloads only outside automatic mode
  tick();
  ASSERT_TRUE(load(0, 0));
  // The program's folder is the test program's; without a writable one the dump goes beside
  // fxucn.ini. Either way it holds every stage.
  std::string text = fxtest::ReadBytes(path);
  if (text.empty())
    text =
        fxtest::ReadBytes(QCoreApplication::applicationDirPath().toStdString() + "/sequence.txt");
  ASSERT_FALSE(text.empty());
  // The expected texts are raw bytes: \xB5 is the micro sign as one Latin-1 byte, and lines end in
  // CR LF.
  EXPECT_THAT(text, HasSubstr("syr1: 5 ml / 8 mm / 4 mm for HVX-2, 3 & 4,  "));
  EXPECT_THAT(text, HasSubstr("\r\nArrayGrid1 (times in ms, volumes in \xB5l)\r\nTime\t10\t20\t"));
  // The grid's 10 and 20 ms appear here in microseconds, as 10000 and 20000.
  EXPECT_THAT(
      text,
      HasSubstr(
          "UCNTabBis (times in \xB5s, volumes in \xB5steps)\r\nPhase\t         1          2 \r\n"
          "Time\t     10000      20000 \r\n"));
  EXPECT_THAT(text,
              HasSubstr("UCNTabTer (times in \xB5s, volumes in \xB5steps)  - add acceleration"));
  EXPECT_THAT(text, HasSubstr("\r\nalim\t         1          1 \r\n"));
  EXPECT_EQ(text.find("Drive Sequence"), std::string::npos) << "stopped-flow mixer";
}

INSTANTIATE_TEST_SUITE_P(Firmware, LaunchTest, ::testing::Values(11, 14));

TEST(ShotDescription, FormatCell4) {
  // Each result is exactly four characters: short values are padded, a decimal comma becomes a
  // point, and long decimals are cut, so -0.001234 keeps only -0.0. A five-digit integer turns to
  // exponent form with one rounded digit, which makes 99999 into 1E05.
  const std::pair<const char*, const char*> cases[] = {
      {"12345", "1E04"}, {"0.25", "0.25"}, {"123.45", "123."},    {"Off", "Off "},
      {"1,5", "1.5 "},   {"", "    "},     {"-0.001234", "-0.0"}, {"99999", "1E05"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(ucn::FormatCell4(in), out) << in;
}

TEST(ShotDescription, PhaseProgramTexts) {
  ucn::ResetUcnState();
  ucn::InitMixerModels();
  ucn::InitSyringeCatalogue();
  ucn::InitCuvetteCatalogue();
  ucn::gMixerModel = 1;
  ucn::gSyringeCount = 3;
  // Index 0 is unused; positions 1 to 3 hold catalogue entries 0, 1 and 4, which the options text
  // below gives as 5, 20 and 80 ml.
  ucn::gSyringeAtPosition = {0, 0, 1, 4};
  ucn::gMixingProgram.syringeContents = {"", "buffer", "enzyme", "substrate"};
  ucn::PhaseCells cells;
  for (int p = 1; p <= 4; ++p) cells[1][p] = std::to_string(p * 10);
  cells[2][1] = "12345";
  cells[5][1] = "On";
  ucn::BuildShotDescription(cells, 7, 5);
  EXPECT_EQ(ucn::gShotMixerText, "HVX-3 /S           ");
  const std::string& t = ucn::gShotProgramText;
  EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 5)
      << "six lines: time, three syringes, two synchros";
  // The label takes 10 characters, then come four cells of 4 with a space between them: 10 + 16 +
  // 3 = 29.
  EXPECT_EQ(t.substr(0, 29), "Time (ms) 10   20   30   40  ");
  EXPECT_THAT(t, HasSubstr("\r\ns1 (\xB5l)   1E04                buffer\r\n"));
  EXPECT_THAT(t, HasSubstr("\r\nSynchro 1 On  "));
  EXPECT_EQ(ucn::gShotOptionsText, "cuve=VX-08, s1=5 ml , s2=20 ml , s3=80 ml ");
  // Quench-flow mixers store nothing.
  ucn::gMixerModel = 2;
  // The texts are still filled from the call above, so this also proves that they are cleared.
  ucn::BuildShotDescription(cells, 7, 5);
  EXPECT_TRUE(ucn::gShotProgramText.empty());
  EXPECT_TRUE(ucn::gShotOptionsText.empty());
  // The state is global, so it is reset again to keep this mixer out of later tests.
  ucn::ResetUcnState();
}

}  // namespace
