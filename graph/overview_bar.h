#pragma once
// The overview bar of the analysis and chart-recorder windows: a track standing for the active
// trace's whole X span, a rectangle for the part the graph shows, the share of the span in view,
// and the file size and point count labels. This header holds the arithmetic and the texts; the
// controls are in graph/ui/overview_bar.h.

#include <cstdint>
#include <optional>
#include <string>

#include "data/plot_set.h"

namespace graph {

// The active trace's first and last X (header FirstX, LastX) in display units: x 1000 in milli
// display of "s", wavenumbers with the ends exchanged in milli display of any other unit.
void ActiveTraceSpan(const data::PlotSet& set, double& first, double& last);

// Share of first..last inside the view xMin..xMax, in percent: 0 for a view wholly beside the
// span, 100 for a view covering it. The span must not be empty.
double DisplayedShare(double first, double last, double xMin, double xMax);
// "Display 37 % of Active File"; below 1 % with two decimals: "Display 0.37 % of Active File";
// nothing in view: "Display 0 % of Active File".
std::string DisplayedShareCaption(double share);

// The rectangle on a track `trackWidth` pixels wide, not clipped to the track; at least 10
// pixels wide. None when the span is empty (first equals last).
struct OverviewRect {
  double left = 0;
  double width = 0;
};
std::optional<OverviewRect> OverviewRectFor(double first, double last, double xMin, double xMax,
                                            double trackWidth);

// The X axis minimum that puts the rectangle's left edge at `left` on the track.
double OverviewDragMinimum(double first, double last, double left, double trackWidth);

// Mouse-down on the track at x: dragging when x lies on the rectangle (edges included), with the
// pointer's offset from the rectangle's left edge.
bool BeginOverviewDrag(double rectLeft, double rectWidth, float x, float& offset);

// Texts of the FileBytes and FilePts labels for the active slot: the file's length (empty for a
// trace never written to or read from a file, or a file that can no longer be read) and the
// point count (of the whole file for a decimated huge trace, else of the points in memory).
std::string FileBytesText(const data::PlotSet& set);
std::string FilePointsText(const data::PlotSet& set);

}  // namespace graph
