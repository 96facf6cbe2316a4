/*
 * Maps the current mixer onto the rows of the phase grid and edits the cell table laid out that
 * way. Row numbers are computed from the syringe count N and the model: duration first, then
 * volumes, then the state rows. Both are read from the ucn globals on every call, so a table
 * filled under one mixer is read with other row meanings once either changes. Roles, captions, row
 * count and reset values each work out the layout separately and have to be changed together.
 */
#include "programs/program_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/vb_text.h"
#include "ucn/phase_cell.h"
#include "ucn/ucn_state.h"

namespace programs {

namespace {

// Clamped because the result indexes gMixerModels.
int model() {
  return std::clamp<int>(ucn::gMixerModel, 0, ucn::kMixerModelCount - 1);
}

}  // namespace

// Copies only the characters that form a number into s, then converts that: "12.5ms" gives 12.5,
// and "abc" gives 0.
double LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string s;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) s += text[i++];
  bool digits = false;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    s += text[i++];
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    s += text[i++];
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      s += text[i++];
      digits = true;
    }
  }
  // A sign or "." without a digit is no number, so "-." ends here.
  if (!digits) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // The exponent is gathered apart and joined only once a digit follows, so "3e" and "3e+" still
    // read as 3.
    std::size_t j = i + 1;
    std::string e = "e";
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) e += text[j++];
    if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
      // At most five characters follow the "e", sign included: "1e1234567" is read as 1e12345,
      // which is already beyond a double.
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && e.size() < 6)
        e += text[j++];
      s += e;
    }
  }
  // Beyond the range of a double: an infinity of its sign, which every check refuses (never 0).
  return core::ParseDoubleC(s.c_str());
}

int SyringeCountN() {
  return std::clamp<int>(ucn::gSyringeCount, 1, ucn::kMaxPositions);
}

bool QuenchFlowKind() {
  return ucn::gMixerModels[model()].kind == "Q";
}

bool LockModel() {
  return model() == 13 || model() == 14;
}

ProgramForm EditorForModel(int m) {
  return (m == 13 || m == 14) ? ProgramForm::Prgk400 : ProgramForm::Prgstd;
}

CellRole PhaseCellRole(int row) {
  const int n = SyringeCountN();
  if (row == 1) return CellRole::Duration;
  // Model 5 has one volume row fewer. With N = 5, rows 2 to 5 are volumes, row 6 the valve and row
  // 7 On/Off; elsewhere row 6 would be the fifth volume.
  if (model() == 5) {
    if (row >= 2 && row <= n) return CellRole::Volume;
    if (row == n + 1) return CellRole::Valve;
    if (row == n + 2) return CellRole::OnOff;
    return CellRole::Unused;
  }
  if (row >= 2 && row <= n + 1) return CellRole::Volume;
  // With the hard stop the grid has N+3 rows counting the header, so row N+3 is cut off here and
  // one On/Off row remains.
  if (row >= PhaseGridRows()) return CellRole::Unused;
  if (!QuenchFlowKind()) return (row == n + 2 || row == n + 3) ? CellRole::OnOff : CellRole::Unused;
  if (row == n + 2) return LockModel() ? CellRole::Lock : CellRole::Valve;
  if (row == n + 3) return CellRole::OnOff;
  return CellRole::Unused;
}

std::int16_t PhaseGridRows() {
  const int n = SyringeCountN();
  if (LockModel()) return static_cast<std::int16_t>(n + 4);
  if (model() == 5 || (!QuenchFlowKind() && ucn::gHardStop != 0))
    return static_cast<std::int16_t>(n + 3);
  return static_cast<std::int16_t>(n + 4);
}

std::string PhaseRowCaption(int row) {
  const int n = SyringeCountN();
  if (row == 1) return "time (ms)";
  const bool modelFive = model() == 5;
  if (row >= 2 && row <= n + 1) {
    // Windows-1252: µ is 0xB5.
    return "Syr. " + std::to_string(row - 1) + (core::gEastAsianLocale != 0 ? " (ul)" : " (\xB5l)");
  }
  if (!QuenchFlowKind()) {
    if (row == n + 2) return "Synchro 1";
    // Same hard-stop condition as in PhaseGridRows, which drops this row.
    if (row == n + 3 && ucn::gHardStop == 0)
      return ucn::gManualHardStop != 0 ? "Sync. 2/HS" : "Synchro 2";
    return "";
  }
  if (modelFive) return row == n + 2 ? "Synchro 1" : "";
  if (row == n + 2) return LockModel() ? "Lock" : "Valve";
  if (row == n + 3) return "Synchro 1";
  return "";
}

std::string PhaseHeader(int phase) {
  return "Phase  " + std::to_string(phase);
}

std::int16_t WantedGridCols(std::int16_t& phaseCount) {
  if (phaseCount > ucn::kPhaseCount) phaseCount = ucn::kPhaseCount;
  if (phaseCount < 0) phaseCount = 0;
  // One label column plus the phases: 3 phases give 6 columns, 7 give 8.
  return static_cast<std::int16_t>(phaseCount > 5 ? phaseCount + 1 : 6);
}

