#pragma once
// What the measuring cursor and the graph keys of the graph windows decide without a display:
// the read-out texts of the main window, the sample the cursor sits on, the plot the Up and
// Down keys make active, and the X range that jumps to a stored marker.

#include <cstdint>
#include <string>
#include <vector>

#include "data/plot_set.h"

namespace graph {

// Key codes and shift bits of the graph keys.
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDown = 40;
inline constexpr int kKeyDelete = 46;
inline constexpr int kShiftBit = 1;
inline constexpr int kCtrlBit = 2;
inline constexpr int kAltBit = 4;

// The measuring cursor of every graph.
inline constexpr int kMeasuringCursor = 8;
// Back colour of the DX and DY read-outs in measuring-cursor mode (light yellow).
inline constexpr std::int32_t kDeltaReadoutColor = 12648447;

// Read-out texts; values below 1e-40 in magnitude are written "0".
// The mouse position in pointer mode: "X= " and 3 significant digits ("Y= " for Y).
std::string PointerReadoutText(char axis, double value);
// The sample under the measuring cursor: "X = ", 4 significant digits and a blank.
std::string CursorReadoutText(char axis, double value);
// The distance of the mouse from the reference point: "DX= " and 3 significant digits.
std::string DeltaReadoutText(char axis, double value);

// The sample (from 1) of an ascending X[1..n] nearest x: the first sample at or above x (the
// last one when none is), or the one before it when that is strictly nearer. Equal distances
// keep the upper sample. 0 when n < 1.
std::int32_t NearestCursorSample(const std::vector<double>& X, std::int32_t n, double x);

// The middle sample of a trace of n points: n / 2 rounded to the nearest integer, halves to the
// even one (7 points give 4, 5 points give 2).
std::int32_t MiddleSample(std::int32_t n);

// The legend position that Up (up = true) or Down gives. active is the legend position of the
// active plot, second that of the second active plot (0 when there is none). Without Shift the
// active plot moves one position, wrapping round; with Shift the second plot moves, stepping
// over the active one; with Shift and no second plot position 2 is chosen when the active plot
// is at 1, else 1 (1 with a single plot).
std::int16_t PlotKeyPosition(bool up, bool shift, std::int16_t active, std::int16_t second,
                             std::int16_t plotCount);

// The X range of width range.XMax - range.XMin starting at marker n (1..count) of the list, as
// the texts of the two X boxes (general number form with "."). Markers are in standard units:
// milli multiplies them by 1000. False, leaving both texts alone, for a marker that does not
// exist.
bool MarkerRangeTexts(int n, int count, std::int16_t milli, const std::vector<float>& markers,
                      const data::AxisRange& range, std::string& minText, std::string& maxText);

}  // namespace graph
