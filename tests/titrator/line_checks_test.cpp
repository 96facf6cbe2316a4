// Line checks and start times against the syringe contents: the simulated shot of a line, the
// start times it gives, the content checks per line and over the titration.

#include <gmock/gmock.h>

#include <charconv>
#include <cmath>
#include <string>

#include "nothing_installed.h"
#include "titrator/line_checks.h"
#include "titrator_fixture.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace {

using namespace titrator;
using fxtest::TitratorTest;

class LineChecksTest : public TitratorTest {
 protected:
  void SetUp() override {
    TitratorTest::SetUp();
    // Both titrator syringes half full.
    for (int p : {1, 4}) {
      ucn::LinkOf(ucn::Shots()).SyringePositions[static_cast<std::size_t>(p)] =
          static_cast<float>(ucn::gVolumeLimits[static_cast<std::size_t>(p)] / 2);
    }
  }
  std::uint8_t test(int i) {
    double a = 0, b = 0;
    return TestLine(grid(), i, a, b, &*shots);
  }
};

TEST_F(LineChecksTest, PeriodOfALineGivesTheNextStartTime) {
  // 50 µl: T = 12.001, D = T + M + 3 = 35.001 -> 36 s, twice. 1000 µl: 2P >= M, D = 3T + 3 -> 97.
  line(1, "50", "2");
  line(2, "1000");
  line(3, "10");
  grid().at(1, 1) = "7:77";
  double netA = 0, netB = 0;
  EXPECT_EQ(TestLine(grid(), 1, netA, netB, &*shots), kLineValid);
  EXPECT_EQ(grid().at(1, 1), "0:00");
  EXPECT_EQ(grid().at(2, 1), "1:12");
  EXPECT_DOUBLE_EQ(netA, -50);
  EXPECT_DOUBLE_EQ(netB, 50);
  EXPECT_EQ(test(2), kLineValid);
  EXPECT_EQ(grid().at(3, 1), "2:49");

  // A list ending with a trigger has no measurement: D = 3T + 3.
  gTitratorSteps.StepCount = 5;
  UpdateActionUsed(gTitratorSteps);
  const ShotTiming s = SimulateShot(50, 50);
  EXPECT_EQ(s.M, 0);
  EXPECT_EQ(s.period, 40);  // 3 x 12.001 + 3
}

TEST_F(LineChecksTest, RefreshFollowsEditsAndLine100WritesNothingBelow) {
  for (int r = 1; r <= 4; ++r) line(r, "50");
  RefreshLineTimes(grid(), &*shots);
  EXPECT_EQ(grid().at(4, 1), "1:48");
  EXPECT_EQ(grid().at(5, 1), "2:24") << "where a further line would start";
  grid().at(3, 2).clear();  // Delete on a volume
  RefreshLineTimes(grid(), &*shots);
  EXPECT_EQ(grid().at(3, 1), "1:12");
  EXPECT_EQ(grid().at(4, 1), "");
  EXPECT_EQ(grid().at(5, 1), "");

  line(100, "5");
  grid().at(100, 1) = "3:00";
  EXPECT_EQ(test(100), kLineValid);
  EXPECT_EQ(test(101), kLineEmpty);
  EXPECT_EQ(test(-1), kLineEmpty);
}

TEST_F(LineChecksTest, LineMessages) {
  struct Case {
    const char* volumeA;
    const char* volumeB;  // two-column layout when set
    bool link;
    float contentA, contentB;  // µl
    std::uint8_t result;
    std::string text;
  };
  const std::vector<Case> cases{
      {"0", "10", false, 500, 500, kLineWrong, "Invalid volume on syringe 1, line 3 !"},
      {"10", "0", false, 500, 500, kLineWrong, "Invalid volume on syringe 4, line 3 !"},
      {"0", nullptr, false, 500, 500, kLineEmpty, ""},
      {"100", nullptr, true, 50, 500, kLineWrong,
       "Line 3 : there is not enough volume to push syringe 1 !"},
      {"100", nullptr, false, 50, 500, kLineValid, ""},  // no content check off line
  };
  for (const Case& c : cases) {
    boxes.clear();
    ucn::LinkOf(ucn::Shots()).UcnConnected = ucn::LinkOf(ucn::Shots()).UcnPortOpen =
        c.link ? -1 : 0;
    ucn::LinkOf(ucn::Shots()).SyringePositions[1] = microsteps(1, c.contentA);
    ucn::LinkOf(ucn::Shots()).SyringePositions[4] = microsteps(4, c.contentB);
    gSyr2As1 = c.volumeB ? 0 : -1;
    LayOutVolumeColumns(grid(), c.volumeB == nullptr);
    line(3, c.volumeA);
    if (c.volumeB) grid().at(3, 3) = c.volumeB;
    EXPECT_EQ(test(3), c.result) << c.text;
    if (c.text.empty()) {
      EXPECT_TRUE(boxes.shown().empty());
    } else {
      ASSERT_EQ(boxes.shown().size(), 1u) << c.text;
      EXPECT_EQ(boxes.shown()[0].text, c.text);
      EXPECT_EQ(boxes.shown()[0].title, "Line error");
      EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Exclamation);
    }
  }
}

