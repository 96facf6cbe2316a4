// Saving in the kinetics window: Save and Save As through the file dialogs, Save + under
// numbered names in the Save + folder, and the autosaves after a shot and after an addition to
// the averages. Every command saves the curves of the view: the last shots (slots 1..4) or, in
// the averages view, the averages (slots 5..8) on their channels' time axes.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "acq/daq_names.h"
#include "acq/ui/kinetics_window.h"
#include "core/app_state.h"
#include "core/ui/dialog_helpers.h"
#include "daq/kinetics_views.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "data/file_paths.h"
#include "graph/graph_state.h"
#include "graph/save_dispatch.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/window_save_view.h"
#include "platform/beep.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"

namespace acq {

namespace {

constexpr int kLegendNameWidth = 25;

using graph::kNoTraceSelectedText;

// The kinetics window as the save roads see it: the ten-slot set of one view.
class ViewSaveWindow : public graph::SlotCopySaveView {
 public:
  ViewSaveWindow(Graph3& window, bool averages)
      : SlotCopySaveView(window, window.state().Plots,
                         ViewSlotSet(window.state().Plots, averages)),
        window_(window) {}

 private:
  void showSavedNames() override { window_.ShowViewFileNames(); }
  Graph3& window_;
};

}  // namespace

void Graph3::connectSaveCommands() {
  const data::FileDialogHooks& dialogs = data::gFileDialogs;
  connect(Menus.mSave, &QAction::triggered, this, &Graph3::mSave_Click);
  connect(Menus.mSaveAs, &QAction::triggered, this, &Graph3::mSaveAs_Click);
  connect(Menus.mSavePlus, &QAction::triggered, this, [this] { SavePlusKinetics(false, false); });
  connect(Menus.mSavePlusSetup, &QAction::triggered, this, [] {
    data::ShowSavePlusSetup();
  });
  connect(bSavePlusSetup, &QPushButton::clicked, this, [this] {
    core::SafeSetFocus(FalseText);
    data::ShowSavePlusSetup();
  });
  connect(Menus.mTmpSetup, &QAction::triggered, this, [] {
    data::ShowTempFilesSetup();
  });
  // Set-up commands without their dialog are not offered.
  Menus.mSavePlusSetup->setVisible(bool(dialogs.showSavePlusSetup));
  bSavePlusSetup->setVisible(bool(dialogs.showSavePlusSetup));
  Menus.mTmpSetup->setVisible(bool(dialogs.showTempFilesSetup));
}

void Graph3::mSave_Click() {
  // Saved or printed as they stand when asked: a Run put off behind a move waits until the
  // dialog and its questions are over.
  QuestionAboutWork asking(*this);
  ViewSaveWindow view(*this, averagesShown());
  graph::SaveActiveTrace(view);
}

void Graph3::mSaveAs_Click() {
  QuestionAboutWork asking(*this);  // as mSave_Click
  ViewSaveWindow view(*this, averagesShown());
  graph::ShowSaveAsDialog(view);
}

bool Graph3::SaveExternal(const platform::MayReplace& replaces) {
  const data::SaveOptions& options = data::gSaveOptions;
  const data::PlotSet& set = state_.Plots;

  // The curve of the first selected legend position of those the dialog was shown.
  const int positions =
      std::min<int>({graph::gPlotExchange.PlotCount, set.PlotCount, kScopeMaxChannels});
  int slot = graph::FirstSelectedSlot(set, positions);
  if (slot == 0) {
    platform::MsgBox(kNoTraceSelectedText, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     platform::ToCp1252(windowTitle()));
    return false;
  }

  // In the averages view the channel's average.
  const bool averages = averagesShown();
  if (averages) slot = slot >= 1 && slot <= kScopeMaxChannels ? slot + kAverageSlotOffset : 5;

  ViewSaveWindow view(*this, averages);
  const data::MarkerList markers = view.saveTraces().Slot[static_cast<std::size_t>(slot)].Markers;
  const data::TraceWriteResult r =
      graph::SaveWindowTraces(options.NameToSave, options.SaveAsAscii != 0,
                              options.SaveGraphArea != 0, view, slot, markers, replaces);
  graph::ReportSaveFailure(r, platform::ToCp1252(windowTitle()));
  return r.ok();
}

void Graph3::SavePlusKinetics(bool average, bool traces) {
  QuestionAboutWork asking(*this);  // as mSave_Click
  // Nothing acquired since the set-up.
  if (state_.DataSaved) {
    platform::Beep();
    return;
  }

  // 2 to 4.
  const data::PlotSet& set = state_.Plots;
  const bool shots = traces || (!averagesShown() && !average);
  std::vector<int> slotList;
  if (shots) {
    const ScopeSettings& s = Kinetics.ScopeCopy;
    for (int i = 1; i <= std::clamp<int>(s.ChannelCount, 0, kScopeMaxChannels); ++i) {
      slotList.push_back(s.Channels[static_cast<std::size_t>(i)]);
    }
  } else {
    const AverageSlotMap m = MapToAverageSlots(set);
    for (int i = 1; i <= std::clamp<int>(set.PlotCount, 0, kScopeMaxChannels); ++i) {
      slotList.push_back(m.Order[static_cast<std::size_t>(i)]);
    }
  }

  {
    ViewSaveWindow view(*this, !shots);
    graph::SavePlusTraces(slotList, view, !shots);
  }

  ShowViewFileNames();
}

void Graph3::AutoSaveShot() {
  data::SavePlusSettings& plus = data::gSavePlus;
  plus.ConfirmOverwrite = core::kFalse;
  SavePlusKinetics(false, true);
  plus.ConfirmOverwrite = core::kTrue;
}

void Graph3::ShowViewFileNames() {
  const data::PlotSet& set = state_.Plots;
  const int offset = averagesShown() ? kAverageSlotOffset : 0;
  for (int i = 1; i <= std::clamp<int>(set.PlotCount, 0, kScopeMaxChannels); ++i) {
    const int c = set.SlotOrder[static_cast<std::size_t>(i)];
    QLabel* label = Filesname[static_cast<std::size_t>(i)];
    if (c < 1 || c > kScopeMaxChannels || !label) continue;
    const std::string& name = set.Slot[static_cast<std::size_t>(c + offset)].FileName;
    label->setText(platform::ShownText(data::ShortenPath(name, kLegendNameWidth)));
  }
}

}  // namespace acq
