/*
 * Builds the spectra graph window and keeps its buttons, plots and shared settings in step as
 * scans start and stop. Form_Load resets the state and calls InitAcq, which fits the axes, blank,
 * base line and plots to spectro::gScanSettings; SetScanRunning then switches the controls between
 * running and at rest. Measured traces sit in numbered slots of state_.Plots, while the blank and
 * the base line sit in Data and are drawn on two plots of their own. Plot visibility, button texts
 * and the Shown flags in Data describe the same thing, so they have to change together. When the
 * voltmeter is active, changes to the blank or the wavelength are passed on to its global values.
 */
#include "spectra/ui/spectra_window.h"
#include "spectra/ui/zel250_scan_setup.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/ui/dialog_helpers.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "daq/kinetics_setup.h"
#include "daq/setup_form.h"
#include "daq/ui/acquisition_lock.h"
#include "daq/voltmeter.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "data/file_paths.h"
#include "data/trace_arrays.h"
#include "data/trace_file.h"
#include "graph/graph_state.h"
#include "graph/load_dispatch.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/save_dispatch.h"
#include "graph/ui/autoscale.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_init.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/measuring_cursor.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/plot_removal.h"
#include "graph/ui/slot_plots.h"
#include "graph/ui/window_activation.h"
#include "graph/ui/window_menus.h"
#include "graph/window_events.h"
#include "graph/window_registry.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "spectra/scan_grid.h"
#include "spectra/spectra_settings_file.h"
#include "spectra/spectra_state.h"
#include "spectra/spectrum_comments.h"
#include "spectro/dek_sets.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/spectrometer_startup.h"

