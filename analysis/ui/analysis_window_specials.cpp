// The simulated trace, the anisotropy inversion, the thermal analysis and the translation of the
// active trace.

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>

#include "analysis/analysis_state.h"
#include "analysis/analysis_traces.h"
#include "analysis/simulation_trace.h"
#include "analysis/trace_specials.h"
#include "analysis/ui/custom_fit_window.h"
#include "analysis/ui/fit_dialogs.h"
#include "analysis/ui/analysis_window.h"
#include "core/app_state.h"
#include "core/dialog_helpers.h"
#include "data/trace_arrays.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/graph3d.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/measuring_cursor.h"
#include "graph/ui/slot_plots.h"
#include "graph/ui/window_menus.h"
#include "graph/unsaved_data.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"

namespace analysis {

namespace {

// Index of the cursor that mTranslate_Click reads both the X and the Y of the picked point from.
constexpr int kMeasuringCursor = 8;

// Decides which traces bSimul may drop without asking. The match is exact and case-sensitive:
// "Fit" goes silently, while "fit" or "Fit2" still gets the unsaved question.
bool ReplacedWithoutQuestion(const data::DataSet& d) {
  return d.FileName == "Simulation" || d.FileName == "Fit";
}

}  // namespace

// Needs mTools, mMath, mTranslate, mOrder2 and the Menus entries used here to exist already, since
// it inserts next to them and connects them.
void Graph1::buildSpecialCommands() {
  mAnisotropy = mTools->addMenu(QStringLiteral("&Anisotropy"));
  mAnisotropy->setObjectName(QStringLiteral("mAnisotropy"));
  manisoinv = graph::AddItem(mAnisotropy, "manisoinv", "Invert display (EMFA)");
  manisoinvt = graph::AddItem(mAnisotropy, "manisoinvt", "Invert Display (T-format)");
  mthermal = graph::AddItem(mTools, "mthermal", "&Thermal Analysis");
  mMath->addAction(mTranslate);
  mSplx = new QAction(QStringLiteral("Sim&plex"), this);
  mSplx->setObjectName(QStringLiteral("mSplx"));
  {
    // After the second-order fit.
    const QList<QAction*> items = mTools->actions();
    // insertAction places the new item before the one it is given, and appends when given null.
    // With mOrder2 at index 3 of 6 items, the new item goes before items[4]; when mOrder2 is last,
    // or absent (indexOf gives -1), it goes to the end.
    const auto i = items.indexOf(mOrder2);
    mTools->insertAction(i >= 0 && i + 1 < items.size() ? items[i + 1] : nullptr, mSplx);
  }
  // Sets the starting state only: a window built while a splx is open begins with the command
  // greyed.
  mSplx->setEnabled(fit::gSplxOpen == 0);
  connect(mSplx, &QAction::triggered, this, [this] { OpenSplxWindow(this); });
  Menus.mSimul = new QAction(QStringLiteral("Si&mulation..."), this);
  Menus.mSimul->setObjectName(QStringLiteral("mSimul"));
  Menus.mFile->insertAction(Menus.m2, Menus.mSimul);
  connect(Menus.mSimul, &QAction::triggered, this, [this] {
    // ShowSimulationDialog compares these two values with the chosen unit to decide between
    // redrawing into an analysis window and opening another one, so they are written before the
    // dialog is shown.
    fit::gSimulationOpener.YUnit = state_.Plots.YUnit;
    fit::gSimulationOpener.WindowMode = graph::kAnalysisWindow;
    graph::ShowMainDialog(graph::MainDialog::Simulation);
  });
  connect(manisoinv, &QAction::triggered, this, [this] { InvertAnisotropyDisplay(1); });
  connect(manisoinvt, &QAction::triggered, this, [this] { InvertAnisotropyDisplay(2); });
  connect(mthermal, &QAction::triggered, this, &Graph1::mthermal_Click);
  connect(mTranslate, &QAction::triggered, this, &Graph1::mTranslate_Click);
}

// Empties the window and leaves one simulated trace in slot 1. Both questions come before the
// first change, so an early return leaves the window's contents as they were.
void Graph1::bSimul() {
  data::PlotSet& set = state_.Plots;
  // Every trace goes: those never saved only after their question (No keeps the window).
  for (int i = 1; i <= set.PlotCount; ++i) {
    // SlotOrder maps a 1-based display position to a slot number; an entry that is not a slot
    // number has no trace to ask about.
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!graph::IsSlotNumber(k) || ReplacedWithoutQuestion(set.Slot[static_cast<std::size_t>(k)]))
      continue;
    std::int16_t cancel = 0;
    confirmUnsavedCurves(cancel, graph::kErasePlotAction, set.SlotOrder, set.PlotCount, 0,
                         static_cast<std::int16_t>(k));
    if (cancel != 0) return;
  }
  // Kept in a local because the window is converted and its fields cleared before the second 3D
  // block needs the answer.
  const bool was3D = Fields.Is3D != 0;
  if (was3D && !ConfirmUnsaved3D(Fields, "replace it by a simulation")) return;
  if (was3D) Show2DView();  // ribbons, read-outs and menus of the slice view
  if (state_.ResidualSlot != 0) CloseFitDisplay();
  // Copies, not references: ClearContents is handed the whole set, and the window must keep its
  // units and milli display for the new trace to be converted to them.
  const std::string xUnit = set.XUnit, yUnit = set.YUnit;
  const std::int16_t xMilli = set.XMilli, yMilli = set.YMilli;
  graph::RemoveDataPlots(*CWGraph1);
  graph::HideMarkerPlot(*CWGraph1);
  // The call works on a local, so within this method state_.View3D changes only in the 3D branch
  // below.
  std::int16_t view3D = state_.View3D;
  ClearContents(set, Fields, view3D);
  set.XUnit = xUnit;
  set.YUnit = yUnit;
  set.XMilli = xMilli;
  set.YMilli = yMilli;
  set.SlotOrder.fill(0);
  if (was3D) {
    // The window becomes a window of traces.
    View3DControls.CWGraph3D1->clearData();
    View3DControls.CWGraph3D1->hide();
    CWGraph1->show();
    Frame2D->hide();
    CommandD->hide();
    Frame2->show();
    Menus.mAdd->setEnabled(true);
    Menus.mSavePlus->setEnabled(true);
    state_.View3D = 0;
    layoutWindow();
  }

