/*
 * Shows traces or a 3D set in the analysis window and runs its menus, side panel and keys. The
 * constructor builds the widgets and then runs Form_Load, which clears the fields, lets takeSource
 * fill the window from files, the plot exchange, a thermal transfer or a simulation, and sets
 * menus, titles and scales from what came in. Traces live in numbered slots of the state's plot
 * set, and a change of the active slot has to be followed by a refresh of markers and processing
 * menus. A 3D set is kept apart in Fields.Data. Closing can be refused while a fit window is open.
 */
#include "analysis/ui/analysis_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>

#include "analysis/analysis_state.h"
#include "analysis/analysis_traces.h"
#include "analysis/point_stream.h"
#include "analysis/ui/fit_dialogs.h"
#include "analysis/ui/processing_dialogs.h"
#include "core/app_state.h"
#include "core/ui/dialog_helpers.h"
#include "core/wait_cursor.h"
#include "data/data3d.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "data/file_paths.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/ui/axes3d.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/common_menus.h"
#include "graph/ui/graph3d.h"
#include "graph/ui/graph_layout.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_init.h"
#include "graph/ui/load_road.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/marker_plot.h"
#include "graph/ui/measuring_cursor.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slot_plots.h"
#include "graph/ui/window_activation.h"
#include "graph/ui/window_keys.h"
#include "graph/unsaved_data.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"

