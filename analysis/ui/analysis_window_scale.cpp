// The analysis window's scales: the follow-up of every range change, zoom and autoscale.

#include <QCheckBox>
#include <QLineEdit>

#include <QAction>
#include <QMenu>

#include "analysis/ui/analysis_window.h"
#include "analysis/ui/processing_dialogs.h"
#include "data/binary_trace.h"
#include "data/huge_trace.h"
#include "data/trace_arrays.h"
#include "graph/ui/autoscale.h"
#include "graph/ui/axes3d.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/graph3d.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/marker_plot.h"
#include "graph/ui/overview_bar.h"
#include "graph/ui/slot_plots.h"

namespace analysis {

// Finds what changed by comparing state_.Current with state_.Previous, so Previous must still hold
// the old range when this is called. A change of X concerns the huge traces, vertical lines,
// overview and residuals; the base lines and markers follow a change of either axis.
void Graph1::bChgeScale() {
  const data::AxisRange& now = state_.Current;
  const data::AxisRange& before = state_.Previous;
  const bool xChanged = now.XMin != before.XMin || now.XMax != before.XMax;
  const bool yChanged = now.YMin != before.YMin || now.YMax != before.YMax;
  if (!xChanged && !yChanged) return;

  if (xChanged) {
    // Huge traces read the new X range again from their files.
    graph::GraphWidget& g = *CWGraph1;
    // The callback redraws each plot it is given from the slot's newly read arrays. A change of Y
    // alone skips this, as the same points stay in range along X.
    data::RereadHugeSlots(state_.Plots, g.axisLog(graph::GraphWidget::kXAxis), false, false, now,
                          before, [&g](int position, const data::DataSet& slot) {
                            graph::DrawPlotAt(g, position, slot.X, slot.Y, slot.PointCount, true);
                          });
    if (state_.VertLinesShown != 0) UpdateVertLines(state_.VertLinesShown, CWGraph1);
    // The bar is left alone while OverviewDragging is set or its display is switched off.
    if (Fields.OverviewDragging == 0 && Overview.DisplayInfo->isChecked())
      graph::UpdateOverviewBar(Overview, state_.Plots, *CWGraph1);
    // The residual graph has an X axis of its own, which must take the new range before its zero
    // line is drawn.
    if (state_.ResidualSlot > 0) {
      SyncResidualXAxis();
      DrawResidualZeroLine();
    }
  }
  // The base lines are drawn as segments for the range in view, so a shown one has to be drawn
  // anew. Hidden ones can wait, since ToggleBaselineDisplay draws the segment when it is shown.
  for (int n = 1; n <= 2; ++n) {
    std::int16_t& shown = Fields.BaselineShown[static_cast<std::size_t>(n)];
    if (shown != 0)
      DrawBaselineSegment(Fields.BaselineSlope[static_cast<std::size_t>(n)],
                          Fields.BaselineOffset[static_cast<std::size_t>(n)], *CWGraph1, n, shown);
  }
  if (ShowMarkerOpt->isChecked()) ShowActiveMarkers(0);
  FalseText->setFocus();
}

void Graph1::ZoomIn() {
  graph::ZoomModeOn(*CWGraph1, *this);
}

// Hands over both ranges, Current and Previous, the pair that bChgeScale compares; the autoscale
// calls below do the same.
void Graph1::ZoomOut() {
  graph::ApplyZoomedRange(*CWGraph1, state_.Current, *this, state_.Previous);
}

void Graph1::ScaleAllX() {
  graph::AutoscaleAllX(*CWGraph1, *this, state_.Plots, state_.Current, state_.Previous);
}

void Graph1::ScaleAllY() {
  graph::AutoscaleAllY(*CWGraph1, *this, state_.Plots, state_.Current, state_.Previous);
}

void Graph1::ScaleAllXY() {
  graph::AutoscaleAllXY(*CWGraph1, *this, state_.Plots, state_.Current, state_.Previous);
}

// In the 3D view X is the time axis and is fitted to Data.Times; otherwise the scaling follows the
// active trace, where ScaleAllX takes in all of them.
void Graph1::ScaleXButton() {
  if (state_.View3D != 0) {
    graph::Scale3DXAxisToData(*View3DControls.CWGraph3D1, *this, Fields.Data.Times, true);
  } else {
    graph::AutoscaleActiveX(*CWGraph1, *this, state_.Plots, state_.Current, state_.Previous);
  }
}

// The 3D counterpart here is the wavelength axis, fitted to Data.Wavelengths.
void Graph1::ScaleYButton() {
  if (state_.View3D != 0) {
    graph::Scale3DYAxisToData(*View3DControls.CWGraph3D1, *this, Fields.Data.Wavelengths, true);
  } else {
    graph::AutoscaleActiveY(*CWGraph1, *this, state_.Plots, state_.Current, state_.Previous);
  }
}

// The 3D view has its two axes fitted one after the other, while the flat graph has a single call
// for both.
void Graph1::ScaleXY() {
  if (state_.View3D != 0) {
    graph::Scale3DXAxisToData(*View3DControls.CWGraph3D1, *this, Fields.Data.Times, true);
    graph::Scale3DYAxisToData(*View3DControls.CWGraph3D1, *this, Fields.Data.Wavelengths, true);
  } else {
    graph::AutoscaleActiveXY(*CWGraph1, *this, state_.Plots, state_.Current, state_.Previous);
  }
}

}  // namespace analysis

