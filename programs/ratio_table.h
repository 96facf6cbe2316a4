#pragma once
// Ratio mode: a mixing program given as ratios, extra volume steps, a total flow and a trigger
// time becomes a fixed five-phase push (alignment, three acceleration phases, steady phase) in
// whole motor steps, with the hard-stop and trigger points, a stop row, the alignment to whole
// mechanical steps and the opening row, written into the controller data table.

#include <array>
#include <cstdint>
#include <string>

#include "programs/ratio_table_ops.h"
#include "ucn/ucn_state.h"

namespace programs {

inline constexpr int kRatioPhases = 10;
using RatioStageTable = std::array<std::array<float, kRatioPhases + 1>, ucn::kMaxPositions + 2>;
using RatioRowTable = std::array<std::array<std::int32_t, ucn::kTableCols + 1>, kRatioPhases + 1>;

struct RatioPlan {
  std::int16_t lowSyringe = 0;
  std::int16_t fastSyringe = 0;
  std::array<float, 5> minVolume{}, shotVolume{}, roundedVolume{}, flow{};
  float totalFlow = 0;
  float steadyVolume = 0;
  std::array<std::int32_t, 5> stepPeriod{};
  std::array<float, 5> totalSteps{}, stepExcess{};
  std::int32_t syncLead = 0;
  RatioStageTable stageTab1{}, stageTab2{};
  RatioRowTable stageTab3{};
};

// The lowest syringe (smallest ratio above 0, the last of equal ones); 0 when none.
std::int16_t LowestRatioSyringe();
// The smallest volumes the ratios allow: the lowest-ratio syringe's least whole number of double
// steps that makes 10 or more, the other syringes' volumes in proportion to their ratios.
void ComputeMinimalVolumes(RatioPlan& plan);
// Volumes, fast syringe and flows, then the table; the table's flag.
bool ComputeRatioVolumes(RatioPlan& plan, bool* fluxLowered = nullptr);
// The table from the current volumes and flows; true when the program can run. fluxLowered is
// set when the total flow had to come down to what the fast syringe allows.
bool BuildRatioDataTable(RatioPlan& plan, bool* fluxLowered = nullptr);

// sequence.txt of a ratio build.
std::string RatioSequenceDumpText(const RatioPlan& plan);

// Advice on the read-outs of the ratio window: colour longs and tool tips.
inline constexpr std::int32_t kAdviceGreen = 0xC0FFC0;
inline constexpr std::int32_t kAdviceOrange = 0x80C0FF;
inline constexpr std::int32_t kAdviceRed = 0x0000FF;
struct Advice {
  std::int32_t color = kAdviceGreen;
  std::string tip;
};
struct RatioAdvice {
  std::array<std::string, 5> volumeText, flowText;
  std::array<Advice, 5> volume, flow;
  std::string totalVolumeText;
  float displayedVolume = 0;
  Advice total, maxFlow;
  std::string deadTimeText;
  bool ok = true;
};
RatioAdvice RatioAdviceFor(const RatioPlan& plan, bool ok);

// "10mM" with ratios 1 and 3 gives "2.5 mM" for syringe 1; the initial text is rewritten
// "10 mM". A text without a leading number is copied unchanged.
struct FinalConcentration {
  std::string initial, final;
};
FinalConcentration FinalConcentrationFor(const std::string& initial, int k);

// Shot length in whole seconds from the used table rows (at least 1).
std::int32_t RatioShotDuration();

}  // namespace programs