namespace analysis {

namespace {

constexpr int kPanelWidth = 160;
constexpr int kLegendPanelWidth = 140;
// The x range handed to InitGraphWindow before any data have come in.
constexpr float kEmptyFirstX = 0;
constexpr float kEmptyLastX = 1000;
constexpr int kShortNameWidth = 16;
constexpr int kFullNameWidth = 55;

using graph::kAltBit;
using graph::kCtrlBit;
using graph::KeyCodeOf;
using graph::kShiftBit;
using graph::ShiftState;

// Key codes the key handling compares.
constexpr int kKeyUp = 38;
constexpr int kKeyDown = 40;

using graph::Detached;
using graph::Named;

QMdiArea* MainArea() {
  return graph::MainMdiArea();
}

}  // namespace

// ----- Registration ----------------------------------------------------------------------------

void RegisterAnalysisWindow() {
  data::InstallFileDialogStandIns();
  graph::RegisterShownGraphWindow<Graph1>(graph::kAnalysisWindow);
}

// ----- Construction ----------------------------------------------------------------------------

Graph1::Graph1(const graph::WindowSource& source, QWidget* parent)
    : GraphWindowBase(graph::kAnalysisWindow, parent) {
  setObjectName(QStringLiteral("Graph1"));
  setWindowTitle(QStringLiteral(" Analyse Kinetics / Spectra"));
  resize(900, 600);
  // connectCommands wires actions made by buildMenus and widgets made by buildControlPanel, so it
  // follows both. Form_Load comes last because it already sets menus, panel frames and the 3D
  // controls, and a missing one would be a null pointer there.
  buildMenus();
  buildControlPanel();
  connectCommands();
  buildVertLinePanels();
  buildProcessingMenus();
  buildMathControls();
  buildMouseAndMarkerControls();
  build3DControls();
  buildSpecialCommands();
  Form_Load(source);
}

// Deleting a null pointer does nothing, so the case without a dialog needs no test.
Graph1::~Graph1() {
  // The Diff dialog ends its difference mode while this window is still whole.
  delete diffDialog_.data();
}

void Graph1::buildMenus() {
  using graph::kCheckable;
  using graph::MenuPlace;
  using graph::OwnItem;
  // The list edits the common graph menus for this window: entries are renamed, dropped, moved or
  // added. The members named in OwnItem and OwnMenu receive their actions and menus in this call,
  // so Panels.Units, which copies those pointers, has to be filled after it.
  Menus = graph::BuildGraphMenuBar(
      *this,
      {graph::Rename(MenuPlace::ImpTramsel, "mTramsel"),
       graph::InsertAfter(MenuPlace::ImportEnd, {OwnItem(mdicro, "mdicro", "&Dicroprot file")}),
       graph::Rename(MenuPlace::Add, "mFileAdd"),
       // Simulation and the zero axis join the menus later, where this window's rules on them
       // are set up.
       graph::Drop(MenuPlace::Simul), graph::Rename(MenuPlace::PrintGraph, "PrintGraph"),
       graph::Drop(MenuPlace::PrintGraphOption),
       graph::Recaption(MenuPlace::Zel250, "&Scanning spectrometer (ZEL-xxx))"),
       graph::InsertAfter(
           MenuPlace::Analysis,
           {graph::OwnMenu(mSetXAxis, "mSetXAxis", "&Time Axis"),
            OwnItem(mUnitX, "mUnitX", "s", kCheckable),
            OwnItem(mMilliUnitX, "mMilliUnitX", "ms", kCheckable), graph::OwnSeparator("mx"),
            OwnItem(mXLinear, "mXLinear", "&Linear", kCheckable),
            OwnItem(mXLog, "mXLog", "L&og", kCheckable), graph::MenuEnd(),
            graph::OwnMenu(mYaxis, "mYaxis", "&Y Axis"), OwnItem(mUnitY, "mUnitY", "V", kCheckable),
            OwnItem(mMilliUnitY, "mMilliUnitY", "mV", kCheckable), graph::OwnSeparator(my, "my"),
            OwnItem(mYLinear, "mYLinear", "&Linear", kCheckable),
            OwnItem(mYLog, "mYLog", "L&og", kCheckable), graph::MenuEnd()}),
       graph::Drop(MenuPlace::ZeroAxis), graph::Drop(MenuPlace::EditGraphArea),
       graph::MoveAfter(MenuPlace::Image, MenuPlace::OptionsEnd),
       graph::MoveAfter(MenuPlace::ImageCopy, MenuPlace::Image)});
  Panels.Units = {.mUnitX = mUnitX,
                  .mMilliUnitX = mMilliUnitX,
                  .mUnitY = mUnitY,
                  .mMilliUnitY = mMilliUnitY,
                  .my = my,
                  .mXLinear = mXLinear,
                  .mXLog = mXLog,
                  .mYLinear = mYLinear,
                  .mYLog = mYLog};

  mMath = new QMenu(QStringLiteral("&Math"), this);
  mMath->setObjectName(QStringLiteral("mMath"));
  // The menu and its entry are separate objects, and both get the name. SetFitCommandEnabled looks
  // for a QAction by object name, so without this line it could not find the entry.
  mMath->menuAction()->setObjectName(QStringLiteral("mMath"));
  auto* multi = new QMenu(QStringLiteral("&Multi-Exponential"), this);
  multi->setObjectName(QStringLiteral("mmulti"));
  // mmulti is the submenu's entry and not the submenu itself, so it can stand in the same lists of
  // actions as the plain commands when these are enabled or hidden together.
  mmulti = multi->menuAction();
  mmulti->setObjectName(QStringLiteral("mmulti"));
  mSimplex = graph::AddItem(multi, "mSimplex", "&Simplex");
  // These actions are put in no menu by this method, but they must exist before Form_Load, which
  // enables some and hides others.
  mOrder2 = Detached(this, "mOrder2", "S&econd Order");
  mAverageFilter = Detached(this, "mAverageFilter", "&Smoothing...");
  mIntegral = Detached(this, "mIntegral", "&Integral");
  mAverageValue = Detached(this, "mAverageValue", "&Average Value");
  mChangeT0 = Detached(this, "mChangeT0", "&Change Time Origin...");
  mVertLines = Detached(this, "mVertLines", "&Vertical Markers");
  mt = Detached(this, "mt", "");
  // The separator is an action of its own so that SetXAxisMenus can hide it together with the time
  // commands around it.
  mt->setSeparator(true);
  mLogSampling = Detached(this, "mLogSampling", "&Log Sampling...");
  mTranslate = Detached(this, "mTranslate", "&Translate trace...");
}

void Graph1::buildControlPanel() {
  QVBoxLayout* panel = controlPanelColumn(kPanelWidth);

  // The legend: labels placed by the legend routines inside the frame.
  Framefile = Named(new QFrame(ControlPanel), "Framefile");
  Framefile->setMinimumSize(kLegendPanelWidth, 160);
  // A label's position() is its index in FilesName, while Panels.Legend keeps the same pointers in
  // the order of creation. The two must go on naming the same labels.
  for (graph::LegendLabel* label : graph::CreateLegendLabels(*Framefile, data::kMaxSlots)) {
    FilesName[static_cast<std::size_t>(label->position())] = label;
    Panels.Legend.push_back(label);
    connect(label, &graph::LegendLabel::clicked, this, &Graph1::FilesName_MouseDown);
  }
  Curfile1 = Named(new QLabel(ControlPanel), "Curfile_1");
  Curfile2 = Named(new QLabel(ControlPanel), "Curfile_2");
  auto* current = new QHBoxLayout;
  current->addWidget(Curfile1);
  current->addWidget(Curfile2);
  panel->addWidget(Framefile);
  panel->addLayout(current);

  CommentsButton =
      Named(new QPushButton(QStringLiteral("Co&mments"), ControlPanel), "CommentsButton");
  panel->addWidget(CommentsButton);

  Frame2 = Named(new QGroupBox(QStringLiteral("File info"), ControlPanel), "Frame2");
  auto* info = new QVBoxLayout(Frame2);
  Overview = graph::CreateOverviewBar(this, Frame2);
  Panels.ScrollPanel = Overview.ScrollPanel;
  for (QWidget* w : std::initializer_list<QWidget*>{Overview.DisplayInfo, Overview.FileBytes,
                                                    Overview.FilePts}) {
    info->addWidget(w);
  }
  // It is given Overview, so it can be made only after CreateOverviewBar has filled that in.
  new graph::OverviewBarDrag(Overview, *this);
  panel->addWidget(Frame2);

  FrameMarkers = Named(new QGroupBox(QStringLiteral("Markers"), ControlPanel), "FrameMarkers");
  auto* markers = new QVBoxLayout(FrameMarkers);
  ShowMarkerOpt = Named(new QCheckBox(QStringLiteral("Show"), FrameMarkers), "ShowMarkerOpt");
  markers->addWidget(ShowMarkerOpt);
  // Hidden until UpdateMarkersFrame finds that there are markers to offer for the current plots.
  FrameMarkers->setVisible(false);
  panel->addWidget(FrameMarkers);
  Panels.Framefile = Framefile;
  Panels.Markers = {Curfile1, Curfile2};
  Panels.FrameMarkers = FrameMarkers;
  Panels.ShowMarkerOpt = ShowMarkerOpt;
  Panels.CommentsButton = CommentsButton;

  Frame2D = Named(new QGroupBox(QStringLiteral("2D / 3D"), ControlPanel), "Frame2D");
  auto* view = new QVBoxLayout(Frame2D);
  CommandD = Named(new QPushButton(QStringLiteral("3D display"), Frame2D), "CommandD");
  view->addWidget(CommandD);
  // The 2D / 3D switch stays hidden unless Form_Load finds that a 3D set came in.
  Frame2D->setVisible(false);
  panel->addWidget(Frame2D);
  // The stretch takes up the free height, so the groups above stay together at the top of the
  // panel.
  panel->addStretch(1);

  cwgrapherr = Named(new graph::GraphWidget(this), "cwgrapherr");
  cwgrapherr->hide();
  // A residual stands under its point: both graphs share their plot area's left and right.
  CWGraph1->shareXGeometry(*cwgrapherr);
  View3DControls = graph::Create3DViewControls(*this);
}

void Graph1::connectCommands() {
  // File menu.
  connect(Menus.mLoad, &QAction::triggered, this, &Graph1::mLoad_Click);
  // Commands whose dialog is not installed are not offered.
  Menus.mImport->menuAction()->setVisible(bool(data::gFileDialogs.showImportDialog));
  // These tests run once, while the window is built, so a dialog has to be installed before the
  // window opens for its command to be offered.
  Menus.mSavePlusSetup->setVisible(bool(data::gFileDialogs.showSavePlusSetup));
  Menus.mTmpSetup->setVisible(bool(data::gFileDialogs.showTempFilesSetup));
  // The lambda holds the window and not the index, so WindowIndex is read when the item is chosen.
  // The last argument tells the two sources apart: -1 for the clipboard and 0 for a text file.
  connect(Menus.mClipboard, &QAction::triggered, this,
          [this] { data::ShowImportDialog(graph::kAnalysisWindow, state_.WindowIndex, -1); });
  connect(Menus.mTextFile, &QAction::triggered, this,
          [this] { data::ShowImportDialog(graph::kAnalysisWindow, state_.WindowIndex, 0); });
  Menus.mImpTramsel->setVisible(bool(graph::gMainWindowServices.showTramselImport));
  connect(Menus.mImpTramsel, &QAction::triggered, this,
          [] { graph::ShowMainDialog(graph::MainDialog::TramselImport); });
  mdicro->setVisible(bool(graph::gGraphWindowServices.showDicroprotExport));
  connect(mdicro, &QAction::triggered, this, &Graph1::mdicro_Click);
  connect(Menus.mAdd, &QAction::triggered, this, &Graph1::mFileAdd_Click);
  connect(Menus.mSave, &QAction::triggered, this, &Graph1::mSave_Click);
  connect(Menus.mSaveAs, &QAction::triggered, this, &Graph1::mSaveAs_Click);
  connect(Menus.mSavePlus, &QAction::triggered, this, &Graph1::mSavePlus_Click);
  connect(Menus.mSavePlusSetup, &QAction::triggered, this, [] { data::ShowSavePlusSetup(); });
  connect(Menus.mTmpSetup, &QAction::triggered, this, [] { data::ShowTempFilesSetup(); });
  connect(Menus.mPrintGraph, &QAction::triggered, this, &Graph1::PrintGraph_Click);
  connect(Menus.mPrinterSetup, &QAction::triggered, this,
          [this] { graph::ShowPrinterSetup(this); });
  for (int i = 1; i <= data::kRecentFileCount; ++i) {
    // i is captured by value so that each entry keeps its own number. A reference would refer to a
    // loop variable that is gone when the item is chosen.
    connect(Menus.mLastFile[static_cast<std::size_t>(i)], &QAction::triggered, this,
            [this, i] { mLastFile_Click(i); });
  }
  connect(Menus.mExit, &QAction::triggered, this,
          [] { graph::Controls().requestMainWindowClose(); });
  connect(CommentsButton, &QPushButton::clicked, this, &Graph1::CommentsButton_Click);
  connect(Menus.ImageCopy, &QAction::triggered, this, &Graph1::ImageCopy_Click);
  connect(Menus.ImageSave, &QAction::triggered, this, &Graph1::ImageSave_Click);

  // Device menu: other windows.
  connect(Menus.mKinetics, &QAction::triggered, this,
          [] { graph::OpenModeWindow(graph::kKineticsWindow); });
  connect(Menus.mglobal, &QAction::triggered, this,
          [] { graph::OpenModeWindow(graph::kGlobalModeWindow); });
  connect(Menus.mRecorder, &QAction::triggered, this,
          [] { graph::OpenModeWindow(graph::kChartWindow); });
  connect(Menus.mZel250, &QAction::triggered, this,
          [] { graph::ShowMainDialog(graph::MainDialog::Zel250Window); });
  // Shown when the Peltier controller is installed: it opens its window, as elsewhere.
  connect(Menus.mPeltier, &QAction::triggered, this,
          [] { graph::ShowMainDialog(graph::MainDialog::PeltierWindow); });

  // Axes and display.
  connect(mUnitX, &QAction::triggered, this, [this] { changeXUnit(false); });
  // true asks for the second unit of the axis. That is ms on a time axis, but cm-1 once
  // SetXAxisMenus has relabelled the items for nm.
  connect(mMilliUnitX, &QAction::triggered, this, [this] { changeXUnit(true); });
  connect(mUnitY, &QAction::triggered, this, [this] { changeYUnit(false); });
  connect(mMilliUnitY, &QAction::triggered, this, [this] { changeYUnit(true); });
  // The first argument picks the axis, true for X, and the second picks the scale, true for
  // logarithmic.
  connect(mXLinear, &QAction::triggered, this, [this] { switchLog(true, false); });
  connect(mXLog, &QAction::triggered, this, [this] { switchLog(true, true); });
  connect(mYLinear, &QAction::triggered, this, [this] { switchLog(false, false); });
  connect(mYLog, &QAction::triggered, this, [this] { switchLog(false, true); });
  connect(Menus.SetGrid, &QAction::triggered, this,
          [this] { graph::ToggleGrid(Fields.GridOn, *CWGraph1, *this, Menus.SetGrid); });
  graph::ConnectPlotStyleItems(*this);
  // clicked is sent for the user's action and not for a setChecked from code, so the bar is laid
  // out and shown here at the user's wish alone.
  connect(Overview.DisplayInfo, &QCheckBox::clicked, this, [this](bool checked) {
    if (state_.Plots.PlotCount == 0) return;
    // The bar takes its place in the bottom row before it shows.
    layoutWindow();
    graph::ShowOverviewBar(checked, Overview, *this);
  });
  // toggled is also sent when code changes the box. ShowActiveMarkers relies on this: when it
  // finds no markers it unchecks the box, and this handler then takes the marker plot away.
  connect(ShowMarkerOpt, &QCheckBox::toggled, this, [this](bool on) {
    if (on) {
      ShowActiveMarkers(-1);
    } else {
      graph::HideMarkerPlot(*CWGraph1);
    }
  });

  // Windows and About.
  connect(Menus.mCascade, &QAction::triggered, this, [] {
    if (QMdiArea* area = MainArea()) area->cascadeSubWindows();
  });
  connect(Menus.mTile, &QAction::triggered, this, [] {
    if (QMdiArea* area = MainArea()) area->tileSubWindows();
  });
  connect(Menus.mClose, &QAction::triggered, this, [this] {
    // Inside the main window the sub-window frame must be closed, as closing just its contents
    // would not go through the frame. A window standing alone closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
      sub->close();
    } else {
      close();
    }
  });
  connect(Menus.mAbout, &QAction::triggered, this, [this] {
    graph::CallMainWindow("graph::gMainWindowHooks.showAboutBox",
                          graph::gMainWindowHooks.showAboutBox, this);
  });
}

