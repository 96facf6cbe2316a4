/*
 * Switches the controller in and out of shot mode and writes the texts that describe the loaded
 * program. Entering and leaving go through ShotController, whose signals lock or free the mixing
 * windows; leaving works by setting request flags on the link and waiting for the poll to act on
 * them. BuildShotDescription reads the mixer, syringe and cuvette globals with the program cells
 * and fills gShotMixerText, gShotProgramText and gShotOptionsText.
 */
#include "ucn/shot_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/settings_access.h"
#include "core/vb_text.h"
#include "ucn/catalogues.h"
#include "ucn/poll_wait.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace ucn {

namespace {

// Pads with blanks or cuts to exactly width characters, which keeps the phase columns aligned.
std::string fitted(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string rtrim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The "0E-00" form: one digit, E, a sign only when negative, two exponent digits.
std::string exponentForm(double v) {
  // Zero and non-finite values have no usable logarithm, so they leave before log10.
  if (v == 0 || !std::isfinite(v)) return "0E00";
  int e = static_cast<int>(std::floor(std::log10(std::fabs(v))));
  double m = core::RoundHalfEven(v / std::pow(10.0, e));
  // Rounding can carry the digit to 10: 99999 gives e = 4 and 9.9999, which rounds to 10, so it is
  // rewritten as 1 with e = 5, "1E05".
  if (std::fabs(m) >= 10) {
    m /= 10;
    ++e;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%dE%s%02d", static_cast<int>(m), e < 0 ? "-" : "", std::abs(e));
  return buf;
}

}  // namespace

void ShotController::enterShotMode() {
  setShotState(ShotState::Ready);
  emit busyChanged(false);
  showStatus("Ready", -1);
  emit shotControlShown(true);
  showControls(true, true);
  EnableMixingForms(*this, false);
}

void ShotController::leaveShotMode() {
  if (link_.UcnRunning) {
    // The stop is requested and awaited before leaving automatic mode is asked for below. With a
    // receive time-out of 2 the wait lasts at most 7000 ms, after which leaving goes on
    // regardless.
    link_.UcnStopRequest = core::kTrue;
    // Ends once the poll has stopped the shot, or when the link is down and nothing can be.
    const int deadline = std::max<int>(1, gUcnReceiveTimeout) * 1000 + 5000;
    WaitForPoll([this] { return !link_.UcnRunning || !link_.UcnConnected; }, deadline);
  }
  link_.UcnLeaveAutoRequest = core::kTrue;
  setShotState(ShotState::Off);
  emit shotControlShown(false);
  EnableMixingForms(*this, true);
}

void EnterShotMode(ShotController& shots) {
  shots.enterShotMode();
}

void LeaveShotMode(ShotController& shots) {
  shots.leaveShotMode();
}

void EnableMixingForms(ShotController& shots, bool enabled) {
  emit shots.mixingFormsEnabledChanged(enabled);
}

void CommaToDot(std::string& text) {
  // Changes the first comma alone: "1,5" becomes "1.5", and a later comma stays.
  if (const auto c = text.find(','); c != std::string::npos) text[c] = '.';
}

std::string FormatCell4(const std::string& cell) {
  // Text that is not a number is shown as typed, cut or padded to four characters.
  if (!core::IsNumericAnySeparator(cell)) return fitted(cell.substr(0, 4), 4);
  std::string text = cell;
  CommaToDot(text);
  const auto dot = text.find('.');
  // The exponent form is used when the integer part needs more than four characters: "12345"
  // becomes "1E04", while "1234.5" has its dot at index 4 and is simply cut to "1234".
  if (text.size() > 4 && (dot == std::string::npos || dot > 4)) {
    text = exponentForm(core::ParseIniNumber(cell));
    CommaToDot(text);
  }
  return fitted(text.substr(0, 4), 4);
}

void BuildShotDescription(const PhaseCells& cells, std::int16_t gridRows, std::int16_t gridCols) {
  // A model index outside the table falls back to 1, so the lookups below stay in range.
  const int model = (gMixerModel >= 0 && gMixerModel < kMixerModelCount) ? gMixerModel : 1;
  if (gMixerModels[model].kind != "S") {
    gShotMixerText.clear();
    gShotProgramText.clear();
    gShotOptionsText.clear();
    return;
  }
  const int n = std::clamp<int>(gSyringeCount, 1, kMaxPositions);
  if (gridRows > 0) {
    // The grid counts include a header row and column, hence the minus one; the clamps keep r and
    // p within the program's rows and phases.
    const int rows = std::clamp<int>(gridRows - 1, 0, kProgramRows);
    const int phases = std::clamp<int>(gridCols - 1, 0, kPhaseCount);
    gShotMixerText = gMixerModels[model].name;
    std::vector<std::string> lines;
    std::size_t widest = 0;
    for (int r = 1; r <= rows; ++r) {
      std::string label;
      // Row order is time, n syringes, then two synchro rows: with n = 3, rows 2 to 4 are s1 to s3
      // and rows 5 and 6 the synchros. Later rows get a blank label.
      if (r == 1) {
        label = "Time (ms)";
      } else if (r <= n + 1) {
        label = "s" + std::to_string(r - 1) + (core::gEastAsianLocale ? " (ul)" : " (\xB5l)");
      } else if (r == n + 2) {
        label = "Synchro 1";
      } else if (r == n + 3) {
        label = "Synchro 2";
      }
      std::string line = fitted(label, 9);
      for (int p = 1; p <= phases; ++p) line += " " + FormatCell4(cells[r][p]);
      // The widest row without its trailing blanks decides where the syringe contents start, so a
      // first pass must collect the lines before the second can add them.
      widest = std::max(widest, rtrim(line).size());
      lines.push_back(line);
    }
    std::string program;
    for (int r = 1; r <= rows; ++r) {
      std::string line = lines[r - 1];
      std::size_t limit = 59;
      if (r >= 2 && r <= n + 1) {
        // Row r belongs to syringe r - 1. Cutting at widest drops unused phase columns, and the
        // contents line up three blanks after the longest row.
        line = line.substr(0, widest) + "   " + gMixingProgram.syringeContents[r - 1];
        limit = 66;
      }
      if (line.size() > limit) line.resize(limit);
      if (r > 1) program += "\r\n";
      program += line;
    }
    gShotProgramText = program;
  } else if (double totalVolume = 0;
             InstalledMixingWindows() && InstalledMixingWindows()->ratioWindowVolume(totalVolume)) {
    const std::string name = gMixerModels[model].name;
    const auto b = name.find_first_not_of(' ');
    // Blanks are trimmed from both ends of the name; a name of nothing but blanks gives an empty
    // string.
    gShotMixerText = (b == std::string::npos ? std::string()
                                             : name.substr(b, name.find_last_not_of(' ') - b + 1)) +
                     "  Advanced mode";
    std::string program = "Ratio : ";
    for (int k = 1; k <= n; ++k) {
      if (k > 1) program += ", ";
      program += "S" + std::to_string(k) + ": " + core::VbSingleText(gMixingProgram.ratios[k]);
    }
    program += "\r\nTotal volume : " + core::VbDoubleText(totalVolume) +
               (core::gEastAsianLocale != 0 ? " ul" : " \xB5l") +
               "  Flow : " + core::VbSingleText(gMixingProgram.fluxMaxTotal) + " mL/s\r\n";
    program += gMixingProgram.startAtStop != 0
                   ? std::string("Acquisition start at stop")
                   : "Acquisition start :  " + std::to_string(gMixingProgram.timeBeforeStop) +
                         " ms before stop";
    gShotProgramText = program;
  }
  std::string options =
      "cuve=" + gCuvettes[std::clamp<int>(gSelectedCuvette, 0, kCuvetteCount - 1)].name;
  for (int k = 1; k <= n; ++k) {
    const int t = gSyringeAtPosition[k];
    // A position whose syringe type index lies outside the table is left out of the options.
    if (t < 0 || t >= kSyringeSlots) continue;
    const std::string& d = gSyringeTypes[t].description;
    // The part of the description before the first slash is shown; a description without a slash
    // adds nothing.
    if (const auto slash = d.find('/'); slash != std::string::npos) {
      options += ", s" + std::to_string(k) + "=" + d.substr(0, slash);
    }
  }
  gShotOptionsText = options;
}

void BuildShotDescription() {
  // Both counts stay 0 when no program editor is open, which sends the description to the ratio
  // window's branch.
  std::int16_t rows = 0, cols = 0;
  const MixingWindows* windows = InstalledMixingWindows();
  if (windows && windows->programEditorGrid(rows, cols)) {
    BuildShotDescription(gMixingProgram.phaseCells, rows, cols);
  } else {
    BuildShotDescription(gMixingProgram.phaseCells, 0, 0);
  }
}

}  // namespace ucn
