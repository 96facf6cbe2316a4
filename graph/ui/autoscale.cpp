/*
 * Fits the axes of a graph window to its plots and takes over the ranges a rubber-band zoom
 * leaves. The fit functions write raw limits into current, SetXAxisRange and SetYAxisRange may
 * widen them to rounded ticks and hand them to the graph, and ShowX and ShowY read the axes back
 * into current and the boxes. The graph thus has the last word, even when a fit finds no range.
 * previous is copied before any of this, because current is overwritten on the way.
 */
#include "graph/ui/autoscale.h"

#include "core/wait_cursor.h"
#include "graph/autoscale.h"
#include "graph/main_controls.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/main_window_link.h"

namespace graph {

namespace {

// Besides filling the boxes this overwrites current.XMin and XMax with the axis limits, so it has
// to run after the axis is set.
void ShowX(GraphWidget& graph, GraphWindowBase& window, data::AxisRange& current) {
  ShowAxisLimits(graph, GraphWidget::kXAxis, current.XMin, current.XMax, *window.TextXmin,
                 *window.TextXmax);
}

void ShowY(GraphWidget& graph, GraphWindowBase& window, data::AxisRange& current) {
  ShowAxisLimits(graph, GraphWidget::kYAxis, current.YMin, current.YMax, *window.TextYmin,
                 *window.TextYmax);
}

void FitXToAllPlots(GraphWidget& graph, const data::PlotSet& set, data::AxisRange& current) {
  if (!AllPlotsXRange(set, current.XMin, current.XMax)) return;
  SetXAxisRange(graph, current.XMax, current.XMin);
}

// Y over every plot inside the X range the graph shows; a set whose traces hold no point leaves
// the Y axis as it is.
void FitYToAllPlots(GraphWidget& graph, const data::PlotSet& set, data::AxisRange& current) {
  // The X limits come from the graph and not from current, because the tick rounding may just have
  // widened the axis: if data from 403 to 797 got an axis of 400 to 800, Y is fitted to the
  // samples between 400 and 800.
  current.XMin = graph.axisMinimum(GraphWidget::kXAxis);
  current.XMax = graph.axisMaximum(GraphWidget::kXAxis);
  if (!AllPlotsYRange(set, current.XMin, current.XMax, current.YMin, current.YMax)) return;
  SetYAxisRange(graph, current.YMax, current.YMin);
}

void FitXToActivePlot(GraphWidget& graph, const data::PlotSet& set, data::AxisRange& current) {
  if (!ActivePlotXRange(set, current.XMin, current.XMax)) return;
  SetXAxisRange(graph, current.XMax, current.XMin);
}

}  // namespace

void AutoscaleAllX(GraphWidget& graph, GraphWindowBase& window, const data::PlotSet& set,
                   data::AxisRange& current, data::AxisRange& previous) {
  if (set.PlotCount <= 0) return;
  core::WaitCursorGuard hourglass;
  previous = current;
  ZoomModeOff(window, graph);
  FitXToAllPlots(graph, set, current);
  ShowX(graph, window, current);
  window.bChgeScale();
}

void AutoscaleAllY(GraphWidget& graph, GraphWindowBase& window, const data::PlotSet& set,
                   data::AxisRange& current, data::AxisRange& previous) {
  if (set.PlotCount <= 0) return;
  core::WaitCursorGuard hourglass;
  previous = current;
  ZoomModeOff(window, graph);
  FitYToAllPlots(graph, set, current);
  ShowY(graph, window, current);
  window.bChgeScale();
}

void AutoscaleAllXY(GraphWidget& graph, GraphWindowBase& window, const data::PlotSet& set,
                    data::AxisRange& current, data::AxisRange& previous) {
  if (set.PlotCount <= 0) return;
  previous = current;
  ZoomModeOff(window, graph);
  // X has to be fitted first: FitYToAllPlots looks at the samples inside the axis limits, so the
  // reverse order would fit Y to the old X section.
  FitXToAllPlots(graph, set, current);
  FitYToAllPlots(graph, set, current);
  ShowX(graph, window, current);
  ShowY(graph, window, current);
  window.bChgeScale();
}

void AutoscaleActiveX(GraphWidget& graph, GraphWindowBase& window, const data::PlotSet& set,
                      data::AxisRange& current, data::AxisRange& previous) {
  if (set.PlotCount <= 0) return;
  previous = current;
  core::WaitCursorGuard hourglass;
  ZoomModeOff(window, graph);
  FitXToActivePlot(graph, set, current);
  ShowX(graph, window, current);
  window.bChgeScale();
}

void AutoscaleActiveY(GraphWidget& graph, GraphWindowBase& window, const data::PlotSet& set,
                      data::AxisRange& current, data::AxisRange& previous) {
  if (set.PlotCount <= 0) return;
  previous = current;
  core::WaitCursorGuard hourglass;
  const double xMin = graph.axisMinimum(GraphWidget::kXAxis);
  const double xMax = graph.axisMaximum(GraphWidget::kXAxis);
  if (SlotYRange(set, set.ActiveSlot, xMin, xMax, current.YMin, current.YMax)) {
    SetYAxisRange(graph, current.YMax, current.YMin);
  }
  ZoomModeOff(window, graph);
  ShowY(graph, window, current);
  window.bChgeScale();
}

void AutoscaleActiveXY(GraphWidget& graph, GraphWindowBase& window, const data::PlotSet& set,
                       data::AxisRange& current, data::AxisRange& previous) {
  if (set.PlotCount <= 0) return;
  previous = current;
  core::WaitCursorGuard hourglass;
  ZoomModeOff(window, graph);
  FitXToActivePlot(graph, set, current);
  // No X limits are passed, so this Y range does not depend on the X fit above or on its rounding.
  if (WholeSlotYRange(set, set.ActiveSlot, current.YMin, current.YMax)) {
    SetYAxisRange(graph, current.YMax, current.YMin);
  }
  ShowX(graph, window, current);
  ShowY(graph, window, current);
  window.bChgeScale();
}

namespace {

// Exact comparison of doubles works here because ShowX and ShowY copy the limits straight from the
// graph into current, with no arithmetic in between.
bool ShowsRange(const GraphWidget& graph, const data::AxisRange& range) {
  return graph.axisMinimum(GraphWidget::kXAxis) == range.XMin &&
         graph.axisMaximum(GraphWidget::kXAxis) == range.XMax &&
         graph.axisMinimum(GraphWidget::kYAxis) == range.YMin &&
         graph.axisMaximum(GraphWidget::kYAxis) == range.YMax;
}

}  // namespace

void TakeZoomedRange(GraphWidget& graph, data::AxisRange& current, GraphWindowBase& window,
                     data::AxisRange& previous) {
  // Each rectangle replaces previous, so it holds the range before the latest rectangle and not
  // the one before the whole zoom.
  previous = current;
  current.XMin = graph.axisMinimum(GraphWidget::kXAxis);
  current.XMax = graph.axisMaximum(GraphWidget::kXAxis);
  // Setting the limits again may widen them to rounded ticks; ShowX then stores the rounded ones,
  // which lets ApplyZoomedRange recognise the range as already taken.
  SetXAxisRange(graph, current.XMax, current.XMin);
  ShowX(graph, window, current);
  current.YMin = graph.axisMinimum(GraphWidget::kYAxis);
  current.YMax = graph.axisMaximum(GraphWidget::kYAxis);
  SetYAxisRange(graph, current.YMax, current.YMin);
  ShowY(graph, window, current);
  window.bChgeScale();
}

// Taking the range only when the axes differ from current also protects previous: a second
// TakeZoomedRange on an unchanged range would copy current over it, and the range to go back to
// would be lost.
void ApplyZoomedRange(GraphWidget& graph, data::AxisRange& current, GraphWindowBase& window,
                      data::AxisRange& previous) {
  core::SetWaitCursor(false);
  graph.setTrackMode(GraphWidget::kTrackNormal);
  // The rectangles dragged were each taken as they came: the window already shows them.
  if (!ShowsRange(graph, current)) TakeZoomedRange(graph, current, window, previous);
  SetWindowPointer(&window, Controls().measuringCursorMode() ? kPointerCross : kPointerDefault);
}

}  // namespace graph
