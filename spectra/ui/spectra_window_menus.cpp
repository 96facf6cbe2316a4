// The Acquire Spectra window's menus and the saves behind them: Save, Save As (plots or the
// blank), Save +, the analysis window, printing and images, the Device and Windows rows.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <memory>

#include "core/app_state.h"
#include "core/ui/dialog_helpers.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "fit/fit_state.h"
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
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "spectra/ui/spectra_window.h"

namespace spectra {

namespace {

// The window's plots as the save roads see them; the names a save gives go to the legend.
class ScanSaveWindow : public graph::WindowSaveView {
 public:
  // Hands out the window's own plot set, not a copy, so whatever a save changes in it is changed
  // in the window at once. It keeps a reference and must not outlive the window.
  explicit ScanSaveWindow(GraphSP& window) : WindowSaveView(window), window_(window) {}
  data::PlotSet& saveTraces() override { return window_.state().Plots; }
  void refreshSavedLegend() override { graph::RefreshPlotLegend(window_); }

 private:
  GraphSP& window_;
};

// The blank as the save roads see it: a one-trace set whose slot 1 is the blank. What the save
// changes (name, file kind) goes back to the window's blank.
class BlankSaveWindow : public graph::WindowSaveView {
 public:
  // Copies the blank into a private set, so the save works on the copy and the window's blank
  // changes only through giveBack. Order, count and active slot are filled in as well, so that
  // slot 1 stands as the set's single, active plot.
  explicit BlankSaveWindow(GraphSP& window) : WindowSaveView(window), window_(window) {
    const SpectraData& d = window.Data;
    data::DataSet& slot = set_.Slot[1];
    slot.X = d.BlankX;
    slot.Y = d.BlankY;
    slot.PointCount = d.BlankCount;
    slot.Header = d.BlankHeader;
    slot.FileName = d.BlankFileName;
    set_.SlotOrder[1] = 1;
    set_.PlotCount = 1;
    set_.ActiveSlot = 1;
    set_.ActivePosition = 1;
    set_.XUnit = window.state().Plots.XUnit;
    set_.XMilli = window.state().Plots.XMilli;
    set_.YMilli = window.state().Plots.YMilli;
    // The blank keeps the unit it was recorded in; the window's current unit serves only when its
    // header has none.
    set_.YUnit = d.BlankHeader.YUnit.empty() ? window.state().Plots.YUnit : d.BlankHeader.YUnit;
  }
  data::PlotSet& saveTraces() override { return set_; }
  // The blank has no legend entry of its own to refresh, so this call is used to return the new
  // name and file kind.
  void refreshSavedLegend() override { giveBack(); }
  graph::RecentFilesMenuHost* saveRecentMenu() override { return nullptr; }

  // Points, units and the rest of the header are not returned. Calling it twice does no harm,
  // since it writes the same two values again.
  void giveBack() {
    const data::DataSet& slot = set_.Slot[1];
    window_.Data.BlankFileName = slot.FileName;
    window_.Data.BlankHeader.FileKind = slot.Header.FileKind;
  }