namespace spectra {

namespace {

constexpr int kPanelWidth = 190;
constexpr int kLegendPanelWidth = 141;  // the labels' width unless a full name needs more
constexpr int kLegendLabelsHeight = 170;
// Starting X range for a graph without traces; InitAcq replaces it with the ends of the scanned
// monochromator's range.
constexpr float kEmptyFirstX = 200;
constexpr float kEmptyLastX = 800;

constexpr const char* kEraseBlankText = "Erase previous blank ?";
constexpr const char* kShortBlankText =
    "This trace can not be used as blank: it holds less than 2 points.";

using graph::Named;

// Slots are counted from 1, so element 0 of the slot arrays is not a trace. A negative k would
// turn into a huge index, which is why callers either loop from 1 or test IsSlotNumber first.
std::size_t Index(int k) {
  return static_cast<std::size_t>(k);
}

// Every stored value other than 1 gives 0, so the result can index LowerEnd and UpperEnd whatever
// the settings hold.
std::int16_t ScannedMonochromator() {
  return spectro::gScanSettings.ScannigMonochromator == 1 ? 1 : 0;
}

}  // namespace

// ----- Registration ----------------------------------------------------------------------------

void RegisterSpectraWindow(daq::ModeInstruments& instruments) {
  // The window is looked up at each call instead of being captured, so no pointer to a closed
  // window is kept. If window 1 does not exist or is of another type, the cast gives null and
  // nothing opens.
  gShowScanSetup = [] {
    if (auto* w = dynamic_cast<GraphSP*>(graph::WindowAt(graph::kSpectraWindow, 1))) {
      ShowScanSetupDialog(*w);
    }
  };
  graph::RegisterShownGraphWindow<GraphSP>(graph::kSpectraWindow, instruments);
}

// ----- Construction ----------------------------------------------------------------------------

GraphSP::GraphSP(daq::ModeInstruments& instruments, QWidget* parent)
    : GraphWindowBase(graph::kSpectraWindow, parent),
      Zel250Port(instruments),
      Zel250Run(Data, Sweep, spectro::gScanSettings, Zel250Port, instruments.acquisitionRight()),
      BoardInstrument(instruments.spectrometers(), instruments.board()),
      SteppedRun(Data, state_.Plots, spectro::gScanSettings, BoardInstrument,
                 instruments.acquisitionRight()),
      instruments_(instruments) {
  setObjectName(QStringLiteral("GraphSP"));
  resize(900, 600);
  // The order matters: the menus and the panel have to exist before signals are connected to them,
  // and Form_Load comes last because it sets check boxes, buttons and menu items that these steps
  // create.
  buildMenus();
  buildControlPanel();
  connectMenus();
  connectLegend();
  connectZel250Run();
  connectSteppedRun();
  graph::ConnectCursorEvents(*this);
  graph::KeyPreview::Install(this, this);
  Form_Load();
}

GraphSP::~GraphSP() {
  // A window that goes while it acquires leaves the board stopped and gives the board back.
  if (acquiring()) {
    // Has to happen while the members are still alive, that is, in the destructor's body and not
    // after it.
    stopBoard();
    gTriggerWait = 0;
  }
  boardEvents_.stop();
}

// The title is converted to code page 1252, the text form that the message boxes in this window
// are given.
std::string GraphSP::caption() const {
  return platform::ToCp1252(windowTitle());
}

void GraphSP::buildControlPanel() {
  // Each widget gets a Qt parent, which deletes it, so the member pointers own nothing. The order
  // of the addWidget calls is the order on screen from top to bottom.
  QVBoxLayout* panel = controlPanelColumn(kPanelWidth);

  AcqFrame = Named(new QGroupBox(QStringLiteral("Spectra"), ControlPanel), "AcqFrame");
  auto* acq = new QVBoxLayout(AcqFrame);
  gRun = Named(new QPushButton(QStringLiteral("Run"), AcqFrame), "gRun");
  gStop = Named(new QPushButton(QStringLiteral("Stop"), AcqFrame), "gStop");
  ScanCount = Named(new QLabel(AcqFrame), "ScanCount");
  // Nothing can be stopped yet; SetScanRunning enables Stop exactly when it disables Run.
  gStop->setEnabled(false);
  for (QWidget* w : std::initializer_list<QWidget*>{gRun, gStop, ScanCount}) {
    acq->addWidget(w);
  }
  panel->addWidget(AcqFrame);

  FrameBaseLine =
      Named(new QGroupBox(QStringLiteral("Ref. Spectr."), ControlPanel), "FrameBaseLine");
  auto* base = new QVBoxLayout(FrameBaseLine);
  ShowHideBaseLine =
      Named(new QPushButton(QStringLiteral("Show"), FrameBaseLine), "ShowHideBaseLine");
  ShowHideBaseLine->setToolTip(QStringLiteral("Shortcut : Ctrl + H"));
  ShowHideBaseLine->setEnabled(false);
  base->addWidget(ShowHideBaseLine);
  panel->addWidget(FrameBaseLine);

  FrameBlank = Named(new QGroupBox(QStringLiteral("Blank"), ControlPanel), "FrameBlank");
  auto* blank = new QVBoxLayout(FrameBlank);
  UseAsBlank = Named(new QPushButton(QStringLiteral("Use As Blank"), FrameBlank), "UseAsBlank");
  GetBlankFile =
      Named(new QPushButton(QStringLiteral("Get Blank File"), FrameBlank), "GetBlankFile");
  ShowHideBlank = Named(new QPushButton(QStringLiteral("Show"), FrameBlank), "ShowHideBlank");
  bSaveBlankAs = Named(new QPushButton(QStringLiteral("Save As"), FrameBlank), "bSaveBlankAs");
  SubstractBlank = Named(new QCheckBox(QStringLiteral("Substract"), FrameBlank), "SubstractBlank");
  UseAsBlank->setToolTip(QStringLiteral("Shortcut : Ctrl + U"));
  GetBlankFile->setToolTip(QStringLiteral("Shortcut : Ctrl + G"));
  ShowHideBlank->setToolTip(QStringLiteral("Show: Ctrl + O / Hide : Ctrl + I"));
  bSaveBlankAs->setToolTip(QStringLiteral("Shortcut : Ctrl + V"));
  SubstractBlank->setToolTip(QStringLiteral("Shortcut : Alt + B"));
  for (QWidget* w : std::initializer_list<QWidget*>{UseAsBlank, GetBlankFile, ShowHideBlank,
                                                    bSaveBlankAs, SubstractBlank}) {
    blank->addWidget(w);
  }
  // These four need a trace or a blank to work on, and there is none yet. Get Blank File stays
  // enabled because it can bring in a blank while the graph is empty.
  UseAsBlank->setEnabled(false);
  ShowHideBlank->setEnabled(false);
  bSaveBlankAs->setEnabled(false);
  SubstractBlank->setEnabled(false);
  panel->addWidget(FrameBlank);

  LegendButton = Named(new QPushButton(QStringLiteral("Se&lector"), ControlPanel), "LegendButton");
  LegendButton->setToolTip(QStringLiteral("Shortcut : Alt + L"));
  CommentsButton =
      Named(new QPushButton(QStringLiteral("Co&mments"), ControlPanel), "CommentsButton");
  CommentsButton->setToolTip(QStringLiteral("Shortcut : Alt + M"));
  LegendButton->setEnabled(false);
  CommentsButton->setEnabled(false);
  panel->addWidget(LegendButton);
  panel->addWidget(CommentsButton);

  Frame1 = Named(new QGroupBox(QStringLiteral("Active files"), ControlPanel), "Frame1");
  auto* current = new QHBoxLayout(Frame1);
  Curfile = Named(new QLabel(Frame1), "Curfile_1");
  Curfile2 = Named(new QLabel(Frame1), "Curfile_2");
  current->addWidget(Curfile);
  current->addWidget(Curfile2);
  panel->addWidget(Frame1);

  // The legend panel: labels placed by the legend routines, the buttons below them.
  Framefile = Named(new QFrame(ControlPanel), "Framefile");
  auto* legend = new QVBoxLayout(Framefile);
  legend->setContentsMargins(0, 0, 0, 0);
  auto* labels = new QWidget(Framefile);
  labels->setMinimumSize(kLegendPanelWidth, kLegendLabelsHeight);
  for (graph::LegendLabel* label : graph::CreateLegendLabels(*labels, data::kMaxSlots)) {
    // Each label is stored under its own position, so a position can be used directly as the index
    // into FilesName.
    FilesName[Index(label->position())] = label;
    connect(label, &graph::LegendLabel::clicked, this, &GraphSP::FilesName_MouseDown);
  }
  legend->addWidget(labels);
  filenameview = Named(new QPushButton(QStringLiteral("View +"), Framefile), "filenameview");
  filenameview->setToolTip(QStringLiteral("Alt + U"));
  Remove = Named(new QPushButton(QStringLiteral("&Erase"), Framefile), "Remove");
  Remove->setToolTip(QStringLiteral("Alt + E"));
  UndoRemove = Named(new QPushButton(QStringLiteral("&Undo"), Framefile), "UndoRemove");
  UndoRemove->setToolTip(QStringLiteral("Alt + U"));
  UndoRemove->setEnabled(false);
  // Panels collects the legend's widgets for use outside this method. It is filled during
  // construction, before Form_Load leads to the first RefreshPlotLegend.
  Panels.Framefile = Framefile;
  Panels.Remove = Remove;
  Panels.UndoRemove = UndoRemove;
  Panels.LegendButton = LegendButton;
  Panels.CommentsButton = CommentsButton;
  // Element 0 of FilesName is skipped, so Panels.Legend counts from 0: its entry 0 is the label
  // FilesName[1]. The copy takes the pointers as they are now, so it has to come after the loop
  // that fills them.
  Panels.Legend.assign(FilesName.begin() + 1, FilesName.end());
  Panels.Markers = {Curfile, Curfile2};
  auto* buttons = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{filenameview, Remove, UndoRemove}) {
    buttons->addWidget(w);
  }
  legend->addLayout(buttons);
  panel->addWidget(Framefile);
  // The explicit hide also matters for EnableTraceCommands: isHidden() reports this call, not
  // whether the whole window is on screen yet.
  Framefile->hide();