  set.Slot[1] = SimulateTrace(fit::gSimulationParams, xUnit, yUnit, ClockSeed());
  // Converted to the window's display before it is drawn.
  ToWindowUnits(set, 1);
  data::DataSet& d = set.Slot[1];
  graph::AddSlotPlot(set, *CWGraph1, 1, graph::gTraceColors[1], d.PointCount);
  set.ActiveSlot = 1;
  if (graph::CommentsWindow() != nullptr) graph::SetCommentsText(d.Header.Comment);
  refreshLegend();
  ScaleXY();
  // The baseline range was chosen on the trace that used to be in slot 1. Its point indexes mean
  // nothing on the simulated one, so both are set to -1.
  if (Fields.FittedSlot == 1) Fields.BaselineFirstIndex = Fields.BaselineLastIndex = -1;
  UpdateMarkersFrame();
}

// Mode 1 serves the EMFA command and mode 2 the T-format one. The redraw loop reads pair without a
// test of its own, so InvertAnisotropy has to refuse whenever TracePair finds no pair.
void Graph1::InvertAnisotropyDisplay(int mode) {
  data::PlotSet& set = state_.Plots;
  // The formulas work on the values themselves: a milli display is turned off first.
  const auto pair = TracePair(set);
  if (pair && set.YMilli != 0) changeYUnit(false);
  if (const auto refusal = InvertAnisotropy(set, mode)) {
    core::ShowMessage(*refusal, core::kMsgOkOnly, "");
    return;
  }
  for (int k : {pair->first, pair->second}) redrawSlot(k);
  // The unit menus and the axis titles are set up after this line because they follow the window's
  // unit, which is taken from the active trace's header once that is inverted.
  set.YUnit = set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header.YUnit;
  graph::HideYUnitMenus(set.YUnit, *this);
  setAxisTitles();
}

