// The display commands of the kinetics window: the members the main window's ribbons call, the
// menus, and which curves each hands to the shared graph routines. The scale commands that
// measure the curves take those shown (the averages in the averages view, on their channels'
// time axes); the X autoscales, the zoom, the grid, the zero axis and the plot styles only read
// headers, slot order and ranges, the same in both views.

#include <QAction>
#include <QLineEdit>
#include <algorithm>
#include <utility>

#include "acq/daq_names.h"
#include "acq/ui/kinetics_window.h"
#include "core/ui/dialog_helpers.h"
#include "daq/kinetics_views.h"
#include "data/average_slots.h"
#include "fit/fit_state.h"
#include "graph/display_units.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/ui/autoscale.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/common_menus.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/measuring_cursor.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slot_plots.h"
#include "graph/window_services.h"
#include "platform/missing_seam.h"

namespace acq {

namespace {

constexpr int kAverageOffset = 4;

bool SameRange(const data::AxisRange& a, const data::AxisRange& b) {
  return a.XMin == b.XMin && a.XMax == b.XMax && a.YMin == b.YMin && a.YMax == b.YMax;
}

// Runs `convert` on a set that holds the averages (slots 5..8) as its shown traces, so that a
// conversion of the shown traces reaches them. A Y conversion borrows their Y arrays (with a
// stand-in X where an average has none of its own: it is drawn on its channel's); an X
// conversion borrows X and Y, which the wavenumber display reverses together. The unit memos go
// with the arrays, and everything is given back.
template <typename F>
void ConvertAverages(data::PlotSet& set, bool yOnly, F convert) {
  data::PlotSet averages;
  averages.XUnit = set.XUnit;
  averages.XMilli = set.XMilli;
  averages.YMilli = set.YMilli;
  auto lend = [&](int k) {
    const auto i = static_cast<std::size_t>(k);
    std::swap(set.Slot[i].Y, averages.Slot[i].Y);
    std::swap(set.UnitMemo.Y[i], averages.UnitMemo.Y[i]);
    if (yOnly) return;
    std::swap(set.Slot[i].X, averages.Slot[i].X);
    std::swap(set.UnitMemo.X[i], averages.UnitMemo.X[i]);
  };
  for (int c = 1; c <= kScopeMaxChannels; ++c) {
    const int k = c + kAverageOffset;
    const data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
    // An average holds the points of its channel.
    auto held = static_cast<std::int32_t>(d.Y.size()) - 1;
    if (!yOnly) held = std::min(held, static_cast<std::int32_t>(d.X.size()) - 1);
    const std::int32_t n = std::min(held, set.Slot[static_cast<std::size_t>(c)].PointCount);
    if (n < 1) continue;
    data::DataSet& lent = averages.Slot[static_cast<std::size_t>(k)];
    lent.PointCount = n;
    if (yOnly) lent.X.assign(static_cast<std::size_t>(n) + 1, 0.0);
    averages.SlotOrder[static_cast<std::size_t>(++averages.PlotCount)] =
        static_cast<std::int16_t>(k);
    lend(k);
  }
  convert(averages);
  for (int i = 1; i <= averages.PlotCount; ++i) {
    lend(averages.SlotOrder[static_cast<std::size_t>(i)]);
  }
}

}  // namespace

data::PlotSet Graph3::channelCurves() const {
  return ChannelCurvesSet(state_.Plots, averagesShown());
}

void Graph3::takeBackView(const data::PlotSet& view) {
  data::PlotSet& set = state_.Plots;
  if (averagesShown()) {
    data::MapAverageSlots(view.ActiveSlot, view.SecondSlot, set.ActiveSlot, set.SecondSlot);
  } else {
    set.ActiveSlot = view.ActiveSlot;
    set.SecondSlot = view.SecondSlot;
  }
  set.ActivePosition = view.ActivePosition;
  set.YUnit = view.YUnit;
  set.YMilli = view.YMilli;
  // The Comments window keeps an edit in the header of the curve it leaves: the view's copy.
  for (int k = 1; k <= data::kMaxSlots; ++k) {
    set.Slot[static_cast<std::size_t>(k)].Header.Comment =
        view.Slot[static_cast<std::size_t>(k)].Header.Comment;
  }
}

void Graph3::redrawView() {
  const data::PlotSet curves = channelCurves();
  for (int i = 1; i <= std::clamp<int>(curves.PlotCount, 0, kScopeMaxChannels); ++i) {
    const int c = curves.SlotOrder[static_cast<std::size_t>(i)];
    if (!graph::IsSlotNumber(c)) continue;
    const data::DataSet& d = curves.Slot[static_cast<std::size_t>(c)];
    graph::DrawPlotAt(*CWGraph1, i, d.X, d.Y, d.PointCount, true);
  }
}

void Graph3::SetXDisplayUnit(const std::string& request) {
  data::PlotSet& set = state_.Plots;
  const std::int16_t before = set.XMilli;
  graph::SetXDisplayUnit(request, *this);
  if (set.XMilli == before) return;  // nothing to do, or refused
  ConvertAverages(set, false, [&](data::PlotSet& a) { graph::ConvertPlotsX(a, set.XMilli != 0); });
  if (averagesShown()) redrawView();
}

void Graph3::SetYDisplayUnit(const std::string& request) {
  data::PlotSet& set = state_.Plots;
  const std::int16_t before = set.YMilli;
  graph::SetYDisplayUnit(request, *this);
  if (set.YMilli == before) return;
  ConvertAverages(set, true, [&](data::PlotSet& a) { graph::ConvertPlotsY(a, set.YMilli != 0); });
  if (averagesShown()) redrawView();
}

// ----- Members called by name ------------------------------------------------------------------

void Graph3::bChgeScale() {
  if (SameRange(state_.Current, state_.Previous)) return;
  if (graph::Controls().measuringCursorMode()) {
    const data::PlotSet curves = channelCurves();
    graph::PutCursorOnSample(state_.CursorIndex, curves.ActiveSlot, *CWGraph1, curves);
  }
  core::SafeSetFocus(FalseText);
}

void Graph3::bCursor() {
  const data::PlotSet curves = channelCurves();
  graph::EnterCursorMode(*CWGraph1, *this, curves, state_.CursorIndex, FalseText, state_.ReferenceX,
                         state_.ReferenceY);
}

void Graph3::bPointer() {
  graph::EnterPointerMode(*CWGraph1, *this, FalseText);
}

void Graph3::bExtCmde(std::int16_t& KeyAscii) {
  if (KeyAscii == 1) Menus.mSavePlus->trigger();
}

void Graph3::ZoomIn() {
  graph::ZoomModeOn(*CWGraph1, *this);
}

void Graph3::ZoomOut() {
  graph::ApplyZoomedRange(*CWGraph1, state_.Current, *this, state_.Previous);
}

void Graph3::ScaleXButton() {
  graph::AutoscaleActiveX(*CWGraph1, *this, state_.Plots, state_.Current, state_.Previous);
}

void Graph3::ScaleYButton() {
  graph::AutoscaleActiveY(*CWGraph1, *this, channelCurves(), state_.Current, state_.Previous);
}

void Graph3::ScaleXY() {
  graph::AutoscaleActiveXY(*CWGraph1, *this, channelCurves(), state_.Current, state_.Previous);
}

void Graph3::ScaleAllX() {
  graph::AutoscaleAllX(*CWGraph1, *this, state_.Plots, state_.Current, state_.Previous);
}

void Graph3::ScaleAllY() {
  graph::AutoscaleAllY(*CWGraph1, *this, channelCurves(), state_.Current, state_.Previous);
}

void Graph3::ScaleAllXY() {
  graph::AutoscaleAllXY(*CWGraph1, *this, channelCurves(), state_.Current, state_.Previous);
}

void Graph3::CommentsOK() {
  if (!graph::CommentsWindowOpen()) return;
  data::PlotSet& set = state_.Plots;
  const int k = set.ActiveSlot + (averagesShown() ? kAverageOffset : 0);
  if (!graph::IsSlotNumber(set.ActiveSlot) || !graph::IsSlotNumber(k)) return;
  set.Slot[static_cast<std::size_t>(k)].Header.Comment = graph::CommentsText();
}

// ----- Menus -----------------------------------------------------------------------------------

void Graph3::connectDisplayCommands() {
  graph::ConnectImportItems(*this);
  connect(Menus.mSimul, &QAction::triggered, this, [this] {
    fit::gSimulationOpener.YUnit = state_.Plots.YUnit;
    fit::gSimulationOpener.WindowMode = graph::kKineticsWindow;
    graph::ShowMainDialog(graph::MainDialog::Simulation);
  });
  connect(Menus.mPrintGraph, &QAction::triggered, this, [this] {
    QuestionAboutWork asking(*this);  // printed as they stand, as mSave_Click
    const data::PlotSet view = viewSlotSet();
    graph::PrintSources sources;
    sources.Grid = GridShown != 0;
    sources.Plots = &view;
    graph::PrintGraphWindow(graph::gPrintOptions, *this, sources);
  });
  connect(Menus.mPrinterSetup, &QAction::triggered, this,
          [this] { graph::ShowPrinterSetup(this); });
  const graph::GraphWindowServices& services = graph::gGraphWindowServices;
  for (int i = 1; i <= data::kRecentFileCount; ++i) {
    connect(Menus.mLastFile[static_cast<std::size_t>(i)], &QAction::triggered, this,
            [this, i, &services] {
              platform::CallSeam("graph::gGraphWindowServices.openRecentFile",
                                 services.openRecentFile, i, *this);
            });
  }
  connect(Menus.mPeltier, &QAction::triggered, this,
          [] { graph::ShowMainDialog(graph::MainDialog::PeltierWindow); });

  connect(Menus.SetGrid, &QAction::triggered, this,
          [this] { graph::ToggleGrid(GridShown, *CWGraph1, *this, Menus.SetGrid); });
  connect(Menus.mZeroAxis, &QAction::triggered, this,
          [this] { graph::ToggleZeroAxis(*CWGraph1, state_.ZeroAxisShown, Menus.mZeroAxis); });
  graph::ConnectPlotStyleItems(*this);
  // Menus.mAdd, Menus.mPrintGraphOption, Menus.mKinetics, Menus.mDiode and Menus.EditGraphArea do
  // nothing in this window.
}

}  // namespace acq
