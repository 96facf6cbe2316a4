#pragma once
// Printing the current mixing program on the printer, or into a PDF file the user names when
// the machine has no printer (as Print Graph does).

namespace programs {

// gridRows/gridCols: the open phase editor's grid (0 in ratio mode); totalVolume: the ratio
// window's total volume. Returns false when nothing was printed (no file named, or the printer
// could not start: reported once).
bool PrintProgram(int gridRows, int gridCols, double totalVolume);

}  // namespace programs