  Frame3 = Named(new QGroupBox(QStringLiteral("Display mode"), ControlPanel), "Frame3");
  auto* display = new QVBoxLayout(Frame3);
  DisplayAllOpt = Named(new QRadioButton(QStringLiteral("Display All"), Frame3), "DisplayAllOpt");
  RedrawOpt = Named(new QRadioButton(QStringLiteral("Redraw"), Frame3), "RedrawOpt");
  AverageOpt = Named(new QRadioButton(QStringLiteral("Average"), Frame3), "AverageOpt");
  CheckAutoScale = Named(new QCheckBox(QStringLiteral("Autoscale"), Frame3), "CheckAutoScale");
  for (QWidget* w :
       std::initializer_list<QWidget*>{DisplayAllOpt, RedrawOpt, AverageOpt, CheckAutoScale}) {
    display->addWidget(w);
  }
  // Radio buttons with the same parent exclude each other, so checking one clears the other two.
  // Form_Load replaces this choice with the remembered one.
  DisplayAllOpt->setChecked(true);
  panel->addWidget(Frame3);

  fAutoRun = Named(new QGroupBox(QStringLiteral("AutoSave"), ControlPanel), "fAutoRun");
  auto* autoRun = new QHBoxLayout(fAutoRun);
  Checktrace = Named(new QCheckBox(QStringLiteral("Traces"), fAutoRun), "Checktrace");
  bSavePlusSetup = Named(new QPushButton(QStringLiteral("Setup"), fAutoRun), "bSavePlusSetup");
  autoRun->addWidget(Checktrace);
  autoRun->addWidget(bSavePlusSetup);
  panel->addWidget(fAutoRun);

  AcqState = Named(new QLabel(ControlPanel), "AcqState");
  Check1 = Named(new QCheckBox(QStringLiteral("Spectre"), ControlPanel), "Check1");
  LabelPulses = Named(new QLabel(QStringLiteral("Pulses"), ControlPanel), "LabelPulses");
  Label2 = Named(new QLabel(ControlPanel), "Label2");
  Label2->setToolTip(QStringLiteral("Pulses counted during the sweep"));
  Label3 = Named(new QLabel(ControlPanel), "Label3");
  Label4 = Named(new QLabel(ControlPanel), "Label4");
  panel->addWidget(AcqState);
  panel->addWidget(Check1);
  auto* pulses = new QHBoxLayout;
  pulses->addWidget(LabelPulses);
  pulses->addWidget(Label2, 1);
  panel->addLayout(pulses);
  panel->addWidget(Label3);
  panel->addWidget(Label4);
  LabelPulses->hide();
  Check1->hide();
  Label3->hide();
  Label4->hide();
  BarGraph1 = Named(new QFrame(ControlPanel), "BarGraph1");
  BarGraph1->setFrameShape(QFrame::Box);
  BarGraph1->setFixedHeight(10);
  // The bar is a child of the box, so it is clipped to it and hidden with it. Its width of 0 means
  // it starts empty.
  BarGraph2 = Named(new QFrame(BarGraph1), "BarGraph2");
  BarGraph2->setStyleSheet(QStringLiteral("background-color: #000080;"));
  BarGraph2->setGeometry(0, 0, 0, 10);
  BarGraph1->hide();
  panel->addWidget(BarGraph1);
  panel->addStretch(1);

  connect(gStop, &QPushButton::clicked, this, &GraphSP::gStop_Click);
  connect(gRun, &QPushButton::clicked, this, &GraphSP::gRun_Click);
  connect(UseAsBlank, &QPushButton::clicked, this, &GraphSP::UseAsBlank_Click);
  connect(GetBlankFile, &QPushButton::clicked, this, &GraphSP::GetBlankFile_Click);
  connect(ShowHideBlank, &QPushButton::clicked, this, &GraphSP::ShowHideBlank_Click);
  connect(bSaveBlankAs, &QPushButton::clicked, this, &GraphSP::bSaveBlankAs_Click);
  // clicked is emitted for a user's click but not for setChecked, so InitAcq can untick the box
  // without running SubstractBlank_Click.
  connect(SubstractBlank, &QCheckBox::clicked, this, &GraphSP::SubstractBlank_Click);
  connect(ShowHideBaseLine, &QPushButton::clicked, this, &GraphSP::ShowHideBaseLine_Click);
  // The voltmeter's base-line and blank values are this window's at the scanned monochromator's
  // wavelength: once a move has ended (queued: after what moved has returned) they follow where
  // the move left it.
  connect(
      &instruments_.spectrometers().findings().motion().events(), &spectro::MotionEvents::stopped,
      this,
      [this] {
        // The test is made when the queued call arrives, since the voltmeter or the window
        // numbering may have changed since the move ended. Passing this window as the receiver
        // makes Qt drop the connection, and calls still waiting, when the window is destroyed.
        if (daq::gVoltmeterActive != 0 && daq::gVoltmeter.WindowKind == graph::kSpectraWindow &&
            graph::WindowAt(graph::kSpectraWindow, 1) == this)
          bUpdateVMData();
      },
      Qt::QueuedConnection);
}

