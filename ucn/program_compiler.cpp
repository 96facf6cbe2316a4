/*
 * Turns typed phase cells and a drive sequence into a table of timed step counts. CompileProgram
 * checks the mixer, then runs the stages of Compiler in a fixed order, later ones reading what
 * earlier ones left in the result's stages. Blocks are expanded, converted to µs and steps, split
 * into pulses, ramps and power-off rows, then written to the caller's table with sync2 changes
 * moved ahead. The first stage that cannot go on returns a Stop, which becomes the refusal.
 * CurrentCompilerSettings gathers the settings from the globals and the controller.
 */
#include "ucn/program_compiler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/numeric.h"
#include "core/settings_access.h"
#include "core/vb_text.h"
#include "ucn/catalogues.h"
#include "ucn/drive_sequence.h"
#include "ucn/phase_cell.h"
#include "ucn/shot_controller.h"

namespace ucn {

namespace {

constexpr const char* kSequenceError = "Sequence error";
constexpr const char* kTooManyBlocks = "Too many blocks";
constexpr const char* kNoValidPhase = "There is no valid phase";

using Cells = std::array<std::string, kProgramRows + 1>;

// A cell's number, read as the editors read it.
double val(const std::string& text) {
  return PhaseCellValue(text);
}

// Half-to-even rounding into 32 bits; nullopt when the value does not fit.
std::optional<std::int32_t> whole(double v) {
  // NaN must go first: it compares false with both limits below and would reach the cast, which is
  // undefined for it.
  if (!std::isfinite(v)) return std::nullopt;
  const double r = core::RoundHalfEven(v);
  if (r < std::numeric_limits<std::int32_t>::min() ||
      r > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(r);
}

// A refusal carries its own stop: each stage returns one when it cannot go on.
struct Stop {
  CompilerRefusal refusal;
};

Stop stop(const CompilerSettings& s, std::string text) {
  CompilerRefusal r;
  r.text = std::move(text);
  r.title = s.title;
  return Stop{r};
}

std::string num(double v) {
  return core::ShownNumber(v);
}

// "20 mn" or "2 mn 30 s".
std::string minutesText(std::int32_t ms) {
  const std::int32_t m = ms / 60000, sec = (ms % 60000) / 1000;
  return sec == 0 ? std::to_string(m) + " mn"
                  : std::to_string(m) + " mn " + std::to_string(sec) + " s";
}

class Compiler {
 public:
  // rows and cols count the grid's header line too, so the last usable index is one less, clamped
  // to the bounds of PhaseCells. The references are kept, so the arguments must outlive the
  // Compiler.
  Compiler(const PhaseCells& cells, std::int16_t rows, std::int16_t cols, const std::string& drive,
           const CompilerSettings& s, DataTable& table, CompilerResult& out)
      : cells_(cells),
        rows_(std::clamp<int>(rows - 1, 0, kProgramRows)),
        cols_(std::clamp<int>(cols - 1, 0, kPhaseCount)),
        gridCols_(cols),
        drive_(drive),
        s_(s),
        table_(table),
        out_(out),
        n_(std::clamp<int>(s.syringeCount, 1, kMaxPositions)),
        sync1_(n_ + 2),
        sync2_(n_ + 3),
        alim_(n_ + 4) {}

  // The order matters: pulses, ramps and power rows each rewrite the previous stage's table, and
  // dataTable needs the final row list to place the sync2 changes.
  std::optional<Stop> run() {
    if (auto r = blocks()) return r;
    if (auto r = references()) return r;
    if (auto r = convert()) return r;
    if (auto r = pulses()) return r;
    if (auto r = acceleration()) return r;
    if (auto r = motorPower()) return r;
    return dataTable();
  }

 private:
  bool stoppedFlow() const { return s_.kind == "S"; }
  bool hardStopInUse() const { return stoppedFlow() && s_.hardStop != 0; }
  bool fiveSyringeQuench() const { return s_.mixerModel == 5; }
  Stop sequenceError() const { return stop(s_, kSequenceError); }

  // --- Stage 2: the drive sequence expanded into blocks -----------------------------------
  std::optional<Stop> blocks() {
    std::int16_t last = 0;
    for (int p = 1; p <= cols_; ++p) {
      // Ends at the last phase with a positive time. A phase of zero time before it stays in the
      // sequence and is dropped in convert.
      if (val(cells_[1][p]) > 0) last = static_cast<std::int16_t>(p);
    }
    if (last == 0) return stop(s_, kNoValidPhase);
    const DriveSequenceResult parsed = ParseDriveSequence(drive_, last, cells_);
    if (!parsed.ok) return stop(s_, parsed.message);
    // Holds phase numbers in running order, so a phase that the sequence repeats gives one grid
    // entry per repeat. Entries count from 0, the cells inside them from 1.
    blocks_ = parsed.blocks;
    auto& grid = out_.stages.tabGrid1Bis;
    grid.assign(blocks_.size(), {});
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      for (int j = 1; j <= rows_; ++j) grid[b][j] = cells_[j][blocks_[b]];
    }
    return std::nullopt;
  }

  // --- The syringes must have been referenced -------------------------------------------
  std::optional<Stop> references() {
    // Syringe 5 of the five-syringe mixer is exempt; the others need a position from 0 up to, but
    // not including, the travel.
    const int count = fiveSyringeQuench() ? 4 : n_;
    for (int k = 1; k <= count; ++k) {
      if (!(s_.positions[k] >= 0 && s_.positions[k] < s_.travel[k])) {
        Stop r = stop(s_, "You must do syringes \rreferences before run \rprogram.");
        r.refusal.focusJogWindow = true;
        return r;
      }
    }
    return std::nullopt;
  }

  // Volume cell of syringe k of a block; syringe 5 of the five-syringe quench-flow mixer
  // refills from the waste: it takes the sum of the others unless its valve collects.
  double volumeOf(const Cells& c, int k) const {
    if (fiveSyringeQuench() && k == 5) {
      // Row 6 is the valve cell and rows 2 to 5 are syringes 1 to 4. The sum is returned positive,
      // as a volume taken in, while ConvertPhaseCells stores the same movement as negative steps.
      if (c[6] == "Collect") return 0;
      double sum = 0;
      for (int j = 2; j <= 5; ++j) sum += val(c[j]);
      return sum;
    }
    return val(c[k + 1]);
  }

  // --- Stage 3: checks and conversion to controller units ---------------------------------
  std::optional<Stop> convert() {
    PerPosition<double> net{};
    double total = 0;
    // In ms, like total: 20 minutes for type 1, 2 minutes 30 for the others.
    const double limit = s_.ucnType == 1 ? 1200000 : 150000;
    auto& tab = out_.stages.ucnTabBis;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      const auto b = static_cast<std::int16_t>(i + 1);
      const Cells& c = out_.stages.tabGrid1Bis[i];
      // The time typed in the phase's cell is taken in single precision, as every typed single:
      // one it cannot hold (a time not 0 taken for 0 would drop the phase) is refused.
      core::TypedSingles narrow;
      const float t = narrow(val(c[1]), "the time of phase " + std::to_string(b), c[1]);
      if (narrow.refused()) return phaseTimeRefusal(narrow.refusal(), b);
      float tc = t;
      bool pushes = false;
      for (int k = 1; k <= n_; ++k) pushes = pushes || val(c[k + 1]) > 0;
      // A long phase that pushes nothing can run with the motors off. It then counts as 200 ms,
      // the two powered ends of 100 ms that motorPower keeps around the unpowered middle.
      if (t > 300 && !pushes && s_.powerOffAllowed && s_.alimOffEnabled) tc = 200;

      const std::string head =
          "Phase " + std::to_string(b) + " time must be inside [" + num(0.3) + " ms, ";
      // The time in µs must fit in 32 bits, which is a little over 35 minutes. Written as a
      // negation, the test refuses NaN as well.
      if (!(t <= 2147483647.0 / 1000)) {
        return phaseTimeRefusal(head + "35 mn]", b);
      }
      // Zero passes here because it means a skipped phase, while a time between 0 and 0.3 ms is
      // refused. The upper bound uses tc, so a long powered-off phase is not held to maxPhaseTime.
      if (t < 0 || (t > 0 && t < 0.3f) || tc > s_.maxPhaseTime) {
        return phaseTimeRefusal(head + num(s_.maxPhaseTime * 0.001) + " s]", b);
      }
      if (t == 0) continue;

      // Rounded to whole ms after each block: two blocks of 10.6 ms give 11, then 22.
      total = core::RoundHalfEven(total + (s_.ucnType == 0 ? t : tc));
      if (total > limit) {
        return stop(s_, "Total run duration can not exceed :" +
                            minutesText(static_cast<std::int32_t>(limit)) + " !");
      }

      for (int k = 1; k <= n_; ++k) {
        const double v = volumeOf(c, k);
        if (v == 0) continue;
        // Flows are in µl per ms. The speeds are µs per step, so a larger value is slower: with
        // 0.01 µl per step and a speed of 100, the flow is 0.01 * 1000 / 100 = 0.1 µl per ms.
        const double flow = std::fabs(v) / t;
        const double step = s_.stepVolume[k];
        const double minFlow = step * 1000 / s_.speedMin[k];
        const double maxFlow = step * 1000 / s_.speedMax[k];
        // A flow below the minimum is let through when autoPulse is on, since the pulse stage can
        // deliver it in short pushes.
        if (flow > maxFlow || (flow < minFlow && s_.autoPulse == 0)) {
          Stop r = stop(s_, std::string(flow >= minFlow ? "Flow rate too fast in syringe "
                                                        : "Flow rate too slow in syringe ") +
                                std::to_string(k) + " (phase " + std::to_string(b) + ")");
          r.refusal.selectRow = static_cast<std::int16_t>(k + 1);
          r.refusal.selectColFirst = r.refusal.selectColLast = b;
          return r;
        }
        // Volumes are signed, so a refill offsets a push, and the check after the loop sees the
        // net over the whole run.
        net[k] += v;
      }

      StageRow row{};
      if (!ConvertPhaseCells(row, c, s_)) return sequenceError();
      tab.push_back(row);
      // Blocks of zero time leave no row, so row and block numbers can differ. This list lets a
      // later message name the right block.
      out_.stages.blockOfRow.push_back(b);
    }
    if (tab.empty()) return stop(s_, kNoValidPhase);

    for (int k = 1; k <= n_; ++k) {
      const double step = s_.stepVolume[k];
      if (net[k] == 0) continue;
      if (step == 0) return sequenceError();
      // The selection is prepared before the outcome is known; r is returned only by the branches
      // that give it a text. The whole row is selected because the net belongs to no single block.
      Stop r = stop(s_, "");
      r.refusal.selectRow = static_cast<std::int16_t>(k + 1);
      r.refusal.selectColFirst = 1;
      r.refusal.selectColLast = static_cast<std::int16_t>(std::max(1, gridCols_ - 1));
      if (fiveSyringeQuench() && k == 5) {
        // Syringe 5 fills during the run, so it is checked against the room between its position
        // and its volume limit. The other syringes are checked against their content, all in
        // steps: 50 µl at 0.01 µl per step is 5000.
        if (std::fabs(net[k] / step) > s_.volumeLimits[5] - s_.positions[5]) {
          r.refusal.text = "Syringe 5 too much filled";
          r.refusal.selectAfterMessage = true;
          return r;
        }
      } else if (static_cast<float>(net[k] / step) > s_.positions[k]) {
        r.refusal.text = "Syringe " + std::to_string(k) + " not filled enough";
        return r;
      }
    }
    return std::nullopt;
  }

