// The chart window's menus and the commands behind them: saving (Save As, Save +), the analysis
// window, comments, printing and image copies, the AutoSave boxes, the window and device rows.

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <algorithm>

#include "chart/ui/chart_window.h"
#include "core/app_state.h"
#include "core/ui/dialog_helpers.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "graph/graph_state.h"
#include "graph/plot_slots.h"
#include "graph/plot_transfer.h"
#include "graph/save_dispatch.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/common_menus.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/window_save_view.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "platform/beep.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"

namespace chart {
namespace {

using graph::kNoTraceSelectedText;

// The window's traces for the save roads, every one carrying the window's markers.
class ChartSaveWindow : public graph::SlotCopySaveView {
 public:
  // The times in Markers become the X values of a data::MarkerList, filled once here; every trace
  // slot gets a copy and markers_ keeps another, which SaveExternal passes on with the view.
  explicit ChartSaveWindow(Graph5& window)
      : SlotCopySaveView(window, window.state().Plots, window.state().Plots), window_(window) {
    data::MarkerList markers;
    // The clamp keeps the copy below inside both arrays. Entries count from 1: with Count 3,
    // Times[1] to Times[3] go to X[1] to X[3], and entry 0 is left alone.
    markers.Count = std::clamp<std::int16_t>(window.Markers.Count, 0, kChartMaxMarkers);
    for (int i = 1; i <= markers.Count; ++i) {
      markers.X[static_cast<std::size_t>(i)] = window.Markers.Times[static_cast<std::size_t>(i)];
    }
    for (int k = 1; k <= data::kMaxSlots; ++k)
      saveTraces().Slot[static_cast<std::size_t>(k)].Markers = markers;
    markers_ = markers;
  }
  const data::MarkerList& markers() const { return markers_; }

 private:
  void showSavedNames() override { graph::RefreshPlotLegend(window_); }
  Graph5& window_;
  data::MarkerList markers_;
};

}  // namespace

void Graph5::connectMenus() {
  graph::ConnectCommonMenuItems(*this, GridShown);
  const data::FileDialogHooks& dialogs = data::gFileDialogs;
  connect(Menus.mSaveAs, &QAction::triggered, this, &Graph5::mSaveAs_Click);
  connect(Menus.mSavePlus, &QAction::triggered, this, &Graph5::SavePlusChart);
  connect(bSavePlusSetup, &QPushButton::clicked, this, [this] {
    core::SafeSetFocus(FalseText);
    data::ShowSavePlusSetup();
  });
  // toggled also fires when the box is set from code, so the shared option follows the box either
  // way. showRunEnd reads it to decide whether to save the traces of a finished run.
  connect(Checktrace, &QCheckBox::toggled, this,
          [](bool on) { data::gSavePlus.AutoSaveTraces = on ? core::kTrue : core::kFalse; });
  connect(Menus.mPrintGraph, &QAction::triggered, this, [this] {
    QuestionAboutWork asking(*this);  // printed as they stand, as mSaveAs_Click
    graph::PrintSources sources;
    sources.Grid = GridShown != 0;
    graph::PrintGraphWindow(graph::gPrintOptions, *this, sources);
  });
  connect(Menus.mZel250, &QAction::triggered, this,
          [] { graph::ShowMainDialog(graph::MainDialog::Zel250Window); });
  connect(Menus.mAnalysis, &QAction::triggered, this, &Graph5::mAnalysis_Click);
  // The hooks are tested once, when this method runs: a hook installed later does not bring its
  // row or button back.
  Menus.mSavePlusSetup->setVisible(bool(dialogs.showSavePlusSetup));
  bSavePlusSetup->setVisible(bool(dialogs.showSavePlusSetup));
  Menus.mTmpSetup->setVisible(bool(dialogs.showTempFilesSetup));
}

void Graph5::mSaveAs_Click() {
  // Saved or printed as they stand when asked: a Run put off behind a move waits until the
  // dialog and its questions are over.
  QuestionAboutWork asking(*this);
  // Declared after asking, so it is destroyed first: the hold on a waiting Run outlasts the view
  // and the dialog.
  ChartSaveWindow view(*this);
  graph::ShowSaveAsDialog(view);
}

bool Graph5::SaveExternal(const platform::MayReplace& replaces) {
  const data::SaveOptions& options = data::gSaveOptions;
  const data::PlotSet& set = state_.Plots;
  // The exchange is shared between windows and may count more traces than this one has; the
  // smaller count bounds the search. With 5 in the exchange and 3 here, positions 1 to 3 are
  // looked at.
  const int positions = std::min<int>(graph::gPlotExchange.PlotCount, set.PlotCount);
  int slot = graph::FirstSelectedSlot(set, positions);
  if (!graph::IsSlotNumber(slot)) {
    platform::MsgBox(kNoTraceSelectedText, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     caption());
    return false;
  }
  ChartSaveWindow view(*this);
  // A failed write is reported under this window's caption, and the caller still gets false, so it
  // must not take the traces as saved.
  const data::TraceWriteResult r =
      graph::SaveWindowTraces(options.NameToSave, options.SaveAsAscii != 0,
                              options.SaveGraphArea != 0, view, slot, view.markers(), replaces);
  graph::ReportSaveFailure(r, caption());
  return r.ok();
}

void Graph5::SavePlusChart() {
  QuestionAboutWork asking(*this);  // as mSaveAs_Click
  // Nothing unsaved means a beep and no write. InitDMA sets this flag and a run's redraws clear
  // it, so showRunEnd must clear it before it calls here.
  if (state_.DataSaved) {
    platform::Beep();
    return;
  }
  const data::PlotSet& set = state_.Plots;
  std::vector<int> slotList;
  // Slots are listed in display order, not by number: SlotOrder[1] = 3 and SlotOrder[2] = 1 give
  // 3, 1.
  for (int i = 1; i <= set.PlotCount; ++i)
    slotList.push_back(set.SlotOrder[static_cast<std::size_t>(i)]);
  ChartSaveWindow view(*this);
  graph::SavePlusTraces(slotList, view, false);
}

void Graph5::bExtCmde(std::int16_t& KeyAscii) {
  // Character code 1 is what Ctrl+A produces.
  if (KeyAscii == 1) SavePlusChart();
}

void Graph5::mAnalysis_Click() {
  graph::PlotExchange& exchange = graph::gPlotExchange;
  // The analysis window takes the markers with the traces.
  exchange.Markers.assign(1, 0.0f);
  // The list restarts with one unused entry 0 and the count at zero, so markers of an earlier
  // transfer cannot remain. Two markers at 1.5 and 4 give {0, 1.5, 4} with MarkerCount 2.
  exchange.MarkerCount = 0;
  for (int i = 1; i <= std::clamp<std::int16_t>(Markers.Count, 0, kChartMaxMarkers); ++i) {
    exchange.Markers.push_back(Markers.Times[static_cast<std::size_t>(i)]);
    exchange.MarkerCount = static_cast<std::int16_t>(i);
  }
  graph::SendPlotsToAnalysis(graph::kAnalysisWindow, state_.Plots, exchange);
}

void Graph5::ToggleComments() {
  const data::PlotSet& set = state_.Plots;
  graph::ToggleCommentsWindow(set.ActiveSlot, set.PlotCount, set, FalseText);
}

}  // namespace chart
