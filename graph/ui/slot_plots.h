#pragma once
// Drawing, styling and removing the graph plots of a window's trace slots. Plots 1 to 3 are the
// fixed plots; the trace at legend position i is plot i + 3. A slot-keyed routine acts only on a
// slot shown at a legend position within 1..PlotCount: for any other slot it does nothing, so it
// never touches the fixed plots or a plot that does not exist. Arrays are 1-based.

#include <cstdint>
#include <vector>

#include "data/plot_set.h"

namespace graph {

class GraphWidget;

// --- Keyed by slot ------------------------------------------------------------------------------
std::int32_t GetSlotColor(const GraphWidget& graph, const data::PlotSet& set,
                          int k);  // 0: not shown
void SetSlotColor(GraphWidget& graph, const data::PlotSet& set, int k, std::int32_t color);
void SetSlotLineStyle(GraphWidget& graph, const data::PlotSet& set, int k, int style);
void SetSlotLineWidth(GraphWidget& graph, const data::PlotSet& set, int k, int width);
void SetSlotVisible(GraphWidget& graph, const data::PlotSet& set, int k, bool visible);
// Point colour gTraceColors(k), then the point style.
void SetSlotPointStyle(GraphWidget& graph, const data::PlotSet& set, int k, int style);
void RemoveSlotPlot(GraphWidget& graph, const data::PlotSet& set, int k);
// Replaces the plot's data by (X(j), Y(j)), j = 1..n (first..last), and shows the plot.
void DrawSlotPlot(GraphWidget& graph, const data::PlotSet& set, int k, const std::vector<double>& X,
                  const std::vector<double>& Y, std::int32_t n);
void DrawSlotPlotRange(GraphWidget& graph, const data::PlotSet& set, int k,
                       const std::vector<double>& X, const std::vector<double>& Y,
                       std::int32_t first, std::int32_t last);

// --- Keyed by legend position i (plot i + 3) or plot number ------------------------------------
std::int32_t GetPlotColorAt(const GraphWidget& graph, int i);
void SetLineStyleAt(GraphWidget& graph, int i, int style);
void SetLineWidthAt(GraphWidget& graph, int i, int width);
// Point colour gTraceColors(i), then the point style.
void SetPointStyleAt(GraphWidget& graph, int i, int style);
// Plot n + 3 when offset is set, else plot n: its data replaced by n pairs (visibility kept).
void DrawPlotAt(GraphWidget& graph, int n, const std::vector<double>& X,
                const std::vector<double>& Y, std::int32_t count, bool offset);
// A new plot at the end holding (X(j), Y(j)), j = 1..n; returns its number.
int AppendGraphPlot(GraphWidget& graph, const std::vector<double>& X, const std::vector<double>& Y,
                    std::int32_t n);
void ShowMarkerPlot(GraphWidget& graph);
void HideMarkerPlot(GraphWidget& graph);
void ClearMarkerPlot(GraphWidget& graph);
// Empties plots 3 to the last (markers and traces), keeping them.
void ClearDataPlots(GraphWidget& graph);
// Removes plots from the end until the three fixed plots are left.
void RemoveDataPlots(GraphWidget& graph);

// Shows slot k as a new trace at legend position PlotCount + 1, with n points in the given
// colour. Nothing for a slot outside 1..10 or when ten traces are already shown.
void AddSlotPlot(data::PlotSet& set, GraphWidget& graph, int k, std::int32_t color, std::int32_t n);

}  // namespace graph