  Stop phaseTimeRefusal(std::string text, std::int16_t block) const {
    Stop r = stop(s_, std::move(text));
    // Time refusals go without a title and point at row 1, the duration row, of the block.
    r.refusal.title.reset();
    r.refusal.selectRow = 1;
    r.refusal.selectColFirst = r.refusal.selectColLast = block;
    return r;
  }

  // --- Stage 4: pulse mode ------------------------------------------------------------------
  std::optional<Stop> pulses() {
    // Replaces each slow row by pairs of a short push and a wait. The rows are held as doubles
    // here because a wait can have a fraction of a µs; acceleration rounds it.
    const auto& in = out_.stages.ucnTabBis;
    auto& outRows = out_.stages.ucnTabBis2;
    auto copyRow = [&](const StageRow& r) {
      PulseRow p{};
      for (int c = 1; c <= kTableCols; ++c) p[c] = r[c];
      outRows.push_back(p);
    };
    for (std::size_t i = 0; i < in.size(); ++i) {
      const StageRow& row = in[i];
      if (s_.autoPulse == 0) {
        copyRow(row);
        continue;
      }
      const double t = row[1];
      bool candidate = false;
      int ref = 0;
      double best = 0;
      for (int k = 1; k <= n_; ++k) {
        if (row[k + 1] == 0) continue;
        // Steps per µs times µl per step times a million gives µl per s.
        const double flow = row[k + 1] / t * s_.stepVolume[k] * 1000000;
        // One syringe that moves backwards or reaches maxFlowPulse keeps the whole row continuous,
        // because the syringes share the row's timing.
        if (!(flow >= 0 && flow < s_.maxFlowPulse)) {
          candidate = false;
          ref = -1;
          break;
        }
        candidate = true;
        // The fastest syringe sets the number of pulses, so the slower ones push less in each
        // pulse.
        if (ref == 0 || flow > best) {
          ref = k;
          best = flow;
        }
      }
      // Also taken when no syringe moves, since candidate then stays false.
      if (!candidate) {
        if (outRows.size() >= static_cast<std::size_t>(kTableRows)) return stop(s_, kTooManyBlocks);
        copyRow(row);
        continue;
      }
      if (s_.pulseVolMax == 0) return sequenceError();
      // The volume is scaled by 1000 before the division by pulseVolMax: 5000 steps of 0.01 µl are
      // 50 µl, and with pulseVolMax at 5000 that makes 10 pulses. A count that rounds to 0 is
      // refused, as the divisions by n below need at least one pulse.
      const auto count =
          whole(static_cast<double>(s_.stepVolume[ref]) * row[ref + 1] * 1000 / s_.pulseVolMax);
      if (!count || *count <= 0) return sequenceError();
      const std::int64_t n = *count;
      // Each pulse takes two rows, so the room is checked once before any is appended, in 64 bits
      // so that doubling n cannot overflow.
      if (static_cast<std::int64_t>(outRows.size()) + 2 * n > kTableRows)
        return stop(s_, kTooManyBlocks);
      // What the pushes leave of the phase is shared equally: 100000 µs with 10 pulses of 2000 µs
      // gives waits of 8000 µs.
      const double pause = (t - static_cast<double>(n) * s_.pulseDuration) / static_cast<double>(n);
      if (pause < 0) {
        return stop(s_, "Phase " + std::to_string(out_.stages.blockOfRow[i]) +
                            " is too short for its pulses: " + std::to_string(n) + " pulses of " +
                            std::to_string(s_.pulseDuration) + " \xB5s do not fit in it.");
      }
      PerPosition<std::int32_t> per{}, rest{}, sign{};
      for (int k = 1; k <= n_; ++k) {
        // The rounded share can miss the total by a few steps, which the first pulses make up one
        // by one. 23 steps in 5 pulses give a share of 5 and a rest of -2, so the pulses push 4,
        // 4, 5, 5 and 5.
        per[k] =
            static_cast<std::int32_t>(core::RoundHalfEven(static_cast<double>(row[k + 1]) / n));
        std::int64_t r = row[k + 1] - n * per[k];
        sign[k] = r < 0 ? -1 : 1;
        rest[k] = static_cast<std::int32_t>(r < 0 ? -r : r);
      }
      for (std::int64_t p = 0; p < n; ++p) {
        PulseRow push{}, wait{};
        push[1] = s_.pulseDuration;
        wait[1] = pause;
        for (int k = 1; k <= n_; ++k) {
          if (row[k + 1] == 0) continue;
          push[k + 1] = per[k];
          if (rest[k] > 0) {
            push[k + 1] += sign[k];
            --rest[k];
          }
        }
        // Both halves carry the phase's sync flags, so the outputs hold their state through the
        // waits.
        push[sync1_] = wait[sync1_] = row[sync1_];
        push[sync2_] = wait[sync2_] = row[sync2_];
        outRows.push_back(push);
        outRows.push_back(wait);
      }
    }
    return std::nullopt;
  }

