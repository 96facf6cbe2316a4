// The Acquire Spectra window's keys, its legend and the display members the main window's
// ribbons call: cursor, zoom and scale (on the base line alone while it is shown).

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/app_state.h"
#include "core/ui/dialog_helpers.h"
#include "daq/ui/special_setup.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/ui/autoscale.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/measuring_cursor.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/plot_removal.h"
#include "graph/ui/slot_plots.h"
#include "graph/unsaved_data.h"
#include "spectra/spectra_keys.h"
#include "spectra/ui/spectra_window.h"

namespace spectra {

namespace {

constexpr int kShortNameWidth = 17;
constexpr int kFullNameWidth = 55;
constexpr int kLegendLabelWidth = 141;

}  // namespace

// ----- Keys ------------------------------------------------------------------------------------

bool GraphSP::eventFilter(QObject* watched, QEvent* event) {
  // The key handling gets each event first. What it does not take is passed to the base class only
  // if it was meant for another object; events of the window itself simply go on their normal way.
  if (keys_.Filter(watched, event,
                   [this](int code, int shift) { return Form_KeyDown(code, shift); })) {
    return true;
  }
  if (watched == this) return false;
  return GraphWindowBase::eventFilter(watched, event);
}

// Only Ctrl+Alt+S is reported as handled. All other keys return false even when they pressed a
// button here.
bool GraphSP::Form_KeyDown(int KeyCode, int Shift) {
  using graph::kAltBit;
  using graph::kCtrlBit;
  if (Shift == (kCtrlBit | kAltBit) && KeyCode == 'S') {
    daq::ShowSpecial(this, instruments_.installation());
    return true;
  }
  data::PlotSet& set = state_.Plots;
  if (set.PlotCount >= 1 && !acquiring()) {
    // Delete reaches Erase, which asks about an unsaved plot (not while an axis box has the
    // focus).
    graph::HandleGraphKeyDown(KeyCode, Shift, *this);
    // The key may have erased the last plot, so the count is read again after the call and the
    // trace commands are switched to match.
    EnableTraceCommands(set.PlotCount > 0 ? -1 : 0);
  }
  // Compared for equality, so Ctrl together with Shift or Alt does not trigger these commands.
  // They go through the buttons, so a command whose button is disabled does nothing.
  if (Shift == kCtrlBit) {
    switch (CtrlKeyCommand(KeyCode)) {
      case SpectraKeyCommand::Run:
        graph::PressIfEnabled(gRun);
        break;
      case SpectraKeyCommand::Stop:
        graph::PressIfEnabled(gStop);
        break;
      case SpectraKeyCommand::DisplayAll:
        graph::PressIfEnabled(DisplayAllOpt);
        break;
      case SpectraKeyCommand::Average:
        graph::PressIfEnabled(AverageOpt);
        break;
      case SpectraKeyCommand::Redraw:
        graph::PressIfEnabled(RedrawOpt);
        break;
      case SpectraKeyCommand::ShowHideBlank:
        graph::PressIfEnabled(ShowHideBlank);
        break;
      case SpectraKeyCommand::UseAsBlank:
        graph::PressIfEnabled(UseAsBlank);
        break;
      case SpectraKeyCommand::GetBlankFile:
        graph::PressIfEnabled(GetBlankFile);
        break;
      case SpectraKeyCommand::SaveBlankAs:
        graph::PressIfEnabled(bSaveBlankAs);
        break;
      case SpectraKeyCommand::ShowHideBaseLine:
        graph::PressIfEnabled(ShowHideBaseLine);
        break;
      case SpectraKeyCommand::None:
        break;
    }
  }
  if (Shift == kAltBit && KeyCode == 'B') graph::PressIfEnabled(SubstractBlank);
  // Reached by every key except Ctrl+Alt+S, so keys that also ran a command above count as steps
  // of the sequence too.
  stepHiddenSequence(KeyCode);
  return false;
}

void GraphSP::stepHiddenSequence(int KeyCode) {
  // Acts only when the key changed the state. State 3 shows the hidden controls and checks the
  // box, state 0 unchecks and hides them, and the states between leave them as they are.
  if (!StepHiddenKeyState(HiddenKeyState, KeyCode)) return;
  if (HiddenKeyState == 3) {
    Check1->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{Check1, Label3, Label4}) w->show();
  } else if (HiddenKeyState == 0) {
    Check1->setChecked(false);
    for (QWidget* w : std::initializer_list<QWidget*>{Check1, Label3, Label4}) w->hide();
  }
}

// ----- Legend ----------------------------------------------------------------------------------

void GraphSP::connectLegend() {
  connect(LegendButton, &QPushButton::clicked, this, &GraphSP::LegendButton_Click);
  connect(filenameview, &QPushButton::clicked, this, &GraphSP::filenameview_Click);
  connect(Remove, &QPushButton::clicked, this, &GraphSP::Remove_Click);
  connect(UndoRemove, &QPushButton::clicked, this, &GraphSP::UndoRemove_Click);
  connect(CommentsButton, &QPushButton::clicked, this, [this] {
    // The plot set is read at the time of the click, so the comments window gets the slot that is
    // active then.
    const data::PlotSet& set = state_.Plots;
    graph::ToggleCommentsWindow(set.ActiveSlot, set.PlotCount, set, FalseText);
  });
}

void GraphSP::FilesName_MouseDown(int Index, int Shift) {
  // The scan handlers write to the active slot, so choosing another plot during an acquisition
  // would send the remaining points to the wrong curve.
  if (acquiring()) return;
  graph::SelectActivePlot(*this, Index, Shift);
}

