/*
 * Runs the diode-array window, which shows the spectra matrix in 3-D or one slice of it in 2-D and
 * holds the controls for runs, averages and saving. The matrix and its average live in Data(); a
 * slice is copied into state_.Plots, slot 1 for the spectra and slot 5 for the average. Code that
 * needs the shown traces asks viewSlotSet, which maps the slot numbers while the average is shown,
 * and saving, comments and analysis branch on Display3D. The constructor builds and connects the
 * controls before Form_Load sets their state; Form_Unload stores the options and stops the device.
 */
#include "diodearray/ui/diode_array_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app_state.h"
#include "core/ui/dialog_helpers.h"
#include "daq/daq_state.h"
#include "daq/kinetics_setup.h"
#include "daq/kinetics_views.h"
#include "daq/ui/acquisition_lock.h"
#include "daq/ui/special_setup.h"
#include "data/average_slots.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "data/file_paths.h"
#include "diodearray/diode_array_link.h"
#include "diodearray/diodearray_state.h"
#include "diodearray/spectra_saving.h"
#include "diodearray/ui/diode_array_dialogs.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/plot_transfer.h"
#include "graph/save_dispatch.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/common_menus.h"
#include "graph/ui/graph3d.h"
#include "graph/ui/graph_image.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_init.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/mdi_window_state.h"
#include "graph/ui/measuring_cursor.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slice_3d_controller.h"
#include "graph/ui/slot_plots.h"
#include "graph/ui/window_activation.h"
#include "graph/ui/window_keys.h"
#include "graph/ui/window_menus.h"
#include "graph/ui/window_save_view.h"
#include "graph/unsaved_data.h"
#include "graph/window_events.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace diodearray {

namespace {

// Flags in this window use -1 for true, so a flag holding a plain 1 fails a test against kTrue.
constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;
constexpr int kPanelWidth = 170;
constexpr int kNameWidth = 25;
// The time axis of a 3-D data set is in seconds, whichever axis the 2-D slice shows.
constexpr const char* kTimeUnit = "s";
// Bits of gDad.Form, in which Form_Unload stores the window's options for the next Form_Load: time
// slices with auto add make 4 + 64 = 68.
constexpr std::int16_t kTimeSlicesBit = 4;
constexpr std::int16_t kAddAndShowBit = 16;
constexpr std::int16_t kAutoAddBit = 64;
// Bits of the shift argument that shiftState builds and Form_KeyDown takes apart: Ctrl with Shift
// gives 2 + 1 = 3.
constexpr int kCtrlBit = 2;
constexpr int kShiftBit = 1;
constexpr int kAltBit = 4;
constexpr const char* kCaption = kWindowCaption;

using graph::Named;

QMdiArea* mainArea() {
  return graph::MainMdiArea();
}

// The diode-array window as the trace save roads see it: the slot set of its 2-D view.
class SliceSaveWindow : public graph::SlotCopySaveView {
 public:
  // viewSlotSet returns a copy, so the slot numbers are those of the moment of construction. Build
  // a new object for each save, as the callers here do; one kept longer would miss a switch to or
  // from the average.
  explicit SliceSaveWindow(GraphDAD& w)
      : SlotCopySaveView(w, w.state().Plots, w.viewSlotSet()) {}
  std::string saveCaption() const override { return kCaption; }
};

int shiftState(Qt::KeyboardModifiers m) {
  return ((m & Qt::ShiftModifier) ? kShiftBit : 0) | ((m & Qt::ControlModifier) ? kCtrlBit : 0) |
         ((m & Qt::AltModifier) ? kAltBit : 0);
}

// A shortcut can do no more than its button: one that is disabled, as Stop is at the start, is
// passed over. click() sends the clicked signal, so key and mouse run the same handler.
void press(QAbstractButton* button) {
  if (button && button->isEnabled()) button->click();
}

}  // namespace

// ----- Registration ----------------------------------------------------------------------------

void RegisterDiodeArrayWindow(DiodeArrayInstruments& instruments) {
  graph::RegisterShownGraphWindow<GraphDAD>(graph::kDiodeArrayWindow, instruments);
}

// ----- Construction ----------------------------------------------------------------------------

GraphDAD::GraphDAD(DiodeArrayInstruments& instruments, QWidget* parent)
    : GraphWindowBase(graph::kDiodeArrayWindow, parent),
      Run(instruments),
      instruments_(instruments) {
  setObjectName(QStringLiteral("GraphDAD"));
  resize(1000, 650);
  // Panel and 3-D controls must exist before connectControls, which dereferences their widgets,
  // and the signals must be connected before Form_Load brings the window into its first state.
  buildMenus();
  buildControlPanel();  // the panel widens to its widest row of captions once shown
  View3D = graph::Create3DViewControls(*this);
  // The timer belongs to Run; the window keeps only a pointer, which Form_Unload uses to stop it.
  Timersp = &Run.timer();
  connectControls();
  connectRun();
  Form_Load();
}

GraphDAD::~GraphDAD() = default;

void GraphDAD::buildMenus() {
  using graph::kCheckable;
  using graph::MenuPlace;
  // Takes the common graph menu and changes it by this list. The submenus nest by order: the
  // MenuEnd after EditGraphArea closes the 2-D menu opened further up, so the 3-D menu stands
  // beside it, and the last two close the style menu and the 3-D menu. Moving an entry across a
  // MenuEnd moves it to another menu.
  Menus = graph::BuildGraphMenuBar(
      *this,
      {graph::Drop(MenuPlace::RecentFiles), graph::Rename(MenuPlace::Kinetics, "mkinetics"),
       graph::Recaption(MenuPlace::Global, "Global mode"),
       // Options: the 2-D items in a submenu, then the 3-D plot's own.
       graph::InsertAfter(MenuPlace::Options, {graph::OwnMenu(m2DPlot, "m2DPlot", "2D plot")}),
       graph::SetState(MenuPlace::ZeroAxis, kCheckable),
       graph::SetState(MenuPlace::NoStyle, kCheckable),
       graph::MoveAfter(MenuPlace::EditGraphArea, MenuPlace::SelectedFilesEnd),
       graph::InsertAfter(MenuPlace::EditGraphArea,
                          {graph::MenuEnd(), graph::OwnMenu(m3DPlot, "m3DPlot", "3D plot"),
                           graph::OwnMenu(mStyle, "mStyle", "Style"),
                           graph::OwnItem(mSurface, "mSurface", "Surface", graph::kChecked),
                           graph::OwnItem(mLine, "mLine", "Line", kCheckable), graph::MenuEnd(),
                           graph::MenuEnd()})});
}

