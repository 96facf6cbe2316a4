/*
 * Builds the read-out texts beside the program grid: volumes, flow rates, dead time, ageing times
 * and mixer captions. The functions read the phase cells, where row 1 is the duration and row k +
 * 1 belongs to syringe k, together with the shared mixer, cuvette and delay-line settings, and
 * change none of them. Cells pass through cellUsable before their numbers are shown, so an
 * unusable one turns the texts that depend on it into "*". Volumes are in µl and durations in ms,
 * so a quotient of the two is directly ml/s.
 */
#include "programs/readouts.h"

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/vb_text.h"
#include "programs/program_model.h"
#include "ucn/catalogues.h"
#include "ucn/delay_lines.h"
#include "ucn/phase_cell.h"
#include "ucn/ucn_state.h"

namespace programs {

namespace {

std::size_t at(int i) {
  return static_cast<std::size_t>(i);
}

int model() {
  return std::clamp<int>(ucn::gMixerModel, 0, ucn::kMixerModelCount - 1);
}

// A cell whose number is not a whole 32-bit count once rounded (beyond the double range, or
// too large for the controller) is one the compiler refuses: the read-outs show "*" for it rather
// than a number made of it.
bool cellUsable(const ucn::PhaseCells& cells, int r, int p) {
  // A position outside the grid counts as usable because cellNumber and rounded give 0 for it.
  if (r < 1 || r > ucn::kProgramRows || p < 1 || p > ucn::kPhaseCount) return true;
  const double v = core::RoundHalfEven(ucn::PhaseCellValue(cells[r][p]));
  return std::isfinite(v) && v >= -2147483648.0 && v <= 2147483647.0;
}

// A usable cell's number whole: the read-outs add cells in double precision, in which every
// whole number a cell can hold, and every sum of them, is exact (a single-precision sum showed a
// typed 16777217 as 16777216).
double cellNumber(const ucn::PhaseCells& cells, int r, int p) {
  if (r < 1 || r > ucn::kProgramRows || p < 1 || p > ucn::kPhaseCount) return 0;
  if (!cellUsable(cells, r, p)) return 0;
  return ucn::PhaseCellValue(cells[r][p]);
}

// The duration and the syringe cells of phase p hold usable numbers.
bool phaseUsable(const ucn::PhaseCells& cells, int p, int syringes) {
  for (int r = 1; r <= syringes + 1; ++r)
    if (!cellUsable(cells, r, p)) return false;
  return true;
}

std::int32_t rounded(const ucn::PhaseCells& cells, int r, int p) {
  if (r < 1 || r > ucn::kProgramRows || p < 1 || p > ucn::kPhaseCount) return 0;
  return ucn::RoundedPhaseCell(cells[r][p]);
}

int lastPhase(int gridCols) {
  // gridCols includes one column that is no phase, so a grid of 6 columns ends at phase 5.
  return std::clamp(gridCols - 1, 0, ucn::kPhaseCount);
}

const char* microlitres() {
  // The single byte B5 is the micro sign in Western code pages only, hence the plain "ul"
  // elsewhere.
  return core::gEastAsianLocale != 0 ? " ul" : " \xB5l";
}

float cuvetteDeadVolume() {
  const int c = std::clamp<int>(ucn::gSelectedCuvette, 0, ucn::kCuvetteCount - 1);
  float v = ucn::gCuvettes[c].deadVolume;
  if (ucn::gUseQLXMixer != 0) v += 14.8f;
  return v;
}

const ucn::DelayLineList& lineList() {
  return model() == 5 ? ucn::gDelayLines.list2 : ucn::gDelayLines.list1;
}

std::string ms(double v) {
  return core::ShownNumber(v, "0.0") + " ms";
}

}  // namespace

// Rows 2 to n + 1 describe one syringe, other rows the sum of the phase. A volume of 50 in 25 ms
// shows as 2.0 ml/s; a duration of 0 or less shows "*" and so is never divided by.
PhasePanel PhasePanelTexts(const ucn::PhaseCells& cells, int r, int c, int gridCols) {
  PhasePanel out;
  const int n = SyringeCountN();
  out.phase = " Phase : " + core::ShownNumber(c, "0") + "/" + std::to_string(gridCols - 1);
  const double d = cellNumber(cells, 1, c);
  const bool timeUsable = cellUsable(cells, 1, c);
  if (r >= 2 && r <= n + 1) {
    bool usable = timeUsable && cellUsable(cells, r, c);
    double v = cellNumber(cells, r, c);
    // Row 6 of this model holds a word, not a number. Its volume is what the four syringes push,
    // with the sign reversed: 20, 20, 10 and 0 give -50, and "Collect" gives 0. Usability
    // therefore starts again from the duration and follows rows 2 to 5.
    if (model() == 5 && r == 6) {
      v = 0;
      usable = timeUsable;
      if (c >= 1 && c <= ucn::kPhaseCount && cells[6][c] != "Collect") {
        for (int k = 2; k <= 5; ++k) {
          v -= cellNumber(cells, k, c);
          usable = usable && cellUsable(cells, k, c);
        }
      }
    }
    if (d <= 0 || !usable) {
      out.volume = std::string(" Volume : *") + microlitres();
      out.flow = " Flow Rate : * ml/s";
      return out;
    }
    out.volume = " Volume : " + core::ShownNumber(v) + microlitres();
    out.flow = " Flow Rate : " + core::ShownNumber(std::fabs(v) / d, "0.0###") + " ml/s";
    return out;
  }
  // Leaves row 6 of model 5 out of the sum, because its volume is derived from the other rows and
  // would cancel them.
  const int m = model() == 5 ? n : n + 1;
  bool usable = timeUsable;
  for (int k = 2; k <= m; ++k) usable = usable && cellUsable(cells, k, c);
  if (d <= 0 || !usable) {
    out.volume = std::string(" Total Volume : *") + microlitres();
    out.flow = " Total Flow Rate : * ml/s";
    return out;
  }
  double t = 0;
  for (int k = 2; k <= m; ++k) t += cellNumber(cells, k, c);
  out.volume = " Total Volume : " + core::ShownNumber(t) + microlitres();
  out.flow = " Total Flow Rate : " + core::ShownNumber(std::fabs(t) / d, "0.0##") + " ml/s";
  return out;
}

// Adds up each syringe over the phases with a positive duration. One unusable cell in such a phase
// makes that syringe's total "*", while the other totals stay known.
std::array<std::string, 6> TotalVolumeTexts(const ucn::PhaseCells& cells, int gridCols) {
  std::array<double, 6> t{};
  std::array<bool, 6> usable{true, true, true, true, true, true};
  const int n = SyringeCountN();
  for (int p = 1; p <= lastPhase(gridCols); ++p) {
    if (!cellUsable(cells, 1, p)) {
      // A phase of unknown length may be active: no total it could add to is known.
      for (int k = 1; k <= n; ++k) usable[at(k)] = false;
      continue;
    }
    if (rounded(cells, 1, p) <= 0) continue;
    for (int k = 1; k <= n; ++k) {
      if (model() == 5 && k == 5) {
        // Only phases marked "Waste" count for the fifth position, again as the negative sum of
        // rows 2 to 5.
        if (cells[6][p] == "Waste")
          for (int r = 2; r <= 5; ++r) {
            t[5] -= cellNumber(cells, r, p);
            usable[5] = usable[5] && cellUsable(cells, r, p);
          }
      } else {
        t[at(k)] += rounded(cells, k + 1, p);
        usable[at(k)] = usable[at(k)] && cellUsable(cells, k + 1, p);
      }
    }
  }
  std::array<std::string, 6> out;
  for (int j = 1; j <= 5; ++j)
    out[at(j)] = usable[at(j)] ? " " + core::ShownNumber(t[at(j)], "0") : " *";
  return out;
}

// The last phase with a net flow decides: 100 µl in 20 ms is 5 ml/s, and a dead volume of 30 µl
// then gives 6.0 ms. An empty text means that no phase moves liquid.
std::string CuvetteDeadTimeText(const ucn::PhaseCells& cells, int gridCols) {
  const int n = SyringeCountN();
  bool found = false, unknown = false;
  double f = 0;
  for (int p = 1; p <= lastPhase(gridCols); ++p) {
    const std::int32_t d = rounded(cells, 1, p);
    // A duration that is unusable is not skipped as zero, since that phase may run; it reaches the
    // check below and makes the result unknown.
    if (cellUsable(cells, 1, p) && d <= 0) continue;
    if (!phaseUsable(cells, p, n)) {
      // A phase that may run with volumes no count holds: its dead time is not known.
      found = unknown = true;
      continue;
    }
    std::int64_t s = 0;
    for (int k = 1; k <= n; ++k) s += rounded(cells, k + 1, p);
    // A later phase with a known flow replaces an earlier unknown one. A net sum of 0 leaves the
    // previous result standing, which also keeps f from being 0 in the division at the end.
    if (s != 0) {
      found = true;
      unknown = false;
      f = static_cast<double>(s) / d;
    }
  }
  if (!found) return "";
  return unknown ? "* ms" : ms(cuvetteDeadVolume() / f);
}

// Gives the ageing times of phase c, and empty texts when c has no duration or comes after the
// last phase that moves a syringe.
DelayLineTimes DelayLineTimeTexts(const ucn::PhaseCells& cells, int gridCols, int c) {
  DelayLineTimes out;
  const int n = SyringeCountN();
  int last = 0;
  for (int p = 1; p <= lastPhase(gridCols); ++p) {
    if (rounded(cells, 1, p) <= 0) continue;
    for (int k = 1; k <= n; ++k) {
      if (rounded(cells, k + 1, p) != 0) {
        last = p;
        break;
      }
    }
  }
  if (last == 0 || c < 1 || c > last) return out;
  const std::int32_t d = rounded(cells, 1, c);
  if (cellUsable(cells, 1, c) && d <= 0) return out;
  // A phase with a cell no count holds: its flows, and so the ageing times, are not known.
  const bool unknown = !phaseUsable(cells, c, n);
  const auto time = [unknown](double volume, double flow) {
    return unknown ? std::string("* ms") : flow > 0 ? ms(volume / flow) : std::string("0.0 ms");
  };
  std::array<double, 6> v{};
  for (int k = 1; k <= n; ++k) v[k] = rounded(cells, k + 1, c);
  const int m = model();
  const int catalogueCount = ucn::gMixerModels[m].syringeCount;
  if (catalogueCount >= 3) {
    // Local copies go into DelayLineVolume, so the selected line numbers cannot change here.
    std::int16_t k1 = ucn::gDelayLine1, line1 = 1;
    float v1 = ucn::DelayLineVolume(lineList(), k1, line1);
    if ((m == 1 || m == 9) && ucn::gUseQLXMixer != 0) v1 -= 4.3f;
    // Syringes 1 and 2 flow through the first line, and syringe 3 joins them for the second. A
    // line of 40 µl with 60 + 60 µl in 20 ms, that is 6 ml/s, gives 6.7 ms.
    const double f1 = (v[1] + v[2]) / d;
    out.dl1 = time(v1, f1);
    if (catalogueCount >= 4) {
      std::int16_t k2 = ucn::gDelayLine2, line2 = 2;
      float v2 = ucn::DelayLineVolume(lineList(), k2, line2);
      if (m != 5 && ucn::gUseQLXMixer != 0) v2 -= 4.3f;
      const double f2 = (v[1] + v[2] + v[3]) / d;
      out.dl2 = time(v2, f2);
    }
  } else {
    out.dl2Kept = true;
  }
  // The ejection line carries the net flow of all the syringes, and a net flow of 0 leaves its
  // text empty instead of dividing by it.
  if (ucn::HasEjectionDelayLine(static_cast<std::int16_t>(m)) != 0 && ucn::gFreezeQuench != 0) {
    double s = 0;
    for (int k = 1; k <= n; ++k) s += v[k];
    if (unknown) {
      out.edl = "* ms";
    } else if (s != 0) {
      const int e = std::clamp<int>(ucn::gEjectionDelayLine, 1, 5);
      out.edl = ms(ucn::gDelayLines.ejection[e] / (s / d));
    }
  }
  return out;
}

MixerCaptions MixerCaptionTexts(bool titratorMode) {
  MixerCaptions out;
  const int m = model();
  auto trim = [](std::string s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    s = s.substr(b);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  };
  // The second trim removes a space left at the end when the name is cut to ten characters.
  out.mixer = trim(trim(ucn::gMixerModels[m].name).substr(0, 10));
  if (ucn::gMixerModels[m].kind == "S" && m != 6 && !titratorMode) {
    out.cuvette =
        ucn::gCuvettes[std::clamp<int>(ucn::gSelectedCuvette, 0, ucn::kCuvetteCount - 1)].name;
  }
  std::int16_t k1 = ucn::gDelayLine1, k2 = ucn::gDelayLine2, line1 = 1, line2 = 2;
  auto volume = [](const ucn::DelayLineList& list, std::int16_t& k, std::int16_t& line) {
    return core::ShownNumber(ucn::DelayLineVolume(list, k, line), "0.0");
  };
  // The model decides how many lines are captioned and from which list. These are the catalogue
  // volumes, without the 4.3 that DelayLineTimeTexts takes off for the QLX mixer.
  switch (m) {
    case 1:
    case 2:
    case 9:
    case 10:
      out.dl1 = volume(ucn::gDelayLines.list1, k1, line1);
      break;
    case 3:
    case 4:
    case 11:
    case 12:
      out.dl1 = volume(ucn::gDelayLines.list1, k1, line1);
      out.dl2 = volume(ucn::gDelayLines.list1, k2, line2);
      break;
    case 5:
      out.dl1 = volume(ucn::gDelayLines.list2, k1, line1);
      out.dl2 = volume(ucn::gDelayLines.list2, k2, line2);
      break;
    case 13:
    case 14:
      out.dl1 = core::ShownNumber(ucn::gPulseDelayVolume, "0.0");
      break;
    default:
      break;
  }
  // The same condition as in DelayLineTimeTexts, so caption and ejection time apply to the same
  // setups.
  if (ucn::HasEjectionDelayLine(static_cast<std::int16_t>(m)) != 0 && ucn::gFreezeQuench != 0) {
    const int e = std::clamp<int>(ucn::gEjectionDelayLine, 1, 5);
    out.edl = "edl: " + core::ShownNumber(ucn::gDelayLines.ejection[e], "0.0");
  }
  return out;
}

}  // namespace programs