  // --- Stage 5: acceleration ramps ------------------------------------------------------------
  std::optional<Stop> acceleration() {
    // Chooses between two ramp shapes: one acceleration row ahead of the phase, or three rising
    // rows ahead of it.
    const bool twoRow = s_.ucnType == 0 && s_.ucn5xAsUcn60 == 0;
    const std::int32_t tacc = s_.ucnType == 1 ? s_.tacc60 : s_.tacc5x;
    const bool autoAcc = s_.autoAcceleration != 0;
    if (autoAcc && (twoRow ? s_.accTime : tacc) < 1) {
      // Only a notice: compilation goes on, and the tests on accTime and tacc below leave the rows
      // without ramps.
      out_.notices.push_back(
          {"Acceleration time is null, there will be no acceleration phase !", s_.title});
    }
    std::vector<StageRow> in;
    for (const PulseRow& p : out_.stages.ucnTabBis2) {
      StageRow r{};
      for (int c = 1; c <= kTableCols; ++c) {
        const auto v = whole(p[c]);
        if (!v) return sequenceError();
        r[c] = *v;
      }
      in.push_back(r);
    }
    auto& outRows = out_.stages.ucnTabTer;
    auto appendRow = [&](const StageRow& r) {
      if (outRows.size() >= static_cast<std::size_t>(kTableRows)) return false;
      outRows.push_back(r);
      return true;
    };
    auto shortText = [](double v) { return core::VbStrText(v); };
    PerPosition<bool> lastFast{};
    for (std::size_t i = 0; i < in.size(); ++i) {
      const StageRow& row = in[i];
      const double t = row[1];
      std::vector<StageRow> ramp;
      if (twoRow) {
        const double tmin = 300.0 + s_.accTime;
        PerPosition<bool> fast{};
        bool needs = false;
        if (t > 0 && autoAcc && s_.accTime > 0) {
          for (int k = 1; k <= n_; ++k) {
            // Time over steps is µs per step, so fast means below accSpeedLimit: 2000 steps in
            // 10000 µs is 5. A ramp is needed when a syringe is fast now and was not at the last
            // ramp added.
            fast[k] =
                row[k + 1] != 0 && t / std::abs(static_cast<double>(row[k + 1])) < s_.accSpeedLimit;
            needs = needs || (fast[k] && !lastFast[k]);
          }
        }
        // The ramp must leave at least 300 µs of the phase. If it cannot, the user is told and the
        // row goes on whole.
        if (needs && t < tmin) {
          out_.notices.push_back({"Current phase time : " + shortText(t / 1000) +
                                      " ms is inferior to " + shortText(tmin / 1000) + " ms." +
                                      "\r" +
                                      " No acceleration phase will be added for this phase !",
                                  s_.title});
        } else if (needs) {
          StageRow a = row, b = row;
          a[1] = s_.accTime;
          b[1] = static_cast<std::int32_t>(t - s_.accTime);
          for (int k = 1; k <= n_; ++k) {
            const double sk = row[k + 1];
            if (sk == 0) {
              a[k + 1] = b[k + 1] = 0;
              continue;
            }
            const double sigma = sk >= 0 ? 1 : -1;
            const double period = t / std::fabs(sk);
            // Fast syringes use accSpeed during the first row, the others their own speed. With
            // accTime 1000, accSpeed 10 and a phase of 2000 steps in 10000 µs, the first row gets
            // 100 steps and the second 9000 / 5 = 1800.
            const auto first =
                whole(fast[k] ? sigma * s_.accTime / s_.accSpeed : sigma * s_.accTime / period);
            const auto second = whole(sigma * (t - s_.accTime) / period);
            if (!first || !second) return sequenceError();
            a[k + 1] = *first;
            b[k + 1] = *second;
          }
          ramp = {a, b};
          lastFast = fast;
        }
      } else {
        const double tmin = 300.0 + 3.0 * tacc;
        PerPosition<double> v{}, u{};
        bool needs = false;
        if (t > 0 && autoAcc && tacc > 0) {
          if (s_.accLim == 0) return sequenceError();
          for (int k = 1; k <= n_; ++k) {
            // v is this row's speed in steps per µs and u the previous row's. u stays 0 for the
            // first row and after a row in which the syringe did not push forward.
            v[k] = row[k + 1] / t;
            if (i >= 1 && in[i - 1][k + 1] > 0 && in[i - 1][1] != 0)
              u[k] = static_cast<double>(in[i - 1][k + 1]) / in[i - 1][1];
            // Only a rise in speed asks for a ramp, and only one above 1 / accLim, which is why
            // accLim must not be 0.
            needs = needs || (std::fabs(v[k] - u[k]) > 1.0 / s_.accLim && v[k] >= u[k]);
          }
        }
        // In pulse mode a row too short for a ramp passes without a notice, and neither branch
        // fills ramp.
        if (needs && t < tmin && s_.autoPulse == 0) {
          out_.notices.push_back({"Current phase time : " + shortText(t / 1000) +
                                      " ms is inferior to " + shortText(tmin / 1000) + " ms." +
                                      "\r" + " No deceleration phase will be added !",
                                  s_.title});
        } else if (needs && t >= tmin) {
          ramp.assign(4, row);
          ramp[0][1] = ramp[1][1] = ramp[2][1] = tacc;
          ramp[3][1] = static_cast<std::int32_t>(t - 3.0 * tacc);
          for (int k = 1; k <= n_; ++k) {
            const float d = static_cast<float>(v[k] - u[k]);
            const float uk = static_cast<float>(u[k]);
            // The three ramp rows run at 30, 60 and 80 % of the way from the old speed to the new
            // one. From rest to 0.5 steps per µs with tacc 1000 they get 150, 300 and 400 steps; a
            // phase of 10000 µs leaves 7000 * 0.5 = 3500 for the last row.
            const float values[4] = {(0.3f * d + uk) * tacc, (0.6f * d + uk) * tacc,
                                     (0.8f * d + uk) * tacc,
                                     static_cast<float>((t - 3.0 * tacc) * v[k])};
            for (int r = 0; r < 4; ++r) {
              // A share of exactly one step is dropped before rounding; the others are rounded
              // half to even.
              const auto w = whole(values[r] == 1.0f ? 0.0f : values[r]);
              if (!w) return sequenceError();
              ramp[r][k + 1] = *w;
            }
          }
        }
      }
      if (ramp.empty()) {
        if (!appendRow(row)) return stop(s_, kTooManyBlocks);
        continue;
      }
      for (StageRow& r : ramp) {
        // Only rows made by a split have their counts adjusted; a row without a ramp is appended
        // as it came.
        for (int k = 1; k <= n_; ++k) AdjustShortStepCount(r[k + 1]);
        if (!appendRow(r)) return stop(s_, kTooManyBlocks);
      }
    }
    return std::nullopt;
  }