void GraphDAD::buildControlPanel() {
  QVBoxLayout* panel = controlPanelColumn(kPanelWidth);
  panel->setContentsMargins(2, 2, 2, 2);
  panel->setSpacing(2);

  ScopeFrame = Named(new QGroupBox(QStringLiteral("Scope")), "ScopeFrame");
  auto* scope = new QGridLayout(ScopeFrame);
  brun = Named(new QPushButton(QStringLiteral("&Run")), "brun");
  bstopnow = Named(new QPushButton(QStringLiteral("Stop &now")), "bstopnow");
  bstopnow->setEnabled(false);
  Commandmoni = Named(new QPushButton(QStringLiteral("Monitoring")), "Commandmoni");
  AcqState = Named(new QLabel, "AcqState");
  scope->addWidget(brun, 0, 0);
  scope->addWidget(bstopnow, 0, 1);
  scope->addWidget(Commandmoni, 1, 0, 1, 2);
  scope->addWidget(AcqState, 2, 0, 1, 2);

  AverageFrame = Named(new QGroupBox(QStringLiteral("Average")), "AverageFrame");
  auto* avg = new QGridLayout(AverageFrame);
  AddToAverage = Named(new QPushButton(QStringLiteral("&Add")), "AddToAverage");
  ClearAverage = Named(new QPushButton(QStringLiteral("&Clear")), "ClearAverage");
  ShowHideAverage = Named(new QPushButton(QStringLiteral("&Show")), "ShowHideAverage");
  Checkautoavg = Named(new QCheckBox(QStringLiteral("Auto Add")), "Checkautoavg");
  CheckAddShow = Named(new QCheckBox(QStringLiteral("Add and Show")), "CheckAddShow");
  AverageLabel = Named(new QLabel(QStringLiteral("Number : 0")), "AverageLabel");
  avg->addWidget(AddToAverage, 0, 0);
  avg->addWidget(ClearAverage, 0, 1);
  avg->addWidget(ShowHideAverage, 0, 2);
  avg->addWidget(Checkautoavg, 1, 0, 1, 3);
  avg->addWidget(CheckAddShow, 2, 0, 1, 3);
  avg->addWidget(AverageLabel, 3, 0, 1, 3);
  scope->addWidget(AverageFrame, 3, 0, 1, 2);
  // There is nothing to add or show yet. showAverageAdded opens Clear and Show with the first set,
  // while Add follows SetAverageControlsEnabled.
  for (QWidget* w : {static_cast<QWidget*>(AddToAverage), static_cast<QWidget*>(ClearAverage),
                     static_cast<QWidget*>(ShowHideAverage)})
    w->setEnabled(false);
  panel->addWidget(ScopeFrame);

  fAutoRun = Named(new QGroupBox(QStringLiteral("AutoSave")), "fAutoRun");
  auto* autosave = new QHBoxLayout(fAutoRun);
  Checktrace = Named(new QCheckBox(QStringLiteral("Traces")), "Checktrace");
  Checkaverage = Named(new QCheckBox(QStringLiteral("Average ")), "Checkaverage");
  bSavePlusSetup = Named(new QPushButton(QStringLiteral("Setup")), "bSavePlusSetup");
  autosave->addWidget(Checktrace);
  autosave->addWidget(Checkaverage);
  autosave->addWidget(bSavePlusSetup);
  panel->addWidget(fAutoRun);

  // Builds the same row of Record, Show and Clear for the dark and the reference spectrum; the
  // buttons come back through the reference parameters into the window's members. Show starts
  // disabled, as nothing has been recorded.
  auto referenceFrame = [&](const char* name, const char* caption, QPushButton*& record,
                            const char* recordName, QPushButton*& show, const char* showName,
                            QPushButton*& clear, const char* clearName) {
    auto* frame = Named(new QGroupBox(QString::fromLatin1(caption)), name);
    auto* row = new QHBoxLayout(frame);
    record = Named(new QPushButton(QStringLiteral("Record")), recordName);
    show = Named(new QPushButton(QStringLiteral("Show")), showName);
    clear = Named(new QPushButton(QStringLiteral("Clear")), clearName);
    show->setEnabled(false);
    for (QPushButton* b : {record, show, clear}) row->addWidget(b);
    panel->addWidget(frame);
    return frame;
  };
  Framedark = referenceFrame("Framedark", "Dark Spectrum", CommandRdark, "CommandRdark",
                             Commandshdark, "Commandshdark", CommandCldark, "CommandCldark");
  Frameref = referenceFrame("Frameref", "Reference Spectrum", Commandrref, "Commandrref",
                            Commandshref, "Commandshref", Commandclref, "Commandclref");

  CommandD = Named(new QPushButton(QStringLiteral("2D display")), "CommandD");
  panel->addWidget(CommandD);
  Frame2D = Named(new QGroupBox(QStringLiteral("2D display")), "Frame2D");
  auto* f2 = new QGridLayout(Frame2D);
  // The member names give the axis that is held fixed, the captions what is drawn: Optiontime
  // ("Spectrum") is a spectrum at one time, Optionwave ("Time") a trace at one wavelength.
  Optionwave = Named(new QRadioButton(QStringLiteral("Time")), "Optionwave");
  Optiontime = Named(new QRadioButton(QStringLiteral("Spectrum")), "Optiontime");
  Text2dfrom = Named(new QLineEdit(QStringLiteral("0")), "Text2dfrom");
  Labelat = Named(new QLabel(QStringLiteral("s")), "Labelat");
  // From left to right the buttons step by -10, -1, +1 and +10; the arrows alone do not tell the
  // long step from the short one.
  d2left2 = Named(new QToolButton, "d2left2");
  d2left1 = Named(new QToolButton, "d2left1");
  d2right1 = Named(new QToolButton, "d2right1");
  d2right2 = Named(new QToolButton, "d2right2");
  d2left2->setArrowType(Qt::LeftArrow);
  d2left1->setArrowType(Qt::LeftArrow);
  d2right1->setArrowType(Qt::RightArrow);
  d2right2->setArrowType(Qt::RightArrow);
  f2->addWidget(Optionwave, 0, 0, 1, 2);
  f2->addWidget(Optiontime, 0, 2, 1, 2);
  f2->addWidget(new QLabel(QStringLiteral("At")), 1, 0);
  f2->addWidget(Text2dfrom, 1, 1, 1, 2);
  f2->addWidget(Labelat, 1, 3);
  f2->addWidget(d2left2, 2, 0);
  f2->addWidget(d2left1, 2, 1);
  f2->addWidget(d2right1, 2, 2);
  f2->addWidget(d2right2, 2, 3);
  panel->addWidget(Frame2D);

  CommentsButton = Named(new QPushButton(QStringLiteral("Co&mments")), "CommentsButton");
  Panels.CommentsButton = CommentsButton;
  panel->addWidget(CommentsButton);
  auto* active = Named(new QGroupBox(QStringLiteral("Active file")), "Frame1");
  auto* activeRow = new QVBoxLayout(active);
  Filesname = Named(new QLabel, "Filesname_1");
  activeRow->addWidget(Filesname);
  panel->addWidget(active);
  panel->addStretch(1);
}