void GraphSP::filenameview_Click() {
  // Toggles between short and full names. The legend is rebuilt afterwards because its widths come
  // from GetFilenamewidth() and GetFramefilenamewidth(), which both read this flag.
  FullNameView = FullNameView == 0 ? core::kTrue : core::kFalse;
  filenameview->setText(FullNameView != 0 ? QStringLiteral("View -") : QStringLiteral("View +"));
  graph::RefreshPlotLegend(*this);
}

void GraphSP::LegendButton_Click() {
  const std::int16_t count = state_.Plots.PlotCount;
  // Hiding is possible at any time, but the frame opens only if there is at least one plot to
  // list. Zoom mode is switched off before it appears.
  if (Framefile->isVisible()) {
    Framefile->hide();
    LegendButton->setText(QStringLiteral("Se&lector"));
  } else if (count >= 1 && count <= data::kMaxSlots) {
    graph::ZoomModeOff(*this, *CWGraph1);
    Framefile->show();
    LegendButton->setText(QStringLiteral("Hide"));
  }
  core::SafeSetFocus(FalseText);
}

void GraphSP::Remove_Click() {
  data::PlotSet& set = state_.Plots;
  // The Run button is disabled during a run, so its state serves here as the test that no plot is
  // being filled.
  if (gRun->isEnabled() && graph::IsSlotNumber(set.ActiveSlot)) {
    std::int16_t cancel = 0;
    confirmUnsavedCurves(cancel, graph::kErasePlotAction, set.SlotOrder, set.PlotCount, 0,
                         set.ActiveSlot);
    if (cancel == 0) {
      // The plot goes into Removed, from which UndoRemove_Click() restores it. A nonzero cancel
      // from the question about unsaved data leaves everything untouched.
      graph::RemovePlot(*this, Removed);
      EnableTraceCommands(set.PlotCount > 0 ? -1 : 0);
      return;
    }
  }
  core::SafeSetFocus(FalseText);
}

void GraphSP::UndoRemove_Click() {
  graph::UndoRemovePlot(*this, Removed);
  data::PlotSet& set = state_.Plots;
  // A plot erased while the base line was shown comes back hidden like the others.
  if (graph::IsSlotNumber(set.ActiveSlot)) {
    graph::SetSlotVisible(*CWGraph1, set, set.ActiveSlot, Data.BaseLineShown == 0);
  }
  // Needed because erasing the last plot had switched the trace commands off; with a plot back
  // they become available again.
  EnableTraceCommands(set.PlotCount > 0 ? -1 : 0);
}

std::int16_t GraphSP::GetFilenamewidth() {
  return FullNameView != 0 ? kFullNameWidth : kShortNameWidth;
}

void GraphSP::GetFramefilenamewidth(std::int16_t& Widthpanel, std::int16_t& Widthauto) {
  Widthpanel = kLegendLabelWidth;
  // Tells the caller to fit the width to the text in the full view; in the short view the fixed
  // panel width above applies.
  Widthauto = FullNameView != 0 ? core::kTrue : core::kFalse;
}

// ----- Display members -------------------------------------------------------------------------

void GraphSP::bChgeScale() {
  const data::AxisRange& c = state_.Current;
  const data::AxisRange& p = state_.Previous;
  // Stops when all four limits equal the previous ones, so a call without a real change moves
  // neither cursor nor focus.
  if (c.XMin == p.XMin && c.XMax == p.XMax && c.YMin == p.YMin && c.YMax == p.YMax) return;
  if (graph::Controls().measuringCursorMode()) {
    // After a change of scale the measuring cursor is set on a sample of the active plot again,
    // from the stored cursor index.
    graph::PutCursorOnSample(state_.CursorIndex, state_.Plots.ActiveSlot, *CWGraph1, state_.Plots);
  }
  core::SafeSetFocus(FalseText);
}

void GraphSP::bCursor() {
  graph::EnterCursorMode(*CWGraph1, *this, state_.Plots, state_.CursorIndex, FalseText,
                         state_.ReferenceX, state_.ReferenceY);
}

void GraphSP::bPointer() {
  graph::EnterPointerMode(*CWGraph1, *this, FalseText);
}

void GraphSP::ZoomIn() {
  graph::ZoomModeOn(*CWGraph1, *this);
}

void GraphSP::ZoomOut() {
  graph::ApplyZoomedRange(*CWGraph1, state_.Current, *this, state_.Previous);
}

// Body shared by the scale members below. ScalePlots() chooses the plots to fit and the result is
// kept as a local value, so the base line can stand in for the spectra without changing
// state_.Plots. An empty choice leaves the axes alone.
#define FLUXORA_SPECTRA_SCALE(name, routine)                                \
  void GraphSP::name() {                                                    \
    const data::PlotSet set = ScalePlots(Data, state_.Plots);               \
    if (set.PlotCount == 0) return;                                         \
    graph::routine(*CWGraph1, *this, set, state_.Current, state_.Previous); \
  }
// The first three fit the axes to the active plot, the other three to all plots in the chosen set.
FLUXORA_SPECTRA_SCALE(ScaleXButton, AutoscaleActiveX)
FLUXORA_SPECTRA_SCALE(ScaleYButton, AutoscaleActiveY)
FLUXORA_SPECTRA_SCALE(ScaleXY, AutoscaleActiveXY)
FLUXORA_SPECTRA_SCALE(ScaleAllX, AutoscaleAllX)
FLUXORA_SPECTRA_SCALE(ScaleAllY, AutoscaleAllY)
FLUXORA_SPECTRA_SCALE(ScaleAllXY, AutoscaleAllXY)
#undef FLUXORA_SPECTRA_SCALE

}  // namespace spectra
