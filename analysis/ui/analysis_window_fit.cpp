// The analysis window's side of the fits: the preparation members, the drawing of a fit with
// its residuals and report, and the commands that open the fit windows.

#include <QAction>
#include <QApplication>
#include <utility>

#include "analysis/analysis_state.h"
#include "analysis/fit_preparation.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/fit_windows.h"
#include "analysis/ui/processing_dialogs.h"
#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "data/trace_arrays.h"
#include "fit/fit_report.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/measuring_cursor.h"
#include "graph/ui/slot_plots.h"

namespace analysis {

namespace {

// Shows the wait cursor for as long as the object lives, so bFit's early returns restore it too.
// Qt keeps override cursors on a stack, which is why each set needs exactly one restore.
struct Hourglass {
  Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

// Turns a signed slot or point number into an index. A negative number would become a huge one, so
// callers check their range first.
std::size_t at(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

}  // namespace

// bSimplex, b2order and bSplx do the same work. The difference between the models travels inside
// the session, as with the Exponential session that mSimplex_Click builds.
bool Graph1::bSimplex(fit::FitSession& session) {
  return prepareFit(session);
}

bool Graph1::b2order(fit::FitSession& session) {
  return prepareFit(session);
}

bool Graph1::bSplx(fit::FitSession& session) {
  return prepareFit(session);
}

// PrepareFit answers with the text of its refusal, and an empty text means the fit can go ahead. A
// refusal is shown to the user here, so callers just stop on false.
bool Graph1::prepareFit(fit::FitSession& session) {
  FitView view{state_.VertLinesShown != 0, state_.Current, state_.ResidualSlot};
  const std::string refusal = PrepareFit(session, state_.Plots, Fields, view);
  if (refusal.empty()) return true;
  warn(refusal);
  return false;
}

// Draws a finished fit: the curve in a slot of its own, the baseline if the axes allow it, the
// residuals below and the report as the slot's comment. A second fit reuses the slot of the first,
// known by a nonzero state_.ResidualSlot.
void Graph1::bFit(const fit::FitSession& session) {
  data::PlotSet& set = state_.Plots;
  std::int16_t slot = state_.ResidualSlot;
  const bool held = slot != 0;
  if (!held) {
    // Slots count from 1, so the list has one entry more than there are slots and entry 0 stays
    // empty.
    std::vector<std::string> names(data::kMaxSlots + 1);
    for (int k = 1; k <= data::kMaxSlots; ++k) names[at(k)] = set.Slot[at(k)].FileName;
    if (!core::FindFreeSlot(names, slot)) {
      warn("There is still 10 files on graph, can not proceed to fit operation.");
      return;
    }
  }
  // Set after the warning above, so that message is not shown under a wait cursor.
  Hourglass wait;
  const fit::FitModel model = session.Model;
  const FitCurve curve = DrawnFit(session, set, Fields);
  // An empty curve ends here, before the slot is filled or recorded in state_.ResidualSlot, so a
  // fit already on the graph stays.
  if (curve.Count < 1) return;
  const double X0 = session.Fit.Origin;
  graph::GraphWidget& g = *CWGraph1;
  const bool xLog = g.axisLog(graph::GraphWidget::kXAxis);
  if (model != fit::FitModel::Custom) {
    // The baseline is drawn when both axes are linear or both logarithmic. With mixed axes the
    // other branch switches off a baseline still on display; it tests the flag first because
    // ToggleBaselineDisplay works both ways.
    if (xLog == g.axisLog(graph::GraphWidget::kYAxis)) {
      BaselineShow->setEnabled(true);
      BaselineShow->setChecked(true);
      Fields.BaselineShown[1] = -1;
      Fields.BaselineComputed = -1;
      const data::DataSet& active = set.Slot[at(set.ActiveSlot)];
      Fields.BaselineSquareError = NormalizedSquareError(
          active.X, active.Y, Fields.BaselineFirstIndex, Fields.BaselineLastIndex,
          Fields.BaselineSlope[1], Fields.BaselineOffset[1]);
      DrawBaselineSegment(Fields.BaselineSlope[1], Fields.BaselineOffset[1], g, 1,
                          Fields.BaselineShown[1]);
      Fields.BaselineShown[1] = -1;
      fit::gFitOrigin = X0;
      if (BaselineOwner() == this) updateBaselineDialog(true);
    } else if (Fields.BaselineShown[1] != 0) {
      ToggleBaselineDisplay();
    }
  }

  data::DataSet& d = set.Slot[at(slot)];
  const data::DataSet& fitted = set.Slot[at(Fields.FittedSlot)];
  d.X = curve.X;
  d.Y = curve.Y;
  d.PointCount = curve.Count;
  // Curve arrays are filled from index 1, with entry 0 unused: for 200 points the ends are X[1]
  // and X[200].
  d.Header.FirstX = static_cast<float>(curve.X[1]);
  d.Header.LastX = static_cast<float>(curve.X[at(curve.Count)]);
  d.Header.PointCount = curve.Count;
  d.Header.XUnit = fitted.Header.XUnit;
  d.Header.YUnit = fitted.Header.YUnit;
  d.Header.XAscending = -1;
  d.FileName = "Fit";
  // A log axis has no place for zero or negative X, so the residuals then start at the positive
  // tail. ResidualFirst holds 16 bits, hence the cap: a start at 40000 is stored as 32767.
  Fields.ResidualFirst = xLog ? static_cast<std::int16_t>(std::min<std::int32_t>(
                                    data::PositiveTailStart(d.X, curve.Count), 32767))
                              : 1;
  if (held) {
    graph::DrawSlotPlot(g, set, slot, d.X, d.Y, d.PointCount);
  } else {
    // Recorded before the plot is added and the legend refreshed. SyncResidualXAxis further down
    // does nothing while this is 0.
    state_.ResidualSlot = slot;
    graph::AddSlotPlot(set, g, slot, graph::gTraceColors[at(slot)], d.PointCount);
  }
  refreshLegend();

  // Residuals and their rounded axis.
  Fields.ResidualX = curve.X;
  Fields.ResidualY = curve.Residual;
  cwgrapherr->setPlotLineColor(1, graph::gTraceColors[at(slot)]);
  double lo = 0, hi = 0;
  data::ArrayMinMax(Fields.ResidualY, curve.Count, lo, hi);
  // A tenth of the span is left free on each side: residuals from -2 to 3 give a margin of 0.5 and
  // the range -2.5 to 3.5, which is then rounded.
  const double margin = (hi - lo) / 10;
  const fit::RoundedAxis axis = fit::RoundAxisRange(lo - margin, hi + margin, 1, 2);
  // Kept for DrawResidualZeroLine, which draws its line if zero lies between these two.
  Fields.ResidualMin = axis.Low;
  Fields.ResidualMax = axis.High;
  cwgrapherr->setAxisRange(graph::GraphWidget::kYAxis, axis.Low, axis.High);
  cwgrapherr->setAxisAutoTickDivision(graph::GraphWidget::kYAxis, false);
  cwgrapherr->setAxisMajorTickInterval(graph::GraphWidget::kYAxis, axis.Step);
  // A step of 0.5 gets plain decimals, one of 1e-6 the exponent form.
  cwgrapherr->setAxisLabelFormat(graph::GraphWidget::kYAxis, axis.Step >= 1e-5 && axis.Step <= 1e7
                                                                 ? QStringLiteral(".###")
                                                                 : QStringLiteral("e"));
  if (xLog && !cwgrapherr->axisLog(graph::GraphWidget::kXAxis))
    cwgrapherr->setAxisLog(graph::GraphWidget::kXAxis, true);
  DrawResiduals();
  SyncResidualXAxis();
  layoutWindow();
  if (graph::Controls().measuringCursorMode())
    graph::PutCursorOnSample(state_.CursorIndex, set.ActiveSlot, g, set);
  DrawResidualZeroLine();

  fit::FitReportValues report;
  report.Model = fit::FitModelName(model);
  report.ExpCount = Fields.FitExpCount;
  report.Amplitude.assign(curve.Amplitude.begin(), curve.Amplitude.end());
  report.Rate.assign(curve.Rate.begin(), curve.Rate.end());
  report.Slope = curve.Slope;
  report.Offset = curve.Offset;
  if (model == fit::FitModel::SecondOrder) report.Order2 = curve.Order2;
  // Formulas count from 1. With 0 or a number past the list the report goes without a formula.
  if (fit::gCurrentFormula >= 1 && at(fit::gCurrentFormula) < fit::gFormulas.size()) {
    report.Formula = &fit::gFormulas[at(fit::gCurrentFormula)];
    report.FormulaValues = report.Formula->ParamValue;
  }
  report.Deviations = session.FitDeviations;
  report.DeviationCount = session.FitDeviationCount;
  report.Origin = X0;
  // The report becomes the comment of the fit's slot. An open Comments window is updated just when
  // that slot is the active one, as otherwise it shows another trace's text.
  d.Header.Comment = fit::FitReport(report);
  if (set.ActiveSlot == slot && graph::CommentsWindowOpen())
    graph::SetCommentsText(d.Header.Comment);
}

// Copies the residuals from ResidualFirst on into new arrays that again start at 1: with first 4
// and 10 points, 7 are drawn. Empty arrays give n = -1; max(n, 1) keeps the clamp's bounds in
// order, and the plot is drawn with a count of 0.
void Graph1::DrawResiduals() {
  const auto n = static_cast<std::int32_t>(Fields.ResidualX.size()) - 1;
  const std::int32_t first = std::clamp<std::int32_t>(Fields.ResidualFirst, 1, std::max(n, 1));
  std::vector<double> x(1, 0.0), y(1, 0.0);
  for (std::int32_t j = first; j <= n; ++j) {
    x.push_back(Fields.ResidualX[at(j)]);
    y.push_back(Fields.ResidualY[at(j)]);
  }
  graph::DrawPlotAt(*cwgrapherr, 1, x, y, static_cast<std::int32_t>(x.size()) - 1, false);
}

// Lays the residual graph's X axis on the main graph's, so points of equal X stand under each
// other. The range comes from state_.Current, which must be up to date; the tick settings are read
// from the main graph.
void Graph1::SyncResidualXAxis() {
  if (state_.ResidualSlot <= 0) return;
  graph::GraphWidget& g = *CWGraph1;
  cwgrapherr->setAxisRange(graph::GraphWidget::kXAxis, state_.Current.XMin, state_.Current.XMax);
  cwgrapherr->setAxisAutoTickDivision(graph::GraphWidget::kXAxis,
                                      g.axisAutoTickDivision(graph::GraphWidget::kXAxis));
  cwgrapherr->setAxisMajorTickInterval(graph::GraphWidget::kXAxis,
                                       g.axisMajorTickInterval(graph::GraphWidget::kXAxis));
}

void Graph1::DrawResidualZeroLine() {
  if (Fields.ResidualFirst < 1) Fields.ResidualFirst = 1;
  const auto n = static_cast<std::int32_t>(Fields.ResidualX.size()) - 1;
  // With no residuals, or a start past the last one, there is nothing to span, so plot 2 is
  // hidden.
  if (n < 1 || Fields.ResidualFirst > n) {
    cwgrapherr->setPlotVisible(2, false);
    return;
  }
  const double s0 = Fields.ResidualX[at(Fields.ResidualFirst)];
  const double e0 = Fields.ResidualX[at(n)];
  const data::AxisRange& r = state_.Current;
  // The zero line needs zero within the residual axis and at least some overlap with the displayed
  // X range. It is clipped to both: residuals from 0 to 50 in a display from 10 to 100 give a line
  // from 10 to 50.
  if (Fields.ResidualMin <= 0 && Fields.ResidualMax >= 0 && e0 >= r.XMin && r.XMax >= s0) {
    const double zx[2] = {std::max(s0, r.XMin), std::min(e0, r.XMax)};
    const double zy[2] = {0, 0};
    cwgrapherr->plotXY(2, zx, zy, 2);
    cwgrapherr->setPlotVisible(2, true);
  } else {
    cwgrapherr->setPlotVisible(2, false);
  }
}

// One fit window of this kind at a time. The session is prepared first and then moved into the
// window, so it must not be used here afterwards.
void Graph1::mSimplex_Click() {
  if (fit::gSimplexOpen != 0) return;
  fit::FitSession session = NewFitSession(fit::FitModel::Exponential);
  if (!bSimplex(session)) return;
  OpenSimplexWindow(this, std::move(session));
}

void Graph1::mOrder2_Click() {
  if (fit::gOrder2Open != 0) return;
  fit::FitSession session = NewFitSession(fit::FitModel::SecondOrder);
  if (!b2order(session)) return;
  OpenOrder2Window(this, std::move(session));
}

}  // namespace analysis