// While WindowLoading is set only the base layout runs; the 3-D controls are placed once Form_Load
// has finished with them.
void GraphDAD::layoutWindow() {
  GraphWindowBase::layoutWindow();
  if (WindowLoading != kTrue) graph::Layout3DView(*this, View3D, Display3D);
}

void GraphDAD::connectControls() {
  connect(brun, &QPushButton::clicked, this, &GraphDAD::brun_Click);
  connect(bstopnow, &QPushButton::clicked, this, &GraphDAD::bstopnow_Click);
  connect(Commandmoni, &QPushButton::clicked, this, &GraphDAD::Commandmoni_Click);
  connect(CommandRdark, &QPushButton::clicked, this, &GraphDAD::CommandRdark_Click);
  connect(Commandrref, &QPushButton::clicked, this, &GraphDAD::Commandrref_Click);
  connect(Commandshdark, &QPushButton::clicked, this, &GraphDAD::Commandshdark_Click);
  connect(Commandshref, &QPushButton::clicked, this, &GraphDAD::Commandshref_Click);
  connect(CommandCldark, &QPushButton::clicked, this, &GraphDAD::CommandCldark_Click);
  connect(Commandclref, &QPushButton::clicked, this, &GraphDAD::Commandclref_Click);
  connect(CommandD, &QPushButton::clicked, this, &GraphDAD::CommandD_Click);
  connect(Optiontime, &QRadioButton::clicked, this, &GraphDAD::Optiontime_Click);
  connect(Optionwave, &QRadioButton::clicked, this, &GraphDAD::Optionwave_Click);
  connect(d2left1, &QToolButton::clicked, this, [this] { stepSlice(-1); });
  connect(d2left2, &QToolButton::clicked, this, [this] { stepSlice(-10); });
  connect(d2right1, &QToolButton::clicked, this, [this] { stepSlice(1); });
  connect(d2right2, &QToolButton::clicked, this, [this] { stepSlice(10); });
  Text2dfrom->installEventFilter(this);
  // The controller is given the addresses of the window's own slice position, so time and
  // wavelength are held in one place and not in two copies that could differ.
  slice3D_ = new graph::Slice3DController(*View3D.CWGraph3D1, *Optiontime, *Text2dfrom,
                                          {&Slice.SliceTime, &Slice.SliceWavelength}, this);
  connect(View3D.Commanddefault, &QPushButton::clicked, this, &GraphDAD::Commanddefault_Click);
  for (int i : {1, 2}) {
    connect(View3D.Xrot[static_cast<std::size_t>(i)], &QToolButton::clicked, this,
            [this, i] { Xrot_Click(i); });
    connect(View3D.yrot[static_cast<std::size_t>(i)], &QToolButton::clicked, this,
            [this, i] { yrot_Click(i); });
  }
  graph::GraphWidget* g = CWGraph1;
  // The widget counts cursors from 0, while graphPress counts from 1 and takes 0 for a press on no
  // cursor: the first cursor arrives as 0 and is passed on as 1. The two connections below pass
  // that 0.
  connect(g, &graph::GraphWidget::cursorMouseDown, this,
          [this](int button, int shift, double x, double y, int cursor) {
            graphPress(button, shift, x, y, cursor + 1);
          });
  connect(
      g, &graph::GraphWidget::plotAreaMouseDown, this,
      [this](int button, int shift, double x, double y) { graphPress(button, shift, x, y, 0); });
  connect(g, &graph::GraphWidget::plotMouseDown, this,
          [this](int button, int shift, double x, double y, int, int) {
            graphPress(button, shift, x, y, 0);
          });
  connect(g, &graph::GraphWidget::plotAreaMouseMove, this,
          [this](int, int, double x, double y) { graphMove(x, y); });
  connect(g, &graph::GraphWidget::plotMouseMove, this,
          [this](int, int, double x, double y, int, int) { graphMove(x, y); });
  connect(g, &graph::GraphWidget::cursorMouseMove, this,
          [this](int, int, double x, double y, int) { graphMove(x, y); });
  connect(View3D.CWGraph3D1, &graph::Graph3D::mouseDown, this, &GraphDAD::CWGraph3D1_MouseDown);
  connect(View3D.CWGraph3D1, &graph::Graph3D::mouseMove, this, &GraphDAD::CWGraph3D1_MouseMove);

  connect(AddToAverage, &QPushButton::clicked, this, &GraphDAD::AddToAverage_Click);
  connect(ShowHideAverage, &QPushButton::clicked, this, &GraphDAD::ShowHideAverage_Click);
  connect(ClearAverage, &QPushButton::clicked, this, &GraphDAD::ClearAverage_Click);
  // clicked is used and not toggled, so the setChecked calls in Form_Load do not write back into
  // gSavePlus.
  connect(Checktrace, &QCheckBox::clicked, this,
          [this](bool on) { data::gSavePlus.AutoSaveTraces = on ? kTrue : kFalse; });
  connect(Checkaverage, &QCheckBox::clicked, this,
          [this](bool on) { data::gSavePlus.AutoSaveAverages = on ? kTrue : kFalse; });
  connect(bSavePlusSetup, &QPushButton::clicked, this, [this] {
    // Moves the focus to the hidden box, from which keys reach the window's own handling and not
    // the button just pressed.
    core::SafeSetFocus(FalseText);
    data::ShowSavePlusSetup();
  });
  connect(CommentsButton, &QPushButton::clicked, this, [this] {
    if (Display3D == kTrue) {
      // The matrix occupies no plot slot, so a set with one slot is made up from its header and
      // name for the comments window. It is a temporary copy: an edited text gets back to the
      // spectra through CommentsOK.
      data::PlotSet one;
      one.Slot[1].Header = Data().Spectra.Header;
      one.Slot[1].FileName = Data().DataName;
      one.PlotCount = 1;
      one.SlotOrder[1] = 1;
      graph::ToggleCommentsWindow(1, Data().SpectraPresent, one, FalseText);
    } else {
      const data::PlotSet& set = state_.Plots;
      // The average's slots lie 4 above those of the traces: with slot 1 active and the average
      // shown, the comment of slot 5 is opened.
      graph::ToggleCommentsWindow(set.ActiveSlot + (averageShown() ? 4 : 0), set.PlotCount, set,
                                  FalseText);
    }
  });

  // Menus.
  graph::ConnectImportItems(*this);
  connect(Menus.mSave, &QAction::triggered, this, &GraphDAD::mSave_Click);
  connect(Menus.mSaveAs, &QAction::triggered, this, &GraphDAD::mSaveAs_Click);
  connect(Menus.mSavePlus, &QAction::triggered, this, &GraphDAD::mSavePlus_Click);
  connect(Menus.mSavePlusSetup, &QAction::triggered, this, [] { data::ShowSavePlusSetup(); });
  connect(Menus.mTmpSetup, &QAction::triggered, this, [] { data::ShowTempFilesSetup(); });
  connect(Menus.mSimul, &QAction::triggered, this, [this] {
    fit::gSimulationOpener.YUnit = state_.Plots.YUnit;
    fit::gSimulationOpener.WindowMode = graph::kDiodeArrayWindow;
    graph::ShowMainDialog(graph::MainDialog::Simulation);
  });
  connect(Menus.mPrintGraph, &QAction::triggered, this, [this] {
    // sources takes only the address of this copy, so view must live until the printing call has
    // returned.
    const data::PlotSet view = viewSlotSet();
    graph::PrintSources sources;
    sources.Plots = &view;
    graph::PrintGraphWindow(graph::gPrintOptions, *this, sources);
  });
  connect(Menus.mPrinterSetup, &QAction::triggered, this,
          [this] { graph::ShowPrinterSetup(this); });
  connect(Menus.mExit, &QAction::triggered, this,
          [] { graph::Controls().requestMainWindowClose(); });
  connect(Menus.mKinetics, &QAction::triggered, this,
          [] { graph::OpenModeWindow(graph::kKineticsWindow); });
  connect(Menus.mRecorder, &QAction::triggered, this,
          [] { graph::OpenModeWindow(graph::kChartWindow); });
  connect(Menus.mZel250, &QAction::triggered, this,
          [] { graph::ShowMainDialog(graph::MainDialog::Zel250Window); });
  connect(Menus.mAnalysis, &QAction::triggered, this, &GraphDAD::mAnalysis_Click);
  connect(Menus.ImageSave, &QAction::triggered, this,
          [this] { graph::SaveGraphAsMetafile(*CWGraph1); });
  connect(Menus.ImageCopy, &QAction::triggered, this,
          [this] { graph::CopyGraphToClipboard(*CWGraph1, true); });
  connect(Menus.SetGrid, &QAction::triggered, this, [this] {
    std::int16_t grid = Menus.SetGrid->isChecked() ? kFalse : kTrue;  // the state before the click
    graph::ToggleGrid(grid, *CWGraph1, *this, Menus.SetGrid);
  });
  connect(Menus.mZeroAxis, &QAction::triggered, this,
          [this] { graph::ToggleZeroAxis(*CWGraph1, state_.ZeroAxisShown, Menus.mZeroAxis); });
  graph::ConnectPlotStyleItems(*this);
  // Each of the two handlers sets both marks. Qt has already turned over the mark of the item
  // clicked, so without this a click on the style in use would leave neither item checked.
  connect(mSurface, &QAction::triggered, this, [this] {
    View3D.CWGraph3D1->setFilledStyle(true);
    mSurface->setChecked(true);
    mLine->setChecked(false);
  });
  connect(mLine, &QAction::triggered, this, [this] {
    View3D.CWGraph3D1->setFilledStyle(false);
    mSurface->setChecked(false);
    mLine->setChecked(true);
  });
  connect(Menus.mCascade, &QAction::triggered, this, [] {
    if (QMdiArea* area = mainArea()) area->cascadeSubWindows();
  });
  connect(Menus.mTile, &QAction::triggered, this,
          [] { graph::TileSubWindowsSideBySide(mainArea()); });
  connect(Menus.mClose, &QAction::triggered, this, [this] {
    // Closes the active subwindow, which need not be this one. Without an MDI area or an active
    // subwindow the window closes itself.
    QMdiArea* area = mainArea();
    if (QMdiSubWindow* active = area ? area->activeSubWindow() : nullptr)
      active->close();
    else
      close();
  });
  connect(Menus.mAbout, &QAction::triggered, this, [this] {
    graph::CallMainWindow("graph::gMainWindowHooks.showAboutBox",
                          graph::gMainWindowHooks.showAboutBox, this);
  });
  // Menus.mAdd, Menus.mPrintGraphOption, Menus.mDiode, Menus.mglobal, Menus.mPeltier and
  // Menus.EditGraphArea do nothing here.
}