// ----- Load ------------------------------------------------------------------------------------

void Graph1::Form_Load(const graph::WindowSource& source) {
  data::PlotSet& set = state_.Plots;

  // Vertical lines, base line, fit display and the module-wide fit state start anew.
  state_.VertLinesShown = 0;
  Fields.SelectedVertLine = -1;
  set.PlotCount = 0;
  state_.ResidualSlot = 0;
  Fields.BaselineSlope[1] = Fields.BaselineOffset[1] = 0;
  Fields.BaselineSquareError = -1;
  Fields.BaselineFirstIndex = Fields.BaselineLastIndex = -1;
  Fields.BaselineShown[1] = Fields.BaselineShown[2] = 0;
  Fields.BaselineComputed = 0;
  ResetSharedFitState();
  Fields.FitAmplitude.fill(0);
  Fields.FitRate.fill(0);
  Fields.FitExpCount = 0;
  Fields.ResidualFirst = 1;
  Fields.SwallowKeyPress = 0;
  Fields.OverviewDragging = 0;

  // Local copies of the empty range, 0 to 1000, serve until the data are in. ScaleAllXY follows
  // further down, after takeSource.
  float firstX = kEmptyFirstX;
  float lastX = kEmptyLastX;
  graph::InitGraphWindow(*this, cwgrapherr, firstX, lastX);

  View3DControls.textY3dmax->setToolTip(QStringLiteral("Enter maximum and hit return"));
  View3DControls.textY3dmin->setToolTip(QStringLiteral("Enter minimum and hit return"));

  set.YUnit.clear();
  set.XMilli = 0;
  set.YMilli = 0;
  Overview.FileBytes->clear();
  Overview.FilePts->clear();
  // The marker counts are cleared before takeSource, because loading may fill them and the test
  // after it reads the shared count. Clearing them later would lose markers that were just read.
  Fields.SharedMarkers.Count = 0;
  for (int k = 1; k <= data::kMaxSlots; ++k)
    set.Slot[static_cast<std::size_t>(k)].Markers.Count = 0;

  takeSource(source.Files);

  // Even an empty window gets a valid active slot, so code that indexes by ActiveSlot finds slot 1
  // and not the unused element 0.
  if (set.ActiveSlot == 0) set.ActiveSlot = 1;

  // A positive shared count means the source brought one marker list for the whole window, which
  // is set up for plotting at once. Otherwise the slots' own lists are indexed.
  if (Fields.SharedMarkers.Count < 1) {
    IndexAllMarkers(set, Fields);
  } else {
    graph::InitPlotMarkers(Fields.MarkerPlot, Fields.SharedMarkers, set.ActiveSlot, *CWGraph1,
                           FrameMarkers, set, set.XMilli);
  }
  UpdateMarkersFrame();
  Fields.SelectedMarker = 0;

  // From here on the menus and titles read the units in the plot set, which takeSource has just
  // put there.
  SetXAxisMenus();
  graph::HideYUnitMenus(set.YUnit, *this);
  setAxisTitles();

  ScaleAllXY();

  if (Fields.Is3D < 1) {
    Frame2D->hide();
    CommandD->hide();
    if (graph::IsSlotNumber(set.ActiveSlot)) {
      EnableProcessingMenus(set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header.XAscending);
    }
  } else {
    // With a 3D set the file info gives way to the 2D / 3D switch, and the commands to add or save
    // further traces are disabled. The axis titles are set before the view is shown.
    prepare3DSet();
    Frame2->hide();
    Frame2D->show();
    CommandD->show();
    Menus.mAdd->setEnabled(false);
    Menus.mSavePlus->setEnabled(false);
    refreshLegend();
    graph::Set3DAxisTitles(*View3DControls.CWGraph3D1, set.XUnit, set.YUnit);
    Show3DView();
  }

  // The fit state is shared by the program's windows, so while a Simplex or second-order fit is
  // open, a new window on time data must not offer to start another.
  if (set.XUnit == "s" && (fit::gSimplexOpen != 0 || fit::gOrder2Open != 0)) {
    mmulti->setEnabled(false);
    mOrder2->setEnabled(false);
  }

  Fields.FullNameView = 0;
  Framefile->setMinimumWidth(kLegendPanelWidth);
  // Tells Form_Activate that it has not run yet. It fits the 3D axes to the data while this is
  // nonzero and then clears it.
  Fields.FirstActivation = -1;
}