TEST_F(LineChecksTest, SyringeRangeAgainstTheReportedContent) {
  gTitratorCaption = "Titrator - a.TIT";
  ucn::LinkOf(ucn::Shots()).SyringePositions[1] = microsteps(1, 350);
  for (int r = 1; r <= 4; ++r) line(r, "100");
  EXPECT_FALSE(CheckSyringeRange(grid(), 1, &*shots));
  ASSERT_EQ(boxes.texts(), std::vector<std::string>{"Not enough volume on syringe 1 !"});
  EXPECT_EQ(boxes.shown()[0].title, "Titrator - a.TIT");
  line(4, "");
  EXPECT_TRUE(CheckSyringeRange(grid(), 1, &*shots));

  // Syringe B pulls: its free room counts, repeats included.
  boxes.clear();
  const float limit = static_cast<float>(ucn::gVolumeLimits[4]);
  ucn::LinkOf(ucn::Shots()).SyringePositions[4] = limit - microsteps(4, 250);
  line(3, "100", "2");
  EXPECT_FALSE(CheckSyringeRange(grid(), 2, &*shots));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Not enough free volume on syringe 4 !"});

  boxes.clear();
  ucn::LinkOf(ucn::Shots()).SyringePositions[4] = -1;
  EXPECT_FALSE(CheckSyringeRange(grid(), 2, &*shots));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Syringe 4 volume out ouf range !"});

  boxes.clear();
  line(2, "-5");
  EXPECT_FALSE(CheckSyringeRange(grid(), 1, &*shots));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Invalid syringe 1 volume on line 2 !"});
  EXPECT_FALSE(CheckSyringeRange(grid(), 3, &*shots));
}

// Lines that take exactly what a syringe holds (or has room for) are accepted, by one line, by
// repeats or by their sum; the least volume more is refused.
TEST_F(LineChecksTest, LinesThatExactlyEmptyOrFillASyringeAreAccepted) {
  // The content of syringe 1 and the free room of syringe 4, as the check works them out.
  ucn::LinkOf(ucn::Shots()).SyringePositions[1] = microsteps(1, 350);
  ucn::LinkOf(ucn::Shots()).SyringePositions[4] =
      static_cast<float>(ucn::gVolumeLimits[4]) - microsteps(4, 250);
  auto room = [](int syringe) {
    const auto p = static_cast<std::size_t>(syringe == 1 ? 1 : 4);
    const float s = ucn::SyringeStepVolume(static_cast<std::int16_t>(p));
    const float limit = static_cast<float>(ucn::gVolumeLimits[p]);
    return syringe == 1 ? ucn::LinkOf(ucn::Shots()).SyringePositions[p] * s
                        : s * (limit - ucn::LinkOf(ucn::Shots()).SyringePositions[p]);
  };
  auto text = [](double v) {
    char b[64];
    return std::string(b, std::to_chars(b, b + sizeof b, v).ptr);
  };
  struct Case {
    const char* what;
    int lines;     // lines of the same volume
    int repeat;    // repeats of each line
    double share;  // the volume of a line as a share of what the syringe allows
    bool more;     // the least float volume more than that
  };
  const Case cases[] = {
      {"one line, all of it", 1, 1, 1, false}, {"one line, a little more", 1, 1, 1, true},
      {"one line repeated", 1, 2, 0.5, false}, {"one line repeated, more", 1, 2, 0.5, true},
      {"two lines", 2, 1, 0.5, false},         {"two lines, more", 2, 1, 0.5, true},
  };
  for (int syringe : {1, 2}) {
    for (const Case& c : cases) {
      boxes.clear();
      float v = static_cast<float>(room(syringe) * c.share);
      if (c.more) v = std::nextafter(v, 1e30f);
      for (int r = 1; r <= 4; ++r) line(r, "");
      for (int r = 1; r <= c.lines; ++r)
        line(r, text(v), c.repeat > 1 ? std::to_string(c.repeat) : "");
      EXPECT_EQ(CheckSyringeRange(grid(), syringe, &*shots), !c.more)
          << "syringe " << syringe << ": " << c.what;
      EXPECT_EQ(boxes.shown().empty(), !c.more) << "syringe " << syringe << ": " << c.what;
    }
  }
}

