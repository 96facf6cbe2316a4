/*
 * Simulates one shot of a line through the steps in gTitratorSteps and uses the result twice: its
 * period times the next line, and its balances are held against the syringe contents. TestLine
 * does this for a single line and reads the start time that the line before it wrote, so callers
 * go through the lines in ascending order. CheckTitratorLines and RefreshLineTimes are such
 * passes, the first also cutting the grid and setting gTitratorLineCount. CheckSyringeRange works
 * without the simulation, from the counts of pulls and pushes.
 */
#include "titrator/line_checks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/msgbox.h"
#include "titrator/titrator_program.h"
#include "titrator/titrator_state.h"
#include "ucn/catalogues.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace titrator {
namespace {

void warn(const std::string& text, const std::string& title) {
  platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, title);
}

bool linkUp(const ucn::ShotController* shots) {
  return shots && shots->online();
}

bool validPosition(int p) {
  return p >= 1 && p <= ucn::kMaxPositions;
}

}  // namespace

ShotTiming SimulateShot(double vA, double vB) {
  ShotTiming s;
  const TitratorSteps& st = gTitratorSteps;
  const int n = std::clamp<int>(st.StepCount, 0, kMaxSteps);
  for (int j = 0; j < n; ++j) {
    const int a = st.StepAction[static_cast<std::size_t>(j)];
    const double p = st.StepParam[static_cast<std::size_t>(j)];
    // The step parameter is a flow rate here: 50 µl at 25 µl/s adds 2 s to both times. A rate of
    // zero or less still moves the balance but takes no time.
    const auto move = [&](double& balance, double v, double sign) {
      balance += sign * v;
      if (p > 0) {
        s.T += v / p;
        s.P += v / p;
      }
    };
    switch (a) {
      case kPullA:
        move(s.balanceA, vA, 1);
        break;
      case kPushA:
        move(s.balanceA, vA, -1);
        break;
      case kPullB:
        move(s.balanceB, vB, 1);
        break;
      case kPushB:
        move(s.balanceB, vB, -1);
        break;
      case kWait:
      case kMeasure:
        // A wait or measurement that ends the shot becomes M and stays out of T, because the
        // period formula weighs it separately. Anywhere else it is part of the shot time.
        if (j == n - 1) {
          s.M = p;
        } else {
          s.T += p;
          s.P += 0.2;
        }
        break;
      case kTrigger:
        s.T += 0.001;
        break;
      default:
        break;
    }
    // The extremes are followed after each step because the net change hides them: a pull of 50
    // followed by a push of 50 ends at 0 but needs room for 50.
    if (s.balanceA > s.highA) {
      s.highA = s.balanceA;
    } else if (s.balanceA < s.lowA) {
      s.lowA = s.balanceA;
    }
    if (s.balanceB > s.highB) {
      s.highB = s.balanceB;
    } else if (s.balanceB < s.lowB) {
      s.lowB = s.balanceB;
    }
  }
  // With T = P = 2 s, a final measurement of 60 s gives 2 + 60 + 3 = 65 s, while one of 3 s is no
  // longer than twice the pumping and gives 3 * 2 + 3 = 9 s. With no steps the period is 3 s.
  const double d = (2 * s.P >= s.M) ? 3 * s.T + 3 : s.T + s.M + 3;
  const double up = std::ceil(d);
  s.period = up < 1 ? 1 : (up > 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(up));
  return s;
}

std::uint8_t TestVol(double v, int p, const ucn::ShotController* shots) {
  if (!shots || !validPosition(p)) return v < 0 ? kVolTooLittle : (v > 0 ? kVolNoRoom : kVolFits);
  const float position = shots->link().SyringePositions[static_cast<std::size_t>(p)];
  // Positions and limits count syringe steps, so the volume is divided by the volume of one step
  // before comparing. A step volume that is not positive refuses any change, which also avoids the
  // division by zero.
  const double s = ucn::SyringeStepVolume(static_cast<std::int16_t>(p));
  if (v < 0) {
    if (!(s > 0)) return kVolTooLittle;
    if (static_cast<float>(-v / s) > position) return kVolTooLittle;
  } else if (v > 0) {
    if (!(s > 0)) return kVolNoRoom;
    const double room =
        static_cast<double>(ucn::gVolumeLimits[static_cast<std::size_t>(p)]) - position;
    if (room < v / s) return kVolNoRoom;
  }
  return kVolFits;
}