// ----- Life cycle ------------------------------------------------------------------------------

void GraphDAD::Form_Load() {
  DiodeArraySpectra& d = Data();
  // Stays set until the last line, so that layoutWindow leaves the 3-D controls alone while they
  // are still being prepared.
  WindowLoading = kTrue;
  state_.Plots.PlotCount = 0;
  d.SpectraPresent = 0;
  d.DataName.clear();
  d.AverageName.clear();
  d.NothingAcquired = kTrue;
  // Connecting reaches the device, so it needs the right to acquire. If that is refused the window
  // still opens, unconnected, with its scope, dark and reference frames disabled below. The hold
  // ends with this block, before the graphs are set up.
  if (gOrvexConnected != kTrue) {
    const platform::AcquisitionHold outsideRuns =
        platform::TakeOutsideRuns(instruments_.acquisitionRight(), "connecting the diode array");
    if (outsideRuns) InitDiodeArray(Run.driver());
  }
  float firstX = 0, lastX = 1000;
  graph::InitGraphWindow(*this, nullptr, firstX, lastX);
  setWindowTitle(QString::fromLatin1(kCaption));
  View3D.textY3dmax->setToolTip(QStringLiteral("Enter maximum and hit return"));
  View3D.textY3dmin->setToolTip(QStringLiteral("Enter minimum and hit return"));
  if (CWGraph1->hasPlot(2)) CWGraph1->setPlotLineColor(2, graph::gTraceColors[1]);
  Display3D = kTrue;
  state_.View3D = kTrue;
  Init3DGraph();
  InitAcq();
  Commandshdark->setEnabled(false);
  Commandshref->setEnabled(false);
  d.DarkSpectrum.Present = kFalse;
  d.ReferenceSpectrum.Present = kFalse;
  // Read only now, so that a connection made by InitDiodeArray above already counts.
  const bool connected = gOrvexConnected == kTrue;
  ScopeFrame->setEnabled(connected);
  Framedark->setEnabled(connected);
  Frameref->setEnabled(connected);
  // The OK of the control dialog changes the frames of an open window through this connection.
  // PanelEvents lives as long as the process, so the handle is kept for Form_Unload to end the
  // connection with the window.
  framesFollowPanel_ =
      connect(&PanelEvents(), &DiodeArrayPanelEvents::connectionConfirmed, this, [this](bool on) {
        ScopeFrame->setEnabled(on);
        // In the 3-D display only the scope frame follows the connection here; the dark and
        // reference frames are left as they are.
        if (Display3D != kTrue) {
          Framedark->setEnabled(on);
          Frameref->setEnabled(on);
        }
      });
  state_.Plots.ActiveSlot = 1;
  SetSaveCommandsEnabled(false);
  CtrlKeyDown = kFalse;
  const std::int16_t form = gDad.Form;
  if (form & kTimeSlicesBit) {
    // setChecked does not send clicked, so the handler that brings in this kind of slice is called
    // directly, here and in the other branch.
    Optionwave->setChecked(true);
    Optionwave_Click();
  } else {
    Optiontime->setChecked(true);
    Optiontime_Click();
  }
  state_.Plots.XUnit = Optionwave->isChecked() ? "nm" : "s";
  CheckAddShow->setChecked(form & kAddAndShowBit);
  Checkautoavg->setChecked(form & kAutoAddBit);
  Checktrace->setChecked(data::gSavePlus.AutoSaveTraces == kTrue);
  Checkaverage->setChecked(data::gSavePlus.AutoSaveAverages == kTrue);
  data::gSavePlus.AverageNumber = -1;
  Show3DDisplay();
  WindowLoading = kFalse;
}