// ----- Load ------------------------------------------------------------------------------------

void GraphSP::Form_Load() {
  // The state is reset first, then the units and flags are set, and only then is InitAcq called,
  // because it reads them.
  data::PlotSet& set = state_.Plots;
  set.PlotCount = 0;
  state_.DataSaved = core::kTrue;

  float firstX = kEmptyFirstX;
  float lastX = kEmptyLastX;
  graph::InitGraphWindow(*this, nullptr, firstX, lastX);
  spectro::PrepareAcquisitionWindow(instruments_.spectrometers(), instruments_.installation());
  // Both plots start hidden because the ShowHide methods toggle by the flags in Data; a visible
  // plot with a cleared flag would make the first click do the opposite of its button text.
  CWGraph1->setPlotVisible(graph::kBaseLinePlot, false);
  CWGraph1->setPlotVisible(graph::kReferencePlot, false);
  CWGraph1->setPlotLineColor(graph::kReferencePlot, graph::gBlankColor);

  set.XUnit = "nm";
  set.XMilli = 0;
  set.YMilli = 0;
  Data = SpectraData{};
  // These flags are shared by all spectra windows. Clearing them before InitAcq keeps a request
  // meant for an earlier window from running the discard branches on this new one.
  gSpectraClearPlots = 0;
  gSpectraClearBlank = 0;
  gSpectraClearBaseLine = 0;
  gScanStopRequest = 0;
  const core::Installation installed = instruments_.installation();
  if (installed.scanningSpectrometer()) {
    // The channel is counted from 1 and SignalInput from 0, so channel 1 becomes input 0.
    Data.SignalInput = static_cast<std::int16_t>(
        spectro::GetZel450SignalChannel(instruments_.spectrometers().detectorSets()) - 1);
    // This changes the shared scan settings, not just this window. It has to come before InitAcq,
    // which uses Reference to choose the Y unit.
    if (installed.zel200) spectro::gScanSettings.Reference = 0;
  } else {
    Data.SignalInput = 0;
  }

  InitAcq();

  // Needed here although InitAcq can clear plots too: it does so only when gSpectraClearPlots is
  // set, and that was just put to 0.
  ClearAllPlots();
  Data.LastDisplayMode.clear();
  EnableTraceCommands(0);
  // The mask removes the autoscale bit, which is read separately below. If neither display bit is
  // set, or both are, the default case chooses Display All.
  switch (gSpectraFormParam & (kAverageBit | kRedrawBit)) {
    case kAverageBit:
      AverageOpt->setChecked(true);
      break;
    case kRedrawBit:
      RedrawOpt->setChecked(true);
      break;
    default:
      DisplayAllOpt->setChecked(true);
      break;
  }
  CheckAutoScale->setChecked((gSpectraFormParam & kAutoscaleBit) != 0);
  Checktrace->setChecked(data::gSavePlus.AutoSaveTraces != 0);
  HiddenKeyState = 0;
  FullNameView = 0;
  GridOn = 0;
  // Makes the next Form_Activate set the main window's millivolt check once.
  firstActivation_ = core::kTrue;
}

void GraphSP::Form_Activate() {
  // The detector settings below are sent at each activation, not just the first, because they
  // depend on the mode of the window that is now in front.
  graph::ActivateGraphWindow(*this);
  if (spectro::gZel250Connected) {
    daq::ApplyAdaptorSettings(instruments_.detectorAdaptor(), windowMode(), 1, 1);
  }
  if (instruments_.installation().scanningSpectrometer()) {
    std::int16_t derive = core::kTrue, f2 = 0, f3 = 0, f4 = core::kTrue, f5 = 0, f6 = 0,
                 f7 = core::kTrue;
    instruments_.spectrometers().ApplyDetectorSettings(windowMode(), derive, f2, f3, f4, f5, f6,
                                                       f7);
  }
  // Done on the first activation only, so that coming back to the window later does not overrule
  // what was chosen in the main window since.
  if (firstActivation_ != 0) {
    graph::CallMainWindow("graph::gMainWindowHooks.setMillivoltCheck",
                          graph::gMainWindowHooks.setMillivoltCheck, core::kTrue);
  }
  firstActivation_ = core::kFalse;
}

// The reason for closing is ignored: whatever asks the window to close, the answer depends only on
// whether it is acquiring.
std::optional<platform::MsgRequest> GraphSP::closeRefusal(std::int16_t) const {
  return daq::StillAcquiringRefusal(acquiring(), caption());
}

void GraphSP::Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) {
  // A refusal returns before the base class is asked, so none of its closing steps run for a
  // window that stays open.
  if (refusesToClose(UnloadMode)) {
    Cancel = core::kTrue;
    return;
  }
  GraphWindowBase::Form_QueryUnload(Cancel, UnloadMode);
}