void Graph1::takeSource(const data::FileSelection& files) {
  data::PlotSet& set = state_.Plots;
  data::SaveOptions& options = data::gSaveOptions;

  // The sources are tried in a fixed order: chosen files first, then the plot exchange. An
  // exchange without plots means a pending thermal transfer or, failing that, a simulation.
  if (!files.empty()) {
    if (files.Is3D) {
      read3DFile(files.path(0));
    } else {
      loadSelectedFiles(files);
      // When loading leaves no slot active, the units keep the cleared state Form_Load gave them.
      if (set.ActiveSlot > 0) {
        const data::DataSetHeader& h = set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header;
        set.XUnit = h.XUnit;
        set.YUnit = h.YUnit;
      }
    }
    return;
  }

  if (graph::gPlotExchange.PlotCount < 1) {
    if (gThermalTransfer.Pending != 0) {
      buildThermalWindow();
      // The transfer is used up here, otherwise the next window opened without a source would be
      // built from it again.
      gThermalTransfer.Pending = 0;
    } else {
      set.XUnit = std::string(1, 's');  // seconds
      set.YUnit = fit::gSimulationParams.UnitY;
      bSimul();
    }
    return;
  }

  if (options.Save3D != 0) {
    // The 3D set is moved out of the exchange, not copied, since it can be large and the exchange
    // is emptied just after.
    if (graph::gPlotExchange.Set3D) {
      Fields.Data = std::move(*graph::gPlotExchange.Set3D);
      Fields.Is3D = 1;
    }
    // This replaces the header that came along with the moved set, and it has to be read before
    // ClearPlotExchange empties the slot.
    Fields.Data.Header = graph::gPlotExchange.Slot[1].Header;
    set.XUnit = Fields.Data.Header.XUnit;
    set.YUnit = Fields.Data.Header.YUnit;
    // A set from the exchange has no file behind it, so it counts as unsaved and ConfirmUnsaved3D
    // has something to ask about on closing. read3DFile sets -1 instead.
    Fields.Saved3D = 0;
    Fields.FileName3D.clear();
    graph::ClearPlotExchange();
  } else {
    takeExchangeTraces();
  }
  // Cleared once the exchange is taken, so that plain traces handed over next are not mistaken for
  // a 3D set.
  options.Save3D = 0;
}