void GraphDAD::Form_Activate() {
  graph::ActivateGraphWindow(*this);
  if (Display3D == kTrue) {
    Show3DDisplay();
    View3D.Commanddefault->setVisible(View3D.textY3dmax->isVisible());
  }
}

// Moves or places the cursor, then finds the sample it stands on and, if that belongs to another
// plot, makes that plot the active one. cursorNumber counts from 1, with 0 for a press beside the
// cursors. p is a position in SlotOrder and not a slot number, hence the lookup before the
// comparison with ActiveSlot: while the average is shown, position 1 can stand for slot 5. A p of
// 0 or less means no sample was found.
void GraphDAD::graphPress(int button, int shift, double x, double y, int cursorNumber) {
  // This window has no vertical marker lines.
  std::int16_t selected = -1;
  graph::VertLinePositions lines{};
  if (cursorNumber > 0) {
    graph::PlaceCursorOrVertLine(*this, *CWGraph1, button, x, y, cursorNumber, 0, selected, lines,
                                 state_.ReferenceX, state_.ReferenceY);
  } else {
    graph::MoveCursorOrVertLine(*this, *CWGraph1, button, x, y, 0, selected, lines,
                                state_.ReferenceX, state_.ReferenceY);
  }
  // Taken after the cursor has moved, and mapped to the average's slots while that is shown, so
  // the search runs over the traces on the screen.
  const data::PlotSet view = viewSlotSet();
  const std::int16_t p = graph::FindCursorSample(*CWGraph1, state_.CursorIndex, view);
  if (p > 0 && view.SlotOrder[static_cast<std::size_t>(p)] != view.ActiveSlot)
    graph::SelectActivePlot(*this, p, shift);
}

void GraphDAD::graphMove(double x, double y) {
  state_.MouseX = x;
  state_.MouseY = y;
  graph::ShowCursorReadout(x, y, state_.ReferenceX, state_.ReferenceY);
}

std::optional<platform::MsgRequest> GraphDAD::closeRefusal(std::int16_t) const {
  return daq::StillAcquiringRefusal(Run.runActive(), platform::ToCp1252(windowTitle()));
}

// A refusal because of a run ends the check at once; the question about unsaved spectra is put
// only when closing is otherwise possible. Action 2 words it as "exit".
bool GraphDAD::closeCheck() {
  if (refusesToClose(graph::kCloseBoxAction)) return false;
  return ConfirmUnsavedSpectra(2);
}

void GraphDAD::Form_QueryUnload(std::int16_t& Cancel, std::int16_t) {
  if (!closeCheck()) Cancel = kTrue;
}

void GraphDAD::Form_Unload() {
  // The timer stops first, so that no tick comes in while the device is being stopped further
  // down.
  Timersp->stop();
  // Packs the three options into one number: "Time" with "Add and Show" gives 4 + 16 = 20. It must
  // be in gDad before SaveDiodeArraySettings is called.
  std::int16_t form = 0;
  if (Optionwave->isChecked()) form += kTimeSlicesBit;
  if (CheckAddShow->isChecked()) form += kAddAndShowBit;
  if (Checkautoavg->isChecked()) form += kAutoAddBit;
  gDad.Form = form;
  SaveDiodeArraySettings();
  StopDiodeArray();
  disconnect(framesFollowPanel_);
  GraphWindowBase::Form_Unload();
}