void GraphSP::Form_Unload() {
  // The colours are read before the base class unloads the graph. They are kept only if there was
  // a curve to colour, so a window without a blank leaves the remembered blank colour as it was;
  // Form_Load gives that colour to the next window.
  if (Data.BaseLineCount > 0) graph::gBaseLineColor = CWGraph1->plotLineColor(graph::kBaseLinePlot);
  if (Data.BlankCount > 0) graph::gBlankColor = CWGraph1->plotLineColor(graph::kReferencePlot);
  GraphWindowBase::Form_Unload();
  // Packs the choices in the form that Form_Load unpacks. At most one display bit goes in, and
  // Display All is stored as no display bit. The autoscale bit is added once to a value that does
  // not hold it yet, so the sum works like setting a bit.
  std::int16_t param = AverageOpt->isChecked()  ? kAverageBit
                       : RedrawOpt->isChecked() ? kRedrawBit
                                                : std::int16_t{0};
  if (CheckAutoScale->isChecked()) param = static_cast<std::int16_t>(param + kAutoscaleBit);
  gSpectraFormParam = param;
  // The scan settings are shared by the windows of this mode, so they are written to file when
  // none of them is open any more.
  if (graph::NoWindowOfModeOpen(graph::kSpectraWindow)) WriteScanSettings();
}

void GraphSP::bSetup() {
  // The right to acquire is shared, so the set-up is refused also when another window holds it,
  // not just during this window's own scan.
  if (instruments_.acquisitionRight().held()) {
    platform::MsgBox(
        "Acquisition still running, you must stop acquisition to change D\\A board setup.",
        platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
        platform::ToCp1252(graph::Controls().caption()));
    return;
  }
  // The base line's state belongs to this window, while the set-up works with globals, so it has
  // to be copied out before the dialog opens.
  gBaseLineDone = Data.BaseLineValid;
  gBaseLineMode = Data.BaseLineMode;
  hearBoard();
  // Calls the function stored by RegisterSpectraWindow, which has to run before the first set-up
  // is asked for.
  platform::CallSeam("spectra::gShowScanSetup", gShowScanSetup);
}

void GraphSP::SetScanRunning(std::int16_t r) {
  // Any value other than 0 counts as running, so both 1 and -1 will do.
  const bool running = r != 0;
  // The runs hold the right to acquire; the window locks its controls.
  daq::LockAcquisitionControls(running, *this, instruments_.installation());
  // Run may still look pressed from the click that started the scan, so it is released when the
  // scan ends.
  if (!running) gRun->setDown(false);
  for (QWidget* w :
       std::initializer_list<QWidget*>{gRun, LegendButton, CommentsButton, DisplayAllOpt,
                                       AverageOpt, RedrawOpt, Remove, GetBlankFile}) {
    w->setEnabled(!running);
  }
  gStop->setEnabled(running);
  // Removed.Slot is 0 when there is no removed plot to bring back; without this test the end of a
  // scan would offer an undo with nothing to undo.
  UndoRemove->setEnabled(Removed.Slot != 0 && !running);
  // Show, Save As and Substract all need a blank, so the end of a scan enables them only if one is
  // held. Use As Blank needs a plotted trace instead.
  const bool blank = Data.BlankCount > 0 && !running;
  ShowHideBlank->setEnabled(blank);
  bSaveBlankAs->setEnabled(blank);
  SubstractBlank->setEnabled(blank);
  UseAsBlank->setEnabled(state_.Plots.PlotCount > 0 && !running);
  Data.BadValues = 0;
  // A stop request is dropped when a scan starts and not when it ends. Without this, a Stop from
  // the previous scan would still be set in the new one.
  if (running) gScanStopRequest = 0;
  // The run emptied the voltmeter; at rest it shows the window's channel again.
  if (!running) daq::active_VM(instruments_.installation(), graph::kSpectraWindow);
}

void GraphSP::gStop_Click() {
  // Both flags are set before the runs are told, so they already show the stop while stop()
  // executes. Both runs are told because the handler does not test which of them is active.
  gScanStopRequest = core::kTrue;
  Data.ScanDone = core::kTrue;
  Zel250Run.stop();
  SteppedRun.stop();
}

// ----- Preparation -----------------------------------------------------------------------------

void GraphSP::InitAcq() {
  data::PlotSet& set = state_.Plots;
  const spectro::ScanSetup& setup = spectro::gScanSettings;

  // A new set-up that asks for it starts from an empty graph.
  if (gSpectraClearPlots != 0) {
    ClearAllPlots();
    LegendButton->setEnabled(false);
    CommentsButton->setEnabled(false);
    if (graph::CommentsWindow()) graph::UnloadCommentsWindow();
    UseAsBlank->setEnabled(false);
  }
  // Axis titles: the X unit, and the Y unit of the set-up's signal.
  graph::UnitAxisTitle(set.XUnit, 0, *CWGraph1, 1);
  const std::string unit =
      daq::SignalUnitName(setup.Mode, graph::kSpectraWindow, setup.Reference, 0, 1, 1);
  graph::SetYAxisUnit(unit, set.YUnit, set.YMilli, *CWGraph1, *this);
  // The main window's spectrometer panel follows the set-up.
  emit graph::WindowSignals().spectrometerPanelStale();
  // A discarded blank is hidden and forgotten as shown.
  if (gSpectraClearBlank != 0) {
    // Data, curve, visibility, flag and button text are reset as one step. If BlankShown kept its
    // value, the next use of ShowHideBlank_Click would hide a plot that is already hidden.
    Data.clearBlank();
    CWGraph1->clearPlot(graph::kReferencePlot);
    CWGraph1->setPlotVisible(graph::kReferencePlot, false);
    Data.BlankShown = 0;
    ShowHideBlank->setText(QStringLiteral("Show"));
    bSaveBlankAs->setEnabled(false);
    SubstractBlank->setChecked(false);
    SubstractBlank->setEnabled(false);
  }
  // A base line shown instead of the data plots gives the data plots back first.
  if (gSpectraClearBaseLine != 0) {
    // Has to come before clearBaseLine: the click handler is a toggle that goes by BaseLineShown,
    // and it is what makes the hidden data plots visible again.
    if (Data.BaseLineShown != 0) ShowHideBaseLine_Click();
    Data.clearBaseLine();
    CWGraph1->clearPlot(graph::kBaseLinePlot);
    CWGraph1->setPlotVisible(graph::kBaseLinePlot, false);
    ShowHideBaseLine->setEnabled(false);
    ShowHideBlank->setEnabled(false);
  }
  // A valid base line of the same mode can be shown.
  ShowHideBaseLine->setEnabled(Data.BaseLineMode == setup.Mode && Data.BaseLineValid != 0);
  // X range: the scanned monochromator's ends.
  const std::size_t s = Index(ScannedMonochromator());
  double xMin = 0, xMax = 0;
  ScanXRange(setup.LowerEnd[s], setup.UpperEnd[s], set.XMilli, xMin, xMax);
  // Note the order: ScanXRange fills the lower end first, but here the upper end is passed first.
  graph::SetXAxisRange(*CWGraph1, xMax, xMin);
  graph::ShowAxisLimits(*CWGraph1, 1, state_.Current.XMin, state_.Current.XMax, *TextXmin,
                        *TextXmax);
  // The frame's caption tells whether the scan waits for a trigger.
  AcqFrame->setTitle(setup.Trigger != 0 ? QStringLiteral("Spectra (with trigger)")
                                        : QStringLiteral("Spectra"));
}

