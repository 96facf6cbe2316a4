// Ratio mode: volumes from the ratios, flows, the five-phase push in whole steps, hard-stop and
// trigger splits, stop row, alignment and opening row in the controller data table; the advice
// and the final concentrations.

#include <gmock/gmock.h>

#include <cmath>
#include <numeric>

#include "programs/ratio_table.h"
#include "programs_fixture.h"
#include "ucn/ucn_state.h"

namespace {

class RatioTableTest : public fxtest::ProgramsTest {
 protected:
  void SetUp() override {
    ProgramsTest::SetUp();
    useModel(0);  // two syringes
    // 20 mm syringes: 6.2832 µl per full step, 16 microsteps per full step.
    for (int k = 1; k <= 2; ++k) {
      ucn::gPositionFullStepVolume[k] = 6.2832f;
      ucn::gPositionStepVolume[k] = 6.2832f / 16;
      ucn::gPositionMaxFlow[k] = 5;
      ucn::gSpeedMax[k] = 10;
      ucn::gSpeedMin[k] = 100000;
    }
    ucn::gMicrostepsPerTurn = 3200;
    ucn::gTacc60 = 1667;
    ucn::gTimeOpenHardStop = 1000;
    ucn::gHardStopLead = 0;
    ucn::gUseSynchroOut = 0;
    prg().ratios = {0, 1, 1, 1, 1, 1};
    prg().nbStepsUp = 3;
    prg().fluxMaxTotal = 10;
    prg().startAtStop = -1;
    prg().timeBeforeStop = 0;
  }
  static ucn::MixingProgram& prg() { return ucn::gMixingProgram; }
  bool build() {
    programs::ComputeMinimalVolumes(plan);
    return programs::ComputeRatioVolumes(plan);
  }
  static std::vector<std::int32_t> column(int c) {
    std::vector<std::int32_t> v;
    for (int r = 1; r <= ucn::gUcnTableRowCount; ++r) v.push_back(ucn::UcnDataTable[r][c]);
    return v;
  }
  programs::RatioPlan plan;
};

TEST_F(RatioTableTest, VolumesAndFlows) {
  ASSERT_TRUE(build());
  EXPECT_EQ(plan.lowSyringe, 2);   // the last of equal ratios
  EXPECT_EQ(plan.fastSyringe, 1);  // the first of equal ones
  EXPECT_NEAR(plan.minVolume[1], 12.566, 1e-3);
  EXPECT_NEAR(plan.shotVolume[2], 50.27, 1e-2);
  EXPECT_FLOAT_EQ(plan.totalFlow, 10);
  // A total flow above what the fast syringe allows comes down to a multiple of 0.5.
  prg().fluxMaxTotal = 30;
  plan.totalFlow = 10;
  plan.flow = {0, 5, 5};
  bool lowered = false;
  programs::BuildRatioDataTable(plan, &lowered);
  EXPECT_TRUE(lowered);
  EXPECT_FLOAT_EQ(prg().fluxMaxTotal, 10);
  // A syringe that is not the lowest is rounded up to whole double full steps; the difference
  // is pushed in the alignment phase.
  prg().ratios = {0, 1.3f, 1, 1, 1, 1};
  ASSERT_TRUE(build());
  const float q = 2 * 6.2832f;
  EXPECT_NEAR(plan.shotVolume[1], 1.3f * plan.shotVolume[2], 1e-3);
  EXPECT_NEAR(std::fmod(plan.roundedVolume[1], q), 0, 1e-3);
  EXPECT_GT(plan.roundedVolume[1], plan.shotVolume[1]);
  EXPECT_NEAR(plan.stageTab1[1][1], plan.roundedVolume[1] - plan.shotVolume[1], 1e-4);
  prg().ratios = {0, 1, 1, 1, 1, 1};
  // A ratio of 0 does not move and is not the fast syringe.
  prg().ratios[1] = 0;
  ASSERT_TRUE(build());
  EXPECT_EQ(plan.fastSyringe, 2);
  EXPECT_EQ(plan.stepPeriod[1], 0);
  for (int r = 1; r <= ucn::gUcnTableRowCount; ++r) EXPECT_EQ(ucn::UcnDataTable[r][2], 0);
}

TEST_F(RatioTableTest, TriggerAtTheStopAndTheOpeningRow) {
  ASSERT_TRUE(build());
  const int R = ucn::gUcnTableRowCount;
  // Opening row: 1 s, no movement, hard stop open, trigger at its before level, power on.
  EXPECT_EQ(ucn::UcnDataTable[1][1], 1000000);
  EXPECT_EQ(ucn::UcnDataTable[1][2], 0);
  EXPECT_EQ(ucn::UcnDataTable[1][5], 0);
  EXPECT_EQ(ucn::UcnDataTable[1][6], 1);
  // Stop row: 20 ms, hard stop closed, trigger after.
  EXPECT_EQ(ucn::UcnDataTable[R][1], 20000);
  EXPECT_EQ(ucn::UcnDataTable[R][4], 1);
  EXPECT_EQ(ucn::UcnDataTable[R][5], 1);
  for (int r = 1; r < R; ++r) EXPECT_EQ(ucn::UcnDataTable[r][4], 0) << r;
  // Every syringe's travel is whole mechanical steps.
  for (int c : {2, 3}) {
    const auto v = column(c);
    EXPECT_EQ(std::accumulate(v.begin(), v.end(), 0) % 32, 0);
  }
  // With Synchro Out the levels swap.
  ucn::gUseSynchroOut = -1;
  ASSERT_TRUE(build());
  EXPECT_EQ(ucn::UcnDataTable[1][4], 1);
  EXPECT_EQ(ucn::UcnDataTable[ucn::gUcnTableRowCount][4], 0);
}

TEST_F(RatioTableTest, TriggerAndHardStopSplits) {
  prg().startAtStop = 0;
  prg().timeBeforeStop = 5;
  ASSERT_TRUE(build());
  const auto durations = column(1);
  const auto trigger = column(4);
  const int R = ucn::gUcnTableRowCount;
  // ... steady part, the last 5 ms, then a 15 ms stop row; the trigger rises at the 5 ms row.
  EXPECT_EQ(durations[R - 1], 15000);
  EXPECT_EQ(durations[R - 2], 5000);
  EXPECT_EQ(trigger[R - 2], 1);
  EXPECT_EQ(trigger[R - 3], 0);
  // A hard-stop lead above 32.767 ms is placed in 32-bit µs: it closes before the last 40 ms.
  prg().startAtStop = -1;
  ucn::gHardStopLead = 40;
  prg().nbStepsUp = 60;
  ASSERT_TRUE(build());
  std::int64_t closedBeforeStop = 0;
  for (int r = 1; r < ucn::gUcnTableRowCount; ++r)
    if (ucn::UcnDataTable[r][5] == 1) closedBeforeStop += ucn::UcnDataTable[r][1];
  EXPECT_EQ(closedBeforeStop, 40000);
  // A trigger long before the first movement: a wait row with the after level follows the
  // opening row.
  ucn::gHardStopLead = 0;
  prg().nbStepsUp = 3;
  prg().startAtStop = 0;
  prg().timeBeforeStop = 99;
  ASSERT_TRUE(build());
  EXPECT_GT(plan.syncLead, 300);
  EXPECT_EQ(ucn::UcnDataTable[2][1], plan.syncLead);
  EXPECT_EQ(ucn::UcnDataTable[2][4], 1);
  EXPECT_EQ(ucn::UcnDataTable[1][4], 0);
}

TEST_F(RatioTableTest, UnusablePrograms) {
  // Too small a volume for the ramps: negative steady phase.
  prg().nbStepsUp = 0;
  ucn::gPositionMaxFlow[1] = ucn::gPositionMaxFlow[2] = 20;
  prg().fluxMaxTotal = 40;
  EXPECT_FALSE(build());
  // A steady step period out of range.
  SetUp();
  ucn::gSpeedMin[1] = 5;
  EXPECT_FALSE(build());
  const auto advice = programs::RatioAdviceFor(plan, false);
  EXPECT_EQ(advice.flow[1].tip, "Flow rate is too low");
  EXPECT_FALSE(advice.ok);
}

TEST_F(RatioTableTest, AdviceAndConcentrations) {
  ucn::gCuvettes[0].deadVolume = 20;
  ucn::gCuvettes[0].defaultTotalFlow = 15;
  ucn::gSelectedCuvette = 0;
  ASSERT_TRUE(build());
  auto a = programs::RatioAdviceFor(plan, true);
  EXPECT_EQ(a.volumeText[1], "50");
  EXPECT_EQ(a.volume[1].color, programs::kAdviceGreen);
  EXPECT_EQ(a.totalVolumeText, "100");
  EXPECT_EQ(a.flowText[1], "5.00");
  EXPECT_EQ(a.deadTimeText, "2.0 ms");
  EXPECT_EQ(a.maxFlow.tip, "OK");
  prg().fluxMaxTotal = 0.7f;
  a = programs::RatioAdviceFor(plan, true);
  EXPECT_EQ(a.maxFlow.tip, "Flow rate too low for correct mixing");
  prg().ratios = {0, 1, 3, 1, 1, 1};
  auto c = programs::FinalConcentrationFor("10mM", 1);
  EXPECT_EQ(c.final, "2.5 mM");
  EXPECT_EQ(c.initial, "10 mM");
  EXPECT_EQ(programs::FinalConcentrationFor("1,5 uM", 2).final, "1.125 uM");
  EXPECT_EQ(programs::FinalConcentrationFor("buffer", 1).final, "buffer");
  EXPECT_EQ(programs::FinalConcentrationFor("  ", 1).final, "");
}

TEST_F(RatioTableTest, DumpNamesEveryStage) {
  ASSERT_TRUE(build());
  const std::string dump = programs::RatioSequenceDumpText(plan);
  for (const char* part : {"Low Syringue : 2", "Fast syringe : 1", " UCNtab1 ", " UCNtab3 ",
                           "Synchro to add before : ", " UCNdatatable "})
    EXPECT_NE(dump.find(part), std::string::npos) << part;
}

// The durations of both stages and the microsteps of UCNtab2 are written like the volumes of
// UCNtab1: rounded, with no ".0" on a whole number.
TEST_F(RatioTableTest, DumpWritesStageNumbersWithoutTrailingZeros) {
  ASSERT_TRUE(build());
  const std::string dump = programs::RatioSequenceDumpText(plan);
  auto stageLines = [&](const std::string& title) {
    const std::size_t at = dump.find(title);
    EXPECT_NE(at, std::string::npos) << title;
    std::vector<std::string> lines;
    std::size_t from = dump.find("\r\n", at) + 2;
    for (int i = 0; i < 3; ++i) {  // time, Syr1, Syr2
      const std::size_t end = dump.find("\r\n", from);
      lines.push_back(dump.substr(from, end - from));
      from = end + 2;
    }
    return lines;
  };
  for (const char* title : {" UCNtab1 ", " UCNtab2 "}) {
    const std::vector<std::string> lines = stageLines(title);
    EXPECT_EQ(lines[0].rfind("time\t0\t1667\t1667\t1667\t", 0), 0u) << title << lines[0];
    for (const std::string& line : lines) {
      std::size_t field = line.find('\t');
      while (field != std::string::npos) {
        const std::size_t next = line.find('\t', field + 1);
        const std::string value = line.substr(
            field + 1, next == std::string::npos ? std::string::npos : next - field - 1);
        EXPECT_FALSE(value.size() > 2 && value.compare(value.size() - 2, 2, ".0") == 0)
            << title << line;
        field = next;
      }
    }
  }
  const std::vector<std::string> steps = stageLines(" UCNtab2 ");
  const std::string expected = "Syr1\t0\t" + std::to_string(std::lrint(plan.stageTab2[1][2]));
  EXPECT_EQ(steps[1].rfind(expected, 0), 0u) << steps[1];
}

}  // namespace
