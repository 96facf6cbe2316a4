/*
 * Switches a graph window's axes between plain and milli units and between linear and logarithmic
 * scale, and sets axis titles and grid lines. A unit change rewrites the slot arrays and the
 * current range in place, then redraws traces, title and limit boxes from them; the XMilli and
 * YMilli flags record which form the arrays hold, so flag and arrays must change together. A scale
 * change leaves the slots alone and works on the graph. Menu check marks are set at the end to
 * match, and the scale functions also read them to skip a request that is already met.
 */
#include "graph/ui/axis_units.h"

#include <QAction>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>

#include "core/ui/drawn_data.h"
#include "data/trace_arrays.h"
#include "data/value_checks.h"
#include "graph/display_units.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/slot_plots.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"

namespace graph {

namespace {

// On value of the 16-bit flags XMilli, YMilli and grid. They are tested against 0, so any other
// value counts as on.
constexpr std::int16_t kTrue = -1;

std::string Caption() {
  return platform::ToCp1252(Controls().caption());
}

// setChecked() emits toggled() but not triggered(), so setting a mark does not run a handler
// connected to triggered().
void Check(QAction* item, bool on) {
  if (item) item->setChecked(on);
}

// Whether the item carries the check mark; a window without the item answers from the state it
// would show.
bool Checked(QAction* item, bool fallback) {
  return item ? item->isChecked() : fallback;
}

// Number of points readable from both arrays. Points count from 1 and element 0 is left out: 101 X
// and 91 Y elements with a PointCount of 100 give 90. An empty array makes upper -1, which the max
// turns into 0.
std::int32_t HeldPoints(const data::DataSet& d) {
  const auto upper = static_cast<std::int32_t>(std::min(d.X.size(), d.Y.size())) - 1;
  return std::max<std::int32_t>(0, std::min(d.PointCount, upper));
}

// Slots at legend positions 1..PlotCount with their positions.
template <typename F>
void ForEachPlot(const data::PlotSet& set, F f) {
  const int count = std::clamp<int>(set.PlotCount, 0, data::kMaxSlots);
  for (int i = 1; i <= count; ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    // A position whose entry is not a slot number is passed over; f ends the walk early by
    // returning false.
    if (IsSlotNumber(k)) {
      if (!f(i, k, set.Slot[static_cast<std::size_t>(k)])) return;
    }
  }
}

// Every trace drawn again from its slot's arrays.
void RedrawPlots(GraphWidget& graph, const data::PlotSet& set) {
  ForEachPlot(set, [&](int i, int, const data::DataSet& d) {
    DrawPlotAt(graph, i, d.X, d.Y, HeldPoints(d), true);
    return true;
  });
}

bool AnyNonPositive(const data::PlotSet& set, bool yArray) {
  bool found = false;
  ForEachPlot(set, [&](int, int, const data::DataSet& d) {
    // Each plot overwrites found, so the walk must stop at the first hit or a later plot would
    // erase it.
    found = data::HasNonPositiveValue(yArray ? d.Y : d.X, HeldPoints(d));
    return !found;
  });
  return found;
}

}  // namespace

void UnitAxisTitle(const std::string& unit, std::int16_t milli, GraphWidget& graph, int axis) {
  const std::string title = UnitAxisTitleText(unit, milli);
  if (!title.empty()) graph.setAxisCaption(axis, platform::FromCp1252(title));
  // Wavelengths (or wavenumbers) along the graph: it draws spectra.
  if (axis == GraphWidget::kXAxis) graph.setProperty(core::kSpectrumGraphProperty, unit == "nm");
}

void HideYUnitMenus(const std::string& unit, GraphWindowBase& window) {
  if (window.windowMode() != kAnalysisWindow || !HasNoMilliDisplay(unit)) return;
  const UnitMenuItems& items = window.Panels.Units;
  for (QAction* item : {items.mUnitY, items.mMilliUnitY, items.my}) {
    if (item) item->setVisible(false);
  }
}

// Clears the milli flag without converting any array, so the Y data must already be in file units
// when this is called.
void SetYAxisUnit(const std::string& unit, std::string& windowYUnit, std::int16_t& YMilli,
                  GraphWidget& graph, GraphWindowBase& window) {
  windowYUnit = unit;
  YMilli = 0;
  UnitAxisTitle(unit, 0, graph, GraphWidget::kYAxis);
  HideYUnitMenus(unit, window);
}

void SetXDisplayUnit(const std::string& request, data::PlotSet& set, data::AxisRange& range,
                     GraphWidget& graph, GraphWindowBase& window) {
  const bool milli = request == kSetMilliUnit;
  if (!milli && request != kSetUnits) return;
  // The flag, not only the check marks, says what the arrays hold: a second conversion the same
  // way would scale them twice.
  if ((set.XMilli != 0) == milli) return;
  // Comes before the flag, the arrays or the graph are touched, so a refusal leaves the whole
  // display as it was.
  if (set.XUnit == "nm" && !FirstXPositiveInAllPlots(set)) {
    platform::MsgBox(
        "There are negative or null wavelength values, can not convert data into wavenumber "
        "values.",
        platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, Caption());
    return;
  }
  set.XMilli = milli ? kTrue : 0;
  ConvertPlotsX(set, milli);
  RedrawPlots(graph, set);
  // The title is built from XMilli, so the flag has to be set by now.
  UnitAxisTitle(set.XUnit, set.XMilli, graph, GraphWidget::kXAxis);
  ConvertRangeX(set, range, milli);
  // Both calls read the range just converted. The maximum is passed first here, but the minimum
  // first to ShowAxisLimits().
  SetXAxisRange(graph, range.XMax, range.XMin);
  ShowAxisLimits(graph, GraphWidget::kXAxis, range.XMin, range.XMax, *window.TextXmin,
                 *window.TextXmax);
  ZoomModeOff(window, graph);
  Check(window.Panels.Units.mUnitX, !milli);
  Check(window.Panels.Units.mMilliUnitX, milli);
}

// Follows the steps of SetXDisplayUnit() without its refusal: a factor of 1000 works for zero and
// negative values too, so 0.25 becomes 250 and -0.25 becomes -250.
void SetYDisplayUnit(const std::string& request, data::PlotSet& set, data::AxisRange& range,
                     GraphWidget& graph, GraphWindowBase& window) {
  const bool milli = request == kSetMilliUnit;
  if (!milli && request != kSetUnits) return;
  if ((set.YMilli != 0) == milli) return;
  set.YMilli = milli ? kTrue : 0;
  ConvertPlotsY(set, milli);
  RedrawPlots(graph, set);
  UnitAxisTitle(set.YUnit, set.YMilli, graph, GraphWidget::kYAxis);
  ConvertRangeY(set, range, milli);
  SetYAxisRange(graph, range.YMax, range.YMin);
  ShowAxisLimits(graph, GraphWidget::kYAxis, range.YMin, range.YMax, *window.TextYmin,
                 *window.TextYmax);
  ZoomModeOff(window, graph);
  Check(window.Panels.Units.mUnitY, !milli);
  Check(window.Panels.Units.mMilliUnitY, milli);
}

void SetXDisplayUnit(const std::string& request, GraphWindowBase& window) {
  SetXDisplayUnit(request, window.state().Plots, window.state().Current, *window.CWGraph1, window);
}

void SetYDisplayUnit(const std::string& request, GraphWindowBase& window) {
  SetYDisplayUnit(request, window.state().Plots, window.state().Current, *window.CWGraph1, window);
}

void ToggleGrid(std::int16_t& grid, GraphWidget& graph, GraphWindowBase& window,
                QAction* menuItem) {
  // One flag serves both axes, and it is the caller's own variable that flips. The colour is read
  // again at each toggle, so a changed gGridColor shows from then on.
  grid = grid ? 0 : kTrue;
  for (int axis : {GraphWidget::kXAxis, GraphWidget::kYAxis}) {
    graph.setAxisMajorGrid(axis, grid != 0);
    graph.setAxisGridColor(axis, gGridColor);
  }
  ZoomModeOff(window, graph);
  Check(menuItem, grid != 0);
}

void SetXLinear(GraphWidget& graph, data::AxisRange& range, GraphWindowBase& window,
                const data::PlotSet& set) {
  if (Checked(window.Panels.Units.mXLinear, !graph.axisLog(GraphWidget::kXAxis))) return;
  // Draws from the slot arrays, which replaces any traces that SetXLog() had shortened on the
  // graph.
  RedrawPlots(graph, set);
  graph.setAxisLog(GraphWidget::kXAxis, false);
  ShowAxisLimits(graph, GraphWidget::kXAxis, range.XMin, range.XMax, *window.TextXmin,
                 *window.TextXmax);
  Check(window.Panels.Units.mXLinear, true);
  Check(window.Panels.Units.mXLog, false);
}

void SetXLog(GraphWidget& graph, data::AxisRange& range, GraphWindowBase& window,
             const data::PlotSet& set) {
  if (Checked(window.Panels.Units.mXLog, graph.axisLog(GraphWidget::kXAxis))) return;
  if (AnyNonPositive(set, false)) {
    const auto answer = platform::MsgBox(
        "There are X values negative or null. Arrays must be truncated to keep only positives "
        "values. Do you want to continue axis X logarithm scaling ?",
        platform::MsgButtons::YesNo, platform::MsgIcon::Question, Caption());
    // No leaves before the axis, the traces or the check marks have changed.
    if (answer == platform::MsgResult::No) return;
    // Only the graph shows the positive tail; the slots keep all their points.
    ForEachPlot(set, [&](int, int k, const data::DataSet& d) {
      const std::int32_t n = HeldPoints(d);
      const std::int32_t first = data::PositiveTailStart(d.X, n);
      // A tail that starts at point 1 needs no cut. With n = 100 and first = 4, points 4 to 100
      // are copied, 97 in all; X and Y use the same bounds so that the pairs stay together.
      if (first > 1) {
        std::vector<double> x, y;
        data::CopyArrayRange(x, d.X, first, n);
        data::CopyArrayRange(y, d.Y, first, n);
        DrawSlotPlot(graph, set, k, x, y, n - first + 1);
      }
      return true;
    });
  }
  graph.setAxisLog(GraphWidget::kXAxis, true);
  ShowAxisLimits(graph, GraphWidget::kXAxis, range.XMin, range.XMax, *window.TextXmin,
                 *window.TextXmax);
  Check(window.Panels.Units.mXLinear, false);
  Check(window.Panels.Units.mXLog, true);
}

// Needs no plot set and no redraw, because SetYLog() refuses unsuitable data instead of shortening
// the traces.
void SetYLinear(GraphWidget& graph, data::AxisRange& range, GraphWindowBase& window) {
  if (Checked(window.Panels.Units.mYLinear, !graph.axisLog(GraphWidget::kYAxis))) return;
  graph.setAxisLog(GraphWidget::kYAxis, false);
  ShowAxisLimits(graph, GraphWidget::kYAxis, range.YMin, range.YMax, *window.TextYmin,
                 *window.TextYmax);
  Check(window.Panels.Units.mYLinear, true);
  Check(window.Panels.Units.mYLog, false);
}

void SetYLog(GraphWidget& graph, data::AxisRange& range, GraphWindowBase& window,
             const data::PlotSet& set) {
  if (Checked(window.Panels.Units.mYLog, graph.axisLog(GraphWidget::kYAxis))) return;
  // One Y at or below 0 among the held points of any plotted slot is enough to refuse, before
  // anything changes.
  if (AnyNonPositive(set, true)) {
    platform::MsgBox("There are negatives or null Y values, can not change Y scale to logarithm.",
                     platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, Caption());
    return;
  }
  graph.setAxisLog(GraphWidget::kYAxis, true);
  ShowAxisLimits(graph, GraphWidget::kYAxis, range.YMin, range.YMax, *window.TextYmin,
                 *window.TextYmax);
  Check(window.Panels.Units.mYLinear, false);
  Check(window.Panels.Units.mYLog, true);
}

}  // namespace graph