// Returns true when the caller may go on. Without spectra, or with saved ones, it does so without
// asking; otherwise only an answer of No holds the caller back. The action number chooses the
// words: 7 asks "Do you still want to run acquisition ?".
bool GraphDAD::ConfirmUnsavedSpectra(int action) {
  const DiodeArraySpectra& d = Data();
  if (d.SpectraPresent <= 0 || d.DataSaved == kTrue) return true;
  // The spectra named whole: a shortened name could be another's.
  const std::string& name = d.DataName;
  std::string what;
  switch (action) {
    case 0:
    case 1:
      what = "close window";
      break;
    case 2:
    case 3:
    case 4:
      what = "exit";
      break;
    case 5:
      what = "change the acquisition parameters";
      break;
    case 6:
      what = "erase " + name;
      break;
    case 7:
      what = "run acquisition";
      break;
    default:
      break;
  }
  return platform::MsgBox(
             "WARNING : " + name + " not saved.\r\nDo you still want to " + what + " ?",
             platform::MsgButtons::YesNo, platform::MsgIcon::Question) != platform::MsgResult::No;
}

// ----- Keys ------------------------------------------------------------------------------------

bool GraphDAD::eventFilter(QObject* watched, QEvent* event) {
  // Keys on the hidden focus box reach graphKeyDown through the base window.
  if (event->type() == QEvent::KeyPress && watched != FalseText) {
    // Handles keys in the panel's boxes and buttons in a fixed order: first a box's own text
    // shortcuts, then the window's shortcuts, then Enter in the "At" box. What none of them uses
    // goes on to the base window.
    auto* key = static_cast<QKeyEvent*>(event);
    // The text shortcuts typed into a box are the box's, before the window's keys.
    if (platform::IsShortcutOfTheBox(watched, *key)) return false;
    const int shift = shiftState(key->modifiers());
    // The window sees the key first.
    if (Form_KeyDown(graph::KeyCodeOf(key->key()), shift)) return true;
    // Form_KeyDown has just set this flag for the same key. Returning true keeps the key from the
    // control, so Ctrl+R in a box presses Run and does not reach the text.
    if (CtrlKeyDown == kTrue) {
      CtrlKeyDown = kFalse;
      return true;  // the character of a Ctrl combination is dropped
    }
    // Both the main Enter key and the one of the number pad cut the slice at the typed position.
    // The key ends here and does not reach the box.
    if (watched == Text2dfrom && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      ExtractSliceAtBox();
      return true;
    }
  }
  return GraphWindowBase::eventFilter(watched, event);
}

// Both paths return true, so a key on the hidden box counts as handled. The flag is cleared
// because there is no character to drop here; left set, it would outlast the key it belongs to.
bool GraphDAD::graphKeyDown(int key, int shift) {
  if (Form_KeyDown(graph::KeyCodeOf(key), shift)) return true;
  CtrlKeyDown = kFalse;
  return true;
}

// Returns true only for Ctrl+Alt+S, which is used up here; for other keys it acts and returns
// false, and the caller decides what becomes of them. It also notes in CtrlKeyDown whether Ctrl
// was down, which eventFilter reads right after the call.
bool GraphDAD::Form_KeyDown(int KeyCode, int Shift) {
  const bool ctrl = Shift & kCtrlBit, alt = Shift & kAltBit, sh = Shift & kShiftBit;
  if (ctrl && alt && !sh && KeyCode == 'S') {
    daq::ShowSpecial(this, instruments_.installation());
    return true;
  }
  CtrlKeyDown = ctrl ? kTrue : kFalse;
  if (ctrl && !alt && !sh) {
    switch (KeyCode) {
      case 'R':
        press(brun);
        break;
      case 'N':
        press(bstopnow);
        break;
      case 'A':
        press(AddToAverage);
        break;
      case 'S':
      case 'H':
        press(ShowHideAverage);
        break;
      case 'C':
        press(ClearAverage);
        break;
      default:
        break;
    }
  } else if (ucn::ShotController* shots = instruments_.shotController();
             Shift == 0 && KeyCode == 'R' && shots && shots->shotModeOn()) {
    // Plain R asks the shot controller for a shot and does not press Run. With no controller, or
    // with shot mode off, it does nothing here.
    if (shots->runEnabled()) shots->requestShot();
  }
  // 37 to 40 are the Windows codes of the arrow keys. While the average is shown they work on the
  // mapped copy, so the chosen slots have to be mapped back: an active slot 5 is stored as 1.
  // Writing 5 into state_.Plots would have viewSlotSet map it a second time.
  if (KeyCode >= 37 && KeyCode <= 40) {
    if (averageShown()) {
      data::PlotSet view = viewSlotSet();
      graph::HandleGraphKeyDown(KeyCode, Shift, *this, view);
      std::int16_t active = 1, second = 0;
      data::MapAverageSlots(view.ActiveSlot, view.SecondSlot, active, second);
      state_.Plots.ActiveSlot = active;
      state_.Plots.SecondSlot = second;
    } else {
      graph::HandleGraphKeyDown(KeyCode, Shift, *this, state_.Plots);
    }
  }
  return false;
}

// ----- Average ---------------------------------------------------------------------------------

void GraphDAD::refreshAverageLabel() {
  AverageLabel->setText(QStringLiteral("Number : %1").arg(Data().AverageCount));
}

void GraphDAD::AddToAverage_Click() {
  Run.addToAverage();
}

void GraphDAD::showAverageRefused() {
  platform::MsgBox(kAverageShapeMessage, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                   kCaption);
  core::SafeSetFocus(FalseText);
}

void GraphDAD::showAverageAdded(std::int16_t count) {
  refreshAverageLabel();
  // The first set of an average opens Clear and Show. Add is closed after each addition, so the
  // button cannot add the same spectra again until something opens it.
  if (count == 1) {
    ClearAverage->setEnabled(true);
    ShowHideAverage->setEnabled(true);
  }
  AddToAverage->setEnabled(false);
  // The handler toggles, so AverageShown is tested first: without the test, adding to an average
  // already on show would hide it.
  if (Data().AverageShown != kTrue && CheckAddShow->isChecked()) ShowHideAverage_Click();
  core::SafeSetFocus(FalseText);
}

