/*
 * Keeps the text grid of titration lines consistent with its layout, in which Cols decides whether
 * column 3 holds a second volume or the repeat count. Layout changes move the cells first, then
 * set Cols and rewrite the headings. Cells stay text, and the repeat and total functions turn them
 * into numbers only when called.
 */
#include "titrator/titrator_grid.h"

#include <algorithm>

#include "core/app_state.h"
#include "core/numeric.h"
#include "titrator/titrator_program.h"
#include "titrator/titrator_state.h"
#include "ucn/ucn_state.h"

namespace titrator {

void SetGridHeadings(TitratorGrid& grid) {
  const std::string unit = VolumeUnitText();
  grid.at(0, 0) = "Line";
  grid.at(0, 1) = "Time (mn:s)";
  grid.at(0, 2) = "Syr. " + std::to_string(gSyringeA) + " " + unit;
  if (grid.Cols != 4) {
    grid.at(0, 3) = "Syr. " + std::to_string(gSyringeB) + " " + unit;
    grid.at(0, 4) = "Repeat";
  } else {
    grid.at(0, 3) = "Repeat";
    grid.at(0, 4).clear();
  }
}

void Init_grid1(TitratorGrid& grid) {
  if (grid.Cols != 4 && grid.Cols != 5) grid.Cols = 4;
  SetGridHeadings(grid);
  // Every cell of a line is cleared, the repeat of the two-column layout included: a repeat
  // left behind would be taken by the next volume typed on its line.
  for (int r = 1; r < kGridRows; ++r) {
    grid.at(r, 0) = std::to_string(r);
    for (int c = 1; c < kMaxGridCols; ++c) grid.at(r, c).clear();
  }
  grid.at(1, 1) = "0:00";
  grid.Row = 1;
  grid.Col = 1;
  grid.TopRow = 1;
  grid.SelRow = 1;
  grid.SelColFirst = grid.SelColLast = 1;
}

// Cells move only when Cols really changes, so a second call with the same layout leaves the lines
// alone. Going to one column drops syringe B's volumes. gSyr2As1 is not set here.
void LayOutVolumeColumns(TitratorGrid& grid, bool syr2As1) {
  if (syr2As1) {
    if (grid.Cols == 5) {
      for (int r = 1; r < kGridRows; ++r) {
        grid.at(r, 3) = grid.at(r, 4);
        grid.at(r, 4).clear();
      }
    }
    grid.Cols = 4;
  } else {
    if (grid.Cols == 4) {
      for (int r = 1; r < kGridRows; ++r) {
        // The repeat must leave column 3 before the volume is copied there: volume 20 with repeat
        // 3 becomes 20, 20, 3.
        grid.at(r, 4) = grid.at(r, 3);
        grid.at(r, 3) = grid.at(r, 2);
      }
    }
    grid.Cols = 5;
  }
  SetGridHeadings(grid);
  if (grid.Col >= grid.Cols) grid.Col = static_cast<std::int16_t>(grid.Cols - 1);
  grid.SelColLast =
      std::min<std::int16_t>(grid.SelColLast, static_cast<std::int16_t>(grid.Cols - 1));
}

void cSyr2As1(TitratorGrid& grid, bool syr2As1) {
  LayOutVolumeColumns(grid, syr2As1);
  ucn::gMixingProgram.modified = core::kTrue;
}

std::int32_t GetRepeatNb(const TitratorGrid& grid, int line) {
  if (line < 1 || line >= kGridRows) return 1;
  const std::int32_t n = SafeLong(grid.at(line, grid.repeatCol()));
  return n <= 0 ? 1 : n;
}

void ExtractStr(std::string& text, std::string& part, const std::string& separator) {
  // An empty separator counts as not found, since a search for it would match at 0 and never
  // shorten the text. Repeated calls walk the fields: "1:30" split at ":" gives "1", then "30".
  const std::size_t at = separator.empty() ? std::string::npos : text.find(separator);
  if (at == std::string::npos) {
    part = text;
    text.clear();
    return;
  }
  part = text.substr(0, at);
  text.erase(0, at + separator.size());
}

void SelectGridLine(TitratorGrid& grid, int line) {
  if (line < 1 || line > kLastLine) return;
  if (line < grid.TopRow || line > grid.TopRow + 9) {
    grid.TopRow = static_cast<std::int16_t>(std::min(line, kLastLine - 10));
  }
  grid.SelRow = static_cast<std::int16_t>(line);
  grid.SelColFirst = 2;
  grid.SelColLast = static_cast<std::int16_t>(grid.Cols - 1);
}

std::string SyringeTotalText(const TitratorGrid& grid, int k) {
  const int col = k + 1;
  // With one volume column, column 3 holds repeats, so syringe 2 has no total of its own.
  if (k < 1 || k > 2 || (k == 2 && grid.Cols != 5)) return {};
  double sum = 0;
  for (int r = 1; r < kGridRows; ++r) {
    std::int32_t repeat = SafeLong(grid.at(r, grid.repeatCol()));
    // Same floor as GetRepeatNb: 20 with repeat 3 and 10 with repeat 0 add up to 70.
    if (repeat < 1) repeat = 1;
    sum += SafeVal(grid.at(r, col)) * repeat;
  }
  return core::ShownNumber(sum);
}

}  // namespace titrator
