// The program model: reset rows per mixer, phases inserted and removed, the typed-key rules of
// the cells and the locked durations of the quench-flow editor.

#include <gmock/gmock.h>

#include <limits>
#include <optional>

#include "comma_locale.h"
#include "core/app_state.h"
#include "programs_fixture.h"
#include "ucn/ucn_state.h"

namespace {

using programs::CellRole;

class ProgramModelTest : public fxtest::ProgramsTest {};

struct ResetCase {
  int model;
  std::int16_t hardStop;
  int rows;                         // grid rows, header included
  std::vector<std::string> column;  // rows 1..8 of a reset phase
  programs::ProgramForm editor;
};

TEST_F(ProgramModelTest, ResetFollowsTheMixer) {
  const ResetCase cases[] = {
      {1, -1, 6, {"", "", "", "", "Off", "Off", "", ""}, programs::ProgramForm::Prgstd},
      {1, 0, 7, {"", "", "", "", "Off", "Off", "", ""}, programs::ProgramForm::Prgstd},
      {2, 0, 7, {"", "", "", "", "Waste", "Off", "", ""}, programs::ProgramForm::Prgstd},
      {5, 0, 8, {"", "", "", "", "", "Waste", "Off", "Off"}, programs::ProgramForm::Prgstd},
      {13, 0, 6, {"", "", "", "On", "Off", "", "", ""}, programs::ProgramForm::Prgk400},
      {14, 0, 8, {"", "", "", "", "", "On", "Off", ""}, programs::ProgramForm::Prgk400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    useModel(c.model);
    ucn::gHardStop = c.hardStop;
    cells()[1][3] = "12";
    cells()[8][20] = "junk";
    ucn::gMixingProgram.phaseCount = 9;
    programs::ResetProgramModel();
    EXPECT_EQ(programs::PhaseGridRows(), c.rows);
    for (int p : {1, 3, 20})
      for (int r = 1; r <= 8; ++r) EXPECT_EQ(cells()[r][p], c.column[r - 1]) << r << "," << p;
    EXPECT_EQ(ucn::gMixingProgram.phaseCount, 5);
    EXPECT_EQ(ucn::gMixingProgram.driveSequence, "1(1:20)");
    EXPECT_EQ(programs::gProgramForm, c.editor);
  }
}

TEST_F(ProgramModelTest, RowCaptionsFollowHardStopSettings) {
  useModel(1);
  ucn::gHardStop = -1;
  EXPECT_EQ(programs::PhaseGridRows(), 6);
  EXPECT_EQ(programs::PhaseRowCaption(5), "Synchro 1");
  ucn::gHardStop = 0;
  ucn::gManualHardStop = -1;
  EXPECT_EQ(programs::PhaseRowCaption(6), "Sync. 2/HS");
  ucn::gManualHardStop = 0;
  EXPECT_EQ(programs::PhaseRowCaption(6), "Synchro 2");
  EXPECT_EQ(programs::PhaseRowCaption(2), "Syr. 1 (\xB5l)");
  useModel(5);
  EXPECT_EQ(programs::PhaseCellRole(6), CellRole::Valve);
  EXPECT_EQ(programs::PhaseCellRole(7), CellRole::OnOff);
  useModel(13);
  EXPECT_EQ(programs::PhaseRowCaption(4), "Lock");
  EXPECT_EQ(programs::PhaseCellRole(4), CellRole::Lock);
}

TEST_F(ProgramModelTest, InsertAndRemoveShiftPhases) {
  useModel(1);
  programs::ResetProgramModel();
  for (int p = 1; p <= 20; ++p) cells()[1][p] = std::to_string(p * 10);
  // Insert before phase 2 of a five-column grid: phases 2..5 move to 3..6.
  programs::InsertPhaseCells(cells(), 2, 6);
  EXPECT_EQ(cells()[1][1], "10");
  EXPECT_EQ(cells()[1][2], "");
  EXPECT_EQ(cells()[5][2], "Off");
  EXPECT_EQ(cells()[1][3], "20");
  EXPECT_EQ(cells()[1][6], "50");
  // Remove phase 3 (the old phase 2): the later ones move back, the last keeps its cells.
  programs::RemovePhaseCells(cells(), 3, 6);
  EXPECT_EQ(cells()[1][3], "30");
  EXPECT_EQ(cells()[1][5], "50");
  EXPECT_EQ(cells()[1][6], "50");
  // At 20 columns the last phase falls off; an out-of-range column changes nothing.
  programs::InsertPhaseCells(cells(), 20, 20);
  EXPECT_EQ(cells()[1][20], "");
  programs::InsertPhaseCells(cells(), 21, 25);
  programs::RemovePhaseCells(cells(), 0, 20);
  EXPECT_EQ(cells()[1][1], "10");
  // On the quench-flow editor the inserted phase is a locked reset phase.
  useModel(13);
  programs::InsertPhaseCells(cells(), 1, 6);
  EXPECT_EQ(cells()[4][1], "On");
  EXPECT_EQ(cells()[5][1], "Off");
}

TEST_F(ProgramModelTest, EditKeys) {
  struct Case {
    int key;
    std::string cell;
    bool minus;
    std::optional<std::string> start;
  };
  const Case cases[] = {
      {'1', "120", true, "1"},        {'.', "", true, "."},
      {8, "120", true, "12"},         {8, "", true, ""},
      {'-', "", true, "-"},           {'-', "12", true, "12"},
      {'-', "", false, std::nullopt}, {13, "7", true, "7"},
      {'a', "7", true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(programs::EditBoxStart(c.key, c.cell, c.minus), c.start);
  }
  // Typing 1 2 . 5 in the open box; a minus after digits is swallowed.
  std::string text = *programs::EditBoxStart('1', "", true);
  for (int key : {'2', '.', '5'}) text = *programs::EditBoxKey(key, text, true);
  EXPECT_EQ(text, "12.5");
  EXPECT_EQ(programs::EditBoxKey('-', text, true), text);
  EXPECT_EQ(programs::EditBoxKey('x', text, true), std::nullopt);
  EXPECT_EQ(programs::EditBoxKey('9', "12345678", true), "12345678");
  EXPECT_EQ(programs::OnOffByKey('o'), "On");
  EXPECT_EQ(programs::OnOffByKey(13), "Off");
  EXPECT_EQ(programs::ValveByKey('C'), "Collect");
  EXPECT_EQ(programs::TogglePhaseText("On", "On", "Off"), "Off");
  EXPECT_EQ(programs::TogglePhaseText("Off", "On", "Off"), "On");
  EXPECT_EQ(programs::TogglePhaseText("", "On", "Off"), "Off");
}

TEST_F(ProgramModelTest, LockedDurations) {
  struct Case {
    int model;
    std::vector<std::string> volumes;  // syringes 1..N
    float ageing, volume;
    std::string lock;
    std::optional<std::string> duration;
  };
  const Case cases[] = {
      {13, {"50", "200"}, 10, 100, "On", "5"},
      {14, {"10", "10", "20", "500"}, 20, 80, "On", "10"},
      {14, {"10", "10", "20", "500"}, 20, 80, "", "10"},  // empty lock counts as locked
      {13, {"0", "200"}, 10, 100, "On", ""},
      {13, {"50", "200"}, 10, 100, "Off", std::nullopt},
      {13, {"50", "200"}, 0, 100, "On", std::nullopt},
      {13, {"1", "0"}, 12.5f, 3, "On", "4.2"},
      {13, {"1,5", "0"}, 10, 3, "On", "5"},  // a volume typed with a comma
      // A volume single precision cannot hold locks no time (it gave an infinite one).
      {13, {"1e39", "0"}, 10, 3, "On", std::nullopt},
  };
  // The duration goes into the program file as it is: with "." whatever the user's mark.
  for (const bool comma : {false, true}) {
    std::optional<fxtest::CommaLocale> locale;
    if (comma) {
      locale.emplace();
      if (!locale->ok()) GTEST_SKIP() << fxtest::kNoCommaLocaleText;
      core::gDecimalSeparator = ",";
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(c.volumes[0] + " " + c.lock + (comma ? " comma" : ""));
      useModel(c.model);
      const int n = ucn::gSyringeCount;
      for (int k = 1; k <= n; ++k) cells()[k + 1][2] = c.volumes[k - 1];
      cells()[n + 2][2] = c.lock;
      EXPECT_EQ(programs::LockedPhaseDuration(cells(), 2, c.ageing, c.volume), c.duration);
    }
  }
  core::gDecimalSeparator = ".";
}

TEST(LeadingNumber, ReadsTheStartOfTheText) {
  EXPECT_EQ(programs::LeadingNumber("12.5ms"), 12.5);
  EXPECT_EQ(programs::LeadingNumber(" -3"), -3);
  EXPECT_EQ(programs::LeadingNumber("abc"), 0);
  EXPECT_EQ(programs::LeadingNumber("1,5"), 1);
  // Beyond the range of a double: an infinity of its sign, which every check refuses, never 0.
  EXPECT_EQ(programs::LeadingNumber("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(programs::LeadingNumber("-1e999"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(programs::LeadingNumber("1e-999"), 0);
}

}  // namespace