// Switches between spectra and average and draws again; without an average it does nothing. The
// flag has to change before the redraw, because Get_3D_Data and viewSlotSet choose their data by
// whether the average is shown.
void GraphDAD::ShowHideAverage_Click() {
  DiodeArraySpectra& d = Data();
  if (d.AverageCount <= 0) return;
  graph::ClearDataPlots(*CWGraph1);
  // Stays up during the redraw and is taken down near the end; a return added in between would
  // leave it standing.
  emit graph::WindowSignals().statusMessageShown(std::string(kProcessingData));
  if (d.AverageShown == kTrue) {
    d.AverageShown = kFalse;
    ShowHideAverage->setText(QStringLiteral("&Show"));
  } else {
    d.AverageShown = kTrue;
    ShowHideAverage->setText(QStringLiteral("&Hide"));
    if (d.AverageName.empty()) d.AverageName = "Average";
  }
  plotSurface();
  showActiveName(d.AverageShown == kTrue ? d.AverageName : d.DataName);
  d.SpectraPresent = 1;
  ScaleAllXY();
  RefreshAxisBoxes();
  // In 2-D the slice is cut again, since ExtractSliceData fills slot 5 only while the average is
  // shown. By now the flag is set, so the slot gets its data.
  if (Display3D != kTrue) ExtractSliceAtBox();
  emit graph::WindowSignals().statusMessageHidden();
  core::SafeSetFocus(FalseText);
}

void GraphDAD::ClearAverage_Click() {
  if (platform::MsgBox("Do you really want to clear average ?", platform::MsgButtons::YesNo,
                       platform::MsgIcon::Question, kCaption) != platform::MsgResult::No) {
    DiodeArraySpectra& d = Data();
    // The view has to leave the average while there still is one: ShowHideAverage_Click returns at
    // once at a count of 0 and could not hide it after clearAverage.
    if (d.AverageShown == kTrue) ShowHideAverage_Click();
    Run.clearAverage();
    refreshAverageLabel();
    data::PlotSet& set = state_.Plots;
    for (int i = 1; i <= std::min<int>(set.PlotCount, 4); ++i) {
      // A trace in slot 2 has its average in slot 6. An entry of SlotOrder outside 1 to 4 leads
      // outside 5 to 8 and is passed over, so no trace loses its name or comment.
      const int k = set.SlotOrder[static_cast<std::size_t>(i)] + 4;
      if (k < 5 || k > 8) continue;
      set.Slot[static_cast<std::size_t>(k)].Header.Comment.clear();
      set.Slot[static_cast<std::size_t>(k)].FileName.clear();
    }
    for (int k = 8; k >= 5; --k) {
      // Y keeps a single zero and is not left empty, so element 0 can still be read; the
      // PointCount of 0 says that the slot holds no points.
      set.Slot[static_cast<std::size_t>(k)].Y.assign(1, 0.0);
      set.Slot[static_cast<std::size_t>(k)].PointCount = 0;
    }
    ClearAverage->setEnabled(false);
    ShowHideAverage->setEnabled(false);
  }
  core::SafeSetFocus(FalseText);
}

// Clear and Show need an average with at least one set as well as the permission, while Add has a
// flag of its own, so a caller can open the frame without allowing another addition. The File menu
// is locked and opened together with the frame.
void GraphDAD::SetAverageControlsEnabled(bool enabled, bool addEnabled) {
  AverageFrame->setEnabled(enabled);
  AverageLabel->setEnabled(enabled);
  AddToAverage->setEnabled(addEnabled);
  const bool any = enabled && Data().AverageCount > 0;
  ClearAverage->setEnabled(any);
  ShowHideAverage->setEnabled(any);
  Menus.mFile->setEnabled(enabled);
  // Exit stays reachable whenever no run is active.
  Menus.mExit->setEnabled(!Run.runActive());
}

void GraphDAD::SetRunningState(bool running) {
  // The run holds the right to acquire; the window only locks its controls.
  daq::LockAcquisitionControls(running, *this, instruments_.installation());
  graph::Controls().enableScaleButtons(!running, true, !running);
  graph::Controls().setButtonEnabled(graph::MainButton::SavePlus, !running);
}

// ----- GraphWindow members ---------------------------------------------------------------------

bool GraphDAD::Get_3D_Data(data::Data3D& out) {
  // Copies the matrix on show with its axes into out. If the spectra are inconsistent it returns
  // false and leaves out as it was, even while an average is shown. An inconsistent average is
  // passed over and the spectra stay in out. The header is the spectra's in both cases.
  const DiodeArraySpectra& d = Data();
  if (!d.Spectra.isConsistent()) return false;
  out.Wavelengths = d.Spectra.Wavelengths;
  out.Times = d.Spectra.Times;
  out.Values = d.Spectra.Values;
  if (averageShown() && d.Average.isConsistent()) {
    // The average with the axes it was built on.
    out.Wavelengths = d.Average.Wavelengths;
    out.Times = d.Average.Times;
    out.Values = d.Average.Values;
  }
  out.Header = d.Spectra.Header;
  return true;
}

void GraphDAD::bChgeScale() {
  const data::AxisRange& c = state_.Current;
  const data::AxisRange& p = state_.Previous;
  // Exactly equal limits mean that nothing has moved, and cursor and focus are left alone. After a
  // real change the measuring cursor is put on a sample of the active plot again.
  if (c.XMin == p.XMin && c.XMax == p.XMax && c.YMin == p.YMin && c.YMax == p.YMax) return;
  if (graph::Controls().measuringCursorMode()) {
    const data::PlotSet view = viewSlotSet();
    graph::PutCursorOnSample(state_.CursorIndex, view.ActiveSlot, *CWGraph1, view);
  }
  core::SafeSetFocus(FalseText);
}

void GraphDAD::bCursor() {
  // The cursor belongs to the 2-D graph, so the command has no effect in the 3-D display.
  if (Display3D == kTrue) return;
  const data::PlotSet view = viewSlotSet();
  graph::EnterCursorMode(*CWGraph1, *this, view, state_.CursorIndex, FalseText, state_.ReferenceX,
                         state_.ReferenceY);
}

void GraphDAD::bPointer() {
  graph::EnterPointerMode(*CWGraph1, *this, FalseText);
}

