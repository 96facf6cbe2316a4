// The analysis window's Erase and Undo, trace arithmetic and averaging, integral and average
// value between lines 1 and 2, and the change of time origin.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/analysis_traces.h"
#include "analysis/point_stream.h"
#include "analysis/time_origin.h"
#include "analysis/trace_math.h"
#include "analysis/trace_processing.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/processing_dialogs.h"
#include "core/app_state.h"
#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "data/binary_trace.h"
#include "data/trace_arrays.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/overview_bar.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/plot_removal.h"
#include "graph/ui/slot_plots.h"
#include "graph/ui/window_menus.h"
#include "graph/unsaved_data.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/colors.h"

namespace analysis {

namespace {

using graph::AddItem;
using graph::Named;

// Sets the wait cursor for a scope and gives it back in the destructor, so the early returns of
// the operations below restore it too. Qt stacks override cursors: each one set needs its own
// restore.
struct Hourglass {
  Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

// The list is indexed by slot number, from 1 to kMaxSlots, so it has one entry more than there are
// slots; entry 0 stays empty.
std::vector<std::string> SlotNames(const data::PlotSet& set) {
  std::vector<std::string> names(data::kMaxSlots + 1);
  for (int k = 1; k <= data::kMaxSlots; ++k)
    names[static_cast<std::size_t>(k)] = set.Slot[k].FileName;
  return names;
}

// The legend label's colours, swapped, on a label of the Math dialog.
void ShowLegendName(QLabel* target, const QWidget* legend) {
  // Without a legend widget the target keeps the text and colours it has.
  if (!legend) return;
  // The text needs a real QLabel, while the colours below are taken from whatever widget is given.
  if (const auto* label = qobject_cast<const QLabel*>(legend)) target->setText(label->text());
  QPalette p = target->palette();
  p.setColor(QPalette::Window, legend->palette().color(QPalette::WindowText));
  p.setColor(QPalette::WindowText, legend->palette().color(QPalette::Window));
  target->setPalette(p);
}

}  // namespace

// Makes the Erase and Undo buttons and the result panel, then fills the Math menu. The menus and
// the shared actions, such as mLinearSampling, mIntegral and mChangeT0, are used here but not
// created here, so they must exist before this runs.
void Graph1::buildMathControls() {
  auto* panel = controlColumn();
  auto* buttons = new QHBoxLayout;
  Remove = Named(new QPushButton(QStringLiteral("&Erase"), ControlPanel), "Remove");
  UndoRemove = Named(new QPushButton(QStringLiteral("&Undo"), ControlPanel), "UndoRemove");
  Panels.Remove = Remove;
  Panels.UndoRemove = UndoRemove;
  // There is no erased trace to bring back yet.
  UndoRemove->setEnabled(false);
  buttons->addWidget(Remove);
  buttons->addWidget(UndoRemove);
  PanelInt = Named(new QGroupBox(QStringLiteral("Tools"), ControlPanel), "PanelInt");
  auto* tools = new QVBoxLayout(PanelInt);
  // The value in the window's own text colour, with the trace's colour as a swatch beside it:
  // trace colours are chosen to show on the dark plot area, not as text on a light panel.
  auto* value = new QHBoxLayout;
  // No member holds the swatch: showValueBetweenLines finds it by the name "SwatchInt", so the two
  // strings must stay equal.
  auto* swatch = Named(new QLabel(PanelInt), "SwatchInt");
  swatch->setFixedSize(12, 12);
  swatch->setFrameShape(QFrame::Box);
  // A label does not paint its Window colour by itself; without this the trace colour set later
  // would not show.
  swatch->setAutoFillBackground(true);
  TextInt = Named(new QLabel(PanelInt), "TextInt");
  TextInt->setAutoFillBackground(true);
  CloseInt = Named(new QPushButton(QStringLiteral("OK"), PanelInt), "CloseInt");
  value->addWidget(swatch);
  value->addWidget(TextInt, 1);
  tools->addLayout(value);
  tools->addWidget(CloseInt);
  // The panel stays hidden until showValueBetweenLines has a value for it, and CloseInt hides it
  // again.
  PanelInt->hide();
  // With no column the buttons and the panel still exist as children of ControlPanel, only without
  // a place in its layout.
  if (panel) {
    // Above the closing stretch.
    panel->insertLayout(2, buttons);
    // count() is read after the buttons went in. With six items in the column the panel enters at
    // index 5 and the last item moves to 6.
    panel->insertWidget(panel->count() - 1, PanelInt);
  }

  // insertMenu takes the action to stand before, so Math comes just left of Tools.
  Menus.MenuBar->insertMenu(mTools->menuAction(), mMath);
  maF1pb = AddItem(mMath, "maF1pb", "a.(File 1) + b...");
  maF1pbF2 = AddItem(mMath, "maF1pbF2", "a.(File 1) + b.(File 2)...");
  maF1dF2 = AddItem(mMath, "maF1dF2", "a.(File 1) / (File 2)...");
  mAverage = AddItem(mMath, "mAverage", "&Average");
  mMath->addSeparator();
  // Adding an existing action to a menu shares it and does not change its owner, so these keep one
  // enabled state wherever they are shown.
  mMath->addAction(mLinearSampling);
  mMath->addAction(mChangeT0);
  mMath->addAction(mt);
  mMath->addAction(mLogSampling);
  mTools->addSeparator();
  mTools->addAction(mIntegral);
  mTools->addAction(mAverageValue);

  connect(Remove, &QPushButton::clicked, this, &Graph1::Remove_Click);
  connect(UndoRemove, &QPushButton::clicked, this, &Graph1::UndoRemove_Click);
  connect(CloseInt, &QPushButton::clicked, PanelInt, &QWidget::hide);
  // The numbers 0, 1 and 2 are turned into Linear, Sum and Ratio by RunMathOperation; keep both
  // places in step.
  connect(maF1pb, &QAction::triggered, this, [this] { RunMathOperation(0); });
  connect(maF1pbF2, &QAction::triggered, this, [this] { RunMathOperation(1); });
  connect(maF1dF2, &QAction::triggered, this, [this] { RunMathOperation(2); });
  connect(mAverage, &QAction::triggered, this, &Graph1::mAverage_Click);
  connect(mIntegral, &QAction::triggered, this, &Graph1::mIntegral_Click);
  connect(mAverageValue, &QAction::triggered, this, &Graph1::mAverageValue_Click);
  connect(mChangeT0, &QAction::triggered, this, &Graph1::ChangeTimeOrigin);
}

// ----- Erase and Undo ---------------------------------------------------------------------------

bool Graph1::eraseActive() {
  // Returns true only once the trace is removed. With no valid active slot, a free slot or a
  // cancelled question it returns false and both callers, Remove_Click and mAverage_Click, stop
  // there.
  data::PlotSet& set = state_.Plots;
  const int k = set.ActiveSlot;
  if (!graph::IsSlotNumber(k) || set.Slot[static_cast<std::size_t>(k)].isFree()) return false;
  // The answer comes back through this variable: any value but 0 means the trace is kept.
  std::int16_t cancel = 0;
  confirmUnsavedCurves(cancel, graph::kErasePlotAction, set.SlotOrder, set.PlotCount, 0,
                       static_cast<std::int16_t>(k));
  if (cancel != 0) {
    FalseText->setFocus();
    return false;
  }
  // A fit display must not outlive its traces. Losing the residuals only closes it; losing the
  // fitted trace also clears the exponential counts that belonged to the fit.
  if (k == state_.ResidualSlot) {
    CloseFitDisplay();
  } else if (k == Fields.FittedSlot) {
    CloseFitDisplay();
    Fields.FitExpCount = 0;
    fit::gPadeLaplaceExpCount = -1;
  }
  // The erased trace's markers go with it (RemovedPlot.Markers); its sample indexes too.
  Fields.RemovedMarkerIndex = Fields.SlotMarkers[static_cast<std::size_t>(k)].MarkerIndex;
  // The index has to be saved by the line above before this reset, or Undo would have nothing to
  // put back.
  Fields.SlotMarkers[static_cast<std::size_t>(k)] = graph::MarkerPoints{};
  // RemovedPlot receives what UndoRemove_Click later hands to UndoRemovePlot.
  graph::RemovePlot(*this, set, Fields.RemovedPlot);
  return true;
}

void Graph1::Remove_Click() {
  // Nothing on the window is refreshed when the erase was refused or cancelled.
  if (!eraseActive()) return;
  data::PlotSet& set = state_.Plots;
  if (Overview.DisplayInfo->isChecked()) {
    graph::UpdateOverviewBar(Overview, set, *CWGraph1);
    graph::ShowFileSizeLabels(Overview, set);
  }
  if (ShowMarkerOpt->isChecked()) ShowActiveMarkers(-1);
  UpdateMarkersFrame();
}

// Brings back the last erased trace. The marker index is kept apart from RemovedPlot, so it is
// restored here by hand.
void Graph1::UndoRemove_Click() {
  data::PlotSet& set = state_.Plots;
  const std::int16_t before = set.PlotCount;
  const std::vector<std::int32_t> index = Fields.RemovedMarkerIndex;
  graph::UndoRemovePlot(*this, set, Fields.RemovedPlot);
  // A grown plot count is the sign that a trace really came back, and it is then taken to be the
  // active one. Going from 3 plots to 4 restores the index; staying at 3 leaves the saved index
  // untouched.
  if (set.PlotCount > before && graph::IsSlotNumber(set.ActiveSlot)) {
    Fields.SlotMarkers[static_cast<std::size_t>(set.ActiveSlot)].MarkerIndex = index;
    IndexAllMarkers(set, Fields);
    // Cutting the saved index down to a single 0 keeps a later Undo from giving these samples to
    // another trace.
    Fields.RemovedMarkerIndex.assign(1, 0);
  }
  if (ShowMarkerOpt->isChecked()) ShowActiveMarkers(-1);
  UpdateMarkersFrame();
}

// ----- Math dialog and operations ---------------------------------------------------------------

bool Graph1::ShowMathDialog(const std::string& OperationName, bool twoTraces) {
  // Starting from -1 makes a dialog closed without setting a result count as cancelled, since only
  // 0 is accepted at the end.
  core::gDialogResult = -1;
  data::PlotSet& set = state_.Plots;
  // The operation name is both the window title and the switch between layouts, so the literals
  // compared here must match the names the callers pass.
  const bool timeOrigin = OperationName == "Change Time Origin";
  // Changing the origin alters the traces in place and needs no free slot, so a full window does
  // not stop it.
  if (!timeOrigin && set.PlotCount >= data::kMaxSlots) {
    warn("Too many files, can not proceed " + OperationName + " operation.");
    return false;
  }
  MathDialog dialog(this);
  if (twoTraces) {
    // Slot numbers start at 1; 0 means that no second trace is selected.
    if (set.SecondSlot == 0) {
      warn("You must select two files.");
      return false;
    }
    // FilesName is indexed by place in the legend, not by slot: if slot 5 stands at position 2,
    // its label is FilesName[2].
    const int position = data::FindSlotPosition(set.SecondSlot, set.SlotOrder);
    if (position >= 1 && position <= data::kMaxSlots)
      ShowLegendName(dialog.Filename2, FilesName[static_cast<std::size_t>(position)]);
    // The ratio has no second factor, so the field for b is taken away.
    if (OperationName == "a.(File 1) / (File 2)") {
      dialog.bLabel->hide();
      dialog.b->hide();
    }
  } else if (!timeOrigin) {
    // With a = 1 and b = 0 the operation leaves Y as it is, a neutral start for the user.
    dialog.a->setText(QStringLiteral("1"));
    dialog.b->setText(QStringLiteral("0"));
    dialog.Filename2->hide();
    dialog.F2Label->hide();
  } else {
    // The field for b is reused for the new origin, which ChangeTimeOrigin reads back as MathB.
    // Its label follows the unit of the X axis.
    dialog.b->setText(QStringLiteral("0"));
    dialog.bLabel->setText(set.XMilli != 0 ? QStringLiteral("New Time Origin (in ms) :")
                                           : QStringLiteral("New Time Origin (in s) :"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{dialog.Filename, dialog.F1Label, dialog.Filename2,
                                         dialog.F2Label, dialog.aLabel, dialog.a})
      w->hide();
  }
  const int active = data::FindSlotPosition(set.ActiveSlot, set.SlotOrder);
  if (active >= 1 && active <= data::kMaxSlots)
    ShowLegendName(dialog.Filename, FilesName[static_cast<std::size_t>(active)]);
  dialog.setWindowTitle(QString::fromStdString(OperationName));
  // The size is fitted after the unused fields are hidden, so that they leave no gap.
  dialog.adjustSize();
  dialog.exec();
  return core::gDialogResult == 0;
}

// Runs one operation on the active trace, with the second one for Sum and Ratio, and puts the
// result in a free slot as a new active trace. The sources are only read; a failure returns before
// anything is plotted.
void Graph1::RunMathOperation(int op) {
  const MathOp which = op == 0 ? MathOp::Linear : op == 1 ? MathOp::Sum : MathOp::Ratio;
  const std::string name = OperationName(which);
  if (!ShowMathDialog(name, which != MathOp::Linear)) return;
  data::PlotSet& set = state_.Plots;
  std::int16_t k = 0;
  if (!core::FindFreeSlot(SlotNames(set), k)) {
    warn("There is still 10 files on graph, can not proceed " + name + " operation.");
    return;
  }
  const fit::ProcessingParams& p = fit::gProcessingParams;
  // Set only after the dialog has closed, so the user types under the normal cursor.
  Hourglass wait;
  const data::DataSet& file1 = set.Slot[static_cast<std::size_t>(set.ActiveSlot)];
  data::DataSet& result = set.Slot[static_cast<std::size_t>(k)];
  std::string notice;  // what the result's single precision could not hold
  if (which == MathOp::Linear) {
    // The linear case builds its trace in memory and moves it into the slot, whereas the two-trace
    // case below reads its result from a file.
    MathResult r = TransformTraceY(file1, p.MathA, p.MathB, Fields.SharedMarkers);
    if (!r.ok) {
      warn(r.message);
      return;
    }
    result = std::move(r.trace);
    result.Markers = data::MarkerList{};
    // Only r.trace was moved from above, so the notice is still whole.
    notice = std::move(r.notice);
  } else {
    const data::DataSet& file2 = set.Slot[static_cast<std::size_t>(set.SecondSlot)];
    MathResult r =
        CombineTwoTraces(file1, file2, which, p.MathA, p.MathB, ScaleOf(set), Fields.SharedMarkers);
    if (!r.ok) {
      warn(r.message);
      return;
    }
    // The combined trace is loaded into slot k from the file named by the result, and a failed
    // read ends the operation before a plot is added.
    if (!ReadResultIntoSlot(set, k, r.trace.FileName, "")) {
      warn(std::string(data::kLoadFailureText) + r.trace.FileName);
      return;
    }
    // The markers read with the result become the shared ones, which are used for traces marked
    // FromMultiY.
    Fields.SharedMarkers = result.Markers;
    notice = std::move(r.notice);
  }
  // A result without a file behind it is named after its slot, for example File4 in slot 4.
  if (result.Header.FileKind == data::kInNoFile) result.FileName = "File" + std::to_string(k);
  graph::AddSlotPlot(set, *CWGraph1, k, graph::gTraceColors[static_cast<std::size_t>(k)],
                     result.PointCount);
  // The new trace becomes active and the second selection is dropped, so another two-trace
  // operation needs a fresh choice.
  set.ActiveSlot = k;
  set.SecondSlot = 0;
  refreshLegend();
  Curfile2->clear();
  if (Overview.DisplayInfo->isChecked()) graph::UpdateOverviewBar(Overview, set, *CWGraph1);
  // The precision notice comes last, when the result is already on the graph.
  if (!notice.empty()) warn(notice);
}

void Graph1::mAverage_Click() {
  data::PlotSet& set = state_.Plots;
  const int n = set.PlotCount;
  if (n < 1) return;
  // In a full window the user is asked at once, but the trace in slot 10 is erased only after the
  // average has succeeded.
  const bool full = n >= data::kMaxSlots;
  if (full &&
      platform::MsgBox("Files number has reach the maximum number (10) on the same window, must "
                       "suppress one file to add average. Do you want to continue ?",
                       platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                       platform::ToCp1252(graph::Controls().caption())) != platform::MsgResult::Yes)
    return;
  // The plan is made before any sum, so a refusal costs no work and changes nothing.
  const AverageSteps steps = PlanAverage(set);
  if (!steps.Refusal.empty()) {
    warn(steps.Refusal);
    return;
  }
  data::DataSet sum;
  // What the single precision of each step's sum, and of the average, could not hold.
  std::string notice;
  {
    Hourglass wait;
    // A copy, so the first trace in the window is not altered by the sums. With a single trace the
    // loop is skipped and this copy alone is averaged.
    sum = set.Slot[static_cast<std::size_t>(set.SlotOrder[1])];
    for (int i = 2; i <= n; ++i) {
      const data::DataSet& next =
          set.Slot[static_cast<std::size_t>(set.SlotOrder[static_cast<std::size_t>(i)])];
      // For Y values 3, 6 and 9 the running mean goes 3, then 3/2 + 6/2 = 4.5, then 4.5 * 2/3 +
      // 9/3 = 6. The plain way sums to 18 and divides at the end. The 1.0 in the weights keeps the
      // division from being done in whole numbers.
      const double a = steps.RunningMean ? (i - 1.0) / i : 1;
      const double b = steps.RunningMean ? 1.0 / i : 1;
      MathResult r =
          CombineTwoTraces(sum, next, MathOp::Sum, a, b, ScaleOf(set), Fields.SharedMarkers);
      if (!r.ok) {
        warn(r.message);
        return;
      }
      // Each partial sum is read into a throwaway set, so it takes no slot of the window. The
      // units are copied so that it is read on the same scales as the real traces.
      data::PlotSet scratch;
      scratch.XUnit = set.XUnit;
      scratch.XMilli = set.XMilli;
      scratch.YMilli = set.YMilli;
      if (!ReadResultIntoSlot(scratch, 1, r.trace.FileName, "")) {
        warn(std::string(data::kLoadFailureText) + r.trace.FileName);
        return;
      }
      // The partial sum replaces its predecessor and is the first operand of the next round.
      sum = std::move(scratch.Slot[1]);
      Fields.SharedMarkers = sum.Markers;
      notice = JoinedNotices(notice, r.readNotice);
      notice = JoinedNotices(notice, r.narrowing.text(steps.holder(i)));
    }
  }
  // A running mean is already divided, so it is only multiplied by 1; a plain sum of 4 traces is
  // multiplied by 0.25.
  MathResult avg = TransformTraceY(sum, steps.RunningMean ? 1.0 : 1.0 / n, 0, Fields.SharedMarkers);
  if (!avg.ok) {
    warn(avg.message);
    return;
  }
  notice =
      JoinedNotices(notice, avg.narrowing.text("The average of " + std::to_string(n) + " files"));
  // Ten traces: the one in slot 10 gives way, as Erase does, once the average is ready.
  std::int16_t k = 0;
  if (full) {
    // eraseActive works on the active slot, so slot 10 must be made active first. The average is
    // held in avg and does not depend on the trace erased.
    set.ActiveSlot = data::kMaxSlots;
    if (!eraseActive()) return;
    // The slot just freed is used directly, without a search.
    k = data::kMaxSlots;
  } else if (!core::FindFreeSlot(SlotNames(set), k)) {
    return;
  }
  data::DataSet& result = set.Slot[static_cast<std::size_t>(k)];
  // Nothing is stored in the window's slot until the sums and the division have succeeded.
  result = std::move(avg.trace);
  result.Markers = data::MarkerList{};
  result.Header.Comment = "Average of " + std::to_string(n) + " files";
  if (result.Header.FileKind == data::kInNoFile) result.FileName = "File" + std::to_string(k);
  graph::AddSlotPlot(set, *CWGraph1, k, graph::gTraceColors[static_cast<std::size_t>(k)],
                     result.PointCount);
  set.ActiveSlot = k;
  refreshLegend();
  if (Overview.DisplayInfo->isChecked()) graph::UpdateOverviewBar(Overview, set, *CWGraph1);
  if (!notice.empty()) warn(notice);
}

// ----- Integral and average value ---------------------------------------------------------------

void Graph1::showValueBetweenLines(bool asAverage) {
  data::PlotSet& set = state_.Plots;
  // The baseline is taken off for an integral only, and only while it is shown; an average value
  // is always of the trace as it stands.
  const bool subtract = !asAverage && Fields.BaselineShown[1] != 0;
  bool noRange = false;
  const double s =
      ValueBetweenLines(set, subtract, asAverage, Fields.BaselineSlope[1], Fields.BaselineOffset[1],
                        Fields.VertLines[1], Fields.VertLines[2], state_.VertLinesShown != 0,
                        state_.Current, noRange);
  // The panel is left alone here, so a value shown earlier stays in place.
  if (noRange) {
    warn("There are not enougth points between vertical lines 1 and 2.");
    return;
  }
  // Six significant digits are shown.
  TextInt->setText(QString::fromStdString(core::FormatSignificant(s, 6, true)));
  if (auto* swatch = PanelInt->findChild<QLabel*>(QStringLiteral("SwatchInt"))) {
    // The colour table holds BGR values, which have to be converted for Qt.
    const std::int32_t c = graph::gTraceColors[static_cast<std::size_t>(set.ActiveSlot)];
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, platform::BgrToQColor(c));
    swatch->setPalette(p);
  }
  PanelInt->setTitle(QString::fromStdString(ValueCaption(asAverage, state_.VertLinesShown != 0)));
  PanelInt->show();
}

void Graph1::mIntegral_Click() {
  showValueBetweenLines(false);
}

void Graph1::mAverageValue_Click() {
  showValueBetweenLines(true);
}

// ----- Change of time origin --------------------------------------------------------------------

void Graph1::ChangeTimeOrigin() {
  // An accepted dialog leaves the new origin in MathB, which is read below.
  if (!ShowMathDialog("Change Time Origin", false)) return;
  data::PlotSet& set = state_.Plots;
  Hourglass wait;
  // Refused before any trace or file moves: X that single precision cannot hold would be lost
  // for good in the files of huge traces.
  TimeOrigin t0;
  // t0 comes back with two shifts: t0.file for the headers and files, t0.shown for the points held
  // in memory.
  if (const std::string why = TimeOriginRefusal(set, fit::gProcessingParams.MathB, t0);
      !why.empty()) {
    warn(why);
    return;
  }
  // Every X stored is held (above): the narrowing loses nothing here.
  data::SingleNarrowing held;
  const int n = set.PlotCount;
  // The origin moves for the traces of the whole window, not just the active one, so they stay
  // aligned with each other.
  for (int i = 1; i <= n; ++i) {
    const int s = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!graph::IsSlotNumber(s)) continue;
    data::DataSet& d = set.Slot[static_cast<std::size_t>(s)];
    // The shift is subtracted: with a first X of 2 and a new origin of 0.5, the trace starts at
    // 1.5.
    const float newFirst = held(d.Header.FirstX - t0.file, 1, true);
    // Any Decimation marks a trace whose points stay in its file, 1 (a zoom read every point
    // of its range) included.
    if (d.Header.Decimation != 0) {
      // The file is rewritten before the header and points in memory change, so after a failure
      // this trace still agrees with its file.
      const RewriteResult r = RewriteTimeOrigin(d.FileName, d.Header.FileKind, d.Header.PointCount,
                                                newFirst, t0.file, &d.Header.Source);
      if (!r.ok) {
        // Nothing of this trace moved; those before it keep their new origin.
        warn(r.message);
        return;
      }
    } else {
      // Only the points held move: the file keeps the old origin.
      MarkChanged(d);
    }
    // The same narrowed value that was passed to the file rewrite, so memory and file agree to the
    // last bit.
    d.Header.FirstX = newFirst;
    d.Header.LastX = held(d.Header.LastX - t0.file, d.Header.PointCount, true);
    // The points held of a huge trace are points of its file: they move with it.
    for (std::int32_t j = 1; j <= d.PointCount && static_cast<std::size_t>(j) < d.X.size(); ++j)
      d.X[static_cast<std::size_t>(j)] -= t0.shown;
    // Drawn inside the loop, so traces already moved are shown at their new place even if a later
    // one fails.
    graph::DrawSlotPlot(*CWGraph1, set, s, d.X, d.Y, d.PointCount);
  }
  if (Overview.DisplayInfo->isChecked()) graph::UpdateOverviewBar(Overview, set, *CWGraph1);
}

}  // namespace analysis
