#pragma once
// The vertical lines of the analysis window without its widgets: which lines a mode uses and
// where they go when switched on, the index range of a trace between two lines, the
// least-squares line over such a range, a straight base line clipped to the displayed
// rectangle, the placement of the line panels and the marker navigation.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/analysis_fields.h"
#include "data/plot_set.h"

namespace analysis {

// First and last line of the set: all five while the Diff dialog is open, 0..2 on a time axis
// ("s" or "ms"), else 1..2.
std::pair<int, int> VertLineSet(bool diffOpen, const std::string& xUnit);

// Switching the mode on: lines first..last spread over xMin..xMax (w = range / 10: the first at
// xMin + w/3, middle line i at xMin + (i + 1) w, the last at xMax - w/3); the first line gets
// EdgeState 1, the last 2, the others 0. Lines outside the set keep their state.
void PlaceVertLines(std::array<VertLine, 5>& lines, int first, int last, double xMin, double xMax);

// 1 when x lies exactly on the range's XMin, 2 exactly on XMax, else 0.
std::int16_t EdgeStateAt(double x, const data::AxisRange& range);

// The index range of X[1..n] (ascending) between two lines: the first sample at or after the
// lower line to the last one at or before the upper line (samples on a line belong to the
// range). With the lines off, the displayed X limits bound the range and the origin is 0; with
// them on, the origin is the lower line's X. Step is the constant X step of the whole trace, or
// of the range alone when it is not the whole trace (0 when uneven). True for two samples or
// more.
bool FindIndexRange(std::int32_t& FirstIndex, std::int32_t& LastIndex, float& Step,
                    const std::vector<double>& X, std::int32_t PointCount, const VertLine& LineA,
                    const VertLine& LineB, double& Origin, bool linesOn,
                    const data::AxisRange& range);

// FindIndexRange on the active slot; false, outputs untouched, without an active slot.
bool RangeBetweenLines(std::int32_t& FirstIndex, std::int32_t& LastIndex, float& Step,
                       const data::PlotSet& set, const VertLine& LineA, const VertLine& LineB,
                       double& Origin, bool linesOn, const data::AxisRange& range);

// Least-squares line Y = Slope X + Offset over First..Last. First >= Last: slope and offset 0,
// true. All X equal: slope 0, offset the mean of Y, false.
bool LinearRegression(const std::vector<double>& X, const std::vector<double>& Y,
                      std::int32_t First, std::int32_t Last, float& Slope, float& Offset);

// The line y = a x + b clipped to the displayed rectangle: the first two crossings of its
// edges (left, right, then bottom and top), bounds included.
struct BaselineSegment {
  int Count = 0;  // 2 or more: drawn between the two points
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};
BaselineSegment ClipBaselineSegment(float a, float b, const data::AxisRange& range);

// Left edge of a line's panel from the line's X, in layout units: a and b are the plot area's
// ends, graphLeft the graph's left edge; the panel stays between graphLeft + 5 and b.
int VertPanelLeft(double x, double axisMin, double axisMax, int graphLeft, int graphWidth,
                  int panelWidth);

// A marker number typed into the Markers box, clamped to 1..count; `clamped` tells a beep.
std::int16_t TypedMarkerNumber(double typed, std::int16_t count, bool& clamped);
// Previous (direction 0) or next (1) marker from `selected`; nothing past the ends.
std::optional<std::int16_t> SteppedMarker(std::int16_t selected, std::int16_t count, int direction);

}  // namespace analysis