void GraphSP::ClearAllPlots() {
  data::PlotSet& set = state_.Plots;
  graph::RemoveDataPlots(*CWGraph1);
  // Goes over all slots and not just the first PlotCount, because the slots in use need not be the
  // lowest ones; SlotOrder tells which they are.
  for (int k = 1; k <= data::kMaxSlots; ++k) {
    data::DataSet& slot = set.Slot[Index(k)];
    slot.FileName.clear();
    // Points start at index 1, so an empty trace still has element 0: size 1 with PointCount 0,
    // just as a trace of 3 points has size 4.
    slot.X.assign(1, 0.0);
    slot.Y.assign(1, 0.0);
    slot.PointCount = 0;
    set.SlotOrder[Index(k)] = 0;
  }
  set.PlotCount = 0;
  set.ActiveSlot = 0;
  set.SecondSlot = 0;
  // Comes after the counts are 0, so that the legend is built from the emptied set.
  graph::RefreshPlotLegend(*this);
}

bool GraphSP::AddScanPlot(std::int16_t& BaseLineRun) {
  data::PlotSet& set = state_.Plots;
  // The request gathers what the new slots depend on: the start wavelength, the traces per point,
  // the units, and whether this is a base-line run or the blank is to be subtracted.
  ScanPlotRequest request;
  request.StartWavelength = Data.StartWavelength;
  request.TracesPerPoint = Data.TracesPerPoint;
  request.BaseLineRun = BaseLineRun;
  request.SubtractBlank = SubstractBlank->isChecked();
  request.XUnit = set.XUnit;
  request.YUnit = set.YUnit;
  ScanPlotSlots opened;
  const bool ok = AddScanSlots(set, request, opened, [this, &set](int k) {
    // AddScanSlots works on the data alone; this callback gives slot k its curve. The curve is
    // appended before it is coloured, since SetSlotColor needs one to colour.
    const data::DataSet& slot = set.Slot[Index(k)];
    graph::AppendGraphPlot(*CWGraph1, slot.X, slot.Y, slot.PointCount);
    graph::SetSlotColor(*CWGraph1, set, k, graph::gTraceColors[Index(k)]);
  });
  if (!ok) {
    platform::MsgBox(kTooManyScanPlotsText, platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, caption());
    return false;
  }
  // The legend is left as it is during a base-line run, whose plots are not among the traces to
  // choose from.
  if (BaseLineRun == 0) graph::RefreshPlotLegend(*this);
  return true;
}

void GraphSP::RebuildActivePlot(std::int16_t& /*BaseLineRun*/) {
  data::PlotSet& set = state_.Plots;
  // ActiveSlot is 0 after ClearAllPlots, and then there is nothing to rebuild. The arrays are
  // prepared from the slot's own header; the graph is not touched here.
  if (!graph::IsSlotNumber(set.ActiveSlot)) return;
  data::DataSet& slot = set.Slot[Index(set.ActiveSlot)];
  PrepareScanArrays(slot.X, slot.Y, slot.PointCount, slot.Header, Data.StartWavelength);
}

void GraphSP::EnableTraceCommands(std::int16_t On) {
  // Callers pass -1 or 0, and any other non-zero value also counts as on.
  const bool on = On != 0;
  UseAsBlank->setEnabled(on);
  Menus.mAnalysis->setEnabled(on);
  Menus.mSave->setEnabled(on);
  Menus.mSaveAs->setEnabled(on);
  // A submenu is greyed in its parent menu through its menuAction.
  Menus.mSelectedFiles->menuAction()->setEnabled(on);
  // The legend closes with the last plot; its button offers it again.
  if (Framefile->isHidden()) LegendButton->setText(QStringLiteral("Se&lector"));
}

std::string GraphSP::set_comments_ZEL250_spectrum() {
  return Zel250SpectrumComment(CurrentCommentInputs(instruments_.spectrometers()));
}

std::string GraphSP::set_comments_ZEL450_spectrum() {
  return Zel450SpectrumComment(CurrentCommentInputs(instruments_.spectrometers()));
}

// ----- Blank -----------------------------------------------------------------------------------