  // --- Stage 6: motor power -------------------------------------------------------------------
  std::optional<Stop> motorPower() {
    std::vector<StageRow> in = out_.stages.ucnTabTer;
    // The first row shorter than 1 µs ends the program: it and the rows after it are dropped.
    const auto cut = std::find_if(in.begin(), in.end(), [](const StageRow& r) { return r[1] < 1; });
    in.erase(cut, in.end());
    if (in.empty()) return stop(s_, kNoValidPhase);
    auto& outRows = out_.stages.ucnTab4;
    // The row is taken by value so that its power flag can be set without changing the caller's
    // copy, which is appended twice below.
    auto appendRow = [&](StageRow r, std::int32_t alim) {
      if (outRows.size() >= static_cast<std::size_t>(kTableRows)) return false;
      r[alim_] = alim;
      outRows.push_back(r);
      return true;
    };
    for (const StageRow& row : in) {
      bool moves = false;
      for (int k = 1; k <= n_; ++k) moves = moves || row[k + 1] != 0;
      if (row[1] > 300000 && !moves && s_.powerOffAllowed && s_.alimOffEnabled) {
        StageRow a = row;
        // Motors stay powered for 100 ms at each end and are off between. A row of 1000000 µs
        // becomes 100000 on, 800000 off and 100000 on, so the total time is kept.
        a[1] = 100000;
        StageRow b = row;
        b[1] = row[1] - 200000;
        if (!appendRow(a, 1) || !appendRow(b, 0) || !appendRow(a, 1))
          return stop(s_, kTooManyBlocks);
      } else if (!appendRow(row, 1)) {
        return stop(s_, kTooManyBlocks);
      }
    }
    return std::nullopt;
  }