void Graph1::takeExchangeTraces() {
  data::PlotSet& set = state_.Plots;
  TakePlotExchange(set, Fields, graph::gPlotExchange);
  for (int i = 1; i <= set.PlotCount; ++i) {
    // i counts plots and k is the slot behind the plot. With SlotOrder[1] = 3, the first plot
    // draws the data of slot 3 in colour 3. The plot is appended first, as there is nothing to
    // colour before it exists.
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    const data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
    graph::AppendGraphPlot(*CWGraph1, d.X, d.Y, d.PointCount);
    graph::SetSlotColor(*CWGraph1, set, k, graph::gTraceColors[static_cast<std::size_t>(k)]);
  }
  if (set.PlotCount < 1) return;
  // The plot added last becomes the active one, and its header gives the window's units.
  set.ActiveSlot = set.SlotOrder[static_cast<std::size_t>(set.PlotCount)];
  refreshLegend();
  const data::DataSetHeader& h = set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header;
  set.XUnit = h.XUnit;
  set.YUnit = h.YUnit;
}

void Graph1::buildThermalWindow() {
  data::PlotSet& set = state_.Plots;
  data::DataSet& from = graph::gPlotExchange.Slot[1];
  data::DataSet& d = set.Slot[1];
  const auto held = static_cast<std::int32_t>(std::min(from.X.size(), from.Y.size())) - 1;
  // The transferred count is held to the points really there: arrays of 51 elements allow 50, so a
  // PointCount of 80 becomes 50 and a negative one becomes 0.
  const std::int32_t n = std::clamp(gThermalTransfer.PointCount, 0, std::max(held, 0));
  // n + 1 elements are copied, including the unused element 0, so that point i stays at index i.
  d.X.assign(from.X.begin(), from.X.begin() + n + 1);
  d.Y.assign(from.Y.begin(), from.Y.begin() + n + 1);
  d.PointCount = n;
  graph::AddSlotPlot(set, *CWGraph1, 1, graph::gTraceColors[1], n);
  // The header starts from its defaults, so nothing from an earlier trace in the slot remains in
  // the fields not set below.
  d.Header = data::DataSetHeader{};
  d.Header.XUnit = gThermalTransfer.XUnit;
  d.Header.YUnit = gThermalTransfer.YUnit;
  d.Header.FirstX = n > 0 ? static_cast<float>(d.X[1]) : 0;
  d.Header.LastX = n > 0 ? static_cast<float>(d.X[static_cast<std::size_t>(n)]) : 0;
  d.Header.PointCount = n;
  d.Header.FileKind = data::kInNoFile;
  // A nonzero flag says that x ascends. Form_Load passes it to EnableProcessingMenus, which would
  // switch the Math commands off at 0.
  d.Header.XAscending = -1;
  set.XUnit = gThermalTransfer.XUnit;
  set.YUnit = gThermalTransfer.YUnit;
  set.ActiveSlot = 1;
  d.FileName = gThermalTransfer.Name;
  // from is a reference into the exchange, so the exchange is cleared only after the points have
  // been copied.
  graph::ClearPlotExchange();
  refreshLegend();
}

namespace {
// From this size on a set takes a noticeable while to read (the first read of a session longest).
constexpr std::uintmax_t kProgressFromBytes = 8u << 20;
}  // namespace

