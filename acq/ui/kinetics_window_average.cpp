// Shot averaging in the kinetics window: Add, Show/Hide and Clear. The averaging and its autosave
// are the run's (acq/kinetics_run.h); this file keeps the controls, the view and the Comments
// window in step with it.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "acq/ui/kinetics_window.h"
#include "core/app_state.h"
#include "core/ui/dialog_helpers.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "graph/main_controls.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/measuring_cursor.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slot_plots.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"

namespace acq {

namespace {

constexpr int kLegendNameWidth = 25;

// Slot numbers read from the set are checked here before they index an array or get
// kAverageSlotOffset added; 0 or a number above kScopeMaxChannels is passed over.
bool IsChannel(int c) {
  return c >= 1 && c <= kScopeMaxChannels;
}

}  // namespace

void Graph3::connectAverageCommands() {
  connect(AddToAverage, &QPushButton::clicked, this, &Graph3::AddToAverage_Click);
  connect(ShowHideAverage, &QPushButton::clicked, this, &Graph3::ShowHideAverage_Click);
  connect(ClearAverage, &QPushButton::clicked, this, &Graph3::ClearAverage_Click);
}

void Graph3::AddToAverage_Click() {
  Acquisition->addToAverage();
}

// Brings the controls and the view in line with a changed average. The count passed in is only
// displayed: the toggle called below reads Kinetics.AverageCount, which must already be at least 1
// for the averages to appear.
void Graph3::showAverageAdded(std::int16_t count) {
  data::PlotSet& set = state_.Plots;
  AverageLabel->setText(QStringLiteral("Number : %1").arg(count));
  ClearAverage->setEnabled(true);
  ShowHideAverage->setEnabled(true);
  AddToAverage->setEnabled(false);
  core::SafeSetFocus(FalseText);
  if (averagesShown()) ShowViewFileNames();

  // ShowHideAverage_Click is a toggle, so it may run only while the averages are hidden. It
  // redraws the view itself, which leaves the other branch the averages already on screen.
  if (!averagesShown() && CheckAddShow->isChecked()) {
    ShowHideAverage_Click();
  } else if (averagesShown()) {
    // The averages shown changed: they are drawn again.
    redrawView();
  }
  ScaleAllX();

  if (averagesShown() && graph::CommentsWindowOpen() && IsChannel(set.ActiveSlot)) {
    graph::FillCommentsWindow(set.ActiveSlot + kAverageSlotOffset, set);
  }
}

void Graph3::ShowHideAverage_Click() {
  if (Kinetics.AverageCount < 1) return;
  data::PlotSet& set = state_.Plots;
  const bool toAverages = !averagesShown();
  const int offset = toAverages ? kAverageSlotOffset : 0;

  graph::ClearDataPlots(*CWGraph1);

  // The legend names the curves now shown; the Comments window follows the active one.
  for (int i = 1; i <= std::clamp<int>(set.PlotCount, 0, kScopeMaxChannels); ++i) {
    const int c = set.SlotOrder[static_cast<std::size_t>(i)];
    QLabel* label = Filesname[static_cast<std::size_t>(i)];
    if (!IsChannel(c) || !label) continue;
    const data::DataSet& d = set.Slot[static_cast<std::size_t>(c + offset)];
    if (d.Header.FileKind != data::kInNoFile) {
      label->setText(platform::ShownText(data::ShortenPath(d.FileName, kLegendNameWidth)));
    } else {
      // The number is the channel's, not the slot's: the average in slot 6 is named "Average 2".
      label->setText(
          (toAverages ? QStringLiteral("Average %1") : QStringLiteral("Channel %1")).arg(c));
    }
  }
  // The caption is the only view state set here, and it changes before redrawView, whose
  // channelCurves picks the curves by averagesShown().
  ShowHideAverage->setText(toAverages ? QStringLiteral("Hide") : QStringLiteral("Show"));
  redrawView();
  if (IsChannel(set.ActiveSlot)) {
    // This is the slot of the view being left: with channel 2 active, showing the averages moves
    // the comments from slot 2 to 6, and hiding them from 6 to 2.
    const int from = set.ActiveSlot + (toAverages ? 0 : kAverageSlotOffset);
    graph::SwitchCommentsToPlot(from, set.ActiveSlot + offset, set);
  }

  if (graph::Controls().measuringCursorMode()) {
    const data::PlotSet curves = channelCurves();
    graph::PutCursorOnSample(state_.CursorIndex, curves.ActiveSlot, *CWGraph1, curves);
  }

  core::SafeSetFocus(FalseText);
}

void Graph3::ClearAverage_Click() {
  if (askToClearAverages()) clearavg();
  core::SafeSetFocus(FalseText);
}

bool Graph3::askToClearAverages() {
  // Any answer other than No counts as consent.
  return platform::MsgBox("Do you really want to clear average ?", platform::MsgButtons::YesNo,
                          platform::MsgIcon::Question,
                          platform::ToCp1252(windowTitle())) != platform::MsgResult::No;
}

// Asks only when averages exist, and clears nothing itself: true merely allows the caller to go
// on.
bool Graph3::mayClearAverages() {
  return Kinetics.AverageCount <= 0 || askToClearAverages();
}

void Graph3::clearavg() {
  // The toggle returns at once when AverageCount is below 1, so the channels are brought back
  // before the run clears its averages.
  if (averagesShown()) ShowHideAverage_Click();
  Acquisition->clearAverage();
  AverageLabel->setText(QStringLiteral("Number : 0"));
  EnableAverageControls(true, false);
}

}  // namespace acq
