#include "graph/ui/autoscale.h"

#include <algorithm>
#include <cmath>

#include "app/numeric.h"
#include "app/trace_arrays.h"
#include "app/wait_cursor.h"
#include "graph/plot_slots.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/main_window_link.h"

namespace graph {

namespace {

int shownCount(const PlotSet& set) {
  return std::clamp<int>(set.PlotCount, 0, kMaxSlots);
}

// Points of slot k that its arrays really hold.
std::int32_t heldPoints(const DataSet& d) {
  const auto held = static_cast<std::int32_t>(std::min(d.X.size(), d.Y.size())) - 1;
  return std::clamp(d.PointCount, 0, std::max(held, 0));
}

// Y extremes of the samples whose X lies in xMin..xMax, the trace's last sample included (the
// shared helper stops one short of it, which would leave a trace's last point off the graph).
void extremesInRange(const DataSet& d, std::int32_t n, double xMin, double xMax, double& min,
                     double& max) {
  app::YExtremesInXRange(d.X, d.Y, n, xMin, xMax, min, max);
  const double x = d.X[static_cast<std::size_t>(n)];
  const double y = d.Y[static_cast<std::size_t>(n)];
  if (n > 1 && x >= xMin && x <= xMax) {
    min = std::min(min, y);
    max = std::max(max, y);
  }
}

void addMargin(double& min, double& max) {
  const double m = max != min ? 0.1 * std::fabs(max - min) : 0.1 * std::fabs(max);
  max += m;
  min -= m;
}

void fitXRangeToAllPlots(GraphWidget& graph, const PlotSet& set, double& xMin, double& xMax) {
  bool first = true;
  for (int i = 1; i <= shownCount(set); ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsSlotNumber(k)) continue;
    const data::DataSetHeader& h = set.Slot[static_cast<std::size_t>(k)].Header;
    if (first || h.FirstX < xMin) xMin = h.FirstX;
    if (first || h.LastX > xMax) xMax = h.LastX;
    first = false;
  }
  app::RangeToDisplayUnits(xMin, xMax, xMin, xMax, set.XUnit, set.XMilli);
  SetXAxisRange(graph, xMax, xMin);
}

void fitYRangeToAllPlots(GraphWidget& graph, const PlotSet& set, AxisRange& range) {
  range.XMin = graph.axisMinimum(GraphWidget::kXAxis);
  range.XMax = graph.axisMaximum(GraphWidget::kXAxis);
  bool found = false;
  for (int i = 1; i <= shownCount(set); ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsSlotNumber(k)) continue;
    const DataSet& d = set.Slot[static_cast<std::size_t>(k)];
    const std::int32_t n = heldPoints(d);
    if (n < 1) continue;
    double min = 0, max = 0;
    extremesInRange(d, n, range.XMin, range.XMax, min, max);
    if (!found || min < range.YMin) range.YMin = min;
    if (!found || max > range.YMax) range.YMax = max;
    found = true;
  }
  addMargin(range.YMin, range.YMax);
  SetYAxisRange(graph, range.YMax, range.YMin);
}

void activeX(GraphWidget& graph, const PlotSet& set, AxisRange& current) {
  if (!IsSlotNumber(set.ActiveSlot)) return;
  const data::DataSetHeader& h = set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header;
  app::RangeToDisplayUnits(h.FirstX, h.LastX, current.XMin, current.XMax, set.XUnit, set.XMilli);
  SetXAxisRange(graph, current.XMax, current.XMin);
}

void showX(GraphWidget& graph, GraphWindowBase& window, AxisRange& current) {
  ShowAxisLimits(graph, GraphWidget::kXAxis, current.XMin, current.XMax, *window.TextXmin,
                 *window.TextXmax);
}

void showY(GraphWidget& graph, GraphWindowBase& window, AxisRange& current) {
  ShowAxisLimits(graph, GraphWidget::kYAxis, current.YMin, current.YMax, *window.TextYmin,
                 *window.TextYmax);
}

}  // namespace

void AutoscaleAllX(GraphWidget& graph, GraphWindowBase& window, const PlotSet& set,
                   AxisRange& current, AxisRange& previous) {
  if (set.PlotCount <= 0) return;
  app::WaitCursorGuard hourglass;
  previous = current;
  ZoomModeOff(window, graph);
  fitXRangeToAllPlots(graph, set, current.XMin, current.XMax);
  showX(graph, window, current);
  window.bChgeScale();
}

