#pragma once
// Printing the current mixing program on the printer, or into a PDF file when the machine has
// no printer.

#include <string>

namespace programs {

// The PDF written when no printer is set up (tests point it into their own folder).
inline std::string gProgramPdfPath;

// gridRows/gridCols: the open phase editor's grid (0 in ratio mode); totalVolume: the ratio
// window's total volume. Returns false when the printer could not start (reported once).
bool PrintProgram(int gridRows, int gridCols, double totalVolume);

}  // namespace programs