 private:
  GraphSP& window_;
  data::PlotSet set_;
};

// Points to a local object of bSaveBlankAs_Click and owns nothing. SaveExternal uses it to write
// the same set that the dialog was opened on.
BlankSaveWindow* gBlankSaver = nullptr;  // alive while the blank's save dialog is open

}  // namespace

// Starts from the menu bar common to the graph windows and lists only what differs here. It must
// run before connectMenus, which uses the actions it puts in Menus.
void GraphSP::buildMenus() {
  using graph::kDisabled;
  using graph::kHidden;
  using graph::MenuPlace;
  Menus = graph::BuildGraphMenuBar(
      *this,
      {graph::Rename(MenuPlace::Import, "mImportFrom"),
       // Tramsel import stands in the File menu itself here, without a command.
       graph::MoveAfter(MenuPlace::ImpTramsel, MenuPlace::ImportEnd),
       graph::Rename(MenuPlace::ImpTramsel, "mTramsel"),
       graph::SetState(MenuPlace::ImpTramsel, kDisabled),
       graph::Recaption(MenuPlace::Add, "Add..."), graph::SetState(MenuPlace::Add, kDisabled),
       graph::Drop(MenuPlace::AddSeparator), graph::Recaption(MenuPlace::Save, "Save..."),
       graph::Recaption(MenuPlace::SaveAs, "Sa&ve As"),
       graph::Rename(MenuPlace::TmpSeparator, "m1"),
       graph::InsertAfter(MenuPlace::Simul, {graph::OwnSeparator("mRien")}),
       graph::SetState(MenuPlace::PrintGraphOption, kHidden),
       graph::Rename(MenuPlace::PrinterSetup, "mPrinterSetup"),
       graph::Recaption(MenuPlace::Kinetics, "&Transient Recorder (Kinetics)"),
       graph::SetState(MenuPlace::Diode, kHidden),
       graph::Recaption(MenuPlace::Global, "&Global mode"),
       graph::Recaption(MenuPlace::Zel250, "&Scanning Spectrometer (ZEL-xxx)"),
       graph::Recaption(MenuPlace::ImageSave, "&Save As MetaFile"),
       graph::SetState(MenuPlace::EditGraphArea, kHidden),
       graph::Recaption(MenuPlace::Cascade, "Cascade"), graph::Recaption(MenuPlace::Tile, "Tile"),
       graph::Recaption(MenuPlace::About, "&About Fluxora...")});
}

// Connects the commands particular to this window after the common ones. It needs the menus and
// the control panel's buttons to exist already.
void GraphSP::connectMenus() {
  graph::ConnectCommonMenuItems(*this, GridOn);
  const data::FileDialogHooks& dialogs = data::gFileDialogs;
  connect(Menus.mSave, &QAction::triggered, this, &GraphSP::mSave_Click);
  connect(Menus.mSaveAs, &QAction::triggered, this, &GraphSP::mSaveAs_Click);
  connect(Menus.mSavePlus, &QAction::triggered, this, &GraphSP::mSavePlus_Click);
  connect(bSavePlusSetup, &QPushButton::clicked, this, [this] {
    core::SafeSetFocus(FalseText);
    data::ShowSavePlusSetup();
  });
  // The setting lives in the shared gSavePlus, not in the window. toggled also fires when code
  // changes the box, so setting it from the program writes the option too.
  connect(Checktrace, &QCheckBox::toggled, this,
          [](bool on) { data::gSavePlus.AutoSaveTraces = on ? core::kTrue : core::kFalse; });
  connect(Menus.mSimul, &QAction::triggered, this, [this] {
    // The opener is filled before the dialog is shown, so that the simulation finds this window's
    // unit and mode.
    fit::gSimulationOpener.YUnit = state_.Plots.YUnit;
    fit::gSimulationOpener.WindowMode = graph::kSpectraWindow;
    graph::ShowMainDialog(graph::MainDialog::Simulation);
  });
  connect(Menus.mPrintGraph, &QAction::triggered, this, [this] {
    graph::PrintSources sources;
    sources.Grid = GridOn != 0;
    graph::PrintGraphWindow(graph::gPrintOptions, *this, sources);
  });
  connect(Menus.mZel250, &QAction::triggered, this,
          [] { graph::ShowMainDialog(graph::MainDialog::Zel250Window); });
  connect(Menus.mAnalysis, &QAction::triggered, this, &GraphSP::mAnalysis_Click);
  // A command whose dialog hook is empty is hidden. The hooks are looked at only here, so one
  // installed later does not bring its command back in this window.
  Menus.mSavePlusSetup->setVisible(bool(dialogs.showSavePlusSetup));
  bSavePlusSetup->setVisible(bool(dialogs.showSavePlusSetup));
  Menus.mTmpSetup->setVisible(bool(dialogs.showTempFilesSetup));
}

// ----- Saving ----------------------------------------------------------------------------------

void GraphSP::mSave_Click() {
  // A blank save may still be marked pending, for instance after its dialog was cancelled. Were
  // the mark left, a save that goes on through SaveExternal would write the blank instead of the
  // plot.
  Data.BlankSavePending = 0;
  ScanSaveWindow view(*this);
  graph::SaveActiveTrace(view);
}

// Clears the pending mark for the same reason as mSave_Click: the dialog's OK ends in
// SaveExternal, which picks blank or plots by that mark alone.
void GraphSP::mSaveAs_Click() {
  Data.BlankSavePending = 0;
  ScanSaveWindow view(*this);
  graph::ShowSaveAsDialog(view);
}

// While the dialog is open, legend label 1 is lent to the blank and shows its name and colour. Its
// text and both colours are read first and put back afterwards, whatever the dialog's outcome. The
// label may be missing, hence the tests. Without a recorded blank nothing happens.
void GraphSP::bSaveBlankAs_Click() {
  if (Data.BlankCount == 0) return;
  Framefile->hide();
  QLabel* label = graph::LegendLabelAt(*this, 1);
  const QString oldText = label ? label->text() : QString();
  const std::int32_t oldFore = label ? graph::LabelForeColor(*label) : 0;
  const std::int32_t oldBack = label ? graph::LabelBackColor(*label) : 0;
  if (label) {
    label->setText(platform::ShownText(Data.BlankFileName));
    graph::SetLabelColors(label, graph::gPlotAreaColor, graph::gBlankColor);
  }
  // Must be set before the dialog opens, since SaveExternal reads it when OK is pressed.
  Data.BlankSavePending = core::kTrue;
  {
    // The inner block bounds the saver's life, and gBlankSaver is reset before the block ends so
    // that it never points to a destroyed object.
    BlankSaveWindow saver(*this);
    gBlankSaver = &saver;
    graph::ShowSaveAsDialog(saver);
    gBlankSaver = nullptr;
  }
  if (label) {
    label->setText(oldText);
    graph::SetLabelColors(label, oldFore, oldBack);
  }
  core::SafeSetFocus(FalseText);
}

// Writes either the blank or the selected plots, depending on BlankSavePending. The result is true
// only when the write succeeded; a failure is reported here, under the window's caption, before
// returning.
bool GraphSP::SaveExternal(const platform::MayReplace& replaces) {
  const data::SaveOptions& options = data::gSaveOptions;
  if (Data.BlankSavePending != 0) {
    // The mark serves one attempt: it is cleared before writing, so that after a failure the next
    // save does not take the blank again.
    Data.BlankSavePending = 0;
    std::unique_ptr<BlankSaveWindow> own;
    BlankSaveWindow* saver = gBlankSaver;
    // If OK arrives with no blank dialog's saver alive, a temporary one is built from the current
    // blank; own keeps it alive until the method returns.
    if (!saver) {
      own = std::make_unique<BlankSaveWindow>(*this);
      saver = own.get();
    }
    const data::TraceWriteResult r = graph::SaveWindowTraces(
        options.NameToSave, options.SaveAsAscii != 0, options.SaveGraphArea != 0, *saver, 1,
        saver->saveTraces().Slot[1].Markers, replaces);
    // After a failed write this step is skipped, so the blank is not renamed here to a file that
    // was not written.
    if (r.ok()) saver->giveBack();
    graph::ReportSaveFailure(r, caption());
    return r.ok();
  }
  const data::PlotSet& set = state_.Plots;
  // Slot numbers start at 1, so 0 can stand for no selection; the user is then told and nothing is
  // written.
  const int slot = graph::FirstSelectedSlot(set, graph::gPlotExchange.PlotCount);
  if (slot == 0) {
    platform::MsgBox(graph::kNoTraceSelectedText, platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, caption());
    return false;
  }
  ScanSaveWindow view(*this);
  const data::TraceWriteResult r = graph::SaveWindowTraces(
      options.NameToSave, options.SaveAsAscii != 0, options.SaveGraphArea != 0, view, slot,
      set.Slot[static_cast<std::size_t>(slot)].Markers, replaces);
  graph::ReportSaveFailure(r, caption());
  return r.ok();
}

void GraphSP::mSavePlus_Click() {
  const data::PlotSet& set = state_.Plots;
  if (set.PlotCount == 0) {
    QApplication::beep();
    return;
  }
  std::vector<int> slotList;
  // SlotOrder is counted from 1 and maps legend positions to slots. With SlotOrder[1] = 3 and
  // SlotOrder[2] = 1, slot 3 is saved first, then slot 1.
  for (int i = 1; i <= set.PlotCount; ++i) {
    slotList.push_back(set.SlotOrder[static_cast<std::size_t>(i)]);
  }
  ScanSaveWindow view(*this);
  graph::SavePlusTraces(slotList, view, false);
}

void GraphSP::bExtCmde(std::int16_t& KeyAscii) {
  // Other codes are ignored, and KeyAscii is left unchanged in either case.
  if (KeyAscii == 1) mSavePlus_Click();
}

// ----- Other commands --------------------------------------------------------------------------

void GraphSP::mAnalysis_Click() {
  // The plots travel through the shared gPlotExchange, the same object whose PlotCount
  // SaveExternal reads when it looks for the selected slot.
  graph::SendPlotsToAnalysis(graph::kAnalysisWindow, state_.Plots, graph::gPlotExchange);
}

void GraphSP::setLastFileItem(int index, const std::string& caption, bool visible) {
  graph::SetRecentFileItem(Menus.mLastFile, index, caption, visible);
}

void GraphSP::setLastFileSeparatorVisible(bool visible) {
  Menus.m2->setVisible(visible);
}

}  // namespace spectra