bool GraphSP::askEraseBlank() {
  // Returns true when the blank may be replaced. The user is asked only if there is a blank, its
  // header names no file kind and it is not marked as coming from a file, because replacing it
  // would then lose the data.
  if (Data.BlankCount > 0 && Data.BlankHeader.FileKind == data::kInNoFile &&
      Data.BlankFromFile == 0) {
    const platform::MsgResult r = platform::MsgBox(kEraseBlankText, platform::MsgButtons::YesNo,
                                                   platform::MsgIcon::Question, caption());
    return r == platform::MsgResult::Yes;
  }
  return true;
}

void GraphSP::drawBlank() {
  graph::DrawPlotAt(*CWGraph1, graph::kReferencePlot, Data.BlankX, Data.BlankY, Data.BlankCount,
                    false);
}

void GraphSP::setBlankMeterValue() {
  const data::PlotSet& set = state_.Plots;
  // The value holds for one wavelength only, so it has to be worked out again whenever the blank
  // changes or the monochromator moves. The blank is stored in the window's units, hence the milli
  // settings, where the base line is read with 0 for both.
  const double wavelength =
      instruments_.spectrometers().position().wavelength(ScannedMonochromator());
  daq::gMeterBlankValue =
      StoredValueAt(Data.BlankX, Data.BlankY, Data.BlankCount, wavelength, set.XMilli, set.YMilli);
}

void GraphSP::UseAsBlank_Click() {
  data::PlotSet& set = state_.Plots;
  // The slot number is tested before it is used as an index; without an active trace the click
  // does nothing.
  if (set.PlotCount == 0 || !graph::IsSlotNumber(set.ActiveSlot)) return;
  core::SafeSetFocus(FalseText);
  if (!askEraseBlank()) return;
  // ShowHideBlank_Click is a toggle, so it is called only while the blank is hidden; an
  // unconditional call would hide a visible blank.
  if (Data.BlankShown == 0) ShowHideBlank_Click();
  const data::DataSet& slot = set.Slot[Index(set.ActiveSlot)];
  // slot refers to the set's own storage, so points, header and file name have to be copied out
  // before RemovePlot takes the trace away.
  data::CopyXYArrays(Data.BlankX, Data.BlankY, Data.BlankCount, slot.X, slot.Y, slot.PointCount);
  Data.BlankHeader = slot.Header;
  Data.BlankFileName = slot.FileName;
  graph::RemovePlot(*this, Removed);
  // Tests the count after the removal: if the trace used as blank was the only one, PlotCount is
  // now 0 and the trace commands are switched off.
  EnableTraceCommands(set.PlotCount > 0 ? -1 : 0);
  drawBlank();
  if (daq::gVoltmeterActive != 0) setBlankMeterValue();
  SubstractBlank->setEnabled(true);
  ShowHideBlank->setEnabled(true);
  bSaveBlankAs->setEnabled(true);
  // Marks the blank as taken from the graph, which lets askEraseBlank ask before the next one
  // replaces it.
  Data.BlankFromFile = 0;
  core::SafeSetFocus(FalseText);
}

void GraphSP::GetBlankFile_Click() {
  // Only opens the dialog; the chosen file is read and checked in LoadBlankExt.
  core::SafeSetFocus(FalseText);
  if (!askEraseBlank()) return;
  Data.BlankFromFile = core::kTrue;
  platform::CallSeam("data::gFileDialogs.showLoadDialog", data::gFileDialogs.showLoadDialog,
                     graph::kLoadBlankCommand, false, this);
}

void GraphSP::LoadBlankExt(const data::FileSelection& files) {
  // A selection without a name leaves the current blank alone. If several files are chosen, only
  // the first is used.
  if (files.empty() || files.Names.front().empty()) return;
  const std::string path = files.path(0);
  data::TraceReadResult r = data::ReadTraceFile(path);
  // A failed read, or a trace too short to have a step, keeps the blank there was.
  if (!r.ok()) {
    platform::MsgBox(r.message, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     caption());
    return;
  }
  // A notice is not a failure: it is shown and loading goes on.
  if (!r.notice.empty())
    platform::MsgBox(r.notice, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, caption());
  data::TraceData& t = r.trace;
  // With points counted from 1, the arrays need Count + 1 elements: for 500 points a size of 500
  // is refused and 501 is accepted. This test keeps the reads of BlankX[1] and BlankX[Count] below
  // within bounds.
  if (t.Count < 2 || t.X.size() <= static_cast<std::size_t>(t.Count) ||
      t.Y.size() <= static_cast<std::size_t>(t.Count)) {
    platform::MsgBox(kShortBlankText, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     caption());
    return;
  }
  // Nothing in Data has changed up to here, so the returns above leave the old blank whole. The
  // moves empty only the point arrays of t; its Count and Header are still used below.
  Data.BlankX = std::move(t.X);
  Data.BlankY = std::move(t.Y);
  Data.BlankCount = t.Count;
  // Cuts off spare elements: an array of 1000 with Count 500 shrinks to 501, so the last element
  // is the last point.
  Data.BlankX.resize(static_cast<std::size_t>(t.Count) + 1);
  Data.BlankY.resize(static_cast<std::size_t>(t.Count) + 1);
  Data.BlankHeader = t.Header;
  // The points held are the blank: its grid is described by them (also for a decimated file).
  Data.BlankHeader.PointCount = t.Count;
  Data.BlankHeader.FirstX = static_cast<float>(Data.BlankX[1]);
  Data.BlankHeader.LastX = static_cast<float>(Data.BlankX[static_cast<std::size_t>(t.Count)]);
  Data.BlankHeader.Decimation = 0;

  drawBlank();
  if (Data.BlankShown == 0) ShowHideBlank_Click();
  Data.BlankFileName = path;
  SubstractBlank->setEnabled(true);
  ShowHideBlank->setEnabled(true);
  bSaveBlankAs->setEnabled(true);
  if (daq::gVoltmeterActive != 0) setBlankMeterValue();

  // AutoscaleActiveXY works on the active slot of a plot set, so the blank is copied into a
  // temporary set as its only trace. The window's own slots are not involved, but the view limits
  // passed in are the window's, so the graph is scaled to the blank.
  data::PlotSet blankSet;
  blankSet.Slot[1].X = Data.BlankX;
  blankSet.Slot[1].Y = Data.BlankY;
  blankSet.Slot[1].PointCount = Data.BlankCount;
  blankSet.Slot[1].Header = Data.BlankHeader;
  blankSet.Slot[1].FileName = Data.BlankFileName;
  blankSet.SlotOrder[1] = 1;
  blankSet.PlotCount = 1;
  blankSet.ActiveSlot = 1;
  blankSet.XUnit = state_.Plots.XUnit;
  graph::AutoscaleActiveXY(*CWGraph1, *this, blankSet, state_.Current, state_.Previous);
}

