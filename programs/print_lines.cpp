/*
 * Builds the printed form of the global mixing program as a list of text lines, without sending
 * them anywhere. A phase program becomes a table of fixed-width columns in blocks of six phases,
 * followed by solutions, cuvette and delay lines where the model has them; a ratio program becomes
 * a sheet of labelled values. Both start with the file path when there is one and end with the
 * lines of CommentPrintLines.
 */
#include "programs/print_lines.h"

#include <algorithm>

#include "core/app_state.h"
#include "core/vb_text.h"
#include "programs/program_model.h"
#include "ucn/delay_lines.h"
#include "ucn/mixing_program.h"
#include "ucn/ucn_state.h"

namespace programs {

namespace {

// Cuts or pads to exactly `width` characters: "12.5" at width 10 gets six blanks, and a longer
// text loses its end, so the columns stay aligned.
std::string field(const std::string& text, std::size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

// Clamped because the result indexes gMixerModels.
int model() {
  return std::clamp<int>(ucn::gMixerModel, 0, ucn::kMixerModelCount - 1);
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string cuvetteName() {
  return ucn::gCuvettes[std::clamp<int>(ucn::gSelectedCuvette, 0, ucn::kCuvetteCount - 1)].name;
}

}  // namespace

std::vector<std::string> PhaseProgramPrintLines(int gridRows, int gridCols) {
  const ucn::MixingProgram& prg = ucn::gMixingProgram;
  const int n = SyringeCountN();
  const int m = model();
  const bool east = core::gEastAsianLocale != 0;
  std::vector<std::string> out;
  if (!prg.filePath.empty()) {
    out.push_back(prg.filePath);  // as it is: file names are case-sensitive
    out.emplace_back();
  }
  // Indexed like the rows of phaseCells: 1 is the duration, 2 to n + 1 the syringes, then the
  // state rows. A row left without a label prints blanks in its place.
  std::array<std::string, ucn::kProgramRows + 1> labels;
  labels[1] = "Duration (ms)";
  // \xB5 is the micro sign in the Western single-byte code page; East Asian code pages read that
  // byte differently, hence the plain "ul".
  for (int k = 1; k <= n; ++k)
    labels[k + 1] = "Syringe " + std::to_string(k) + (east ? " (ul)" : " (\xB5l)");
  if (QuenchFlowKind()) {
    if (m == 5) {
      labels[n + 2] = "Synchro 1";
    } else if (LockModel()) {
      labels[n + 2] = "Lock";
      labels[n + 3] = "Synchro 1";
    } else {
      labels[n + 2] = "Valve";
      labels[n + 3] = "Synchro 1";
    }
  } else {
    // With three syringes, row 5 is "Synchro 1" and row 6 "Synchro 2".
    for (int r = n + 2; r <= std::min(gridRows - 1, ucn::kProgramRows); ++r)
      labels[r] = "Synchro " + std::to_string(r - n - 1);
  }
  out.push_back(rtrim(ucn::gMixerModels[m].name) + " PROGRAM");
  // Column 0 of the grid holds the labels, so a grid of 9 columns has 8 phases.
  const int last = std::clamp(gridCols - 1, 0, ucn::kPhaseCount);
  // Eight phases print as a block of 1 to 6 and a block of 7 and 8; with no phase there is no
  // block at all.
  for (int s = 1; s <= last; s += 6) {
    const int e = std::min(s + 5, last);
    std::string head = field("Phase", 17);
    for (int p = s; p <= e; ++p) head += field(std::to_string(p), 10);
    out.push_back(head);
    for (int r = 1; r <= std::min(gridRows - 1, ucn::kProgramRows); ++r) {
      std::string line = field(labels[r], 17);
      for (int p = s; p <= e; ++p) line += field(prg.phaseCells[r][p], 10);
      out.push_back(line);
    }
    out.emplace_back();
  }
  if (LockModel()) out.push_back("Ageing Time : " + std::to_string(prg.ageingTimeMs));
  out.emplace_back();
  out.push_back("SOLUTIONS");
  for (int k = 1; k <= n; ++k)
    out.push_back("Syringe" + std::to_string(k) + " : " + prg.syringeContents[k]);
  if (!QuenchFlowKind()) {
    out.emplace_back();
    out.push_back("CUVETTE : " + cuvetteName());
  }
  std::int16_t k1 = ucn::gDelayLine1, k2 = ucn::gDelayLine2, l1 = 1, l2 = 2;
  // Models 1 and 9 print one delay line, models 3, 5 and 11 two; model 5 takes its texts from the
  // second list.
  if (m == 1 || m == 9) {
    out.emplace_back();
    out.push_back("DELAY LINE : " + ucn::DelayLinePrintText(ucn::gDelayLines.list1, k1, l1));
  } else if (m == 3 || m == 11 || m == 5) {
    const ucn::DelayLineList& list = m == 5 ? ucn::gDelayLines.list2 : ucn::gDelayLines.list1;
    out.emplace_back();
    out.push_back("DELAY LINES");
    out.push_back("Line 1 : " + ucn::DelayLinePrintText(list, k1, l1));
    out.push_back("Line 2 : " + ucn::DelayLinePrintText(list, k2, l2));
  }
  for (auto& l : CommentPrintLines(prg.comments)) out.push_back(std::move(l));
  return out;
}

std::vector<std::string> RatioProgramPrintLines(double totalVolume, const std::string& date) {
  const ucn::MixingProgram& prg = ucn::gMixingProgram;
  const int n = SyringeCountN();
  std::vector<std::string> out;
  if (!prg.filePath.empty()) {
    out.push_back(prg.filePath);  // as it is: file names are case-sensitive
    out.emplace_back();
  }
  out.push_back("MIXING SEQUENCE - FluxOra - V1.08 - " + date);
  out.emplace_back();
  out.emplace_back();
  out.push_back("SYSTEM CONFIGURATION ");
  out.emplace_back();
  for (int k = 1; k <= n; ++k) {
    // Clamped because the position's value indexes the catalogue directly.
    const int t = std::clamp<int>(ucn::gSyringeAtPosition[k], 0, ucn::kSyringeSlots - 1);
    out.push_back("Syringe" + std::to_string(k) + " : " + ucn::gSyringeTypes[t].description);
  }
  out.emplace_back();
  out.push_back("Cuvette : " + cuvetteName());
  out.emplace_back();
  out.push_back("SYRINGES CONTENT AND CONCENTRATION");
  out.emplace_back();
  for (int k = 1; k <= n; ++k)
    out.push_back("Syringe" + std::to_string(k) + " : " + prg.syringeContents[k] + "  -  " +
                  prg.concentrations[k]);
  out.emplace_back();
  out.push_back("SYRINGES MIXING RATIO ");
  out.emplace_back();
  for (int k = 1; k <= n; ++k)
    out.push_back("Syringe" + std::to_string(k) +
                  " : ratio : " + core::VbSingleText(prg.ratios[k]));
  out.emplace_back();
  out.emplace_back();
  out.push_back("Total volume : " + core::VbDoubleText(totalVolume) +
                (core::gEastAsianLocale != 0 ? " ul" : " \xB5l"));
  out.push_back("Total flow : " + core::VbSingleText(prg.fluxMaxTotal) + " mL/s");
  out.push_back(prg.startAtStop != 0 ? std::string("Acquisition start at stop")
                                     : "Acquisition start :  " +
                                           std::to_string(prg.timeBeforeStop) + " ms before stop");
  for (auto& l : CommentPrintLines(prg.comments)) out.push_back(std::move(l));
  return out;
}

std::vector<std::string> CommentPrintLines(const std::string& comments) {
  std::vector<std::string> out;
  if (comments.empty()) return out;
  out.emplace_back();
  out.push_back("COMMENTS");
  std::string line;
  // Pushes the line even when it is empty, so blank lines inside a comment are printed.
  auto flush = [&] {
    out.push_back(line);
    line.clear();
  };
  // A comment this short cannot need wrapping. Its last line is pushed even when empty, unlike in
  // the longer case below, so a closing line break leaves a blank line.
  if (comments.size() <= 80) {
    // One print statement: its own line breaks start new lines.
    for (char c : comments) {
      // The carriage return alone ends a line, so "a\r\nb" gives two lines and not three.
      if (c == '\n') continue;
      if (c == '\r') {
        flush();
        continue;
      }
      line += c;
    }
    flush();
    return out;
  }
  for (char c : comments) {
    if (c == '\n') continue;
    if (c == '\r') {
      flush();
      continue;
    }
    line += c;
    // 100 characters without a break give lines of 80 and 20. Exactly 160 give two lines, since
    // the last flush is skipped when nothing is left.
    if (line.size() >= 80) flush();
  }
  if (!line.empty()) flush();
  return out;
}

}  // namespace programs
