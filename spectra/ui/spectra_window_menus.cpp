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
#include "spectro/spectrometer_startup.h"

namespace spectra {

namespace {

using graph::AddItem;
using graph::AddMenu;
using graph::AddSeparator;
using graph::AddSubMenu;
using graph::Named;

// The window's plots as the save roads see them; the names a save gives go to the legend.
class ScanSaveWindow : public graph::WindowSaveView {
 public:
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
    set_.YUnit = d.BlankHeader.YUnit.empty() ? window.state().Plots.YUnit : d.BlankHeader.YUnit;
  }
  data::PlotSet& saveTraces() override { return set_; }
  void refreshSavedLegend() override { giveBack(); }
  graph::RecentFilesMenuHost* saveRecentMenu() override { return nullptr; }

  void giveBack() {
    const data::DataSet& slot = set_.Slot[1];
    window_.Data.BlankFileName = slot.FileName;
    window_.Data.BlankHeader.FileKind = slot.Header.FileKind;
  }

 private:
  GraphSP& window_;
  data::PlotSet set_;
};

BlankSaveWindow* gBlankSaver = nullptr;  // alive while the blank's save dialog is open

}  // namespace

void GraphSP::buildMenus() {
  MenuBar = Named(new QMenuBar(this), "MenuBar");
  MenuBar->setNativeMenuBar(false);
  mFile = AddMenu(MenuBar, "mFile", "&File");
  mLoad = AddItem(mFile, "mLoad", "&Load data file");
  mImportFrom = AddSubMenu(mFile, "mImportFrom", "&Import data from");
  mClipboard = AddItem(mImportFrom, "mClipboard", "&Clipboard...");
  mTextFile = AddItem(mImportFrom, "mTextFile", "&Text File...");
  mTramsel = AddItem(mFile, "mTramsel", "&Tramsel...");
  mAdd = AddItem(mFile, "mAdd", "Add...");
  for (QAction* none : {mTramsel, mAdd}) none->setEnabled(false);
  mSave = AddItem(mFile, "mSave", "Save...");
  mSaveAs = AddItem(mFile, "mSaveAs", "Sa&ve As");
  mSavePlus = AddItem(mFile, "mSavePlus", "Save &+");
  mSavePlusSetup = AddItem(mFile, "mSavePlusSetup", "Save + Se&tup...");
  mTmpSetup = AddItem(mFile, "mTmpSetup", "&Tmp Files Setup...");
  AddSeparator(mFile, "m1");
  mSimul = AddItem(mFile, "mSimul", "Si&mulation...");
  AddSeparator(mFile, "mRien");
  mPrintGraph = AddItem(mFile, "mPrintGraph", "&Print Graph...");
  mPrintGraphOption = AddItem(mFile, "mPrintGraphOption", "Print Graph &Option...");
  mPrintGraphOption->setVisible(false);
  mPrinterSetup = AddItem(mFile, "mPrinterSetup", "Printer Set&up...");
  m2 = AddSeparator(mFile, "m2");
  m2->setVisible(false);
  graph::AddRecentFileItems(mFile, mLastFile);
  AddSeparator(mFile, "Rien3");
  mExit = AddItem(mFile, "mExit", "E&xit");

  mDevice = AddMenu(MenuBar, "mDevice", "&Device");
  mKinetics = AddItem(mDevice, "mKinetics", "&Transient Recorder (Kinetics)");
  mDiode = AddItem(mDevice, "mDiode", "&Diode Array Spectrometer");
  mDiode->setVisible(false);
  mRecorder = AddItem(mDevice, "mRecorder", "&Chart Recorder");
  mglobal = AddItem(mDevice, "mglobal", "&Global mode");
  mZel250 = AddItem(mDevice, "mZel250", "&Scanning Spectrometer (ZEL-xxx)");
  mPeltier = AddItem(mDevice, "mPeltier", "&Peltier temperature controller");

  mAnalysis = MenuBar->addAction(QStringLiteral("&Analysis"));
  mAnalysis->setObjectName(QStringLiteral("mAnalysis"));
  mImage = AddMenu(MenuBar, "mImage", "&Image");
  ImageSave = AddItem(mImage, "ImageSave", "&Save As MetaFile");
  ImageCopy = AddItem(mImage, "ImageCopy", "&Copy");
  options = AddMenu(MenuBar, "options", "&Options");
  SetGrid = AddItem(options, "SetGrid", "&Grid");
  SetGrid->setCheckable(true);
  mZeroAxis = AddItem(options, "mZeroAxis", "&Zero Axis");
  EditGraphArea = AddItem(options, "EditGraphArea", "Graph and &Plot Area");
  EditGraphArea->setVisible(false);
  mSelectedFiles = AddSubMenu(options, "mSelectedFiles", "&Selected File(s)");
  mplotpoint = AddItem(mSelectedFiles, "mplotpoint", "&Point");
  mBold = AddItem(mSelectedFiles, "mBold", "&Bold");
  mNone = AddItem(mSelectedFiles, "mNone", "&Normal");
  for (QAction* style : {mplotpoint, mBold, mNone}) style->setCheckable(true);
  mNone->setChecked(true);
  mWindows = AddMenu(MenuBar, "mWindows", "&Windows");
  mCascade = AddItem(mWindows, "mCascade", "Cascade");
  mTile = AddItem(mWindows, "mTile", "Tile");
  AddSeparator(mWindows, "m6");
  mClose = AddItem(mWindows, "mClose", "Cl&ose");
  mAbout = MenuBar->addAction(QStringLiteral("&About FluxOra..."));
  mAbout->setObjectName(QStringLiteral("mAbout"));
}