  // --- Stage 7: the data table with hard stop and valve leads ------------------------------
  std::optional<Stop> dataTable() {
    std::vector<StageRow> tab4 = out_.stages.ucnTab4;
    // The caller's table is reused, so rows from an earlier program must be wiped. Unused rows
    // keep a zero time with the power flag on.
    for (auto& row : table_) {
      row.fill(0);
      row[alim_] = 1;
    }
    const auto lead = whole(static_cast<double>(s_.hardStopLead) * 1000);
    if (!lead) return sequenceError();
    const std::int32_t L = *lead;
    const bool quenchWithLead = !stoppedFlow() && s_.mixerModel != 5;
    int next = 1;
    // floor_ is the last row that leadChange may not walk back into. It starts at 0 and becomes 1
    // when a lead row is put first.
    floor_ = 0;
    auto blankRow = [&](int r, std::int32_t time, std::int32_t sync2, std::int32_t alim) {
      table_[r].fill(0);
      table_[r][1] = time;
      table_[r][sync2_] = sync2;
      table_[r][alim_] = alim;
    };
    if (s_.hardStopLead > 0) {
      if (hardStopInUse()) {
        // The lead row comes before the first phase with the hard stop's sync2 still at 0, and
        // gives a change near the start of the program time to fall in.
        blankRow(1, L, 0, 1);
        next = 2;
        floor_ = 1;
      } else if (!stoppedFlow() && s_.mixerModel != 5 && s_.mixerModel != 13 &&
                 s_.mixerModel != 14 && tab4[0][sync2_] == 1) {
        // The first phase already wants sync2 on, so a row of the lead time turns it on ahead of
        // that phase.
        blankRow(1, L, 1, 1);
        next = 2;
        floor_ = 1;
      }
    } else if (hardStopInUse()) {
      tab4[0][sync2_] = 0;
    }

    const int lastRow = static_cast<int>(tab4.size());
    int lastMoving = 0;
    for (int i = 1; i <= lastRow; ++i) {
      for (int k = 1; k <= n_; ++k) {
        // Stays 0 when nothing moves, so each row then counts as coming after the movement.
        if (tab4[i - 1][k + 1] != 0) lastMoving = i;
      }
    }
    const bool noLead = s_.hardStopLead < 0.3f;
    for (int i = 1; i <= lastRow; ++i) {
      if (next > kTableRows) return stop(s_, kTooManyBlocks);
      for (int c = 1; c <= alim_; ++c) table_[next][c] = tab4[i - 1][c];
      if (noLead) {
        // Without a usable lead, a program that ends with sync2 on gets one more row of 300 µs to
        // turn it off.
        if (quenchWithLead && i == lastRow && table_[next][sync2_] != 0) {
          if (++next > kTableRows) return stop(s_, kTooManyBlocks);
          blankRow(next, 300, 0, 1);
        } else if (hardStopInUse()) {
          // The hard stop flag goes on once the last movement is over. If that movement is in the
          // last row, no later row can carry it and a row of 300 µs is added.
          if (i > lastMoving) table_[next][sync2_] = 1;
          if (i == lastRow && table_[next][sync2_] != 1) {
            if (++next > kTableRows) return stop(s_, kTooManyBlocks);
            blankRow(next, 300, 1, 1);
          }
        }
      } else if (quenchWithLead) {
        if (i < lastRow) {
          // i counts from 1 and tab4 from 0, so tab4[i] is the following row. A difference in
          // sync2 is moved back into the rows already copied, and next advances if one is split.
          const std::int32_t following = tab4[i][sync2_];
          if (following != table_[next][sync2_]) {
            if (auto r = leadChange(next, L, following)) return r;
          }
        } else if (table_[next][sync2_] != 0) {
          if (++next > kTableRows) return stop(s_, kTooManyBlocks);
          blankRow(next, L, 0, 1);
        }
      } else if (hardStopInUse()) {
        if (i == lastMoving) {
          // Here sync2 must go on before the last movement ends, so the change is placed one lead
          // time ahead of that row's end.
          if (auto r = leadChange(next, L, 1)) return r;
        } else if (i > lastMoving) {
          table_[next][sync2_] = 1;
        }
      }
      ++next;
    }

    int count = next - 1;
    if (hardStopInUse()) {
      if (count + 1 > kTableRows) return sequenceError();
      const auto open = whole(static_cast<double>(s_.timeOpenHardStop) * 1000);
      if (!open) return sequenceError();
      // Copied from the bottom up so that no row is overwritten before it has moved. This makes
      // room for the hard stop's opening row, which runs with the power flag off.
      for (int r = count; r >= 1; --r) table_[r + 1] = table_[r];
      table_[1].fill(0);
      table_[1][1] = *open;
      table_[1][alim_] = 0;
      ++count;
    }
    out_.rowCount = static_cast<std::int16_t>(count);
    double totalMs = 0;
    // Summed in ms, rounded at each row, then turned into whole seconds with a minimum of 1. A
    // total of 2500 ms gives 2, since halves go to the even number.
    for (int r = 1; r <= count; ++r) totalMs = core::RoundHalfEven(totalMs + table_[r][1] / 1000.0);
    out_.shotDuration =
        std::max<std::int32_t>(1, static_cast<std::int32_t>(core::RoundHalfEven(totalMs / 1000)));
    return std::nullopt;
  }