// Builds signal against temperature: the Y values of the temperature trace become X, and those of
// the signal trace stay Y. The result travels through gPlotExchange slot 1 and gThermalTransfer,
// so both are filled before the new window is opened.
void Graph1::mthermal_Click() {
  data::PlotSet& set = state_.Plots;
  ThermalPair pair;
  if (const auto refusal = FindThermalPair(set, pair)) {
    core::ShowMessage(*refusal, core::kMsgOkOnly, "");
    return;
  }
  const data::DataSet& T = set.Slot[static_cast<std::size_t>(pair.Temperature)];
  const data::DataSet& S = set.Slot[static_cast<std::size_t>(pair.Signal)];
  // The exchange holds file units: a milli display is taken back for the copy.
  data::DataSet t = T, s = S;
  if (set.YMilli != 0) {
    // Only the copies are scaled, so the traces on screen keep their milli values: a shown 25000
    // is exported as 25. Index 0 is skipped because points are counted from 1.
    for (std::size_t i = 1; i < t.Y.size(); ++i) t.Y[i] *= 0.001;
    for (std::size_t i = 1; i < s.Y.size(); ++i) s.Y[i] *= 0.001;
  }
  // Cleared first so that nothing from an earlier exchange remains beside slot 1.
  graph::ClearPlotExchange();
  graph::gPlotExchange.Slot[1].X = t.Y;
  graph::gPlotExchange.Slot[1].Y = s.Y;
  gThermalTransfer.PointCount = T.PointCount;
  gThermalTransfer.XUnit = T.Header.YUnit;
  gThermalTransfer.YUnit = S.Header.YUnit;
  gThermalTransfer.Name = "Thermal";
  gThermalTransfer.Pending = -1;
  graph::OpenModeWindow(graph::kAnalysisWindow);
}

// Shifts the active trace by the difference between the picked point and the position typed in the
// Translate dialog. The two sides talk through fit::gProcessingParams and core::gDialogResult, not
// through the return value of exec().
void Graph1::mTranslate_Click() {
  data::PlotSet& set = state_.Plots;
  if (!graph::Controls().measuringCursorMode()) {
    warn("One must select a point on current trace with \"+\" cursor");
    return;
  }
  if (!graph::IsSlotNumber(set.ActiveSlot)) return;
  data::DataSet& d = set.Slot[static_cast<std::size_t>(set.ActiveSlot)];
  if (const auto refusal = TranslateRefusal(d)) {
    warn(*refusal);
    return;
  }
  fit::ProcessingParams& p = fit::gProcessingParams;
  // Must be set before the dialog is constructed, because its constructor shows these values and
  // copies them into the new origin.
  p.CurrentOriginX = CWGraph1->cursorX(kMeasuringCursor);
  p.CurrentOriginY = CWGraph1->cursorY(kMeasuringCursor);
  core::gDialogResult = 0;
  {
    Translate dialog(this);
    // Topmost tool windows would otherwise lie over the modal dialog; they are raised again as
    // soon as it closes.
    core::SetToolWindowsTopmost(core::kHwndNotTopmost);
    dialog.exec();
    core::SetToolWindowsTopmost(core::kHwndTopmost);
  }
  if (core::gDialogResult != 0) return;
  // The shift is in displayed units: a point at 2.0 given the new position 2.5 yields dx = 0.5.
  const double dx = p.NewOriginX - p.CurrentOriginX;
  const double dy = p.NewOriginY - p.CurrentOriginY;
  // Stored markers and the header are in file units: the shift is taken back from ms. (The
  // command is not offered on a wavelength axis.)
  if (const auto refusal =
          TranslateTrace(d, dx, dy, set.XMilli != 0 ? 1000 : 1, set.YMilli != 0 ? 1000 : 1)) {
    warn(*refusal);
    return;
  }
  if (ShowMarkerOpt->isChecked()) ShowActiveMarkers(-1);
  // The cursor follows the moved point, so a second translation starts from where the first one
  // ended.
  graph::MoveCursorTo(p.NewOriginX, p.NewOriginY, *CWGraph1);
  redrawSlot(set.ActiveSlot);
}

}  // namespace analysis