void GraphSP::ShowHideBlank_Click() {
  // The new state comes from BlankShown and not from the plot. The method also serves as a plain
  // call from other methods, which test the flag first because each call flips it.
  const bool show = Data.BlankShown == 0;
  CWGraph1->setPlotVisible(graph::kReferencePlot, show);
  ShowHideBlank->setText(show ? QStringLiteral("Hide") : QStringLiteral("Show"));
  Data.BlankShown = show ? core::kTrue : core::kFalse;
  core::SafeSetFocus(FalseText);
}

void GraphSP::SubstractBlank_Click() {
  // Without an active voltmeter nothing is stored here; bUpdateVMData reads the box itself when
  // the meter's values are refreshed.
  if (daq::gVoltmeterActive != 0) {
    daq::gMeterSubtractBlank = SubstractBlank->isChecked() ? core::kTrue : core::kFalse;
  }
}

// ----- Base line -------------------------------------------------------------------------------

void GraphSP::showDataPlots(bool visible) {
  const data::PlotSet& set = state_.Plots;
  // SlotOrder turns positions into slot numbers: with two plots and an order of 3, 1, slots 3 and
  // 1 are switched and slot 2 is left alone.
  for (int i = 1; i <= set.PlotCount; ++i) {
    graph::SetSlotVisible(*CWGraph1, set, set.SlotOrder[Index(i)], visible);
  }
}

void GraphSP::ShowHideBaseLine_Click() {
  const data::PlotSet& set = state_.Plots;
  if (Data.BaseLineShown == 0) {
    // The blank is hidden first, while its toggle still matches BlankShown. It is not shown again
    // when the base line goes; that takes a click on its button.
    if (Data.BlankShown != 0) ShowHideBlank_Click();
    for (QWidget* w : std::initializer_list<QWidget*>{LegendButton, UseAsBlank, GetBlankFile,
                                                      ShowHideBlank, SubstractBlank}) {
      w->setEnabled(false);
    }
    CWGraph1->setPlotVisible(graph::kBaseLinePlot, true);
    showDataPlots(false);
    ShowHideBaseLine->setText(QStringLiteral("Hide"));
    // While the base line is shown the Y axis names its unit, a ratio with a reference and volts
    // without; the other branch brings back the unit of the set-up's signal.
    CWGraph1->setAxisCaption(2, spectro::gScanSettings.Reference != 0 ? QStringLiteral("Ratio")
                                                                      : QStringLiteral("Volt"));
    Data.BaseLineShown = core::kTrue;
  } else {
    // Coming back enables only what has something to work on: the selector and Use As Blank need a
    // plot, the blank's buttons need a blank.
    if (set.PlotCount > 0) {
      LegendButton->setEnabled(true);
      UseAsBlank->setEnabled(true);
    }
    GetBlankFile->setEnabled(true);
    if (Data.BlankCount > 0) {
      ShowHideBlank->setEnabled(true);
      SubstractBlank->setEnabled(true);
    }
    CWGraph1->setPlotVisible(graph::kBaseLinePlot, false);
    showDataPlots(true);
    ShowHideBaseLine->setText(QStringLiteral("Show"));
    const spectro::ScanSetup& setup = spectro::gScanSettings;
    CWGraph1->setAxisCaption(2, platform::FromCp1252(daq::SignalUnitName(
                                    setup.Mode, graph::kSpectraWindow, setup.Reference, 0, 1, 1)));
    Data.BaseLineShown = core::kFalse;
  }
  core::SafeSetFocus(FalseText);
}

void GraphSP::getboundsbaseline(double& blxmin, double& blxmax) {
  // The bounds are found as 32-bit integers and then widened, so the caller receives whole numbers
  // in its doubles.
  std::int32_t first = 0, last = 0;
  BoundsOfSpectrum(Data.BaseLineX, Data.BaseLineCount, first, last);
  blxmin = first;
  blxmax = last;
}

void GraphSP::bUpdateVMData() {
  const data::PlotSet& set = state_.Plots;
  // Does not test whether the voltmeter is active; the handler of the motion signal does that
  // before calling.
  const double wavelength =
      instruments_.spectrometers().position().wavelength(ScannedMonochromator());
  daq::gMeterBaseLineValue =
      StoredValueAt(Data.BaseLineX, Data.BaseLineY, Data.BaseLineCount, wavelength, 0, 0);
  setBlankMeterValue();
  (void)set;
  // Sets the meter's flag to match the box, which may have been clicked while the voltmeter was
  // not active.
  daq::gMeterSubtractBlank = SubstractBlank->isChecked() ? core::kTrue : core::kFalse;
}

}  // namespace spectra