TEST_F(LineChecksTest, TitrationIsCutAtTheFirstEmptyLine) {
  for (int r = 1; r <= 5; ++r) line(r, "20", "1");
  line(3, "0", "4");
  RefreshLineTimes(grid(), &*shots);
  EXPECT_TRUE(CheckTitratorLines(grid(), &*shots));
  EXPECT_EQ(gTitratorLineCount, 2);
  EXPECT_EQ(grid().at(3, 1), "1:10") << "the start time of the empty line stays";
  EXPECT_EQ(grid().at(3, 2), "");
  EXPECT_EQ(grid().at(3, 3), "");
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(grid().at(4, c), "") << c;

  Init_grid1(grid());
  EXPECT_FALSE(CheckTitratorLines(grid(), &*shots));
  EXPECT_EQ(boxes.texts().back(), "No valid line !");
  EXPECT_EQ(gTitratorLineCount, 0);
}

TEST_F(LineChecksTest, TitrationSumsAgainstTheReportedContent) {
  // Syringe A holds 50 µl: the third 20 µl line would empty it below zero.
  ucn::LinkOf(ucn::Shots()).SyringePositions[1] = microsteps(1, 50);
  for (int r = 1; r <= 4; ++r) line(r, "20", "3");
  EXPECT_FALSE(CheckTitratorLines(grid(), &*shots));
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"There is not enough volume to push syringe 1 on line 3 !"});
  EXPECT_EQ(grid().at(4, 2), "20") << "nothing is blanked";

  boxes.clear();
  ucn::LinkOf(ucn::Shots()).SyringePositions[1] = microsteps(1, 500);
  ucn::LinkOf(ucn::Shots()).SyringePositions[4] =
      static_cast<float>(ucn::gVolumeLimits[4]) - microsteps(4, 30);
  EXPECT_FALSE(CheckTitratorLines(grid(), &*shots));
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"There is not enough volume to pull syringe 4on line 2 !"});
}

// The checks read the controller they are handed, not the one installed for the process: with
// another installed (empty syringes, off line) they judge by the handed one's contents, and with
// none installed and none handed they still give the start times and refuse what needs the
// contents, with a message.
TEST_F(LineChecksTest, TheChecksReadTheControllerTheyAreHanded) {
  ucn::LinkOf(ucn::Shots()).UcnConnected = ucn::LinkOf(ucn::Shots()).UcnPortOpen = -1;
  ucn::LinkOf(ucn::Shots()).SyringePositions[1] = microsteps(1, 50);
  for (int r = 1; r <= 2; ++r) line(r, "20");
  {
    const fxtest::InstalledShots other;
    EXPECT_EQ(test(2), kLineValid) << "20 µl of the 50 the handed controller reported";
    EXPECT_TRUE(CheckSyringeRange(grid(), 1, &*shots));
    EXPECT_TRUE(CheckTitratorLines(grid(), &*shots));
    line(3, "20");
    EXPECT_FALSE(CheckTitratorLines(grid(), &*shots));
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"There is not enough volume to push syringe 1 on line 3 !"});
    // One line alone is checked against the contents while the handed controller is on line.
    boxes.clear();
    line(3, "60");
    EXPECT_EQ(test(3), kLineWrong);
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"Line 3 : there is not enough volume to push syringe 1 !"});
  }

  boxes.clear();
  const fxtest::NothingInstalled nothingInstalled;
  line(3, "20");
  grid().at(4, 1).clear();
  RefreshLineTimes(grid(), nullptr);
  EXPECT_EQ(grid().at(4, 1), "1:45");
  double a = 0, b = 0;
  EXPECT_EQ(TestLine(grid(), 1, a, b, nullptr), kLineValid);
  EXPECT_DOUBLE_EQ(a, -20);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(TestVol(0, 1, nullptr), kVolFits);
  EXPECT_EQ(TestVol(-1, 1, nullptr), kVolTooLittle);
  EXPECT_EQ(TestVol(1, 4, nullptr), kVolNoRoom);
  EXPECT_FALSE(CheckSyringeRange(grid(), 1, nullptr));
  EXPECT_FALSE(CheckTitratorLines(grid(), nullptr));
  EXPECT_EQ(gTitratorLineCount, 0);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>(2, kNoControllerContentsText));
}

}  // namespace