void ResetPhaseCells(ucn::PhaseCells& cells, int p) {
  const int n = SyringeCountN();
  for (int r = 1; r <= ucn::kProgramRows; ++r) cells[r][p].clear();
  cells[n + 2][p] = "Off";
  if (n + 3 <= ucn::kProgramRows) cells[n + 3][p] = "Off";
  if (QuenchFlowKind()) {
    if (model() == 5) {
      cells[6][p] = "Waste";
    } else {
      // Replaces the "Off" written above; on lock models a reset phase therefore starts locked.
      cells[n + 2][p] = LockModel() ? "On" : "Waste";
    }
  }
}

void ResetProgramModel() {
  ucn::MixingProgram& prg = ucn::gMixingProgram;
  // Every phase is reset, not just the five in use, so raising the count later uncovers no old
  // cells. The mixer globals must be set beforehand.
  for (int p = 1; p <= ucn::kPhaseCount; ++p) ResetPhaseCells(prg.phaseCells, p);
  for (int k = 1; k <= ucn::kMaxPositions; ++k) prg.syringeContents[k].clear();
  prg.phaseCount = 5;
  prg.driveSequence = "1(1:20)";
  gReadoutsEnabled = 0;
  gProgramForm = EditorForModel(model());
}

void InsertPhaseCells(ucn::PhaseCells& cells, int c, int lastPhase) {
  lastPhase = std::min(lastPhase, ucn::kPhaseCount);
  if (c < 1 || c > lastPhase) return;
  // Copies from the right so that no cell is overwritten before it is read: with c = 2 and
  // lastPhase = 5, 4 goes to 5, 3 to 4, 2 to 3. The old contents of lastPhase are lost, and
  // phaseCount is left to the caller.
  for (int r = 1; r <= ucn::kProgramRows; ++r)
    for (int p = lastPhase; p > c; --p) cells[r][p] = cells[r][p - 1];
  ResetPhaseCells(cells, c);
}

void RemovePhaseCells(ucn::PhaseCells& cells, int c, int lastPhase) {
  lastPhase = std::min(lastPhase, ucn::kPhaseCount);
  if (c < 1) return;
  // Copies from the left, the reverse of inserting; c at or past lastPhase moves nothing.
  for (int r = 1; r <= ucn::kProgramRows; ++r)
    for (int p = c; p < lastPhase; ++p) cells[r][p] = cells[r][p + 1];
}

std::string TogglePhaseText(const std::string& text, const char* first, const char* second) {
  return text == second ? first : second;
}

std::string OnOffByKey(int key) {
  return (key == 'O' || key == 'o') ? "On" : "Off";
}

std::string ValveByKey(int key) {
  return (key == 'C' || key == 'c') ? "Collect" : "Waste";
}

std::optional<std::string> EditBoxStart(int key, const std::string& cell, bool minusAllowed) {
  // A digit or decimal mark replaces the old cell text, while Backspace, minus and Enter start
  // from it.
  if ((key >= '0' && key <= '9') || core::IsDecimalMark(key))
    return std::string(1, static_cast<char>(key));
  if (key == 8) return cell.empty() ? cell : cell.substr(0, cell.size() - 1);
  if (key == '-' && minusAllowed) return cell.empty() ? std::string("-") : cell;
  if (key == 13) return cell;
  return std::nullopt;
}

std::optional<std::string> EditBoxKey(int key, const std::string& text, bool minusAllowed) {
  if ((key >= '0' && key <= '9') || core::IsDecimalMark(key)) {
    // At eight characters the text comes back unchanged, not as nothing, so the caller does not
    // see the key as swallowed.
    if (text.size() >= 8) return text;
    return text + static_cast<char>(key);
  }
  if (key == 8) return text.empty() ? text : text.substr(0, text.size() - 1);
  if (key == '-' && minusAllowed) return text.empty() ? std::string("-") : text;
  return std::nullopt;
}

std::optional<std::string> LockedPhaseDuration(const ucn::PhaseCells& cells, int p, float a,
                                               float v) {
  const int n = SyringeCountN();
  if (p < 1 || p > ucn::kPhaseCount || a == 0 || v == 0) return std::nullopt;
  if (n + 2 > ucn::kProgramRows || cells[n + 2][p] == "Off") return std::nullopt;
  // The volumes are summed in single precision, each through the narrowing typed singles take:
  // one it cannot hold locks no time.
  float s = 0;
  core::TypedSingles narrow;
  // Stops at row N, leaving out the last syringe in row N+1. A refusal is checked once, after the
  // loop.
  for (int r = 2; r <= n; ++r) s += narrow(ucn::PhaseCellValue(cells[r][p]), {}, cells[r][p]);
  if (narrow.refused()) return std::nullopt;
  // Empty text means locked but without volume, unlike nullopt, which means no locked time
  // applies.
  if (s <= 0) return std::string();
  const float d = a * s / v;
  // Ties go to the even digit: 12.25 becomes 122.5, then 122, and gives 12.2. With a = 100,
  // volumes 20 and 30 and v = 30, 166.67 gives 166.7.
  const double rounded = core::RoundHalfEven(static_cast<double>(d) * 10) / 10;
  // Written with "." like every number of a program file, whatever the user's mark.
  return core::VbSingleTextDot(static_cast<float>(rounded));
}

}  // namespace programs
