/*
 * Splits one row in two or inserts empty rows, moving later rows down in a table whose rows are
 * indexed from 1 and whose size is fixed.
 */
#pragma once
// The row operations of the ratio table, for the stage table and the controller data table.

#include <algorithm>
#include <cmath>

#include "core/vb_text.h"
#include "ucn/ucn_state.h"

namespace programs {

// Splits row indic at splitime and shares its steps by time: 101 steps over 1000 µs, split at 300,
// become 30 and 71, so no step is lost to rounding. Both halves keep the output columns. The
// caller must raise its own row count.
template <class Table>
void split_phase(Table& table, int indic, float splitime, int nbcol) {
  const int last = static_cast<int>(table.size()) - 1;
  const int cols = static_cast<int>(table[0].size()) - 1;
  if (indic < 1 || indic >= last) return;
  for (int r = std::min(nbcol, last - 1); r >= indic; --r) table[r + 1] = table[r];
  const int n = std::clamp<int>(ucn::gSyringeCount, 1, ucn::kMaxPositions);
  const auto whole = table[indic + 1][1];
  table[indic][1] = static_cast<std::int32_t>(splitime);
  table[indic + 1][1] = static_cast<std::int32_t>(whole - static_cast<std::int32_t>(splitime));
  const double sum = static_cast<double>(table[indic][1]) + table[indic + 1][1];
  const double x = sum != 0 ? table[indic][1] / sum : 0;
  for (int k = 1; k <= n; ++k) {
    const auto steps = table[indic + 1][k + 1];
    table[indic][k + 1] = static_cast<std::int32_t>(core::RoundHalfEven(x * steps));
    table[indic + 1][k + 1] = steps - table[indic][k + 1];
  }
  for (int c = n + 2; c <= cols; ++c) table[indic][c] = table[indic + 1][c];
}

// Adds the zeroed rows after Insertpos and, unlike split_phase, updates the caller's count. Rows
// pushed past the end of the table are dropped.
template <class Table>
void Insert_Phase(Table& table, int Insertpos, int nbinsert, int& nbcol) {
  const int last = static_cast<int>(table.size()) - 1;
  const int from = nbcol;
  for (int r = std::min(from, last - nbinsert); r >= Insertpos + 1; --r)
    table[r + nbinsert] = table[r];
  for (int r = Insertpos + 1; r <= std::min(Insertpos + nbinsert, last); ++r) table[r] = {};
  nbcol = std::min(from + nbinsert, last);
}

}  // namespace programs