// The file is read into a local set and moved into Fields after success, so a failed read leaves
// Fields and the window's units as they were.
void Graph1::read3DFile(const std::string& path) {
  data::Data3D set;
  std::string timeUnit, valueUnit, notice;
  bool read = false;
  {
    // The set is read beside the window's events: the windows go on drawing, and a large set
    // shows a progress bar besides the hourglass. The user's input waits for the read's end:
    // nothing acts on the window while its contents change.
    const core::WaitCursorGuard hourglass;
    std::error_code error;
    // With an error_code the size query does not throw. If it fails, the bar is left out and the
    // read below runs and reports its own result.
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    std::unique_ptr<QProgressDialog> progress;
    // The limit 8u << 20 is 8388608 bytes, so a file of exactly 8 MiB already gets the bar.
    if (!error && bytes >= kProgressFromBytes) {
      progress = std::make_unique<QProgressDialog>(QStringLiteral("Loading 3D file"), QString(), 0,
                                                   100, this);
      progress->setObjectName(QStringLiteral("Read3DProgress"));
      // The button is removed because the read has no way to be cancelled.
      progress->setCancelButton(nullptr);
      progress->setMinimumDuration(0);
      // By default the dialog would close itself on reaching 100 percent. Here it stays until the
      // unique_ptr goes out of scope, after the read has returned.
      progress->setAutoClose(false);
      progress->setValue(0);
      progress->show();
    }
    // A small set is read at once, as before (a read of a few megabytes takes less than a zoom):
    // running events there only lets what was queued meanwhile act on a window whose contents
    // are not in yet.
    if (progress)
      read = data::Read3DFileWaiting(
          path, set, timeUnit, valueUnit, [&progress](int percent) { progress->setValue(percent); },
          &notice);
    else
      read = data::Read3DFile(path, set, timeUnit, valueUnit, &notice);
  }
  // The block above has ended, so the progress bar and the hourglass are gone before a message box
  // waits for the user.
  if (!read) {
    // Refused for a line it holds: which one.
    platform::MsgBox(JoinedNotices(data::kOpen3DFailedMessage, notice));
    // Nothing was read: the window stays an empty trace window.
    return;
  }
  // Loaded, with the fields that held no number told.
  if (!notice.empty())
    platform::MsgBox(notice, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, caption());
  Fields.Data = std::move(set);
  // The units come back from the reader in separate strings. They are written after the move,
  // which would otherwise overwrite them with the header of the set.
  Fields.Data.Header.XUnit = timeUnit;
  Fields.Data.Header.YUnit = valueUnit;
  Fields.Is3D = 1;
  Fields.Saved3D = -1;
  Fields.FileName3D = path;
  state_.Plots.XUnit = timeUnit;
  state_.Plots.YUnit = valueUnit;
}

void Graph1::ShowSpecialSetup() {}

void Graph1::setAxisTitles() {
  const data::PlotSet& set = state_.Plots;
  graph::UnitAxisTitle(set.XUnit, 0, *CWGraph1, graph::GraphWidget::kXAxis);
  graph::UnitAxisTitle(set.YUnit, 0, *CWGraph1, graph::GraphWidget::kYAxis);
}

std::string Graph1::caption() const {
  // Message boxes in this window are given their text as Windows-1252 bytes, so the Unicode title
  // is converted first.
  return platform::ToCp1252(windowTitle());
}

// ----- Menus set by the contents ---------------------------------------------------------------

void Graph1::EnableProcessingMenus(std::int16_t flag) {
  // The callers pass the active trace's XAscending, so the Math menu and these commands are
  // offered for ascending x and switched off for any other trace. It has to be called again
  // whenever the active slot changes.
  const bool on = flag != 0;
  mMath->setEnabled(on);
  for (QAction* item : {mmulti, mOrder2, mAverageFilter, mIntegral, mAverageValue})
    item->setEnabled(on);
}

void Graph1::SetXAxisMenus() {
  const std::string& unit = state_.Plots.XUnit;
  // The checks go back to plain unit and linear scale, matching the milli flags Form_Load has just
  // cleared.
  mUnitX->setChecked(true);
  mXLinear->setChecked(true);
  mMilliUnitX->setChecked(false);
  mXLog->setChecked(false);
  // Other units leave both axis menus disabled, because the unit items cover seconds and
  // wavelengths alone.
  const bool axisUnit = unit == "s" || unit == "nm";
  mSetXAxis->setEnabled(axisUnit);
  mYaxis->setEnabled(axisUnit);
  // For spectra the time axis menu is relabelled and the commands that make sense on a time axis
  // are hidden. Nothing here turns this back, so the method suits a window whose kind of x axis
  // stays as loaded.
  if (unit == "nm") {
    mSetXAxis->setTitle(QStringLiteral("&X Axis"));
    mUnitX->setText(QStringLiteral("nm"));
    mMilliUnitX->setText(QStringLiteral("cm-1"));
    for (QAction* item : {mChangeT0, mmulti, mOrder2, mVertLines, mt, mLogSampling, mTranslate})
      item->setVisible(false);
  }
}

void Graph1::UpdateMarkersFrame() {
  FrameMarkers->setVisible(MarkersFrameShown(state_.Plots, Fields));
}

// A nonzero Rebuild sets up the marker plot anew for the active trace before drawing, and 0
// redraws with the existing set-up. Callers use -1 after the active slot has changed.
void Graph1::ShowActiveMarkers(std::int16_t Rebuild) {
  data::PlotSet& set = state_.Plots;
  const int k = set.ActiveSlot;
  if (!graph::IsSlotNumber(k)) return;
  // Columns of a multi-Y file share one marker list, while other traces have their own. A
  // reference is taken, so no list is copied.
  const data::MarkerList& markers = set.Slot[static_cast<std::size_t>(k)].Header.FromMultiY != 0
                                        ? Fields.SharedMarkers
                                        : set.Slot[static_cast<std::size_t>(k)].Markers;
  if (Rebuild != 0) {
    if (markers.Count <= 0) {
      // Unchecking the box sends toggled to the handler in connectCommands, which hides the marker
      // plot, so nothing is left to draw here.
      ShowMarkerOpt->setChecked(false);
      return;
    }
    graph::InitPlotMarkers(Fields.MarkerPlot, markers, k, *CWGraph1, nullptr, set, set.XMilli);
  }
  graph::PlotTraceMarkers(false, k, set, markers, Fields.MarkerPlot, *CWGraph1, state_.Current,
                          set.XMilli);
}

