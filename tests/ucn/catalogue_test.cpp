// The hardware catalogues, the per-position working values and the small shared routines.

#include <gmock/gmock.h>

#include "platform/beep.h"
#include "ucn/delay_lines.h"
#include "ucn_fixture.h"

namespace {

using fxtest::UcnTest;

// Starts the ucn module from small ini texts and compares its catalogue tables, per-position
// arrays and helper routines with literal values. Where a test needs device settings it writes the
// ini first, then calls startUp, and only then reads the ucn globals. Tests of recomputation
// change a global by hand and call the routine that has to follow it. Per-position arrays count
// from 1, so index 0 is a filler. Flags are integers, with -1 for yes and 0 for no.
class CatalogueTest : public UcnTest {};

struct SyringeCase {
  std::int16_t type;
  std::int16_t firmware;
  std::int32_t travel;
  float stepVolume;
};

// Controller type and firmware together select the microsteps per turn, and the step volumes
// follow from that. Type 0 shows it: pi * 16 * 4 / 3200 = 0.0628319 at 3200 microsteps, and half
// of that, 0.0314159, at 6400, with the travel unchanged at 159154.
TEST_F(CatalogueTest, SyringeCatalogueByControllerTypeAndMicrosteps) {
  struct {
    std::int16_t ucnType, firmware, microsteps, speedMax;
    std::vector<SyringeCase> rows;
  } cases[] = {
      {1,
       10,
       3200,
       30,
       {{1, 10, 140980, 0.283725f},
        {0, 10, 159154, 0.0628319f},
        {8, 10, 2 * 86647, 0.0207738f},
        {12, 10, 2 * 238732, 0.0125664f}}},
      {1, 11, 6400, 10, {{0, 11, 159154, 0.0314159f}, {15, 11, 2 * 207875, 0.240528f / 2}}},
      {0,
       14,
       3200,
       30,
       {{1, 14, 70490, 0.283725f}, {11, 14, 86013, 0.209269f}, {14, 14, 20377, 0.392581f}}},
  };
  for (const auto& c : cases) {
    writeIni("[UcnDevice]\r\nUCNType=" + std::to_string(c.ucnType) +
             "\r\nUCNVersionCPU=" + std::to_string(c.firmware) + "\r\n");
    // Several devices are started within one test, so the module state is reset before each start;
    // otherwise a case could read what the previous one left.
    ucn::ResetUcnState();
    startUp();
    EXPECT_EQ(ucn::gMicrostepsPerTurn, c.microsteps);
    EXPECT_EQ(ucn::gSpeedMaxDefault, c.speedMax);
    for (const auto& r : c.rows) {
      EXPECT_EQ(ucn::gSyringeTypes[r.type].travel, r.travel) << r.type;
      // The expected volumes are rounded to about six digits, hence a tolerance instead of
      // equality.
      EXPECT_NEAR(ucn::gSyringeTypes[r.type].ulPerMicrostep, r.stepVolume, 2e-6) << r.type;
    }
  }
  // The full-step volume uses a 4 mm lead for every type.
  EXPECT_NEAR(ucn::gSyringeTypes[13].ulPerFullStep, 3.14159265359 * 25 * 4 / 200, 1e-5);
}

TEST_F(CatalogueTest, MixerModels) {
  startUp();
  // Names are padded with blanks to a fixed width, and the trailing blanks are part of the
  // comparison.
  EXPECT_EQ(ucn::gMixerModels[5].name, "KRT-5              ");
  EXPECT_EQ(ucn::gMixerModels[8].name.size(), 19u);
  EXPECT_EQ(ucn::gMixerModels[8].kind, "Q");
  EXPECT_EQ(ucn::gMixerModels[8].code, "HV2");
  EXPECT_EQ(ucn::gMixerModels[6].syringeCount, 5);
  // The first index is the mixer model and the second the position, so two models give position 3
  // different syringe types.
  EXPECT_EQ(ucn::gDefaultSyringeAtPosition[6][3], 15);
  EXPECT_EQ(ucn::gDefaultSyringeAtPosition[14][3], 16);
  for (int m = 0; m < 15; ++m) {
    const bool advanced = m == 0 || m == 1 || m == 3 || m == 7 || m == 9 || m == 11;
    EXPECT_EQ(ucn::AdvancedModeAllowed(m), advanced ? -1 : 0) << m;
    const bool ejection = m == 8 || m == 10 || m == 12;
    EXPECT_EQ(ucn::HasEjectionDelayLine(m), ejection ? -1 : 0) << m;
    EXPECT_EQ(ucn::ModelAllowsTitrator(m), (m == 5 || m == 13 || m == 14) ? 0 : -1) << m;
  }
  ucn::InitMotorDividers(6);
  // Copying starts at begin() + 1 to leave out the filler. Model 6 differs from model 5 in its
  // fifth motor only, with divider 1 instead of 10.
  EXPECT_THAT(std::vector<int>(ucn::gMotorDividers.begin() + 1, ucn::gMotorDividers.end()),
              ::testing::ElementsAre(10, 10, 10, 10, 1));
  // Runs on top of the values for model 6, so the fifth divider must be written again and not just
  // left alone.
  ucn::InitMotorDividers(5);
  EXPECT_EQ(ucn::gMotorDividers[5], 10);
}

TEST_F(CatalogueTest, FillSyringeListWithCustomEntries) {
  // Three entries are announced but only ID1 has a text. IDs count from 0 while the list shows
  // them from 1, so ID1 appears as "Custom 2/3" and the entries without a text fall back to "4
  // ml".
  writeIni("[UcnCustomSyringe]\r\nnumber=3\r\nID1=7 ml / 9 mm\r\n");
  startUp();
  const auto model5 = ucn::FillSyringeList(5);
  ASSERT_EQ(model5.size(), 5u);
  EXPECT_EQ(model5[0].type, 13);
  EXPECT_EQ(model5[1].type, 14);
  EXPECT_EQ(model5[2].text, "4 ml (Custom 1/3)");
  EXPECT_EQ(model5[3].text, "7 ml / 9 mm (Custom 2/3)");
  // Custom syringes take the types from 17 upwards: ID0 is 17, ID1 is 18, ID2 is 19.
  EXPECT_EQ(model5[3].type, 18);
  const auto model9 = ucn::FillSyringeList(9);
  std::vector<int> types;
  for (const auto& item : model9) types.push_back(item.type);
  // The order is that of the list, not of the type numbers: 16 stands between 5 and 6, and the
  // custom types close the list.
  EXPECT_THAT(types, ::testing::ElementsAre(5, 16, 6, 7, 17, 18, 19));
}

TEST_F(CatalogueTest, SyringeTexts) {
  // Slashes become line breaks, a slash at the end is dropped, and a text that starts with one
  // comes back unchanged. The first description gets a one-line form with the diameter instead.
  const struct {
    const char* description;
    const char* caption;
  } captions[] = {
      {"5 ml / 8 mm / 4 mm for HVX-2, 3 & 4", "  5 ml   (Diam. : 8 mm)"},
      {"4 ml", "4 ml"},
      {"", ""},
      {"/abc", "/abc"},
      {"5 ml / 8 mm", "5 ml\r\n8 mm"},
      {"5 ml /", "5 ml"},
      {"5 ml // x", "5 ml\r\n/ x"},
      {"7 ml / 9 / screw 2", "7 ml\r\n9\r\nscrew 2"},
      {"7 ml / 9 /", "7 ml\r\n9"},
  };
  for (const auto& c : captions)
    EXPECT_EQ(ucn::SyringeCaption(c.description), c.caption) << c.description;
  EXPECT_EQ(ucn::SyringeVolumeText("1.9 ml / 8 mm / 4 mm for HVX-300 & 400"), "1.9 ml");
  // The unit is matched in lower case only, so this text comes back whole.
  EXPECT_EQ(ucn::SyringeVolumeText("5 ML / 8 MM"), "5 ML / 8 MM");
}

TEST_F(CatalogueTest, SmallRoutines) {
  // Pairs of input and expected count: 1 drops to 0 and 2 rises to 3, while 0, 3 and the negative
  // counts tried here stay as they are.
  const std::pair<std::int32_t, std::int32_t> counts[] = {{1, 0}, {2, 3},   {3, 3},
                                                          {0, 0}, {-1, -1}, {-2, -2}};
  for (auto [in, out] : counts) {
    std::int32_t c = in;
    ucn::AdjustShortStepCount(c);
    EXPECT_EQ(c, out) << in;
  }
  int beeps = 0;
  // The handler captures the local counter by reference, so the previous one has to be put back
  // before this test returns.
  auto previous = platform::SetBeepHandler([&] { ++beeps; });
  const struct {
    std::int16_t key, allowed, result;
    int beeps;
  } keys[] = {{'5', 0, '5', 0},  {8, 0, 8, 0},   {'.', -1, '.', 0}, {'.', 0, 0, 1},
              {',', -1, ',', 0}, {',', 0, 0, 1}, {'a', -1, 0, 1}};
  for (const auto& k : keys) {
    beeps = 0;
    std::int16_t code = k.key;
    // The key code is changed in place: a refused key becomes 0 and beeps once. The second
    // argument admits "." and "," but has no effect on digits or backspace (8).
    ucn::FilterDecimalKey(code, k.allowed);
    EXPECT_EQ(code, k.result) << k.key;
    EXPECT_EQ(beeps, k.beeps) << k.key;
  }
  platform::SetBeepHandler(previous);
  ucn::PerPosition<std::int32_t> limits{0, -5, 200, 100};
  ucn::PerPosition<double> travels{0, 100, 150.5, 100};
  // Limits are held between 0 and the travel: -5 becomes 0, 200 is cut to 150.5 and stored as 150,
  // and 100, equal to its travel, stays.
  for (int i = 1; i <= 3; ++i) ucn::ClampVolumeLimit(i, limits, travels);
  EXPECT_EQ(limits[1], 0);
  EXPECT_EQ(limits[2], 150);
  EXPECT_EQ(limits[3], 100);
}

TEST_F(CatalogueTest, SpeedLimitsFollowTheMicrostepCount) {
  startUp();
  // A limit set by the user, which the change of microstep count below must overwrite.
  ucn::gSpeedMax[2] = 55;
  ucn::gMicrostepsPerTurn = 6400;
  ucn::RecomputeSyringeStepVolumes();
  ucn::ApplyMicrostepSpeedLimit();
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(ucn::gSpeedMax[i], 10) << i;
  EXPECT_NEAR(ucn::gSyringeTypes[0].ulPerMicrostep, 0.0314159f, 1e-6);
  ucn::gSpeedMax[2] = 55;
  // The count has not changed since the previous call, so nothing is reset this time.
  ucn::ApplyMicrostepSpeedLimit();
  EXPECT_EQ(ucn::gSpeedMax[2], 55) << "same count: the user's limit stays";
}

TEST_F(CatalogueTest, ApplySyringeTypesGuardsAZeroSpeedLimit) {
  startUp();
  // The limit is a divisor in the flow formula; a 0 has to give a flow of 0 rather than a division
  // by zero.
  ucn::gSpeedMax[1] = 0;
  ucn::ApplySyringeTypes();
  EXPECT_EQ(ucn::gPositionMaxFlow[1], 0);
  // Step volume over the shortest time per microstep: 0.0628319 µl / 30 µs is about 2.09 µl/ms.
  EXPECT_NEAR(ucn::gPositionMaxFlow[2], 0.0628319 * 1000 / 30, 1e-5);
}

TEST_F(CatalogueTest, DelayLineTexts) {
  writeIni("[UcnDevice]\r\nIndex=3\r\n");
  startUp();
  const struct {
    int list;
    std::int16_t k, line;
    const char* dot;
    const char* comma;
    std::int16_t kAfter, lineAfter;
  } cases[] = {
      {1, 0, 1, "No (0) 25.5", "No (0) 25,5", 0, 1},  // 0 + 23.7 + 1.8
      {1, 2, 2,
       "n\xB0"
       "2 (40) 63.8",
       "n\xB0"
       "2 (40) 63,8",
       2, 2},  // 35.8 + 28
      {1, 9, 0,
       "n\xB0"
       "7 (1000) 1027.1",
       "n\xB0"
       "7 (1000) 1027,1",
       7, 1},
      {1, -4, 3, "No (0) 31.7", "No (0) 31,7", 0, 2},  // 0 + 28 + 3.7
      {2, 0, 1,
       "n\xB0"
       "1 (7) 30.7",
       "n\xB0"
       "1 (7) 30,7",
       1, 1},
  };
  for (const auto& c : cases) {
    const ucn::DelayLineList& list = c.list == 1 ? ucn::gDelayLines.list1 : ucn::gDelayLines.list2;
    for (const char* mark : {".", ","}) {
      core::gDecimalSeparator = mark;
      std::int16_t k = c.k, line = c.line;
      // The windows show "." in every locale; the printed program takes the locale's mark.
      EXPECT_EQ(ucn::DelayLineText(list, k, line), c.dot);
      EXPECT_EQ(k, c.kAfter);
      EXPECT_EQ(line, c.lineAfter);
      // The call above may have corrected both indexes, so the second routine gets the original
      // ones again.
      k = c.k, line = c.line;
      EXPECT_EQ(ucn::DelayLinePrintText(list, k, line), *mark == '.' ? c.dot : c.comma);
      EXPECT_EQ(k, c.kAfter);
      EXPECT_EQ(line, c.lineAfter);
    }
  }
  // The separator is a global; it goes back to the point once the loop has left it at a comma.
  core::gDecimalSeparator = ".";
  std::int16_t k = 0, line = 1;
  EXPECT_NEAR(ucn::DelayLineVolume(ucn::gDelayLines.list1, k, line), 25.5, 1e-5);
}

}  // namespace