  // Moves a change of sync2 to `state` `lead` µs before the end of table row `copied`, splitting
  // a row where the change falls inside it. `copied` advances when a row is split.
  std::optional<Stop> leadChange(int& copied, std::int32_t lead, std::int32_t state) {
    double rest = lead;
    int v = copied;
    double tv = table_[v][1];
    // Walks back while the row is shorter than the lead still to place. With rows of 1000 and 2000
    // µs and a lead of 2500, the last row uses 2000 and the change falls 500 µs before the end of
    // the first.
    while (v > floor_ + 1 && tv < rest) {
      rest -= tv;
      --v;
      tv = table_[v][1];
    }
    if (tv < rest) return stop(s_, "Can not add lead time !");
    // A later change cannot walk back past this one, which keeps the changes in order.
    floor_ = v;
    // No piece under 300 µs is made: the whole row takes the new state instead, so the change
    // comes earlier than asked. In a row of 1000 µs with 800 to place, the lead becomes 1000.
    if (rest < 300 || tv - rest < 300) {
      for (int r = v; r <= copied; ++r) table_[r][sync2_] = state;
      return std::nullopt;
    }
    if (copied + 1 > kTableRows) return stop(s_, kTooManyBlocks);
    // Opens a gap after row v, again from the bottom up. The shifted rows lie after the change, so
    // they take the new state on the way.
    for (int r = copied; r > v; --r) {
      table_[r + 1] = table_[r];
      table_[r + 1][sync2_] = state;
    }
    StageRow& first = table_[v];
    StageRow second = first;
    second[1] = static_cast<std::int32_t>(rest);
    for (int k = 1; k <= n_; ++k) {
      const double m = first[k + 1];
      // Steps are shared in proportion to time: 100 steps in 1000 µs with 400 to place give 60
      // before the change and 40 after.
      auto a = whole(m / tv * (tv - rest));
      auto b = whole(m / tv * rest);
      if (!a || !b) return sequenceError();
      AdjustShortStepCount(*a);
      AdjustShortStepCount(*b);
      first[k + 1] = *a;
      second[k + 1] = *b;
    }
    first[1] = static_cast<std::int32_t>(tv - rest);
    second[sync2_] = state;
    table_[v + 1] = second;
    // The caller's index must follow its row, which has moved down by one.
    ++copied;
    return std::nullopt;
  }