std::uint8_t TestLine(TitratorGrid& grid, int i, double& netA, double& netB,
                      const ucn::ShotController* shots) {
  netA = netB = 0;
  if (i < 0 || i >= kGridRows) return kLineEmpty;
  const double vA = SafeVal(grid.at(i, 2));
  const double vB = gSyr2As1 ? vA : SafeVal(grid.at(i, grid.volumeBCol()));
  std::int32_t repeat = SafeLong(grid.at(i, grid.repeatCol()));
  if (repeat < 1) repeat = 1;
  if (vA <= 0 && vB <= 0) return kLineEmpty;
  const auto& used = gTitratorSteps.ActionUsed;
  // A missing volume is an error only when some step moves that syringe; otherwise the other
  // syringe's volume is enough to make the line valid.
  if (vA <= 0 && (used[kPullA] || used[kPushA])) {
    warn("Invalid volume on syringe" + MsgNumber(1) + ", line" + MsgNumber(i) + " !", "Line error");
    return kLineWrong;
  }
  if (vB <= 0 && (used[kPullB] || used[kPushB])) {
    warn("Invalid volume on syringe" + MsgNumber(gSyringeB) + ", line" + MsgNumber(i) + " !",
         "Line error");
    return kLineWrong;
  }
  const ShotTiming s = SimulateShot(vA, vB);
  netA = s.balanceA;
  netB = s.balanceB;
  if (linkUp(shots)) {
    // Tests the lowest and highest balance within the shot, not its net change, so a shot that
    // runs out midway is refused even if it ends balanced.
    const auto contents = [&](double low, double high, int position) {
      if (TestVol(low, position, shots) == kVolTooLittle) {
        warn("Line" + MsgNumber(i) + " : there is not enough volume to push syringe" +
                 MsgNumber(position) + " !",
             "Line error");
        return false;
      }
      if (TestVol(high, position, shots) == kVolNoRoom) {
        warn("Line" + MsgNumber(i) + " : there is not enough free volume to pull syringe" +
                 MsgNumber(position) + " !",
             "Line error");
        return false;
      }
      return true;
    };
    if (!contents(s.lowA, s.highA, gSyringeA) || !contents(s.lowB, s.highB, gSyringeB)) {
      return kLineWrong;
    }
  }
  grid.at(1, 1) = "0:00";
  if (i < kLastLine) {
    const std::int64_t start = MinSecTextToSeconds(grid.at(i, 1));
    // The sum is made in 64 bits and clamped before narrowing, as a large repeat count could
    // overflow. A start of 65 s, a period of 65 s and 2 repeats give 195 s for the next line.
    std::int64_t next = start + static_cast<std::int64_t>(s.period) * repeat;
    next = std::clamp<std::int64_t>(next, -2147483647, 2147483647);
    grid.at(i + 1, 1) = SecondsToMinSecText(static_cast<std::int32_t>(next));
  }
  return kLineValid;
}

