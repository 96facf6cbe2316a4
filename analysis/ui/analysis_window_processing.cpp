// The analysis window's smoothing, resamplings, base line and difference of base lines.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "analysis/analysis_state.h"
#include "analysis/line_ranges.h"
#include "analysis/processing_checks.h"
#include "analysis/temp_results.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/processing_dialogs.h"
#include "core/app_state.h"
#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "core/ui/dialog_helpers.h"
#include "data/binary_trace.h"
#include "data/file_paths.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/overview_bar.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slot_plots.h"
#include "graph/ui/window_menus.h"
#include "platform/text_codec.h"

namespace analysis {

namespace {

using graph::AddItem;

// Hourglass for the length of a command, whatever way it ends.
struct Hourglass {
  // Qt stacks override cursors, so the push here needs exactly the one pop in the destructor. The
  // object must be a named local: an unnamed temporary would be destroyed, and the cursor
  // restored, before the work starts.
  Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

// Text made here can be read back: updateBaselineDialog copies it into the input boxes, and
// BLCompute parses those boxes for a typed line.
QString Significant8(double v) {
  return QString::fromStdString(core::FormatSignificant(v, 8, true));
}

// Slots are numbered from 1, so entry 0 stays an empty string and each name sits at its own slot
// number. The number FindFreeSlot puts in its result can therefore index set.Slot directly.
std::vector<std::string> SlotNames(const data::PlotSet& set) {
  std::vector<std::string> names(data::kMaxSlots + 1);
  for (int k = 1; k <= data::kMaxSlots; ++k)
    names[static_cast<std::size_t>(k)] = set.Slot[k].FileName;
  return names;
}

}  // namespace

// Creates the Tools menu with the base line, difference and linear sampling items. The other
// actions, such as mVertLines, mAverageFilter, mmulti, mOrder2, mSimplex and mLogSampling, are
// placed or connected but not created here, so they must exist before this call, as must
// Menus.MenuBar and Menus.mOptions.
void Graph1::buildProcessingMenus() {
  mTools = graph::AddMenu(Menus.MenuBar, "mTools", "&Tools");
  mBaseline = mTools->addMenu(QStringLiteral("&Baseline"));
  // The submenu and the action that opens it are two separate objects, so the name is set on both.
  mBaseline->setObjectName(QStringLiteral("mBaseline"));
  mBaseline->menuAction()->setObjectName(QStringLiteral("mBaseline"));
  BaselineCompute = AddItem(mBaseline, "BaselineCompute", "&Compute");
  BaselineShow = AddItem(mBaseline, "BaselineShow", "&Show");
  BaselineShow->setCheckable(true);
  // There is nothing to show until a base line is computed; updateBaselineDialog enables the item
  // once BaselineComputed is set.
  BaselineShow->setEnabled(false);
  mDifference = AddItem(mTools, "mDifference", "&Difference...");
  Menus.mOptions->addAction(mVertLines);
  mTools->addSeparator();
  mTools->addAction(mAverageFilter);
  // The two resamplings are in the Math menu (buildMathControls).
  mLinearSampling = graph::Detached(this, "mLinearSampling", "L&inear Sampling...");
  mTools->addSeparator();
  mTools->addAction(mmulti);
  mTools->addAction(mOrder2);
  connect(mSimplex, &QAction::triggered, this, &Graph1::mSimplex_Click);
  connect(mOrder2, &QAction::triggered, this, &Graph1::mOrder2_Click);
  connect(mAverageFilter, &QAction::triggered, this, &Graph1::mAverageFilter_Click);
  connect(mLinearSampling, &QAction::triggered, this, &Graph1::mLinearSampling_Click);
  connect(mLogSampling, &QAction::triggered, this, &Graph1::mLogSampling_Click);
  connect(BaselineCompute, &QAction::triggered, this, &Graph1::BaselineCompute_Click);
  // Qt toggles a checkable action before it emits triggered. With the line hidden, a click has
  // already checked the item; it goes back to unchecked, then ToggleBaselineDisplay flips the
  // state to -1 and checks it again.
  connect(BaselineShow, &QAction::triggered, this, [this] {
    // The menu's own check follows the state, not the click.
    BaselineShow->setChecked(Fields.BaselineShown[1] != 0);
    ToggleBaselineDisplay();
  });
  connect(mDifference, &QAction::triggered, this, &Graph1::mDifference_Click);
}

void Graph1::warn(const std::string& text) {
  core::ShowMessage(text, core::kMsgExclamation, caption());
}

// Draws from the slot's arrays in memory, so it has to follow any change to them. The caller must
// pass a valid slot number, since k is used as an index unchecked.
void Graph1::redrawSlot(int k) {
  const data::DataSet& d = state_.Plots.Slot[static_cast<std::size_t>(k)];
  graph::DrawSlotPlot(*CWGraph1, state_.Plots, k, d.X, d.Y, d.PointCount);
}

// Slot d must be completely filled before this call, since the plot is added with its PointCount.
// The result also becomes the active trace, so the next command works on it and not on the source.
void Graph1::showResultTrace(int d) {
  data::PlotSet& set = state_.Plots;
  const data::DataSet& slot = set.Slot[static_cast<std::size_t>(d)];
  graph::AddSlotPlot(set, *CWGraph1, d, graph::gTraceColors[static_cast<std::size_t>(d)],
                     slot.PointCount);
  // Set before the legend and the overview are refreshed, so that both are rebuilt with the new
  // trace already active.
  set.ActiveSlot = static_cast<std::int16_t>(d);
  refreshLegend();
  if (Overview.DisplayInfo->isChecked()) {
    graph::UpdateOverviewBar(Overview, set, *CWGraph1);
    graph::ShowFileSizeLabels(Overview, set);
  }
}

// ----- Smoothing --------------------------------------------------------------------------------

void Graph1::mAverageFilter_Click() {
  // exec() holds this call until the dialog is closed. The smoothing itself is done by bAvFilter
  // and taken back by bUndoAvFilter.
  AverageFilterDialog dialog(this);
  dialog.exec();
}

// Smooths the active trace in place and returns true only when the new curve has been drawn. A
// trace with Decimation 0 is smoothed in its arrays; any other is smoothed into a result file,
// which is then read back into the same slot. Both ways fill Fields.Smoothing for bUndoAvFilter.
bool Graph1::bAvFilter() {
  data::PlotSet& set = state_.Plots;
  const int k = set.ActiveSlot;
  // The range test has to come first: it keeps an invalid active slot number from being used as an
  // index.
  if (!graph::IsSlotNumber(k) || set.Slot[static_cast<std::size_t>(k)].isFree()) return false;
  const std::int32_t n = fit::gProcessingParams.SmoothingPoints;
  // A filled optional is the text of the refusal; an empty one means the number of points is
  // accepted.
  if (auto refusal = SmoothingRefusal(n)) {
    warn(*refusal);
    return false;
  }
  data::DataSet& slot = set.Slot[static_cast<std::size_t>(k)];
  std::string notice;  // what the result's single precision could not hold
  {
    // The enclosing block ends before the notice is shown, so the normal cursor is back when that
    // message appears.
    Hourglass wait;
    if (slot.Header.Decimation == 0) {
      SmoothSlot(set, k, n, Fields.Smoothing);
    } else {
      const StreamResult r = SmoothHugeTrace(slot, n);
      if (!r.ok) {
        warn(r.message);
        return false;
      }
      // The undo data goes into a local first and replaces Fields.Smoothing only after the result
      // has been read. A failed load thus leaves the earlier undo record in its place. It must be
      // gathered before ReadResultIntoSlot, while the slot still holds the unsmoothed trace.
      SmoothingUndo undo;
      KeepSmoothingUndo(set, k, undo);
      // Copied by value because the slot is about to be refilled from the result file; putting the
      // copy back afterwards keeps the trace's markers through the smoothing.
      const data::MarkerList markers = slot.Markers;
      if (!ReadResultIntoSlot(set, k, r.path, "")) {
        warn(std::string(data::kLoadFailureText) + r.path);
        return false;
      }
      slot.Markers = markers;
      Fields.Smoothing = std::move(undo);
      refreshLegend();
      notice = r.notice;
    }
    redrawSlot(k);
  }
  if (!notice.empty()) warn(notice);
  return true;
}

void Graph1::bUndoAvFilter() {
  data::PlotSet& set = state_.Plots;
  // Read before UndoSmoothing is handed the record it comes from. A non-zero value means the
  // smoothing went through a file, the case in which bAvFilter refreshed the legend too.
  const bool fileBack = Fields.Smoothing.Header.Decimation != 0;
  // A false result means nothing was restored, so there is nothing to redraw.
  if (!UndoSmoothing(set, Fields.Smoothing)) return;
  if (fileBack) refreshLegend();
  redrawSlot(set.ActiveSlot);
}

// ----- Resampling -------------------------------------------------------------------------------

void Graph1::mLinearSampling_Click() {
  // Writes the reduced trace into a free slot d and leaves the source in slot s. The tests run
  // from the cheapest on, and the dialog opens only once the source is known to be usable.
  data::PlotSet& set = state_.Plots;
  std::int16_t d = 0;
  if (!core::FindFreeSlot(SlotNames(set), d)) {
    warn("There is still 10 files on graph, can not proceed linear sampling.");
    return;
  }
  const int s = set.ActiveSlot;
  if (!graph::IsSlotNumber(s)) return;
  data::DataSet& src = set.Slot[static_cast<std::size_t>(s)];
  // A trace with a file kind is counted by its header, one that lives only in memory by its
  // arrays. Results made in memory below are marked kInNoFile and so take the second way if they
  // are resampled again.
  const std::int32_t count =
      src.Header.FileKind != data::kInNoFile ? src.Header.PointCount : src.PointCount;
  fit::ProcessingParams& p = fit::gProcessingParams;
  // Stored in the shared parameters before the dialog opens, along with the factor checked below.
  p.ReductionSourceCount = count;
  // The smallest factor is 2, and even that must leave 10 points. The division is an integer one:
  // 20 points give 10 and pass, 19 give 9 and are refused.
  if (count / 2 < 10) {
    warn("There is not enough points into " + data::ShortenPath(src.FileName, 55) +
         "\rto proceed to linear sampling");
    return;
  }
  // The flag uses -1 for true, and any other value is refused.
  if (src.Header.XAscending != -1) {
    warn("Can not perform linear sampling on not sorted file");
    return;
  }
  if (src.Header.FromMultiY != 0) {
    warn("Split Multi-Y file before performing linear sampling");
    return;
  }
  // The factor of the last use is kept unless it does not suit this trace: with 400 points a
  // factor of 50 would leave 8, so it falls back to 2. Testing for less than 2 first also keeps a
  // factor of 0 out of the division.
  if (p.ReductionFactor < 2 || count / p.ReductionFactor < 10) p.ReductionFactor = 2;
  // Reset so that a dialog closed without setting a result counts as cancelled; only 0 lets the
  // command go on.
  core::gDialogResult = -1;
  {
    // The inner block destroys the dialog before the sampling starts.
    LinSamplingDialog dialog(this);
    dialog.exec();
  }
  if (core::gDialogResult != 0) return;

  Hourglass wait;
  data::DataSet& dst = set.Slot[static_cast<std::size_t>(d)];
  const std::string comment = "Linear sampling of " + src.FileName;
  std::string notice;  // what the result's single precision could not hold
  // Decimation 0 means the arrays in memory are sampled; otherwise the work is done on the trace's
  // file and the result comes back through a file as well.
  if (src.Header.Decimation == 0) {
    std::vector<double> x, y;
    const std::int32_t n = LinearSample(src.X, src.Y, src.PointCount, p.ReductionFactor, x, y);
    dst.X = std::move(x);
    dst.Y = std::move(y);
    dst.PointCount = n;
    // The whole source header is copied first, then the fields that differ for the result are
    // overwritten. Copying it later would bring back the source's count, end values and comment.
    dst.Header = src.Header;
    dst.Header.PointCount = n;
    // The arrays count from 1, so the first point is X[1] and the last X[n]. An empty result gets
    // 0 for both ends and the arrays are not touched.
    dst.Header.FirstX = n > 0 ? static_cast<float>(dst.X[1]) : 0;
    dst.Header.LastX = n > 0 ? static_cast<float>(dst.X[static_cast<std::size_t>(n)]) : 0;
    dst.Header.Comment = comment;
    dst.Header.FileKind = data::kInNoFile;
    // This name is also what SlotNames passes to FindFreeSlot the next time a free slot is looked
    // for.
    dst.FileName = "LinSampling";
  } else {
    const StreamResult r = LinearSampleHugeTrace(src, p.ReductionFactor);
    // The result is read only if the sampling succeeded, and the same flag picks the message:
    // r.message for a failed sampling, the load failure with its path for a failed read.
    if (!r.ok || !ReadResultIntoSlot(set, d, r.path, comment)) {
      warn(r.ok ? std::string(data::kLoadFailureText) + r.path : r.message);
      return;
    }
    notice = r.notice;
  }
  showResultTrace(d);
  if (!notice.empty()) warn(notice);
}

// Follows the same course as mLinearSampling_Click, but the trace's data are not examined before
// the dialog; for a trace in memory, refusals come back from LogSample as an error code.
void Graph1::mLogSampling_Click() {
  data::PlotSet& set = state_.Plots;
  std::int16_t d = 0;
  if (!core::FindFreeSlot(SlotNames(set), d)) {
    warn("There is still 10 files on graph, can not proceed logarithm sampling.");
    return;
  }
  const int s = set.ActiveSlot;
  if (!graph::IsSlotNumber(s)) return;
  core::gDialogResult = -1;
  {
    LogSamplingDialog dialog(this);
    dialog.exec();
  }
  if (core::gDialogResult != 0) return;
  const fit::ProcessingParams& p = fit::gProcessingParams;
  data::DataSet& src = set.Slot[static_cast<std::size_t>(s)];
  const std::string comment = "Logarithm sampling of " + src.FileName;
  std::string notice;  // what the result's single precision could not hold
  Hourglass wait;
  if (src.Header.Decimation == 0) {
    // In memory the times compare with X in display units.
    const double f = set.XMilli != 0 ? 1000 : 1;
    std::vector<double> x, y;
    std::int32_t n = 0;
    // With XMilli set, X in memory is 1000 times the base unit, so a StopTime of 0.5 is passed as
    // 500.
    const LogSampleError e = LogSample(src.X, src.Y, src.PointCount, p.PointsPerDecade,
                                       p.StopTime * f, p.DeadTime * f, x, y, n);
    // The samples are still in local vectors here, so a refusal leaves slot d as it was.
    if (e != LogSampleError::None) {
      warn(LogSampleMessage(e));
      return;
    }
    data::DataSet& dst = set.Slot[static_cast<std::size_t>(d)];
    dst.X = std::move(x);
    dst.Y = std::move(y);
    dst.PointCount = n;
    dst.Header = src.Header;
    dst.Header.PointCount = n;
    dst.Header.FirstX = n > 0 ? static_cast<float>(dst.X[1]) : 0;
    dst.Header.LastX = n > 0 ? static_cast<float>(dst.X[static_cast<std::size_t>(n)]) : 0;
    dst.Header.Comment = comment;
    dst.Header.FileKind = data::kInNoFile;
    dst.FileName = "LogSampling";
  } else {
    // The times go in without the display factor, which applies only to the arrays in memory.
    const StreamResult r = LogSampleHugeTrace(src, p.PointsPerDecade, p.StopTime, p.DeadTime);
    if (!r.ok || !ReadResultIntoSlot(set, d, r.path, comment)) {
      warn(r.ok ? std::string(data::kLoadFailureText) + r.path : r.message);
      return;
    }
    notice = r.notice;
  }
  showResultTrace(d);
  if (!notice.empty()) warn(notice);
}

// ----- Base line --------------------------------------------------------------------------------

void Graph1::BaselineCompute_Click() {
  // One base line dialog serves all analysis windows, and the owner is the window it currently
  // works for. When another window takes it over, the previous owner's Compute item is enabled
  // again so that it can claim the dialog back.
  Graph1* previous = BaselineOwner();
  if (previous && previous != this) previous->BaselineCompute->setEnabled(true);
  BaselineDialog* dialog = BaselineDialogWindow();
  if (!dialog) dialog = new BaselineDialog;
  SetBaselineOwner(this);
  dialog->show();
  BaselineCompute->setEnabled(false);
  fit::gFitOrigin =
      state_.VertLinesShown != 0 && Fields.VertLines[0].EdgeState == 0 ? Fields.VertLines[0].X : 0;
  updateBaselineDialog(true);
  // bVertLines switches the lines over, so it is called only while they are hidden. The button is
  // then set from the state read afresh, and the title below depends on that state too.
  if (state_.VertLinesShown == 0) {
    bVertLines();
    graph::Controls().setButtonChecked(graph::MainButton::VertLines, state_.VertLinesShown != 0);
  }
  dialog->setWindowTitle(QStringLiteral(" ") + QString::fromStdString(LinesCaption(
                                                   "Baseline", state_.VertLinesShown != 0)));
}

// Brings the Show menu item and the dialog in line with Fields. The menu item is updated even when
// no dialog is open. With copyToBoxes false the input boxes keep their text, which BLCompute needs
// for a typed line.
void Graph1::updateBaselineDialog(bool copyToBoxes) {
  BaselineDialog* dialog = BaselineDialogWindow();
  const bool computed = Fields.BaselineComputed != 0;
  const bool shown = Fields.BaselineShown[1] != 0;
  BaselineShow->setEnabled(computed);
  BaselineShow->setChecked(computed && shown);
  if (!dialog) return;
  const double slope = Fields.BaselineSlope[1];
  dialog->PanelBLSlope->setText(Significant8(slope));
  dialog->PanelBLOffset->setText(Significant8(slope * fit::gFitOrigin + Fields.BaselineOffset[1]));
  if (copyToBoxes) {
    dialog->TextBLSlope->setText(dialog->PanelBLSlope->text());
    dialog->TextBLOffset->setText(dialog->PanelBLOffset->text());
  }
  // A negative error stands for no value and leaves the panel empty; 0 is a real result and is
  // shown.
  dialog->PanelBLSquareErr->setText(
      Fields.BaselineSquareError >= 0 ? Significant8(Fields.BaselineSquareError) : QString());
  // Nothing to compute on or subtract from while no trace is active.
  const data::PlotSet& set = state_.Plots;
  const bool active = graph::IsSlotNumber(set.ActiveSlot) &&
                      !set.Slot[static_cast<std::size_t>(set.ActiveSlot)].isFree();
  dialog->CheckShowBaseLine->setEnabled(computed);
  dialog->CheckShowBaseLine->setChecked(computed && shown);
  dialog->Compute->setEnabled(active);
  dialog->DoBLSubstract->setEnabled(computed && active);
  // Enabled whether or not this trace has had a line subtracted; UndoBLSubstract checks that
  // itself and says so.
  dialog->UndoBLSubstract->setEnabled(computed && active);
}

// Mode 1 draws the line through the two end points of the range, mode 2 fits it by regression, and
// any other mode takes the typed slope and offset. The line is stored only after the last check
// has passed, so a refusal keeps the previous one. The range indices are the exception:
// RangeBetweenLines is given the fields themselves.
void Graph1::BLCompute(int mode) {
  data::PlotSet& set = state_.Plots;
  float step = 0;
  double origin = 0;
  if (!RangeBetweenLines(Fields.BaselineFirstIndex, Fields.BaselineLastIndex, step, set,
                         Fields.VertLines[1], Fields.VertLines[2], origin,
                         state_.VertLinesShown != 0, state_.Current)) {
    warn("There are not enougth points between vertical lines 1 and 2.");
    return;
  }
  const data::DataSet& slot = set.Slot[static_cast<std::size_t>(set.ActiveSlot)];
  const std::int32_t f = Fields.BaselineFirstIndex, l = Fields.BaselineLastIndex;
  fit::gFitOrigin =
      state_.VertLinesShown != 0 && Fields.VertLines[0].EdgeState == 0 ? Fields.VertLines[0].X : 0;
  StraightLine line;
  if (mode == 1) {
    line = LineThroughEnds(slot.X, slot.Y, f, l);
  } else if (mode == 2) {
    LinearRegression(slot.X, slot.Y, f, l, line.Slope, line.Offset);
  } else if (BaselineDialog* dialog = BaselineDialogWindow()) {
    // The typed offset is the line's value at the X origin, where it is shown. A typed value
    // single precision cannot hold, too small as well as too large, is refused, naming its box,
    // and so is the offset at X = 0 it gives when the origin moves it out of that range.
    core::TypedSingles narrow;
    const std::string slopeText = platform::ToCp1252(dialog->TextBLSlope->text());
    const std::string offsetText = platform::ToCp1252(dialog->TextBLOffset->text());
    // Both boxes go through the same object before it is asked for a refusal, so neither
    // conversion is skipped because of the other.
    const float slope = narrow(LeadingNumber(slopeText), "Slope", slopeText);
    const float offset = narrow(LeadingNumber(offsetText), "Offset", offsetText);
    if (narrow.refused()) {
      warn(narrow.refusal());
      return;
    }
    // The reverse of the sum in updateBaselineDialog: a typed slope of 2 and offset of 13 at
    // origin 5 give 13 - 2 * 5 = 3. The result stays in double precision until the test below has
    // passed, because the cast could no longer show a loss.
    const double atZero = OffsetAtZero(slope, offset, fit::gFitOrigin);
    if (data::SingleNarrowing::Loses(atZero)) {
      warn("The typed base line lies beyond the range of single-precision numbers.");
      return;
    }
    line.Slope = slope;
    line.Offset = static_cast<float>(atZero);
  }
  // A slope and offset that fit single precision can still be refused for the values the line
  // gives over the range, so this check follows all three modes.
  if (const auto refusal = BaselineRangeRefusal(slot.X, slot.Y, f, l, line)) {
    warn(*refusal);
    return;
  }
  // Index 1 belongs to this base line and is also its plot number in CWGraph1. BLCompute_K uses
  // index 1 for its first line too, and index 2 for its second.
  Fields.BaselineSlope[1] = line.Slope;
  Fields.BaselineOffset[1] = line.Offset;
  Fields.BaselineSquareError = NormalizedSquareError(slot.X, slot.Y, f, l, line.Slope, line.Offset);
  DrawBaselineSegment(line.Slope, line.Offset, *CWGraph1, 1, Fields.BaselineShown[1]);
  Fields.BaselineShown[1] = -1;
  Fields.BaselineComputed = -1;
  // Called after the flags are set, because it reads them to enable and check the controls. In
  // mode 3 the boxes are not rewritten, so the text as typed stays.
  updateBaselineDialog(mode != 3);
  // A new base line ends the undo of every earlier subtraction.
  Fields.Subtracted = SubtractedLines{};
}

// Subtracts the current base line from the active trace, once per trace until it is undone. The
// line used is remembered for each slot, so that the undo can add back the same values.
void Graph1::DoBLSubstract() {
  data::PlotSet& set = state_.Plots;
  const int k = set.ActiveSlot;
  if (!graph::IsSlotNumber(k) || set.Slot[static_cast<std::size_t>(k)].isFree()) return;
  if (Fields.Subtracted.Subtracted[static_cast<std::size_t>(k)] != 0) {
    warn("Baseline still substract to current plot.");
    return;
  }
  data::DataSet& slot = set.Slot[static_cast<std::size_t>(k)];
  // A copy of the line as it is now; the same copy is applied and, for a trace worked on through
  // its file, recorded for the undo.
  const StraightLine line{Fields.BaselineSlope[1], Fields.BaselineOffset[1]};
  Hourglass wait;
  std::string notice;  // what the result's single precision could not hold
  if (slot.Header.Decimation != 0) {
    // The factor -1 subtracts the line; UndoBLSubstract passes +1 to add it back.
    const StreamResult r = ApplyLineToHugeTrace(slot, line, -1, ScaleOf(set));
    if (!r.ok) {
      warn(r.message);
      return;
    }
    const data::MarkerList markers = slot.Markers;
    if (!ReadResultIntoSlot(set, k, r.path, "")) return;
    slot.Markers = markers;
    // The record is written by hand here, while SubtractLine is handed Fields.Subtracted in the
    // other branch. It comes after the slot has been refilled, so a failed read does not mark the
    // trace as subtracted.
    Fields.Subtracted.Subtracted[static_cast<std::size_t>(k)] = -1;
    Fields.Subtracted.Line[static_cast<std::size_t>(k)] = line;
    ++Fields.Subtracted.Count;
    refreshLegend();
    notice = r.notice;
  } else {
    SubtractLine(set, Fields.Subtracted, line);
  }
  redrawSlot(k);
  if (BaselineDialog* dialog = BaselineDialogWindow()) {
    dialog->UndoBLSubstract->setEnabled(true);
    // Other traces may still be waiting: with 3 plots and 2 subtracted the button stays enabled,
    // and the third subtraction disables it.
    dialog->DoBLSubstract->setEnabled(Fields.Subtracted.Count < set.PlotCount);
  }
  if (!notice.empty()) warn(notice);
}

// Adds back the line recorded for this slot, not the one now in BaselineSlope and BaselineOffset.
// Because BLCompute clears the records, a subtraction made before the latest computation is
// refused here.
void Graph1::UndoBLSubstract() {
  data::PlotSet& set = state_.Plots;
  const int k = set.ActiveSlot;
  if (!graph::IsSlotNumber(k) || set.Slot[static_cast<std::size_t>(k)].isFree()) return;
  if (Fields.Subtracted.Subtracted[static_cast<std::size_t>(k)] == 0) {
    warn("Baseline was not suppressed for this plot.");
    return;
  }
  data::DataSet& slot = set.Slot[static_cast<std::size_t>(k)];
  Hourglass wait;
  std::string notice;  // what the result's single precision could not hold
  if (slot.Header.Decimation != 0) {
    const StreamResult r = ApplyLineToHugeTrace(
        slot, Fields.Subtracted.Line[static_cast<std::size_t>(k)], +1, ScaleOf(set));
    if (!r.ok) {
      warn(r.message);
      return;
    }
    const data::MarkerList markers = slot.Markers;
    if (!ReadResultIntoSlot(set, k, r.path, "")) return;
    slot.Markers = markers;
    Fields.Subtracted.Subtracted[static_cast<std::size_t>(k)] = 0;
    // The difference is computed as int, held at 0 or above, and cast back to the field's 16 bits.
    Fields.Subtracted.Count = static_cast<std::int16_t>(std::max(0, Fields.Subtracted.Count - 1));
    refreshLegend();
    notice = r.notice;
  } else {
    UndoSubtractLine(set, Fields.Subtracted);
  }
  redrawSlot(k);
  if (BaselineDialog* dialog = BaselineDialogWindow()) {
    dialog->UndoBLSubstract->setEnabled(Fields.Subtracted.Count > 0);
    // The active trace has its original level again, so a subtraction is possible whatever the
    // count says.
    dialog->DoBLSubstract->setEnabled(true);
  }
  if (!notice.empty()) warn(notice);
}

// ToggleBaselineDisplay sets this check box itself. A value that already agrees with the state
// must therefore do nothing, or the display would be switched back.
void Graph1::CheckShowBaseLine(int Value) {
  if ((Value != 0) != (Fields.BaselineShown[1] != 0)) ToggleBaselineDisplay();
}

// Flips the state first, then makes the graph, the menu item and the dialog follow it. Showing
// draws the segment anew instead of just making it visible, because bChgeScale skips hidden lines
// and the old segment may belong to another range.
void Graph1::ToggleBaselineDisplay() {
  const bool wasShown = Fields.BaselineShown[1] != 0;
  Fields.BaselineShown[1] = wasShown ? 0 : -1;
  if (!wasShown) {
    DrawBaselineSegment(Fields.BaselineSlope[1], Fields.BaselineOffset[1], *CWGraph1, 1,
                        Fields.BaselineShown[1]);
  } else {
    // Hiding leaves the slope, the offset and BaselineComputed alone, so the line can be shown
    // again without a new computation.
    CWGraph1->setPlotVisible(1, false);
  }
  BaselineShow->setChecked(Fields.BaselineShown[1] != 0);
  if (BaselineDialog* dialog = BaselineDialogWindow())
    dialog->CheckShowBaseLine->setChecked(Fields.BaselineShown[1] != 0);
}

// ----- Difference of two base lines -------------------------------------------------------------

void Graph1::mDifference_Click() {
  if (BaselineDialogWindow()) {
    warn("Baseline panel must be unloaded to access to difference menu");
    return;
  }
  // Plot 1 is about to carry the first of the two regression lines, so the base line is taken off
  // it.
  if (BaselineShow->isChecked()) ToggleBaselineDisplay();
  auto* dialog = new DiffDialog(this);
  diffDialog_ = dialog;
  dialog->show();
  // Lines already shown are switched off first, so that the second call below switches them on in
  // either case.
  if (state_.VertLinesShown != 0) bVertLines();
  graph::Controls().setButtonChecked(graph::MainButton::VertLines, true);
  bVertLines();
  // Both items stay disabled while the difference is in use; BLCompute_K enables them again when
  // it gets 2.
  mVertLines->setEnabled(false);
  mDifference->setEnabled(false);
}

void Graph1::BLCompute_K(std::int16_t& KeyAscii) {
  data::PlotSet& set = state_.Plots;
  if (KeyAscii == 1) {
    const bool on = state_.VertLinesShown != 0;
    std::int32_t f1 = 0, l1 = 0, f2 = 0, l2 = 0;
    float step = 0;
    double origin = 0;
    // Both ranges go into locals and are tested before either regression, so too few points in the
    // second one leave both stored lines unchanged.
    if (!RangeBetweenLines(f1, l1, step, set, Fields.VertLines[0], Fields.VertLines[1], origin, on,
                           state_.Current)) {
      warn("There are not enougth points between vertical lines 0 and 1.");
      return;
    }
    if (!RangeBetweenLines(f2, l2, step, set, Fields.VertLines[3], Fields.VertLines[4], origin, on,
                           state_.Current)) {
      warn("There are not enougth points between vertical lines 3 and 4.");
      return;
    }
    const data::DataSet& slot = set.Slot[static_cast<std::size_t>(set.ActiveSlot)];
    LinearRegression(slot.X, slot.Y, f1, l1, Fields.BaselineSlope[1], Fields.BaselineOffset[1]);
    LinearRegression(slot.X, slot.Y, f2, l2, Fields.BaselineSlope[2], Fields.BaselineOffset[2]);
    DrawBaselineSegment(Fields.BaselineSlope[1], Fields.BaselineOffset[1], *CWGraph1, 1,
                        Fields.BaselineShown[1]);
    DrawBaselineSegment(Fields.BaselineSlope[2], Fields.BaselineOffset[2], *CWGraph1, 2,
                        Fields.BaselineShown[2]);
    const double d =
        std::fabs((static_cast<double>(Fields.BaselineSlope[1]) - Fields.BaselineSlope[2]) *
                      Fields.VertLines[2].X +
                  Fields.BaselineOffset[1] - Fields.BaselineOffset[2]);
    // The cast gives null if there is no difference dialog any more; the lines are then drawn
    // without the number being written.
    if (auto* dialog = qobject_cast<DiffDialog*>(diffDialog_.data()))
      dialog->pDiff->setText(QString::fromStdString(core::FormatSignificant(d, 8, false)));
  } else if (KeyAscii == 2) {
    mVertLines->setEnabled(true);
    if (state_.VertLinesShown != 0) bVertLines();
    // Clearing the flags matters as much as hiding the plots: bChgeScale would otherwise draw both
    // lines again at the next change of range.
    for (int n = 1; n <= 2; ++n) {
      if (Fields.BaselineShown[static_cast<std::size_t>(n)] != 0) {
        CWGraph1->setPlotVisible(n, false);
        Fields.BaselineShown[static_cast<std::size_t>(n)] = 0;
      }
    }
    mDifference->setEnabled(true);
  }
}

}  // namespace analysis