void GraphSP::connectMenus() {
  graph::ConnectCommonMenuItems(*this, GridOn);
  const data::FileDialogHooks& dialogs = data::gFileDialogs;
  connect(mSave, &QAction::triggered, this, &GraphSP::mSave_Click);
  connect(mSaveAs, &QAction::triggered, this, &GraphSP::mSaveAs_Click);
  connect(mSavePlus, &QAction::triggered, this, &GraphSP::mSavePlus_Click);
  connect(bSavePlusSetup, &QPushButton::clicked, this, [this, &dialogs] {
    core::SafeSetFocus(FalseText);
    platform::CallSeam("data::gFileDialogs.showSavePlusSetup", dialogs.showSavePlusSetup);
  });
  connect(Checktrace, &QCheckBox::toggled, this,
          [](bool on) { data::gSavePlus.AutoSaveTraces = on ? core::kTrue : core::kFalse; });
  connect(mSimul, &QAction::triggered, this, [this] {
    fit::gSimulationOpener.YUnit = state_.Plots.YUnit;
    fit::gSimulationOpener.WindowMode = graph::kSpectraWindow;
    graph::ShowMainDialog(graph::MainDialog::Simulation);
  });
  connect(mPrintGraph, &QAction::triggered, this, [this] {
    graph::PrintSources sources;
    sources.Grid = GridOn != 0;
    graph::PrintGraphWindow(graph::gPrintOptions, *this, sources);
  });
  connect(mZel250, &QAction::triggered, this, [] {
    spectro::StartZel250IfNeeded();
    graph::OpenModeWindow(graph::kSpectraWindow);
  });
  connect(mAnalysis, &QAction::triggered, this, &GraphSP::mAnalysis_Click);
  mSavePlusSetup->setVisible(bool(dialogs.showSavePlusSetup));
  bSavePlusSetup->setVisible(bool(dialogs.showSavePlusSetup));
  mTmpSetup->setVisible(bool(dialogs.showTempFilesSetup));
}

// ----- Saving ----------------------------------------------------------------------------------

void GraphSP::mSave_Click() {
  Data.BlankSavePending = 0;
  ScanSaveWindow view(*this);
  graph::SaveActiveTrace(view);
}

void GraphSP::mSaveAs_Click() {
  Data.BlankSavePending = 0;
  ScanSaveWindow view(*this);
  graph::ShowSaveAsDialog(view);
}

void GraphSP::bSaveBlankAs_Click() {
  if (Data.BlankCount == 0) return;
  Framefile->hide();
  QLabel* label = graph::LegendLabelAt(*this, 1);
  const QString oldText = label ? label->text() : QString();
  const std::int32_t oldFore = label ? graph::LabelForeColor(*label) : 0;
  const std::int32_t oldBack = label ? graph::LabelBackColor(*label) : 0;
  if (label) {
    label->setText(platform::FromCp1252(Data.BlankFileName));
    graph::SetLabelColors(label, graph::gPlotAreaColor, graph::gBlankColor);
  }
  Data.BlankSavePending = core::kTrue;
  {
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

void GraphSP::SaveExternal() {
  const data::SaveOptions& options = data::gSaveOptions;
  if (Data.BlankSavePending != 0) {
    Data.BlankSavePending = 0;
    std::unique_ptr<BlankSaveWindow> own;
    BlankSaveWindow* saver = gBlankSaver;
    if (!saver) {
      own = std::make_unique<BlankSaveWindow>(*this);
      saver = own.get();
    }
    const data::TraceWriteResult r = graph::SaveWindowTraces(
        options.NameToSave, options.SaveAsAscii != 0, options.SaveGraphArea != 0, *saver, 1,
        saver->saveTraces().Slot[1].Markers);
    if (r.ok()) saver->giveBack();
    graph::ReportSaveFailure(r, caption());
    return;
  }
  const data::PlotSet& set = state_.Plots;
  const int slot = graph::FirstSelectedSlot(set, graph::gPlotExchange.PlotCount);
  if (slot == 0) {
    platform::MsgBox(graph::kNoTraceSelectedText, platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, caption());
    return;
  }
  ScanSaveWindow view(*this);
  const data::TraceWriteResult r = graph::SaveWindowTraces(
      options.NameToSave, options.SaveAsAscii != 0, options.SaveGraphArea != 0, view, slot,
      set.Slot[static_cast<std::size_t>(slot)].Markers);
  graph::ReportSaveFailure(r, caption());
}

void GraphSP::mSavePlus_Click() {
  const data::PlotSet& set = state_.Plots;
  if (set.PlotCount == 0) {
    QApplication::beep();
    return;
  }
  std::vector<int> slotList;
  for (int i = 1; i <= set.PlotCount; ++i) {
    slotList.push_back(set.SlotOrder[static_cast<std::size_t>(i)]);
  }
  ScanSaveWindow view(*this);
  graph::SavePlusTraces(slotList, view, false);
}

void GraphSP::bExtCmde(std::int16_t& KeyAscii) {
  if (KeyAscii == 1) mSavePlus_Click();
}

// ----- Other commands --------------------------------------------------------------------------

void GraphSP::mAnalysis_Click() {
  graph::SendPlotsToAnalysis(graph::kAnalysisWindow, state_.Plots, graph::gPlotExchange);
}

void GraphSP::setLastFileItem(int index, const std::string& caption, bool visible) {
  graph::SetRecentFileItem(mLastFile, index, caption, visible);
}

void GraphSP::setLastFileSeparatorVisible(bool visible) {
  m2->setVisible(visible);
}

}  // namespace spectra
