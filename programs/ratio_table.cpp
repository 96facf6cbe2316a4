/*
 * Turns the ratio program into controller rows, then produces the texts and colours that judge the
 * result. A RatioPlan goes through ComputeMinimalVolumes and then ComputeRatioVolumes, which ends
 * in BuildRatioDataTable; the order matters because each step reads plan fields set by the one
 * before. The build works first in µl, then in microsteps, then in rows with output columns, and
 * writes ucn::UcnDataTable and its row count. The duration, dump and advice functions afterwards
 * read the plan, the table or both. The build may also lower the program's own total flow.
 */
#include "programs/ratio_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "programs/program_model.h"
#include "ucn/ucn_state.h"

namespace programs {

namespace {

// Held to 1..4 so that loops from 1 to n() stay inside the five-element arrays of RatioPlan, whose
// element 0 is no syringe.
int n() {
  return std::clamp<int>(ucn::gSyringeCount, 1, 4);
}

ucn::MixingProgram& prg() {
  return ucn::gMixingProgram;
}

// Limits the value to the 32-bit range before the cast, which would be undefined for a larger
// double.
std::int32_t rounded(double v) {
  return static_cast<std::int32_t>(std::clamp(core::RoundHalfEven(v), -2147483648.0, 2147483647.0));
}

// The walk back from row R: i is the row before the last one added, split the sum past the
// target.
void walkBack(const RatioRowTable& t, int R, std::int32_t target, int& i, std::int64_t& sum) {
  // On return the target point lies in row i + 1, sum - target after that row's start. With a last
  // row of 100000 µs and a target of 30000, i is R - 1 and the point is 70000 µs into row R. When
  // the rows together are shorter than the target, i ends at 0 and sum stays below it.
  i = R;
  sum = 0;
  do {
    sum += t[i][1];
    --i;
  } while (sum < target && i >= 1);
}

// Rounded to one decimal and written like r3: "1667", "8333.3".
std::string r1(double v) {
  return core::VbDoubleText(core::RoundHalfEven(v * 10) / 10);
}

std::string r3(double v) {
  return core::VbDoubleText(core::RoundHalfEven(v * 1000) / 1000);
}

}  // namespace

// Ratios 2, 1, 0, 1 give 4: the zero is skipped and the <= lets a later equal ratio win.
std::int16_t LowestRatioSyringe() {
  std::int16_t low = 0;
  float best = 0;
  for (int k = 1; k <= n(); ++k) {
    const float r = prg().ratios[k];
    if (r > 0 && (low == 0 || r <= best)) {
      low = static_cast<std::int16_t>(k);
      best = r;
    }
  }
  return low;
}

// A double step of 3 needs four of them to reach 10, so the lowest syringe gets 12; with ratios 1
// and 3 the other gets 36. Without a positive ratio the volumes stay as they were.
void ComputeMinimalVolumes(RatioPlan& plan) {
  plan.lowSyringe = LowestRatioSyringe();
  const int low = plan.lowSyringe;
  if (low == 0) return;
  const float step2 = 2 * ucn::gPositionFullStepVolume[low];
  float v = step2;
  // A zero step volume would keep the search below from ever reaching 10.
  if (step2 > 0) {
    int i = 1;
    while (step2 * static_cast<float>(i) < 10) ++i;
    v = step2 * static_cast<float>(i);
  }
  plan.minVolume[low] = v;
  for (int k = 1; k <= n(); ++k)
    plan.minVolume[k] = plan.minVolume[low] * prg().ratios[k] / prg().ratios[low];
}

// Needs lowSyringe and minVolume from ComputeMinimalVolumes. Each unit of nbStepsUp adds one
// double step to the lowest syringe, and the others follow by ratio, so the shot keeps its
// proportions.
bool ComputeRatioVolumes(RatioPlan& plan, bool* fluxLowered) {
  const int low = plan.lowSyringe;
  if (low == 0) return false;
  plan.shotVolume[low] =
      prg().nbStepsUp * ucn::gPositionFullStepVolume[low] * 2 + plan.minVolume[low];
  for (int k = 1; k <= n(); ++k)
    plan.shotVolume[k] = plan.shotVolume[low] * prg().ratios[k] / prg().ratios[low];
  float best = 0;
  plan.fastSyringe = 0;
  // The fast syringe is the one that must make the most microsteps for its share, not the one with
  // the largest ratio: ratios 1 and 4 with step volumes 0.1 and 0.5 give 10 and 8, so the first is
  // fast. It reaches its flow limit first, and the other flows are scaled from that limit.
  for (int k = 1; k <= n(); ++k) {
    if (ucn::gPositionStepVolume[k] <= 0) continue;
    const float v = prg().ratios[k] / ucn::gPositionStepVolume[k];
    if (v > best) {
      best = v;
      plan.fastSyringe = static_cast<std::int16_t>(k);
    }
  }
  const int fast = plan.fastSyringe;
  if (fast == 0) return false;
  plan.flow[fast] = static_cast<float>(ucn::gPositionMaxFlow[fast]);
  plan.totalFlow = 0;
  for (int k = 1; k <= n(); ++k) {
    plan.flow[k] = plan.flow[fast] * prg().ratios[k] / prg().ratios[fast];
    plan.totalFlow += plan.flow[k];
  }
  return BuildRatioDataTable(plan, fluxLowered);
}

// Rescales plan.flow and plan.totalFlow in place, so a repeated call with the same fluxMaxTotal
// leaves them alone. The early return leaves the controller table untouched.
bool BuildRatioDataTable(RatioPlan& plan, bool* fluxLowered) {
  const int low = plan.lowSyringe;
  const int fast = plan.fastSyringe;
  if (low == 0 || fast == 0 || plan.totalFlow <= 0) return false;
  bool ok = true;
  const int N = n();
  if (prg().fluxMaxTotal != plan.totalFlow) {
    // With flows 8 and 2 and a limit of 8 on the fast syringe, a requested total of 12 would need
    // 9.6 from it. The request is then replaced in the program itself, before the flows are scaled
    // to it.
    if (prg().fluxMaxTotal > plan.totalFlow &&
        static_cast<float>(ucn::gPositionMaxFlow[fast]) <
            prg().fluxMaxTotal * plan.flow[fast] / plan.totalFlow) {
      prg().fluxMaxTotal = core::RoundDownToHalf(plan.totalFlow);
      if (fluxLowered) *fluxLowered = true;
    }
    for (int k = 1; k <= N; ++k) plan.flow[k] = prg().fluxMaxTotal * plan.flow[k] / plan.totalFlow;
    plan.totalFlow = prg().fluxMaxTotal;
  }
  // The five phases in stageTab1 (row 0 their durations, row k the volumes of syringe k): the
  // excess of a volume rounded up to whole double steps, three ramps of tacc at 30, 60 and 80 % of
  // the flow, and the steady rest of the shot.
  auto& t1 = plan.stageTab1;
  t1 = {};
  const float tacc = static_cast<float>(ucn::gTacc60);
  t1[0][1] = 0;
  for (int p = 2; p <= 4; ++p) t1[0][p] = tacc;
  plan.steadyVolume = 0;
  for (int k = 1; k <= N; ++k) {
    if (prg().ratios[k] <= 0) {
      plan.roundedVolume[k] = 0;
      continue;
    }
    // Flow in ml/s times µs, divided by 1000, gives µl. A flow of 2 with ramps of 10000 µs uses 6,
    // 12 and 16 µl; of a 100 µl shot, 66 remain for the steady phase. A shot too small for its
    // ramps leaves a negative rest, which rejects the program below.
    const float f = plan.flow[k];
    t1[k][2] = f * 0.3f * tacc / 1000;
    t1[k][3] = f * 0.6f * tacc / 1000;
    t1[k][4] = f * 0.8f * tacc / 1000;
    t1[k][5] = plan.shotVolume[k] - t1[k][2] - t1[k][3] - t1[k][4];
    // The lowest syringe's shot is already built from whole double steps, so it has no excess to
    // round.
    if (k == low) {
      plan.roundedVolume[k] = plan.shotVolume[k];
    } else {
      const float q = 2 * ucn::gPositionFullStepVolume[k];
      // For a double step of 3 and a shot of 37, J is 12, the rounded volume 39, and the excess of
      // 2 goes into the alignment phase. The tolerance keeps float noise just above a multiple
      // from adding a whole double step.
      const float J = q > 0 ? std::floor(plan.shotVolume[k] / q) : 0;
      if (q <= 0 || std::fabs(q * J - plan.shotVolume[k]) <= 0.01f) {
        plan.roundedVolume[k] = plan.shotVolume[k];
      } else {
        plan.roundedVolume[k] = q * (J + 1);
        t1[k][1] = plan.roundedVolume[k] - plan.shotVolume[k];
      }
    }
    plan.steadyVolume += t1[k][5];
  }
  // The lowest syringe times the steady phase for all of them: 66 µl at 2 ml/s last 33000 µs. The
  // -1 makes the check below fail when there is no flow to divide by.
  t1[0][5] = plan.flow[low] > 0 ? t1[low][5] / plan.flow[low] * 1000 : -1;
  for (int k = 0; k <= N; ++k)
    if (t1[k][5] < 0) ok = false;
  // Row 0 of the stage tables holds the durations (the data model's row 1).
  auto& t2 = plan.stageTab2;
  // stageTab3 is turned round against the other two: its first index is the row in time. Column 1
  // is the duration, columns 2 to N + 1 the syringes, then come trigger (N + 2), hard stop (N + 3)
  // and supply (N + 4).
  auto& t3 = plan.stageTab3;
  t2 = {};
  t3 = {};
  plan.stepPeriod = {};
  if (ok) {
    for (int p = 1; p <= 5; ++p) {
      t2[0][p] = t1[0][p];
      t3[p][1] = rounded(t1[0][p]);
      for (int k = 1; k <= N; ++k) {
        const float sv = ucn::gPositionStepVolume[k];
        t2[k][p] = sv > 0 ? static_cast<float>(rounded(t1[k][p] / sv)) : 0;
        t3[p][k + 1] = static_cast<std::int32_t>(t2[k][p]);
      }
    }
    int R = 5;
    ucn::gUcnTableRowCount = 5;
    for (int k = 1; k <= N; ++k) {
      if (t3[5][k + 1] == 0) continue;
      // Time per microstep in the steady phase: 33000 µs for 660 microsteps give 50 µs. The limits
      // are periods too, so gSpeedMax is the lower bound and gSpeedMin the upper one.
      plan.stepPeriod[k] = rounded(static_cast<double>(t3[5][1]) / t3[5][k + 1]);
      if (plan.stepPeriod[k] < ucn::gSpeedMax[k] || plan.stepPeriod[k] > ucn::gSpeedMin[k])
        ok = false;
    }
    if (ok) {
      const std::int32_t before = ucn::gUseSynchroOut != 0 ? 1 : 0;
      const std::int32_t after = 1 - before;
      // Hard stop, placed in 32-bit µs.
      int h = R + 1;
      // h becomes the first row with the hard-stop output on; R + 1 means none of the push rows. A
      // lead of 30 ms in a steady row of 100000 µs splits it into 70000 and 30000, and h is the
      // second piece.
      if (ucn::gHardStopLead != 0) {
        const std::int32_t target = rounded(static_cast<double>(ucn::gHardStopLead) * 1000);
        int i = 0;
        std::int64_t sum = 0;
        walkBack(t3, R, target, i, sum);
        const std::int64_t split = sum - target;
        // A split that would leave a piece under 300 µs is not made; the switching point moves to
        // the nearer row boundary instead. A lead longer than the whole push also lands here, with
        // h = 1.
        if (split < 300) {
          h = i + 1;
        } else if (target - sum + t3[i + 1][1] < 300) {
          h = i + 2;
        } else {
          split_phase(t3, i + 1, static_cast<float>(split), R);
          ++R;
          h = i + 2;
        }
      }
      for (int r = 1; r <= R; ++r) {
        t3[r][N + 3] = r >= h ? 1 : 0;
        t3[r][N + 4] = 1;
        t3[r][N + 2] = 1;
      }
      // Trigger.
      plan.syncLead = 0;
      std::int32_t w = 0;
      int g = R + 1;
      // g is the first row after the trigger. With startAtStop, or no time set, it stays at R + 1,
      // so the trigger changes with the stop row added below.
      if (prg().startAtStop == 0 && prg().timeBeforeStop != 0) {
        w = prg().timeBeforeStop * 1000;
        int i = 0;
        std::int64_t sum = 0;
        walkBack(t3, R, w, i, sum);
        const std::int64_t split = sum - w;
        // The trigger is due before the push begins, and syncLead keeps the missing time for a
        // waiting row: 60 ms before the stop of a 50 ms push gives 10000 µs.
        if (split < 0) {
          if (-split >= 300) plan.syncLead = static_cast<std::int32_t>(-split);
          g = 1;
        } else if (split < 300) {
          g = i + 1;
        } else if (w - sum + t3[i + 1][1] < 300) {
          g = i + 2;
        } else {
          split_phase(t3, i + 1, static_cast<float>(split), R);
          ++R;
          g = i + 2;
        }
      }
      for (int r = 1; r <= R; ++r) t3[r][N + 2] = r < g ? before : after;
      // The stop row, without steps, brings the time after the trigger to 20 ms: with w at 5000 it
      // lasts 15000 µs. The limit of 19700 keeps this row longer than 300 µs. Insert_Phase raises
      // R itself, so R is the new row afterwards.
      if (w < 19700) {
        int pos = R;
        Insert_Phase(t3, pos, 1, R);
        t3[R][1] = 20000 - w;
        t3[R][N + 2] = after;
        t3[R][N + 3] = 1;
        t3[R][N + 4] = t3[R - 1][N + 4];
      }
      // The data table.
      auto& dt = ucn::UcnDataTable;
      // Rows past the end are cleared as well, since the waiting and opening rows below can still
      // lengthen the table.
      for (int r = 1; r <= R + 3 && r <= ucn::kTableRows; ++r) dt[r] = {};
      for (int r = 1; r <= R; ++r) {
        for (int c = 1; c <= N + 4; ++c) dt[r][c] = t3[r][c];
        // After this a syringe cell is either 0 or at least 3 microsteps; the totals are taken
        // only afterwards, so the alignment makes up for the change.
        for (int k = 1; k <= N; ++k) {
          if (dt[r][k + 1] == 1)
            dt[r][k + 1] = 0;
          else if (dt[r][k + 1] == 2)
            dt[r][k + 1] = 3;
        }
      }
      // Alignment to whole mechanical steps.
      for (int k = 1; k <= N; ++k) {
        std::int64_t total = 0;
        for (int r = 1; r <= R; ++r) total += dt[r][k + 1];
        plan.totalSteps[k] = static_cast<float>(total);
        // The distance to the nearest multiple of 32, from -16 to 16. A total of 1000 is 8 above
        // 992, so row 4 loses 8; a total of 1010 is 14 short of 1024, so row 4 gains 14.
        plan.stepExcess[k] = static_cast<float>(
            total - 32 * static_cast<std::int64_t>(core::RoundHalfEven(total / 32.0)));
        const std::int32_t excess = static_cast<std::int32_t>(plan.stepExcess[k]);
        if (excess == 0) continue;
        if (dt[4][k + 1] - excess > 2) {
          dt[4][k + 1] -= excess;
        } else {
          dt[1][k + 1] = 2 * ucn::gMicrostepsPerTurn / 200 - excess;
        }
      }
      std::int64_t D = 0;
      for (int k = 1; k <= N; ++k) D += dt[1][k + 1];
      if (D != 0) {
        std::int64_t C = 0;
        int paceRow = 0;
        for (int r = 2; r <= 5 && C == 0; ++r) {
          C = 0;
          for (int k = 1; k <= N; ++k) C += dt[r][k + 1];
          paceRow = r;
        }
        if (C == 0) {
          ok = false;  // no later row moves: the alignment row cannot be timed
        } else {
          // The alignment row runs at the combined step rate of the first later row that moves: 40
          // microsteps against 800 in 10000 µs take 500 µs.
          dt[1][1] =
              std::max<std::int32_t>(300, rounded(static_cast<double>(D) * dt[paceRow][1] / C));
          // j ends on the syringe with the fewest microsteps above 0 in this row, the slowest one.
          // If its period exceeds gSpeedMin the row is shortened: 4 microsteps in 500 µs with a
          // limit of 100 become 399 µs.
          int j = 1;
          for (int k = 1; k <= N; ++k) {
            if (dt[1][j + 1] == 0 || (dt[1][k + 1] != 0 && dt[1][k + 1] < dt[1][j + 1])) j = k;
          }
          const std::int32_t m = dt[1][j + 1];
          if (m != 0 && dt[1][1] / m > ucn::gSpeedMin[j]) dt[1][1] = m * ucn::gSpeedMin[j] - 1;
        }
      }
      if (ok) {
        // The alignment row already delays the push, so its time comes off the wait still needed.
        // An alignment row of no length is removed instead.
        if (dt[1][1] != 0) {
          plan.syncLead -= dt[1][1];
        } else {
          for (int r = 1; r < R; ++r) dt[r] = dt[r + 1];
          dt[R] = {};
          --R;
        }
        if (plan.syncLead > 300) {
          // A split at 0 puts a row without steps in front and leaves the movement in row 2. The
          // trigger has its after level from this row on, because the wait is counted from the
          // trigger. split_phase takes the row count by value, so R is raised here.
          split_phase(dt, 1, 0, R);
          dt[1][1] = plan.syncLead;
          dt[1][N + 3] = 0;
          dt[1][N + 4] = 1;
          dt[1][N + 2] = after;
          dt[2][N + 2] = after;
          ++R;
        }
        // The opening row goes in last so that it stays first in the table; the trigger is still
        // at its before level and the hard stop off.
        split_phase(dt, 1, 0, R);
        dt[1][1] = rounded(static_cast<double>(ucn::gTimeOpenHardStop) * 1000);
        dt[1][N + 3] = 0;
        dt[1][N + 2] = before;
        dt[1][N + 4] = 1;
        ++R;
        ucn::gUcnTableRowCount = static_cast<std::int16_t>(R);
      }
    }
  }
  return ok;
}

std::int32_t RatioShotDuration() {
  // Rows are rounded to whole milliseconds one by one before they are added: 20000 and 33400 µs
  // count as 20 + 33 = 53 ms, which then shows as the minimum of 1 s.
  double ms = 0;
  for (int r = 1; r <= ucn::gUcnTableRowCount && r <= ucn::kTableRows; ++r)
    ms += core::RoundHalfEven(ucn::UcnDataTable[r][1] / 1000.0);
  return std::max<std::int32_t>(1, rounded(ms / 1000));
}

std::string RatioSequenceDumpText(const RatioPlan& plan) {
  const int N = n();
  const std::string eol = "\r\n";
  std::string out;
  for (int k = 1; k <= N; ++k) {
    const int t = std::clamp<int>(ucn::gSyringeAtPosition[k], 0, ucn::kSyringeSlots - 1);
    out += "syr" + std::to_string(k) + ": " + ucn::gSyringeTypes[t].description + " " + eol;
  }
  out += eol + "     \xB5l/\xB5step  \xB5l/step flow max" + eol;
  for (int k = 1; k <= N; ++k)
    out += "syr" + std::to_string(k) + ": " + r3(ucn::gPositionStepVolume[k]) + "\t" +
           r3(ucn::gPositionFullStepVolume[k]) + "\t" + r3(ucn::gPositionMaxFlow[k]) + eol;
  out += eol + "       Ratio  Vol Quant Volume+ Flow    Total stp mec" + eol;
  for (int k = 1; k <= N; ++k) {
    const float fs = ucn::gPositionFullStepVolume[k];
    out += "Syr" + std::to_string(k) + "\t" + r3(prg().ratios[k]) + "\t" + r3(plan.minVolume[k]) +
           "\t" + r3(plan.shotVolume[k]) + "\t" + r3(plan.flow[k]) + "\t" +
           r3(plan.roundedVolume[k]) + "\t" + r3(fs > 0 ? plan.roundedVolume[k] / fs : 0) + eol;
  }
  out += eol + "Low Syringue : " + std::to_string(plan.lowSyringe) + eol;
  out += "Num step sup : " + std::to_string(prg().nbStepsUp) + eol;
  out += "Fast syringe : " + std::to_string(plan.fastSyringe) + eol;
  auto stage = [&](const RatioStageTable& t, const char* title, bool steps) {
    out += eol + title + eol + "time";
    for (int p = 1; p <= 5; ++p) out += "\t" + r1(t[0][p]);
    out += eol;
    for (int k = 1; k <= N; ++k) {
      out += "Syr" + std::to_string(k);
      for (int p = 1; p <= 5; ++p) out += "\t" + (steps ? r1(t[k][p]) : r3(t[k][p]));
      out += eol;
    }
  };
  stage(plan.stageTab1, " UCNtab1 : time in \xB5s , volume in \xB5l", false);
  stage(plan.stageTab2, " UCNtab2 : time in \xB5s , volume in \xB5step", true);
  auto label = [N](int l) {
    if (l <= N) return "Syr" + std::to_string(l);
    return std::string(l == N + 1 ? "Trig" : l == N + 2 ? "H/S" : "Alim");
  };
  out += eol + " UCNtab3 : time in \xB5s , volume in \xB5step" + eol + "time";
  // Prints the whole working table, unused rows as zeros, whereas the controller table further
  // down is cut to its used rows.
  for (int p = 1; p <= kRatioPhases; ++p) out += "\t" + std::to_string(plan.stageTab3[p][1]);
  out += eol;
  for (int l = 1; l <= N + 3; ++l) {
    out += label(l);
    for (int p = 1; p <= kRatioPhases; ++p) out += "\t" + std::to_string(plan.stageTab3[p][l + 1]);
    out += eol;
  }
  out += eol;
  for (int k = 1; k <= N; ++k)
    out += "Syr" + std::to_string(k) + "\t  total : " + core::VbSingleText(plan.totalSteps[k]) +
           "\tdiff/pas meca : " + core::VbSingleText(plan.stepExcess[k]) + eol;
  out += eol + "Synchro to add before : " + std::to_string(plan.syncLead) + eol;
  const int rows = std::clamp<int>(ucn::gUcnTableRowCount, 0, ucn::kTableRows);
  out += eol + " UCNdatatable : time in \xB5s , volume in \xB5step" + eol + "time";
  for (int r = 1; r <= rows; ++r) out += "\t" + std::to_string(ucn::UcnDataTable[r][1]);
  out += eol;
  for (int l = 1; l <= N + 3; ++l) {
    out += label(l);
    for (int r = 1; r <= rows; ++r) out += "\t" + std::to_string(ucn::UcnDataTable[r][l + 1]);
    out += eol;
  }
  return out;
}

// Starts from the build's flag; a red verdict on a syringe or on the total volume clears it,
// orange ones and the maximum-flow advice do not.
RatioAdvice RatioAdviceFor(const RatioPlan& plan, bool ok) {
  RatioAdvice a;
  a.ok = ok;
  for (int k = 1; k <= n(); ++k) {
    const int t = std::clamp<int>(ucn::gSyringeAtPosition[k], 0, ucn::kSyringeSlots - 1);
    const double D = ucn::gSyringeTypes[t].diameter;
    // The rounded volume is what gets judged, so 9.6 counts as 10 and is orange, not red.
    const double v = core::RoundHalfEven(plan.roundedVolume[k]);
    a.volumeText[k] = core::ShownNumber(v, "0");
    if (prg().ratios[k] == 0) {
      a.volume[k] = {kAdviceGreen, ""};
    } else if (v >= 20) {
      a.volume[k] = {kAdviceGreen, "OK"};
    } else if (v >= 10) {
      a.volume[k] = {kAdviceOrange, "Syringe volume may be unsufficient for washing of mixer"};
    } else {
      a.volume[k] = {kAdviceRed, "Syringe volume too low"};
      a.ok = false;
    }
    a.displayedVolume += static_cast<float>(v);
    const double f = core::RoundHalfEven(plan.flow[k] * 100.0) / 100;
    a.flowText[k] = f == 0 ? "0" : core::ShownNumber(f, "0.00");
    if (prg().ratios[k] == 0) {
      a.flow[k] = {kAdviceGreen, "OK"};
    } else if (plan.stepPeriod[k] < ucn::gSpeedMax[k] || f > 0.0225 * D * D) {
      a.flow[k] = {kAdviceRed, "Flow rate is too hight"};
      a.ok = false;
    } else if (plan.stepPeriod[k] > ucn::gSpeedMin[k]) {
      a.flow[k] = {kAdviceRed, "Flow rate is too low"};
      a.ok = false;
    } else if (f > 0.0175 * D * D) {
      a.flow[k] = {kAdviceOrange, "Flow rate may be too hight"};
    } else if (f >= 0.0025 * D * D) {
      a.flow[k] = {kAdviceGreen, "OK"};
    } else {
      a.flow[k] = {kAdviceOrange, "Flow rate may be too low"};
    }
  }
  const double shown = core::RoundHalfEven(a.displayedVolume);
  a.totalVolumeText = core::ShownNumber(shown, "0");
  const auto& cuvette =
      ucn::gCuvettes[std::clamp<int>(ucn::gSelectedCuvette, 0, ucn::kCuvetteCount - 1)];
  float V = cuvette.deadVolume;
  if (ucn::gUseQLXMixer != 0) V += 14.8f;
  // The steady phase alone must fill the dead volume, and the whole shot four times that: for 30
  // µl, at least 30 steady and 120 in total for green.
  if (plan.steadyVolume >= V) {
    a.total = 4 * V > shown ? Advice{kAdviceOrange,
                                     "Total volume may be unsufficient for washing the cuvette"}
                            : Advice{kAdviceGreen, "OK"};
  } else {
    a.total = {kAdviceRed, "Total volume too low for correct washing of cuvette"};
    a.ok = false;
  }
  if (prg().fluxMaxTotal > cuvette.defaultTotalFlow) {
    a.maxFlow = {kAdviceOrange, "Flow rate may be difficult to achieve for this cuvette"};
  } else if (prg().fluxMaxTotal >= 1) {
    a.maxFlow = {kAdviceGreen, "OK"};
  } else {
    a.maxFlow = {kAdviceOrange, "Flow rate too low for correct mixing"};
  }
  // µl divided by ml/s is ms: 30 µl at 10 ml/s show as "3.0 ms".
  a.deadTimeText = core::ShownNumber(plan.totalFlow > 0 ? V / plan.totalFlow : 0.0f, "0.0") + " ms";
  return a;
}

FinalConcentration FinalConcentrationFor(const std::string& initial, int k) {
  FinalConcentration out;
  auto trim = [](const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
  };
  const std::string t = trim(initial);
  out.initial = initial;
  if (t.empty()) return out;
  std::size_t i = 0;
  while (i < t.size() &&
         (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.' || t[i] == ','))
    ++i;
  std::string number = t.substr(0, i);
  // Accepts a decimal comma, so "2,5 mM" is read as 2.5 with the unit mM.
  std::replace(number.begin(), number.end(), ',', '.');
  const std::string unit = trim(t.substr(i));
  const double x = LeadingNumber(number);
  if (x == 0 || !std::isfinite(x)) {
    out.final = initial;
    return out;
  }
  float S = 0;
  for (int j = 1; j <= n(); ++j) S += prg().ratios[j];
  // The share of syringe k in the sum of the ratios: 12 with ratios 1, 1, 4 gives 8 for syringe 3.
  // k indexes the ratios unchecked; ratios that are all zero give 0.
  const double f = S != 0 ? x * prg().ratios[k] / S : 0;
  out.final = core::ShownNumber(f, "0.0##") + " " + unit;
  out.initial = core::ShownNumber(x) + " " + unit;
  return out;
}

}  // namespace programs