void AutoscaleAllY(GraphWidget& graph, GraphWindowBase& window, const PlotSet& set,
                   AxisRange& current, AxisRange& previous) {
  if (set.PlotCount <= 0) return;
  app::WaitCursorGuard hourglass;
  previous = current;
  ZoomModeOff(window, graph);
  fitYRangeToAllPlots(graph, set, current);
  showY(graph, window, current);
  window.bChgeScale();
}

void AutoscaleAllXY(GraphWidget& graph, GraphWindowBase& window, const PlotSet& set,
                    AxisRange& current, AxisRange& previous) {
  if (set.PlotCount <= 0) return;
  previous = current;
  ZoomModeOff(window, graph);
  fitXRangeToAllPlots(graph, set, current.XMin, current.XMax);
  fitYRangeToAllPlots(graph, set, current);
  showX(graph, window, current);
  showY(graph, window, current);
  window.bChgeScale();
}

void AutoscaleActiveX(GraphWidget& graph, GraphWindowBase& window, const PlotSet& set,
                      AxisRange& current, AxisRange& previous) {
  if (set.PlotCount <= 0) return;
  previous = current;
  app::WaitCursorGuard hourglass;
  ZoomModeOff(window, graph);
  activeX(graph, set, current);
  showX(graph, window, current);
  window.bChgeScale();
}

void AutoscaleActiveY(GraphWidget& graph, GraphWindowBase& window, const PlotSet& set,
                      AxisRange& current, AxisRange& previous) {
  if (set.PlotCount <= 0) return;
  previous = current;
  app::WaitCursorGuard hourglass;
  const double xMin = graph.axisMinimum(GraphWidget::kXAxis);
  const double xMax = graph.axisMaximum(GraphWidget::kXAxis);
  if (IsSlotNumber(set.ActiveSlot)) {
    const DataSet& d = set.Slot[static_cast<std::size_t>(set.ActiveSlot)];
    const std::int32_t n = heldPoints(d);
    if (n >= 1) {
      extremesInRange(d, n, xMin, xMax, current.YMin, current.YMax);
      addMargin(current.YMin, current.YMax);
      SetYAxisRange(graph, current.YMax, current.YMin);
    }
  }
  ZoomModeOff(window, graph);
  showY(graph, window, current);
  window.bChgeScale();
}

void AutoscaleActiveXY(GraphWidget& graph, GraphWindowBase& window, const PlotSet& set,
                       AxisRange& current, AxisRange& previous) {
  if (set.PlotCount <= 0) return;
  previous = current;
  app::WaitCursorGuard hourglass;
  ZoomModeOff(window, graph);
  activeX(graph, set, current);
  if (IsSlotNumber(set.ActiveSlot)) {
    const DataSet& d = set.Slot[static_cast<std::size_t>(set.ActiveSlot)];
    app::WholeYRangeWithMargin(d.Y, heldPoints(d), current.YMin, current.YMax);
    SetYAxisRange(graph, current.YMax, current.YMin);
  }
  showX(graph, window, current);
  showY(graph, window, current);
  window.bChgeScale();
}

void ApplyZoomedRange(GraphWidget& graph, AxisRange& current, GraphWindowBase& window,
                      AxisRange& previous) {
  app::SetWaitCursor(false);
  graph.setTrackMode(GraphWidget::kTrackNormal);
  previous = current;
  current.XMin = graph.axisMinimum(GraphWidget::kXAxis);
  current.XMax = graph.axisMaximum(GraphWidget::kXAxis);
  SetXAxisRange(graph, current.XMax, current.XMin);
  showX(graph, window, current);
  current.YMin = graph.axisMinimum(GraphWidget::kYAxis);
  current.YMax = graph.axisMaximum(GraphWidget::kYAxis);
  SetYAxisRange(graph, current.YMax, current.YMin);
  showY(graph, window, current);
  window.bChgeScale();
  SetWindowPointer(&window, MeasuringCursorMode() ? kPointerCross : kPointerDefault);
}

}  // namespace graph