void Graph1::SetFitCommandEnabled(const std::string& item, bool enabled) {
  // The item is looked up by the object name given when the menus were built. A name that matches
  // no action is ignored.
  QAction* action = findChild<QAction*>(QString::fromStdString(item));
  if (action != nullptr) action->setEnabled(enabled);
}

void Graph1::CloseFitDisplay() {
  // The slot is cleared first because layoutWindow passes it on, and with 0 the layout no longer
  // keeps room for residuals.
  state_.ResidualSlot = 0;
  layoutWindow();
}

std::int16_t Graph1::GetFilenamewidth() {
  return Fields.FullNameView != 0 ? kFullNameWidth : kShortNameWidth;
}

void Graph1::GetFramefilenamewidth(std::int16_t& Widthpanel, std::int16_t& Widthauto) {
  Widthpanel = kLegendPanelWidth;
  Widthauto = Fields.FullNameView != 0 ? -1 : 0;
}

std::string Graph1::GetUnitX() {
  return state_.Plots.XUnit;
}

bool Graph1::Get_3D_Data(data::Data3D& out) {
  // Without a 3D set the caller's object is left untouched. Otherwise it gets a full copy, which
  // costs time and memory for a large set.
  if (Fields.Is3D == 0) return false;
  out = Fields.Data;
  return true;
}

void Graph1::setLastFileItem(int index, const std::string& caption, bool visible) {
  graph::SetRecentFileItem(Menus.mLastFile, index, caption, visible);
}

void Graph1::setLastFileSeparatorVisible(bool visible) {
  Menus.m2->setVisible(visible);
}

// ----- Layout ----------------------------------------------------------------------------------

void Graph1::layoutWindow() {
  // A window inside the main window shows its menus in the main window's menu bar.
  const int top = Menus.MenuBar->isVisibleTo(this) ? Menus.MenuBar->sizeHint().height() : 0;
  // top is 0 when the menu bar is not part of this window, and the side panel then starts at the
  // upper edge.
  Menus.MenuBar->setGeometry(0, 0, width(), top);
  ControlPanel->move(0, top);
  graph::LayoutGraphWindow(*CWGraph1, cwgrapherr, *this, state_.PanelWidth, state_.VertLinesShown,
                           state_.ResidualSlot, Overview.DisplayInfo->isChecked() ? -1 : 0);
  graph::Layout3DView(*this, View3DControls, state_.View3D);
  graph::LayoutOverviewBar(this, Overview);
  // This follows LayoutGraphWindow, which decides whether the side panel is visible, as the
  // legend's visibility is taken from it.
  ShowLegendPanel();
}

void Graph1::refreshLegend() {
  graph::RefreshPlotLegend(*this);
  ShowLegendPanel();
}

// isVisibleTo asks whether the panel would show once this window does, so the answer is also right
// while the window itself is still hidden.
void Graph1::ShowLegendPanel() {
  // The layout hides the legend with the side panel in a small window; it comes back with the
  // panel, as long as there is a trace to list.
  Framefile->setVisible(ControlPanel->isVisibleTo(this) && state_.Plots.PlotCount > 0);
}

// ----- Activation ------------------------------------------------------------------------------

void Graph1::Form_Activate() {
  // The 3D axes are fitted to the data on the first activation and not again, so a zoom the user
  // has set survives switching between windows.
  if (Fields.FirstActivation != 0 && Fields.Is3D > 0) {
    graph::Graph3D& g = *View3DControls.CWGraph3D1;
    graph::Scale3DXAxisToData(g, *this, Fields.Data.Times, false);
    graph::Scale3DYAxisToData(g, *this, Fields.Data.Wavelengths, false);
    graph::AutoScale3DZAxis(g, *this, false);
  }
  // Queued events are handled here, so other handlers may run before the window is activated and
  // while FirstActivation is still set.
  QCoreApplication::processEvents();
  graph::ActivateGraphWindow(*this);
  // The main window has one button for the vertical lines of its windows, so it has to follow the
  // state of the one just activated.
  graph::Controls().setButtonChecked(graph::MainButton::VertLines, state_.VertLinesShown != 0);
  if (state_.View3D != 0) Show3DView();
  Fields.FirstActivation = 0;
}

// ----- Keys ------------------------------------------------------------------------------------

bool Graph1::graphKeyDown(int key, int shift) {
  // Keys pressed in the graph take the same path as those that reach keyPressEvent, so both behave
  // alike.
  return Form_KeyDown(KeyCodeOf(key), shift);
}

void Graph1::keyPressEvent(QKeyEvent* event) {
  // A key that Form_KeyDown does not use goes on to the base class.
  if (Form_KeyDown(KeyCodeOf(event->key()), ShiftState(event->modifiers()))) {
    event->accept();
    return;
  }
  GraphWindowBase::keyPressEvent(event);
}