bool CheckSyringeRange(const TitratorGrid& grid, int k, const ucn::ShotController* shots) {
  int position = 0, col = 0;
  if (k == 1) {
    position = gSyringeA;
    col = 2;
  } else if (k == 2) {
    position = gSyringeB;
    col = grid.volumeBCol();
  } else {
    return false;
  }
  const std::string& title = gTitratorCaption;
  if (!shots) {
    warn(kNoControllerContentsText, title);
    return false;
  }
  if (!validPosition(position)) {
    warn("Syringe" + MsgNumber(position) + " volume out ouf range !", title);
    return false;
  }
  const auto pi = static_cast<std::size_t>(position);
  const float pos = shots->link().SyringePositions[pi];
  const float limit = static_cast<float>(ucn::gVolumeLimits[pi]);
  if (pos < 0 || pos > static_cast<float>(ucn::gSyringeTravel[pi]) || pos > limit) {
    warn("Syringe" + MsgNumber(position) + " volume out ouf range !", title);
    return false;
  }
  const float s = ucn::SyringeStepVolume(static_cast<std::int16_t>(position));
  const float content = pos * s;
  const float capacity = s * limit;
  const float freeRoom = s * (limit - pos);
  int pulls = 0, pushes = 0;
  const int pullCode = k == 1 ? kPullA : kPullB;
  const int pushCode = k == 1 ? kPushA : kPushB;
  for (int j = 0; j < kMaxSteps; ++j) {
    const int a = gTitratorSteps.StepAction[static_cast<std::size_t>(j)];
    if (a == pullCode) ++pulls;
    if (a == pushCode) ++pushes;
  }
  // A syringe that no step moves passes without its volumes being read.
  if (pulls == 0 && pushes == 0) return true;
  double sum = 0;
  for (int r = 1; r < kGridRows; ++r) {
    const double v = SafeVal(grid.at(r, col));
    if (v < 0 || v > capacity) {
      warn("Invalid syringe" + MsgNumber(position) + " volume on line" + MsgNumber(r) + " !",
           title);
      return false;
    }
    std::int32_t repeat = SafeLong(grid.at(r, grid.repeatCol()));
    if (repeat < 1) repeat = 1;
    // Equal pulls and pushes leave the content unchanged, so such lines need only the capacity
    // test above.
    if (pulls == pushes) continue;
    const bool pulling = pulls > pushes;
    const double net = v * (pulling ? pulls - pushes : pushes - pulls);
    const double room = pulling ? freeRoom : content;
    // The net movement adds up over the lines: with 2 pulls, 1 push, 50 µl and 3 repeats, a line
    // takes 150 µl of the free room, on top of what earlier lines took.
    if (net > room || net * repeat > room || static_cast<float>(sum + net * repeat) > room) {
      warn(std::string(pulling ? "Not enough free volume on syringe"
                               : "Not enough volume on syringe") +
               MsgNumber(position) + " !",
           title);
      return false;
    }
    sum += net * repeat;
  }
  return true;
}

bool CheckTitratorLines(TitratorGrid& grid, const ucn::ShotController* shots) {
  // Reset first, so that a refusal on any path below leaves no lines to run.
  gTitratorLineCount = 0;
  if (!shots) {
    platform::MsgBox(kNoControllerContentsText, platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation);
    return false;
  }
  double netA = 0, netB = 0;
  int i = 1;
  std::uint8_t r = TestLine(grid, 1, netA, netB, shots);
  double sumA = netA, sumB = netB;
  while (r == kLineValid && i < kLastLine) {
    ++i;
    r = TestLine(grid, i, netA, netB, shots);
    if (r != kLineValid) break;
    sumA += netA;
    sumB += netB;
    // Adds to TestLine's check, which starts each line from the reported contents: here the net
    // changes of the earlier lines count too. This test uses the last reported positions even when
    // the link is down.
    const auto sums = [&](double sum, int position) {
      const std::uint8_t t = TestVol(sum, position, shots);
      if (t == kVolTooLittle) {
        platform::MsgBox("There is not enough volume to push syringe" + MsgNumber(position) +
                             " on line" + MsgNumber(i) + " !",
                         platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
        return false;
      }
      if (t == kVolNoRoom) {
        platform::MsgBox("There is not enough volume to pull syringe" + MsgNumber(position) +
                             "on line" + MsgNumber(i) + " !",
                         platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
        return false;
      }
      return true;
    };
    if (!sums(sumA, gSyringeA) || !sums(sumB, gSyringeB)) return false;
  }
  if (r != kLineValid) {
    // Line i keeps its start time in column 1, which is when the last valid line ends; the rows
    // below lose theirs. A wrong line is cut off in the same way before the refusal.
    for (int c = 2; c < grid.Cols; ++c) grid.at(i, c).clear();
    for (int row = i + 1; row < kGridRows; ++row) {
      for (int c = 1; c < grid.Cols; ++c) grid.at(row, c).clear();
    }
  }
  if (r == kLineWrong) return false;
  gTitratorLineCount = static_cast<std::int16_t>(r == kLineEmpty ? i - 1 : i);
  if (gTitratorLineCount == 0) {
    platform::MsgBox("No valid line !");
    return false;
  }
  return true;
}

// Stops at the first line that is not valid, like CheckTitratorLines, but leaves the volumes and
// gTitratorLineCount alone. TestLine can still show a message on the way.
void RefreshLineTimes(TitratorGrid& grid, const ucn::ShotController* shots) {
  double netA = 0, netB = 0;
  int i = 1;
  std::uint8_t r = TestLine(grid, 1, netA, netB, shots);
  while (r == kLineValid && i < kLastLine) {
    ++i;
    r = TestLine(grid, i, netA, netB, shots);
  }
  for (int row = i + 1; row < kGridRows; ++row) grid.at(row, 1).clear();
}

}  // namespace titrator
