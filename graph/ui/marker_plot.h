#pragma once
// Graph plot 3 of the analysis and chart-recorder windows: the markers of the active trace as
// red points on the trace (see graph/trace_markers.h for where each marker sits).

#include <cstdint>

#include "data/data_set_header.h"
#include "data/plot_set.h"
#include "graph/trace_markers.h"

class QWidget;

namespace graph {

class GraphWidget;

// Shows the markers frame (FrameMarkers; may be null), places every marker of slot k on its
// sample and draws them in plot 3, which is made visible.
void InitPlotMarkers(MarkerPoints& points, const data::MarkerList& markers, int k,
                     GraphWidget& graph, QWidget* markersFrame, const data::PlotSet& set,
                     std::int16_t xMilli);

// After the displayed range or the trace's values changed: reads the graph's limits into
// `range`, then hides plot 3 when no marker is in view, or redraws it as UpdateMarkersInView
// says. Never shows plot 3: the window does when its marker option is on.
void PlotTraceMarkers(bool recompute, int k, const data::PlotSet& set,
                      const data::MarkerList& markers, MarkerPoints& points, GraphWidget& graph,
                      data::AxisRange& range, std::int16_t xMilli);

}  // namespace graph
