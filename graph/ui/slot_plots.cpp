/*
 * Translates slots and legend positions into plot numbers of a graph and passes drawing and
 * styling on to it. Routines keyed by slot look the plot up through ShownPlot and do nothing when
 * it gives 0; those keyed by position add kMarkerPlot and check nothing. AddSlotPlot is the one
 * routine that changes the PlotSet.
 */
#include "graph/ui/slot_plots.h"

#include "graph/graph_state.h"
#include "graph/plot_slots.h"
#include "graph/ui/graph_widget.h"

namespace graph {

namespace {

// The plot showing slot k when it exists in the graph, else 0.
int ShownPlot(const GraphWidget& graph, const data::PlotSet& set, int k) {
  // The set may list a plot the graph does not hold, hence the second test.
  const int n = SlotPlotNumber(set, k);
  return n > 0 && graph.hasPlot(n) ? n : 0;
}

// Guards the table against positions that SetPointStyleAt passes on unchecked.
std::int32_t TraceColor(int k) {
  return IsSlotNumber(k) ? gTraceColors[k] : 0;
}

}  // namespace

// A result of 0 can also be the plot's real colour, black.
std::int32_t GetSlotColor(const GraphWidget& graph, const data::PlotSet& set, int k) {
  const int n = ShownPlot(graph, set, k);
  return n ? graph.plotLineColor(n) : 0;
}

void SetSlotColor(GraphWidget& graph, const data::PlotSet& set, int k, std::int32_t color) {
  if (const int n = ShownPlot(graph, set, k)) graph.setPlotLineColor(n, color);
}

void SetSlotLineStyle(GraphWidget& graph, const data::PlotSet& set, int k, int style) {
  if (const int n = ShownPlot(graph, set, k)) graph.setPlotLineStyle(n, style);
}

void SetSlotLineWidth(GraphWidget& graph, const data::PlotSet& set, int k, int width) {
  if (const int n = ShownPlot(graph, set, k)) graph.setPlotLineWidth(n, width);
}

void SetSlotVisible(GraphWidget& graph, const data::PlotSet& set, int k, bool visible) {
  if (const int n = ShownPlot(graph, set, k)) graph.setPlotVisible(n, visible);
}

// The points take the slot's table colour, not the line's, so the two can differ after
// SetSlotColor.
void SetSlotPointStyle(GraphWidget& graph, const data::PlotSet& set, int k, int style) {
  if (const int n = ShownPlot(graph, set, k)) {
    graph.setPlotPointColor(n, TraceColor(k));
    graph.setPlotPointStyle(n, style);
  }
}

// The set stays as it was: PlotCount and SlotOrder are left to the caller.
void RemoveSlotPlot(GraphWidget& graph, const data::PlotSet& set, int k) {
  if (const int n = ShownPlot(graph, set, k)) graph.removePlot(n);
}

void DrawSlotPlot(GraphWidget& graph, const data::PlotSet& set, int k, const std::vector<double>& X,
                  const std::vector<double>& Y, std::int32_t n) {
  DrawSlotPlotRange(graph, set, k, X, Y, 1, n);
}

void DrawSlotPlotRange(GraphWidget& graph, const data::PlotSet& set, int k,
                       const std::vector<double>& X, const std::vector<double>& Y,
                       std::int32_t first, std::int32_t last) {
  if (const int n = ShownPlot(graph, set, k)) {
    graph.plotXY(n, X, Y, first, last);
    graph.setPlotVisible(n, true);
  }
}

// Position 1 is plot 4; i must belong to an existing plot.
std::int32_t GetPlotColorAt(const GraphWidget& graph, int i) {
  return graph.plotLineColor(i + kMarkerPlot);
}

void SetLineStyleAt(GraphWidget& graph, int i, int style) {
  graph.setPlotLineStyle(i + kMarkerPlot, style);
}

void SetLineWidthAt(GraphWidget& graph, int i, int width) {
  graph.setPlotLineWidth(i + kMarkerPlot, width);
}

void SetPointStyleAt(GraphWidget& graph, int i, int style) {
  graph.setPlotPointColor(i + kMarkerPlot, TraceColor(i));
  graph.setPlotPointStyle(i + kMarkerPlot, style);
}

void DrawPlotAt(GraphWidget& graph, int n, const std::vector<double>& X,
                const std::vector<double>& Y, std::int32_t count, bool offset) {
  graph.plotXY(offset ? n + kMarkerPlot : n, X, Y, 1, count);
}

int AppendGraphPlot(GraphWidget& graph, const std::vector<double>& X, const std::vector<double>& Y,
                    std::int32_t n) {
  const int plot = graph.addPlot();
  graph.plotXY(plot, X, Y, 1, n);
  return plot;
}

void ShowMarkerPlot(GraphWidget& graph) {
  graph.setPlotVisible(kMarkerPlot, true);
}
void HideMarkerPlot(GraphWidget& graph) {
  graph.setPlotVisible(kMarkerPlot, false);
}
void ClearMarkerPlot(GraphWidget& graph) {
  graph.clearPlot(kMarkerPlot);
}

void ClearDataPlots(GraphWidget& graph) {
  for (int n = kMarkerPlot; n <= graph.plotCount(); ++n) graph.clearPlot(n);
}

// Works from the end, so plots still to go keep their numbers: with 6 plots it removes 6, 5 and 4.
// The count is read again on each pass and has to fall for the loop to end.
void RemoveDataPlots(GraphWidget& graph) {
  while (graph.plotCount() > kMarkerPlot) graph.removePlot(graph.plotCount());
}

// The graph must already hold 3 + PlotCount plots. With two traces there are 5, so the new plot is
// 6, which is also the number of position 3.
void AddSlotPlot(data::PlotSet& set, GraphWidget& graph, int k, std::int32_t color,
                 std::int32_t n) {
  if (!IsSlotNumber(k) || set.PlotCount >= data::kMaxSlots) return;
  set.PlotCount += 1;
  AppendGraphPlot(graph, set.Slot[k].X, set.Slot[k].Y, n);
  set.SlotOrder[static_cast<std::size_t>(set.PlotCount)] = static_cast<std::int16_t>(k);
  // Comes last because the slot is found only once PlotCount and SlotOrder list it; earlier, the
  // colour would be dropped.
  SetSlotColor(graph, set, k, color);
}

}  // namespace graph