bool Graph1::Form_KeyDown(int KeyCode, int Shift) {
  // This combination is tested before the plot count, so it is accepted in an empty window too,
  // where other keys are passed on.
  if ((Shift & (kCtrlBit | kAltBit)) == (kCtrlBit | kAltBit) && !(Shift & kShiftBit) &&
      KeyCode == 'S') {
    ShowSpecialSetup();
    return true;
  }
  data::PlotSet& set = state_.Plots;
  if (set.PlotCount <= 0) return false;
  // With a trace shown, Ctrl+C sets this to -1 and the method returns true at its end, while a
  // plain C gives 0 and false, which lets keyPressEvent pass it on.
  Fields.SwallowKeyPress = (Shift & kCtrlBit) ? -1 : 0;
  graph::HandleGraphKeyDown(KeyCode, Shift, *this, set);
  // Up and Down can change the active trace in HandleGraphKeyDown, so what depends on it is
  // refreshed afterwards, as after a click in the legend.
  if ((KeyCode == kKeyUp || KeyCode == kKeyDown) && !(Shift & (kCtrlBit | kAltBit)) &&
      graph::IsSlotNumber(set.ActiveSlot)) {
    if (Overview.DisplayInfo->isChecked()) {
      graph::UpdateOverviewBar(Overview, set, *CWGraph1);
      graph::ShowFileSizeLabels(Overview, set);
    }
    if (ShowMarkerOpt->isChecked()) ShowActiveMarkers(-1);
    UpdateMarkersFrame();
    EnableProcessingMenus(set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header.XAscending);
    return true;
  }
  // A character typed with Ctrl goes no further.
  return Fields.SwallowKeyPress != 0;
}

void Graph1::FilesName_MouseDown(int Index, int Shift) {
  // The selection comes first, because the overview bar, the markers and the menus below read the
  // new ActiveSlot.
  graph::SelectActivePlot(*this, Index, Shift);
  data::PlotSet& set = state_.Plots;
  if (Overview.DisplayInfo->isChecked()) {
    graph::UpdateOverviewBar(Overview, set, *CWGraph1);
    graph::ShowFileSizeLabels(Overview, set);
  }
  if (ShowMarkerOpt->isChecked()) ShowActiveMarkers(-1);
  UpdateMarkersFrame();
  if (graph::IsSlotNumber(set.ActiveSlot))
    EnableProcessingMenus(set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header.XAscending);
}

// ----- Closing ---------------------------------------------------------------------------------

std::optional<platform::MsgRequest> Graph1::closeRefusal(std::int16_t reason) const {
  // No value means the window may close. A request, even one without text, means it may not.
  if (!AnyFitWindowOpen()) return std::nullopt;
  // The window's own close is refused without a word; the program's exit says why, before it
  // asks anything or closes any window.
  if (reason != graph::kMainWindowClosingAction) return platform::MsgRequest{};
  return platform::MsgRequest{kFitWindowStillOpenText, platform::MsgButtons::Ok,
                              platform::MsgIcon::Exclamation, caption()};
}

void Graph1::Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) {
  // A refusal is settled before any question about unsaved data, so the user is not asked about a
  // window that stays open anyway.
  if (refusesToClose(UnloadMode)) {
    Cancel = -1;
    return;
  }
  if (Fields.Is3D != 0) {
    // A 3D set has its own question, and the return skips the one of the base class. Cancel = -1
    // keeps the window open.
    if (!ConfirmUnsaved3D(Fields, "exit")) Cancel = -1;
    return;
  }
  GraphWindowBase::Form_QueryUnload(Cancel, UnloadMode);
}

void Graph1::Form_Unload() {
  // The Baseline window works on the window that opened it last: it goes with that window.
  if (BaselineOwner() == this) {
    if (QWidget* baseline = core::ToolWindowOf(core::ToolWindow::Baseline)) baseline->close();
  }
  // The fit display is closed while the window and its layout are still in place, before the base
  // class unloads it.
  if (state_.ResidualSlot != 0) CloseFitDisplay();
  GraphWindowBase::Form_Unload();
  // The fit state is shared, so these numbers are cleared only where they name this window. A fit
  // working on another window keeps its target.
  if (fit::gOrder2Window == state_.WindowIndex) fit::gOrder2Window = 0;
  if (fit::gSimplexWindow == state_.WindowIndex) fit::gSimplexWindow = 0;
  if (fit::gSplxOpen != 0 && fit::gSplxWindow == state_.WindowIndex) fit::gSplxWindow = 0;
}

bool Graph1::GetExportParam(std::vector<double>& x, std::vector<double>& y, std::int32_t& numpts) {
  const std::int16_t slot = state_.Plots.ActiveSlot;
  if (slot < 1 || slot > data::kMaxSlots) return false;
  const data::DataSet& s = state_.Plots.Slot[static_cast<std::size_t>(slot)];
  x = s.X;
  y = s.Y;
  // The points handed over: a huge trace holds fewer than its file.
  const auto held = static_cast<std::int32_t>(std::min(x.size(), y.size())) - 1;
  // The arrays go out whole, with the unused element 0, so the caller reads points 1 to numpts.
  // For a file of 1000000 points held in 20001 elements, numpts is 20000.
  numpts = std::clamp(s.PointCount, 0, std::max(held, 0));
  return true;
}

void Graph1::mdicro_Click() {
  const std::int16_t slot = state_.Plots.ActiveSlot;
  // The slot is checked first, and the && keeps the headers from being indexed with a bad number.
  // A CD spectrum is recognised by its units, nm against MilliDegree.
  const bool cd = slot >= 1 && slot <= data::kMaxSlots &&
                  state_.Plots.Slot[static_cast<std::size_t>(slot)].Header.XUnit == "nm" &&
                  state_.Plots.Slot[static_cast<std::size_t>(slot)].Header.YUnit == "MilliDegree";
  if (!cd) {
    platform::MsgBox("Impossible to export. This is not a CD spectrum.");
    return;
  }
  platform::CallSeam("graph::gGraphWindowServices.showDicroprotExport",
                     graph::gGraphWindowServices.showDicroprotExport, *this);
}

}  // namespace analysis