namespace analysis {

void Graph1::hideBaseline(int n) {
  std::int16_t& shown = Fields.BaselineShown[static_cast<std::size_t>(n)];
  if (shown == 0) return;
  CWGraph1->setPlotVisible(n, false);
  shown = 0;
  if (n == 1) BaselineShow->setChecked(false);
}

namespace {

// Whether the base lines, their slopes and offsets taken into a new unit, would hold a value
// single precision cannot: a change of unit that would is refused before anything moves.
bool BaseLinesLeaveSinglePrecision(const std::array<float, 3>& slope,
                                   const std::array<float, 3>& offset, double fx, double fy) {
  // These products must stay the same as those in ScaleWindowExtras, or the test would no longer
  // cover what is stored. For example, an offset of 1e37 times 1000 gives 1e40, above the
  // single-precision limit of about 3.4e38. Index 0 is not used.
  for (std::size_t i = 1; i <= 2; ++i)
    if (data::SingleNarrowing::Loses(slope[i] * fy / fx) ||
        data::SingleNarrowing::Loses(offset[i] * fy))
      return true;
  return false;
}

constexpr char kBaseLineUnitRefusal[] =
    "The change of unit puts the base line beyond the range of single-precision numbers.";

}  // namespace

// Takes the vertical lines and base lines into a new unit. Any Axis other than "X" is treated as
// Y. The slope is Y per X, so it is multiplied by fy and divided by fx. With X times 1000, slope 2
// and offset 3 become 0.002 and 3: the value at 5, now 5000, is still 13.
void Graph1::ScaleWindowExtras(const std::string& Axis, double Factor) {
  const double fx = Axis == "X" ? Factor : 1;
  const double fy = Axis == "X" ? 1 : Factor;
  if (state_.VertLinesShown != 0) {
    for (int i = 0; i < 5; ++i) {
      VertLine& line = Fields.VertLines[static_cast<std::size_t>(i)];
      line.X *= fx;
      // Cursors are numbered from 1 and lines from 0, so line i moves cursor i + 1.
      CWGraph1->moveCursorTo(i + 1, line.X, 0);
    }
  }
  // Hidden base lines are converted as well, because they can be shown again later in the new
  // unit.
  for (std::size_t i = 1; i <= 2; ++i) {
    Fields.BaselineSlope[i] = static_cast<float>(Fields.BaselineSlope[i] * fy / fx);
    Fields.BaselineOffset[i] = static_cast<float>(Fields.BaselineOffset[i] * fy);
  }
}

void Graph1::changeXUnit(bool milli) {
  data::PlotSet& set = state_.Plots;
  const std::int16_t before = set.XMilli;
  // The checks are put back to the unit still in force, so a refusal below leaves the menu showing
  // the truth.
  mUnitX->setChecked(before == 0);
  mMilliUnitX->setChecked(before != 0);
  // Tested only for a real change of unit, and not for "nm", where the base lines are hidden
  // instead of scaled.
  if ((before != 0) != milli && state_.Plots.XUnit != "nm" &&
      BaseLinesLeaveSinglePrecision(Fields.BaselineSlope, Fields.BaselineOffset,
                                    milli ? 1000.0 : 0.001, 1)) {
    warn(kBaseLineUnitRefusal);
    return;
  }
  graph::SetXDisplayUnit(milli ? graph::kSetMilliUnit : graph::kSetUnits, *this);
  if (set.XMilli == before) return;  // refused or already so: nothing follows
  // The axis now counts in the new unit, so state_.Current is read from the graph again before
  // anything is drawn from it.
  graph::ReadAxisRange(state_.Current, *CWGraph1);
  if (set.XUnit == "nm") {
    // Wavelengths and wavenumbers: lines move by 1e7 / x, base lines do not stay straight.
    for (int i = 0; i < 5; ++i) {
      VertLine& line = Fields.VertLines[static_cast<std::size_t>(i)];
      // The same formula works both ways: 500 becomes 20000, and 20000 becomes 500 again. A line
      // at 0 has no counterpart and stays there, which also avoids the division by zero.
      if (line.X != 0) line.X = 1e7 / line.X;
      if (state_.VertLinesShown != 0) CWGraph1->moveCursorTo(i + 1, line.X, 0);
    }
    hideBaseline(1);
    hideBaseline(2);
  } else {
    ScaleWindowExtras("X", milli ? 1000.0 : 0.001);
  }
  for (int n = 1; n <= 2; ++n) {
    // After the "nm" branch both flags are 0, so this loop draws only lines that were scaled.
    std::int16_t& shown = Fields.BaselineShown[static_cast<std::size_t>(n)];
    if (shown != 0)
      DrawBaselineSegment(Fields.BaselineSlope[static_cast<std::size_t>(n)],
                          Fields.BaselineOffset[static_cast<std::size_t>(n)], *CWGraph1, n, shown);
  }
  if (ShowMarkerOpt->isChecked()) ShowActiveMarkers(-1);
  if (state_.VertLinesShown != 0) UpdateVertLines(state_.VertLinesShown, CWGraph1);
}

// Follows the order of changeXUnit: restore the checks, test the base lines, change the unit, and
// stop if it did not change. There is no special case for "nm", since the vertical lines keep
// their X.
void Graph1::changeYUnit(bool milli) {
  data::PlotSet& set = state_.Plots;
  const std::int16_t before = set.YMilli;
  mUnitY->setChecked(before == 0);
  mMilliUnitY->setChecked(before != 0);
  if ((before != 0) != milli &&
      BaseLinesLeaveSinglePrecision(Fields.BaselineSlope, Fields.BaselineOffset, 1,
                                    milli ? 1000.0 : 0.001)) {
    warn(kBaseLineUnitRefusal);
    return;
  }
  graph::SetYDisplayUnit(milli ? graph::kSetMilliUnit : graph::kSetUnits, *this);
  if (set.YMilli == before) return;
  graph::ReadAxisRange(state_.Current, *CWGraph1);
  // A factor of 1000 here multiplies both values of a base line: slope 2 and offset 3 become 2000
  // and 3000.
  ScaleWindowExtras("Y", milli ? 1000.0 : 0.001);
  for (int n = 1; n <= 2; ++n) {
    std::int16_t& shown = Fields.BaselineShown[static_cast<std::size_t>(n)];
    if (shown != 0)
      DrawBaselineSegment(Fields.BaselineSlope[static_cast<std::size_t>(n)],
                          Fields.BaselineOffset[static_cast<std::size_t>(n)], *CWGraph1, n, shown);
  }
  if (ShowMarkerOpt->isChecked()) ShowActiveMarkers(-1);
}

// Changes one axis between linear and logarithmic. The shared routines report through the two menu
// items: the checks are first set to the axis as it is, and after the call they tell whether the
// change took place.
void Graph1::switchLog(bool xAxis, bool log) {
  QAction* logItem = xAxis ? mXLog : mYLog;
  QAction* linearItem = xAxis ? mXLinear : mYLinear;
  // A click has already toggled the item's check; the checks say what the axis is until the
  // shared routine changes it.
  const bool isLog =
      CWGraph1->axisLog(xAxis ? graph::GraphWidget::kXAxis : graph::GraphWidget::kYAxis);
  logItem->setChecked(isLog);
  linearItem->setChecked(!isLog);
  if (xAxis)
    (log ? graph::SetXLog : graph::SetXLinear)(*CWGraph1, state_.Current, *this, state_.Plots);
  else if (log)
    graph::SetYLog(*CWGraph1, state_.Current, *this, state_.Plots);
  else
    graph::SetYLinear(*CWGraph1, state_.Current, *this);
  if (log) {
    // Refused or declined: the menus say so, and nothing else changes.
    if (!logItem->isChecked() || linearItem->isChecked()) return;
    if (state_.VertLinesShown != 0) UpdateVertLines(state_.VertLinesShown, CWGraph1);
    // The base line is drawn as a straight segment, which fits linear axes only, so the line, its
    // dialog and its menu all go while an axis is logarithmic.
    hideBaseline(1);
    if (BaselineDialog* dialog = BaselineDialogWindow()) dialog->close();
    mBaseline->setEnabled(false);
    if (xAxis && state_.ResidualSlot > 0) {
      // Only the trailing run of positive X can be drawn on a logarithmic axis.
      Fields.ResidualFirst = static_cast<std::int16_t>(std::min<std::int32_t>(
          data::PositiveTailStart(Fields.ResidualX,
                                  static_cast<std::int32_t>(Fields.ResidualX.size()) - 1),
          32767));
      // With 1 the whole residual trace can stay as drawn. With X values of -1, 0, 2 and 5 the
      // start would be 3, and the trace is drawn again from there.
      if (Fields.ResidualFirst > 1) {
        DrawResiduals();
        DrawResidualZeroLine();
      }
      // Switched last, once the points that a logarithmic axis cannot take have been left out of
      // the drawing.
      cwgrapherr->setAxisLog(graph::GraphWidget::kXAxis, true);
    }
  } else {
    if (!linearItem->isChecked() || logItem->isChecked()) return;
    if (state_.VertLinesShown != 0) UpdateVertLines(state_.VertLinesShown, CWGraph1);
    mBaseline->setEnabled(true);
    // The Compute item stays disabled while this window owns an open base line dialog, the same
    // rule BaselineCompute_Click sets up.
    BaselineCompute->setEnabled(BaselineOwner() != this || BaselineDialogWindow() == nullptr);
    if (xAxis && state_.ResidualSlot > 0) {
      // Back to the first point, since a linear axis can also show zero and negative X.
      Fields.ResidualFirst = 1;
      DrawResiduals();
      DrawResidualZeroLine();
      cwgrapherr->setAxisLog(graph::GraphWidget::kXAxis, false);
      // Follows the switch to linear, so that the main graph's X range is applied to an axis of
      // the same kind.
      SyncResidualXAxis();
    }
  }
}

}  // namespace analysis
