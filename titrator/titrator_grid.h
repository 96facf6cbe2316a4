#pragma once
// The titration lines as the editor's grid Grid1 holds them: heading row 0 and line rows 1 to
// 100 of text cells; column 0 the line number, 1 the start time, 2 the volume of syringe A, then
// the volume of syringe B (two-column layout only) and the repeat count. The window shows this
// model; every routine that reads or writes lines works on it.

#include <array>
#include <cstdint>
#include <string>

namespace titrator {

inline constexpr int kGridRows = 101;  // heading + 100 lines
inline constexpr int kLastLine = kGridRows - 1;
inline constexpr int kMaxGridCols = 5;

struct TitratorGrid {
  std::int16_t Cols = 4;  // 4: one volume column, 5: two
  std::array<std::array<std::string, kMaxGridCols>, kGridRows> Cells;
  std::int16_t Row = 1, Col = 1;  // current cell
  std::int16_t TopRow = 1;        // first visible line row
  // Selected cells (SelectGridLine).
  std::int16_t SelRow = 1, SelColFirst = 1, SelColLast = 1;

  std::string& at(int row, int col) {
    return Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
  }
  const std::string& at(int row, int col) const {
    return Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
  }
  int repeatCol() const { return Cols - 1; }
  // Column of syringe B's volume: 2 with one volume column, else 3.
  int volumeBCol() const { return Cols == 4 ? 2 : 3; }
};

// Sets the grid up and clears the lines: headings, line numbers, line 1 at "0:00", current
// cell row 1 column 1.
void Init_grid1(TitratorGrid& grid);
// Lays the grid out for one (true) or two volume columns, moving the repeat and copying the
// volume of syringe A into the new column; the program counts as modified.
void cSyr2As1(TitratorGrid& grid, bool syr2As1);
// Same layout change without marking the program modified.
void LayOutVolumeColumns(TitratorGrid& grid, bool syr2As1);
// The heading texts of the current layout.
void SetGridHeadings(TitratorGrid& grid);
// The repeat count of a line, rounded half to even; 1 when 0 or below.
std::int32_t GetRepeatNb(const TitratorGrid& grid, int line);
// part := text before the first separator, text := the rest; without one part := text, text := "".
void ExtractStr(std::string& text, std::string& part, const std::string& separator);
// Scrolls a line into view and selects its cells from column 2 on; other values do nothing.
void SelectGridLine(TitratorGrid& grid, int line);
// The total volume of syringe 1 or 2 in the general number form: volume x repeat over all lines.
std::string SyringeTotalText(const TitratorGrid& grid, int k);

}  // namespace titrator
