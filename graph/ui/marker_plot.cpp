/*
 * Places a trace's markers on its samples and draws them as one plot of the graph widget.
 * InitPlotMarkers does the first placing and showing; PlotTraceMarkers later redraws, hides or
 * leaves them according to the axis range in view. Both fill the caller's MarkerPoints first and
 * draw from it.
 */
#include "graph/ui/marker_plot.h"

#include <QWidget>

#include "graph/plot_slots.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/slot_plots.h"

namespace graph {

namespace {

// Without a marker plot nothing is drawn, though the points stay computed.
void DrawMarkers(GraphWidget& graph, const MarkerPoints& points, std::int32_t count) {
  if (!graph.hasPlot(kMarkerPlot)) return;
  DrawPlotAt(graph, kMarkerPlot, points.MarkerX, points.MarkerY, count, false);
}

}  // namespace

void InitPlotMarkers(MarkerPoints& points, const data::MarkerList& markers, int k,
                     GraphWidget& graph, QWidget* markersFrame, const data::PlotSet& set,
                     std::int16_t xMilli) {
  // The frame is optional: null skips only this step.
  if (markersFrame) markersFrame->setVisible(true);
  PlaceMarkersOnSamples(points, markers, k, set, xMilli);
  DrawMarkers(graph, points, UsableMarkerCount(markers));
  if (graph.hasPlot(kMarkerPlot)) ShowMarkerPlot(graph);
}

void PlotTraceMarkers(bool recompute, int k, const data::PlotSet& set,
                      const data::MarkerList& markers, MarkerPoints& points, GraphWidget& graph,
                      data::AxisRange& range, std::int16_t xMilli) {
  // With no usable marker, range, points and plot all stay untouched.
  if (UsableMarkerCount(markers) <= 0) return;
  // Must come before the update, which judges the markers against this range.
  ReadAxisRange(range, graph);
  switch (UpdateMarkersInView(points, recompute, k, set, markers, range, xMilli)) {
    case MarkerPlotChange::None:
      break;
    case MarkerPlotChange::Hide:
      if (graph.hasPlot(kMarkerPlot)) HideMarkerPlot(graph);
      break;
    case MarkerPlotChange::Redraw:
      DrawMarkers(graph, points, UsableMarkerCount(markers));
      break;
  }
}

}  // namespace graph