  const PhaseCells& cells_;
  const int rows_;
  const int cols_;
  const int gridCols_;
  const std::string& drive_;
  const CompilerSettings& s_;
  DataTable& table_;
  CompilerResult& out_;
  // Members are initialised in declaration order, so n_ must stay ahead of the three columns
  // derived from it. Column 1 is the time and columns 2 to n_ + 1 the steps; with 4 syringes
  // sync1_, sync2_ and alim_ are 6, 7 and 8.
  const int n_;
  const int sync1_;
  const int sync2_;
  const int alim_;
  std::vector<std::int16_t> blocks_;
  int floor_ = 0;
};

}  // namespace

// Returns false when a value does not fit in 32 bits or a volume has no step size to divide by.
// The row may then be partly filled and must not be used.
bool ConvertPhaseCells(StageRow& row, const Cells& c, const CompilerSettings& s) {
  const int n = std::clamp<int>(s.syringeCount, 1, kMaxPositions);
  // From ms to µs: 1.5 becomes 1500.
  const auto t = whole(val(c[1]) * 1000);
  if (!t) return false;
  row[1] = *t;
  for (int k = 2; k <= n + 1; ++k) {
    const double v = val(c[k]);
    const double step = s.stepVolume[k - 1];
    // A syringe without a step volume is accepted as long as its cell holds 0.
    if (step == 0) {
      if (v != 0) return false;
      row[k] = 0;
      continue;
    }
    const auto m = whole(v / step);
    if (!m) return false;
    row[k] = *m;
  }
  const int sync1 = n + 2, sync2 = n + 3;
  row[sync1] = row[sync2] = 0;
  if (s.kind == "S") {
    row[sync1] = c[n + 2] == "On" ? 1 : 0;
    // With a hard stop the cell is ignored, because dataTable sets sync2 itself from the last
    // movement.
    row[sync2] = s.hardStop != 0 ? 0 : (c[n + 3] == "On" ? 1 : 0);
  } else if (s.mixerModel != 5) {
    // The two cells are in the opposite order to the stopped-flow layout: the valve cell comes
    // first and feeds sync2, the On cell follows and feeds sync1.
    row[sync1] = c[n + 3] == "On" ? 1 : 0;
    row[sync2] = c[n + 2] == "Collect" ? 1 : 0;
  } else {
    row[sync1] = c[n + 2] == "On" ? 1 : 0;
  }
  if (s.mixerModel == 5) {
    // Syringe 5 follows the valve: it refills with what the others pushed unless collecting.
    row[n + 1] = 0;
    if (c[6] != "Collect") {
      double sum = 0;
      for (int j = 2; j <= 5; ++j) sum = core::RoundHalfEven(sum + val(c[j]));
      if (s.stepVolume[5] == 0) {
        if (sum != 0) return false;
      } else {
        // Negative because the syringe draws in: 40 µl at 0.01 µl per step is -4000 steps.
        const auto m = whole(-(sum / s.stepVolume[5]));
        if (!m) return false;
        row[n + 1] = *m;
      }
    }
  }
  return true;
}

