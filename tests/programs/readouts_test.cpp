// The read-outs beside a phase program: phase panel, totals of rounded volumes, cuvette dead
// time, ageing times per delay line and the main window's captions.

#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "core/app_state.h"
#include "programs/program_files.h"
#include "programs/readouts.h"
#include "programs_fixture.h"
#include "tests/ucn/compiler_fixture.h"
#include "ucn/program_compiler.h"
#include "ucn/ucn_state.h"

namespace {

class ReadoutsTest : public fxtest::ProgramsTest {
 protected:
  void SetUp() override {
    ProgramsTest::SetUp();
    useModel(3);  // four syringes, two delay lines
    ucn::gHardStop = 0;
    ucn::gSelectedCuvette = 0;
    ucn::gCuvettes[0].deadVolume = 25;
    ucn::gCuvettes[0].name = "FC-15";
  }
  void phase(int p, std::vector<std::string> column) {
    for (std::size_t r = 0; r < column.size(); ++r) cells()[r + 1][p] = column[r];
  }
};

TEST_F(ReadoutsTest, PhasePanel) {
  phase(1, {"10", "37.5", "36.5", "", ""});
  phase(2, {"0", "50"});
  struct Case {
    int row, col;
    std::string volume, flow;
  };
  const Case cases[] = {
      {2, 1, " Volume : 37.5 \xB5l", " Flow Rate : 3.75 ml/s"},
      {1, 1, " Total Volume : 74 \xB5l", " Total Flow Rate : 7.4 ml/s"},
      {6, 1, " Total Volume : 74 \xB5l", " Total Flow Rate : 7.4 ml/s"},
      {2, 2, " Volume : * \xB5l", " Flow Rate : * ml/s"},
      {1, 2, " Total Volume : * \xB5l", " Total Flow Rate : * ml/s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row * 100 + c.col);
    const auto panel = programs::PhasePanelTexts(cells(), c.row, c.col, 6);
    EXPECT_EQ(panel.volume, c.volume);
    EXPECT_EQ(panel.flow, c.flow);
  }
  // The grid's columns, not the program's phases, are counted.
  EXPECT_EQ(programs::PhasePanelTexts(cells(), 1, 1, 6).phase, " Phase : 1/5");
}

// A cell of a program file that no count can hold (beyond the double range, or beyond what the
// controller takes) is refused by the compiler; the read-outs show "*" for it, as for a phase
// without a duration, never a number made of it: the phase panel, the totals, the cuvette's dead
// time and the ageing times.
TEST_F(ReadoutsTest, ACellNoCountCanHoldShowsAStar) {
  struct Case {
    int row;  // the cell of phase 1 written into the file
    const char* text;
    bool usable;
  };
  const Case cases[] = {
      {2, "1e400", false}, {2, "-1e400", false}, {2, "3e9", false},
      {1, "1e400", false}, {2, "40", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + ": " + c.text);
    phase(1, {"10", "37.5", "36.5", "", ""});
    phase(2, {"0", "10", "", "", ""});  // not run: phase 1 is the last that runs
    ucn::gMixingProgram.phaseCount = 2;
    std::string file = programs::PhaseProgramText(ucn::gMixingProgram, "1(1:2);", 5);
    const std::string from = c.row == 1 ? "PHASE 1\r\nDuration\t10\r\n" : "Syringe 1\t37.5\r\n";
    const std::string to = c.row == 1 ? "PHASE 1\r\nDuration\t" + std::string(c.text) + "\r\n"
                                      : "Syringe 1\t" + std::string(c.text) + "\r\n";
    const std::size_t at = file.find(from);
    ASSERT_NE(at, std::string::npos) << file;
    file.replace(at, from.size(), to);
    const programs::ProgramFileRead r = programs::ParseProgramFile(file, true, false);
    ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
    const ucn::PhaseCells& read = r.program.phaseCells;
    ASSERT_EQ(read[c.row][1], c.text);
    const auto panel = programs::PhasePanelTexts(read, 2, 1, 6);
    const auto total = programs::PhasePanelTexts(read, 1, 1, 6);
    const auto totals = programs::TotalVolumeTexts(read, 6);
    const std::string deadTime = programs::CuvetteDeadTimeText(read, 6);
    const programs::DelayLineTimes ageing = programs::DelayLineTimeTexts(read, 6, 1);
    if (c.usable) {
      EXPECT_EQ(panel.volume, " Volume : 40 \xB5l");
      EXPECT_EQ(totals[1], " 40");
      EXPECT_EQ(deadTime, "3.3 ms");  // 25 µl at (40 + 36) µl / 10 ms
      EXPECT_NE(ageing.dl1.find("ms"), std::string::npos);
      EXPECT_NE(ageing.dl1, "* ms");
      continue;
    }
    EXPECT_EQ(deadTime, "* ms");
    EXPECT_EQ(ageing.dl1, "* ms");
    EXPECT_EQ(ageing.dl2, "* ms");
    EXPECT_EQ(panel.volume, " Volume : * \xB5l");
    EXPECT_EQ(panel.flow, " Flow Rate : * ml/s");
    EXPECT_EQ(total.volume, " Total Volume : * \xB5l");
    EXPECT_EQ(total.flow, " Total Flow Rate : * ml/s");
    EXPECT_EQ(totals[1], " *");
    // Syringe 2 holds numbers: its total stands unless the phase's length is unknown.
    EXPECT_EQ(totals[2], c.row == 1 ? " *" : " 36");
  }
}

TEST_F(ReadoutsTest, TotalsCountRoundedVolumesOfTimedPhases) {
  phase(1, {"10", "37.5", "36.5"});
  phase(2, {"5", "-10"});
  phase(3, {"0", "1000"});  // no duration: not counted
  const auto t = programs::TotalVolumeTexts(cells(), 6);
  EXPECT_EQ(t[1], " 28");
  EXPECT_EQ(t[2], " 36");
  EXPECT_EQ(t[5], " 0");
}

TEST_F(ReadoutsTest, ModelFiveWasteRow) {
  useModel(5);
  programs::ResetProgramModel();
  phase(1, {"10", "10", "20", "30", "40", "Waste"});
  const auto panel = programs::PhasePanelTexts(cells(), 6, 1, 6);
  EXPECT_EQ(panel.volume, " Volume : -100 \xB5l");
  EXPECT_EQ(panel.flow, " Flow Rate : 10.0 ml/s");
  EXPECT_EQ(programs::TotalVolumeTexts(cells(), 6)[5], " -100");
}

// Whole numbers beyond single precision, in the totals, the phase panel and the waste row of
// model 5: what the cells hold, added whole.
TEST_F(ReadoutsTest, LargeWholeNumbersAddUpWhole) {
  phase(1, {"10", "16777217", "2147483647", "1"});
  phase(2, {"10", "1", "-2147483648", "16777217"});
  const auto t = programs::TotalVolumeTexts(cells(), 6);
  EXPECT_EQ(t[1], " 16777218");
  EXPECT_EQ(t[2], " -1");
  EXPECT_EQ(t[3], " 16777218");
  EXPECT_EQ(programs::PhasePanelTexts(cells(), 1, 1, 6).volume, " Total Volume : 2164260865 \xB5l");
  EXPECT_EQ(programs::PhasePanelTexts(cells(), 2, 1, 6).volume, " Volume : 16777217 \xB5l");

  useModel(5);
  programs::ResetProgramModel();
  phase(1, {"10", "16777217", "2", "0", "0", "Waste"});
  EXPECT_EQ(programs::TotalVolumeTexts(cells(), 6)[5], " -16777219");
  EXPECT_EQ(programs::PhasePanelTexts(cells(), 6, 1, 6).volume, " Volume : -16777219 \xB5l");
}

TEST_F(ReadoutsTest, CuvetteDeadTime) {
  struct Case {
    std::int16_t qlx;
    std::vector<std::string> lastPhase;
    std::string text;
  };
  const Case cases[] = {
      {0, {"10", "50", "50"}, "2.5 ms"},
      {-1, {"10", "50", "50"}, "4.0 ms"},
      {0, {"10", "100", "-100"}, "0.5 ms"},  // cancelling phase not active: the first one counts
      {0, {"10", "-50"}, "-5.0 ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    programs::ResetProgramModel();
    ucn::gUseQLXMixer = c.qlx;
    phase(1, {"1", "25", "25"});
    phase(2, c.lastPhase);
    EXPECT_EQ(programs::CuvetteDeadTimeText(cells(), 6), c.text);
  }
  programs::ResetProgramModel();
  EXPECT_EQ(programs::CuvetteDeadTimeText(cells(), 6), "");
}

TEST_F(ReadoutsTest, AgeingTimesPerDelayLine) {
  ucn::gDelayLine1 = 2;                  // 35.8 + 23.7 µl on model 3
  ucn::gDelayLine2 = 1;                  // 19.4 + 28 µl
  phase(1, {"10", "119", "0", "47.4"});  // the volumes count rounded: 119, 0, 47
  phase(2, {"10", "100", "-100"});
  phase(3, {"0", "10"});
  auto t = programs::DelayLineTimeTexts(cells(), 6, 1);
  EXPECT_EQ(t.dl1, "5.0 ms");  // 59.5 µl / 11.9 ml/s
  EXPECT_EQ(t.dl2, "2.9 ms");  // 47.4 µl / 16.6 ml/s
  t = programs::DelayLineTimeTexts(cells(), 6, 2);
  EXPECT_EQ(t.dl1, "0.0 ms");  // a cancelling phase is active here, its flow 0
  t = programs::DelayLineTimeTexts(cells(), 6, 3);
  EXPECT_EQ(t.dl1, "");  // after the last active phase
  ucn::gUseQLXMixer = -1;
  t = programs::DelayLineTimeTexts(cells(), 6, 1);
  EXPECT_EQ(t.dl2, "2.6 ms");  // 43.1 µl on a four-syringe model with the QLX mixer
  useModel(0);
  t = programs::DelayLineTimeTexts(cells(), 6, 1);
  EXPECT_TRUE(t.dl2Kept);
  EXPECT_EQ(t.dl1, "");
}

TEST_F(ReadoutsTest, MainWindowCaptions) {
  ucn::gDelayLine1 = 2;
  ucn::gDelayLine2 = 1;
  auto c = programs::MixerCaptionTexts(false);
  EXPECT_EQ(c.mixer, "HVX-4 /S");
  EXPECT_EQ(c.cuvette, "FC-15");
  EXPECT_EQ(c.dl1, "59.5");
  EXPECT_EQ(c.dl2, "47.4");
  EXPECT_EQ(programs::MixerCaptionTexts(true).cuvette, "");
  useModel(13);
  ucn::gPulseDelayVolume = 12.24f;
  c = programs::MixerCaptionTexts(false);
  EXPECT_EQ(c.dl1, "12.2");
  EXPECT_EQ(c.dl2, "");
  EXPECT_EQ(c.cuvette, "");
  useModel(10);
  ucn::gFreezeQuench = -1;
  ucn::gEjectionDelayLine = 2;
  EXPECT_EQ(programs::MixerCaptionTexts(false).edl, "edl: 41.6");
  core::gDecimalSeparator = ",";
  EXPECT_EQ(programs::MixerCaptionTexts(false).edl, "edl: 41.6");
}

// A cell that is not one plain number (a hand-edited or foreign program file) is read alike by
// the read-outs and by the compiler: the controller gets what the editor shows.
TEST_F(ReadoutsTest, ACellReadsTheSameInTheReadOutsAndTheCompiler) {
  struct Case {
    std::string duration, volume;
    const char* panelVolume;
    const char* panelFlow;
    std::int32_t micros, microsteps;
  };
  const Case cases[] = {
      {"15", "1 5", " Volume : 1 \xB5l", " Flow Rate : 0.0667 ml/s", 15000, 10},
      {"1 5", "10", " Volume : 10 \xB5l", " Flow Rate : 10.0 ml/s", 1000, 100},
      {" 20", "2,5 ul", " Volume : 2.5 \xB5l", " Flow Rate : 0.125 ml/s", 20000, 25},
      // A tab ends a number as a blank does, before it and inside it alike.
      {"15", "1\t5", " Volume : 1 \xB5l", " Flow Rate : 0.0667 ml/s", 15000, 10},
      {"1\t5", "10", " Volume : 10 \xB5l", " Flow Rate : 10.0 ml/s", 1000, 100},
      {"\t20", "\t2,5\t5", " Volume : 2.5 \xB5l", " Flow Rate : 0.125 ml/s", 20000, 25},
  };
  ucn::CompilerSettings s = fxtest::RoundCompilerSettings();
  s.mixerModel = 3;
  s.syringeCount = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration + " / " + c.volume);
    phase(1, {c.duration, c.volume, "", "", ""});
    const auto panel = programs::PhasePanelTexts(cells(), 2, 1, 2);
    EXPECT_EQ(panel.volume, c.panelVolume);
    EXPECT_EQ(panel.flow, c.panelFlow);
    auto table = std::make_unique<ucn::DataTable>();
    const ucn::CompilerResult r = ucn::CompileProgram(cells(), 9, 2, "1", s, *table);
    ASSERT_TRUE(r.ok) << (r.refusal ? r.refusal->text : "");
    ASSERT_EQ(r.stages.ucnTabBis.size(), 1u);
    EXPECT_EQ(r.stages.ucnTabBis[0][1], c.micros);
    EXPECT_EQ(r.stages.ucnTabBis[0][2], c.microsteps);
  }
}

}  // namespace