void GraphDAD::bExtCmde(std::int16_t& KeyAscii) {
  if (KeyAscii == 1) mSavePlus_Click();
}

// Puts the edited text back where CommentsButton took it from: the spectra's header in 3-D, else
// the active slot, 4 higher while the average is shown. The two choices must stay alike, or a
// comment would land on another trace. A slot number out of range writes nothing.
void GraphDAD::CommentsOK() {
  if (!graph::CommentsWindowOpen()) return;
  if (Display3D == kTrue) {
    Data().Spectra.Header.Comment = graph::CommentsText();
    return;
  }
  data::PlotSet& set = state_.Plots;
  const int k = set.ActiveSlot + (averageShown() ? 4 : 0);
  if (k >= 1 && k <= data::kMaxSlots)
    set.Slot[static_cast<std::size_t>(k)].Header.Comment = graph::CommentsText();
}

// Returns a copy, so a change to the result does not reach state_.Plots; Form_KeyDown carries its
// changes back itself. While the average is shown, a SlotOrder entry of 1 becomes 5, and the
// active and second slots are mapped with it.
data::PlotSet GraphDAD::viewSlotSet() const {
  data::PlotSet view = state_.Plots;
  if (!averageShown()) return view;
  // Slot 5 holds the average's slice on its own axes; only the slot numbers are mapped.
  const daq::AverageSlotMap m = daq::MapToAverageSlots(view);
  // Stops at four positions because only slots 1 to 4 have an average, in slots 5 to 8.
  for (int i = 1; i <= std::min<int>(view.PlotCount, 4); ++i)
    view.SlotOrder[static_cast<std::size_t>(i)] = m.Order[static_cast<std::size_t>(i)];
  view.ActiveSlot = m.Active;
  view.SecondSlot = m.Second;
  return view;
}

// ----- Saving ----------------------------------------------------------------------------------

void GraphDAD::showActiveName(const std::string& name) {
  // Only the label is shortened; the full name stays with the data, where saving needs it.
  Filesname->setText(platform::ShownText(data::ShortenPath(name, kNameWidth)));
}

void GraphDAD::savePlus(bool averageWanted, bool spectraForced) {
  // SavePlusSpectra returns the name it wrote through path, and the label takes it only after a
  // real save. Any other result leaves the old name showing.
  std::string path;
  if (SavePlusSpectra(Data(), averageWanted, spectraForced, kTimeUnit, yUnit(), data::gSavePlus,
                      &path) == SaveResult::Saved)
    showActiveName(path);
}

void GraphDAD::mSave_Click() {
  // The 2-D display saves the active trace of the slice, the 3-D display the whole set. A set
  // whose name is an existing file is written there at once; an empty name or one without a file,
  // such as a new average called "Average", goes to mSaveAs_Click.
  if (Display3D != kTrue) {
    SliceSaveWindow view(*this);
    graph::SaveActiveTrace(view);
    return;
  }
  DiodeArraySpectra& d = Data();
  if (d.SpectraPresent == 0) return;
  const std::string& name = averageShown() ? d.AverageName : d.DataName;
  if (!name.empty() && data::FileExists(name)) {
    data::gSaveOptions.NameToSave = name;
    SaveShownSet(d, name, kTimeUnit, yUnit(), false);
    return;
  }
  mSaveAs_Click();
}

void GraphDAD::mSaveAs_Click() {
  if (Display3D != kTrue) {
    SliceSaveWindow view(*this);
    graph::ShowSaveAsDialog(view);
    return;
  }
  const DiodeArraySpectra& d = Data();
  if (d.SpectraPresent == 0) return;
  // Announces the 3-D set to the save dialog as a single plot and proposes the name of what is
  // shown. All of this must be in place before the dialog opens, as it is given no data in the
  // call.
  graph::gPlotExchange.PlotCount = 1;
  graph::gPlotExchange.ActiveSlot = 1;
  graph::gPlotExchange.ActivePosition = 1;
  data::gSaveOptions.Save3D = kTrue;
  data::gSaveOptions.NameToSave = averageShown() ? d.AverageName : d.DataName;
  platform::CallSeam("data::gFileDialogs.showSaveDialog", data::gFileDialogs.showSaveDialog, this);
}

// Writes what is shown under the name in gSaveOptions and returns whether that worked. In 2-D the
// traces are saved with the markers of slot 1, or of slot 5 while the average is shown. In 3-D the
// label changes only after a successful save.
bool GraphDAD::SaveExternal(const platform::MayReplace& replaces) {
  if (Display3D != kTrue) {
    const data::SaveOptions& options = data::gSaveOptions;
    SliceSaveWindow view(*this);
    const int slot = averageShown() ? 5 : 1;
    const data::TraceWriteResult r = graph::SaveWindowTraces(
        options.NameToSave, options.SaveAsAscii != 0, options.SaveGraphArea != 0, view, slot,
        view.saveTraces().Slot[static_cast<std::size_t>(slot)].Markers, replaces);
    graph::ReportSaveFailure(r, kCaption);
    return r.ok();
  }
  DiodeArraySpectra& d = Data();
  const std::string name = data::gSaveOptions.NameToSave;
  if (!SaveShownSet(d, name, kTimeUnit, yUnit(), true, replaces)) return false;
  showActiveName(name);
  return true;
}

void GraphDAD::mAnalysis_Click() {
  if (Display3D == kTrue) {
    if (Data().SpectraPresent == 0) return;
    data::gSaveOptions.Save3D = kTrue;
    graph::gPlotExchange.PlotCount = 1;
    // The units go into a copy of the header, so the spectra's own header keeps what it had. The
    // time unit is fixed, as the matrix has its times in seconds whichever slice the 2-D view
    // shows.
    data::DataSetHeader header = Data().Spectra.Header;
    header.XUnit = kTimeUnit;
    header.YUnit = yUnit();
    graph::gPlotExchange.Slot[1].Header = header;
    graph::Send3DSetToAnalysis(*this);
    return;
  }
  if (state_.Plots.PlotCount <= 0) return;
  // Sends the mapped set, so while the average is shown its slices go to the analysis and not the
  // traces.
  graph::SendPlotsToAnalysis(graph::kAnalysisWindow, viewSlotSet(), graph::gPlotExchange);
}

}  // namespace diodearray