std::optional<CompilerRefusal> CheckMixerOnController(const CompilerSettings& s) {
  if (s.mixerModel == 6 && s.ucnType == 0) {
    CompilerRefusal r;
    r.text = "HVX-5/C can not be run on UCN-5x !";
    r.title = s.title;
    return r;
  }
  return std::nullopt;
}

CompilerResult CompileProgram(const PhaseCells& cells, std::int16_t rows, std::int16_t cols,
                              const std::string& driveSequence, const CompilerSettings& settings,
                              DataTable& table) {
  CompilerResult out;
  // Checked before the stages, so this refusal leaves the caller's table untouched. So does a
  // refusal from a stage ahead of dataTable, the only one that writes to it.
  if (auto r = CheckMixerOnController(settings)) {
    out.refusal = r;
    return out;
  }
  Compiler compiler(cells, rows, cols, driveSequence, settings, table, out);
  if (auto r = compiler.run()) {
    out.refusal = r->refusal;
    return out;
  }
  out.ok = true;
  return out;
}

// Takes copies, so a compilation works on one fixed set of values. Power-off permission and
// syringe positions come from the controller given, not from the globals.
CompilerSettings CurrentCompilerSettings(const ShotController& shots) {
  CompilerSettings s;
  s.title = MixerName();
  s.mixerModel = gMixerModel;
  // An index outside the catalogue falls back to entry 1 for the kind, which keeps the lookup in
  // bounds; mixerModel itself is passed on unchanged.
  const int model = (gMixerModel >= 0 && gMixerModel < kMixerModelCount) ? gMixerModel : 1;
  s.kind = gMixerModels[model].kind;
  s.syringeCount = gSyringeCount;
  s.ucnType = gUcnType;
  s.powerOffAllowed = shots.link().UcnPowerOffAllowed;
  s.alimOffEnabled = gAlimOffEnabled;
  s.maxPhaseTime = gMaxPhaseTime;
  for (int k = 1; k <= kMaxPositions; ++k)
    s.stepVolume[k] = SyringeStepVolume(static_cast<std::int16_t>(k));
  s.speedMin = gSpeedMin;
  s.speedMax = gSpeedMax;
  s.positions = shots.link().SyringePositions;
  s.travel = gSyringeTravel;
  s.volumeLimits = gVolumeLimits;
  s.autoPulse = gAutoPulse;
  s.maxFlowPulse = gMaxFlowPulse;
  s.pulseDuration = gPulseDuration;
  s.pulseVolMax = gPulseVolMax;
  s.autoAcceleration = gAutoAcceleration;
  s.accTime = gAccTime;
  s.accSpeedLimit = gAccSpeedLimit;
  s.accSpeed = gAccSpeed;
  s.tacc5x = gTacc5x;
  s.tacc60 = gTacc60;
  s.accLim = gAccLim;
  s.ucn5xAsUcn60 = gUcn5xAsUcn60;
  s.hardStop = gHardStop;
  s.hardStopLead = gHardStopLead;
  s.timeOpenHardStop = gTimeOpenHardStop;
  return s;
}

}  // namespace ucn
