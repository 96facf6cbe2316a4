#pragma once
// The lines of a printed mixing program: a phase program as blocks of six phases with the
// solutions, cuvette and delay lines; a ratio program as a configuration sheet.

#include <string>
#include <vector>

namespace programs {

// Phase program of an editor grid of gridRows x gridCols cells (header and labels included).
std::vector<std::string> PhaseProgramPrintLines(int gridRows, int gridCols);
// Ratio program; totalVolume is the number the ratio window shows, date the locale's short date.
std::vector<std::string> RatioProgramPrintLines(double totalVolume, const std::string& date);
// The comment block ("" and "COMMENTS" first), wrapped at 80 characters.
std::vector<std::string> CommentPrintLines(const std::string& comments);

}  // namespace programs
