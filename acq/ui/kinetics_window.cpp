/*
 * Builds the kinetics window and ties its menus, control panel, graph events and keys to the
 * acquisition object and to the plots in state_. The constructor works in dependency order:
 * acquisition, menus, panel, connections, then Form_Load, which sets controls the earlier steps
 * made. The window and the acquisition work on the same Kinetics record and state_, so panel
 * handlers and a run see the same data. Settings pass between windows through globals: activation
 * and unload publish the acquisition's set-up in gScopeSettings, and the option boxes are read
 * from gScopeFormParam at load and put back at unload.
 */
#include "acq/ui/kinetics_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "acq/daq_names.h"
#include "cond/cond_settings.h"
#include "cond/cond_state.h"
#include "cond/ptx2lib_link.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/acq_settings_file.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/kinetics_views.h"
#include "data/data_state.h"
#include "data/savable_slots.h"
#include "graph/main_controls.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/common_menus.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_init.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/window_activation.h"
#include "graph/ui/window_keys.h"
#include "graph/unsaved_data.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "platform/text_codec.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_startup.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace acq {

namespace {

constexpr int kPanelWidth = 150;
constexpr float kEmptyFirstX = 0;
constexpr float kEmptyLastX = 1000;

// FormParam bits.
constexpr std::int16_t kAddAndShowBit = 16;
// The bits add up independently: a stored 48 is 16 + 32, so Add and Show and Single Shot come back
// ticked and Auto Add does not.
constexpr std::int16_t kSingleShotBit = 32;
constexpr std::int16_t kAutoAddBit = 64;

using graph::IsLetter;
using graph::kAltBit;
using graph::kCtrlBit;
using graph::kShiftBit;

void Press(QAbstractButton* button) {
  graph::PressIfEnabled(button);
}

using graph::Named;

}  // namespace

// ----- Registration ----------------------------------------------------------------------------

void RegisterKineticsWindow(KineticsInstruments& instruments) {
  // Each window keeps using this same instruments object through references, so it must outlive
  // them all.
  graph::RegisterShownGraphWindow<Graph3>(graph::kKineticsWindow, instruments);
}

// ----- Construction ----------------------------------------------------------------------------

Graph3::Graph3(KineticsInstruments& instruments, QWidget* parent)
    : GraphWindowBase(graph::kKineticsWindow, parent), instruments_(instruments) {
  setObjectName(QStringLiteral("Graph3"));
  resize(900, 600);
  // Made before the menus and the panel, since Timer1 and the later connections rely on it. It is
  // handed Kinetics and state_ themselves, not copies.
  Acquisition = new KineticsRun(instruments, Kinetics, state_, this);
  // Capturing the parameter by reference is sound after the constructor returns, because it is
  // itself a reference: the lambda reaches the caller's object, which has to live as long as the
  // acquisition.
  Acquisition->prepareDetectors = [&instruments](double samplePeriod) {
    instruments.prepareKineticsDetectors(samplePeriod);
  };
  // Borrowed from the acquisition: the window stops this timer at unload but must not delete it,
  // nor use it once Acquisition is gone.
  Timer1 = &Acquisition->protocolTimer();
  buildMenus();
  buildControlPanel();
  connectGraphEvents();
  connectRun();
  installKeyPreview(this);
  // Comes last because it ticks boxes that buildControlPanel creates, and their toggled handlers
  // must already be connected.
  Form_Load();
}

// The run goes first: it works on the window's acquisition record.
Graph3::~Graph3() {
  // Deleted by hand because Qt's own clean-up of children runs in the QObject base destructor,
  // when the members of Graph3 have already been destroyed.
  delete Acquisition;
}

void Graph3::buildMenus() {
  using graph::MenuPlace;
  Menus = graph::BuildGraphMenuBar(*this,
                                   {graph::Rename(MenuPlace::Kinetics, "mkinetics"),
                                    graph::Recaption(MenuPlace::Kinetics, "&Transient Recorder")});

  connectDisplayCommands();
  // The window's own commands.
  connect(Menus.mAnalysis, &QAction::triggered, this, &Graph3::mAnalysis_Click);
  connect(Menus.ImageCopy, &QAction::triggered, this, &Graph3::ImageCopy_Click);
  connect(Menus.ImageSave, &QAction::triggered, this, &Graph3::ImageSave_Click);
  // The lambda uses nothing of the window; passing it as context makes Qt drop the connection when
  // the window is destroyed.
  connect(Menus.mZel250, &QAction::triggered, this,
          [] { graph::ShowMainDialog(graph::MainDialog::Zel250Window); });
  graph::ConnectWindowMenuItems(*this);
}

void Graph3::buildControlPanel() {
  QVBoxLayout* panel = controlPanelColumn(kPanelWidth);

  ScopeFrame = Named(new QGroupBox(QStringLiteral("Scope"), ControlPanel), "ScopeFrame");
  auto* scope = new QVBoxLayout(ScopeFrame);
  brun = Named(new QPushButton(QStringLiteral("Run"), ScopeFrame), "brun");
  bstopnow = Named(new QPushButton(QStringLiteral("Now"), ScopeFrame), "bstopnow");
  bstopend = Named(new QPushButton(QStringLiteral("End"), ScopeFrame), "bstopend");
  cSingleShot = Named(new QCheckBox(QStringLiteral("Single Shot"), ScopeFrame), "cSingleShot");
  AcqState = Named(new QLabel(ScopeFrame), "AcqState");
  // Both stop buttons start disabled and brun_Click enables them. The state of bstopnow also
  // serves as a guard: EndKineticsAcquisition returns at once while it is disabled, so ending a
  // run twice does nothing the second time.
  bstopnow->setEnabled(false);
  bstopend->setEnabled(false);
  // The element type is spelled out because the list mixes buttons, a check box and a label, from
  // which the loop could not deduce a common type.
  for (QWidget* w :
       std::initializer_list<QWidget*>{brun, bstopnow, bstopend, cSingleShot, AcqState}) {
    scope->addWidget(w);
  }
  panel->addWidget(ScopeFrame);

  AverageFrame = Named(new QGroupBox(QStringLiteral("Average"), ControlPanel), "AverageFrame");
  auto* average = new QVBoxLayout(AverageFrame);
  Checkautoavg = Named(new QCheckBox(QStringLiteral("Auto Add"), AverageFrame), "Checkautoavg");
  CheckAddShow = Named(new QCheckBox(QStringLiteral("Add and Show"), AverageFrame), "CheckAddShow");
  AddToAverage = Named(new QPushButton(QStringLiteral("&Add"), AverageFrame), "AddToAverage");
  ShowHideAverage = Named(new QPushButton(QStringLiteral("Show"), AverageFrame), "ShowHideAverage");
  ClearAverage = Named(new QPushButton(QStringLiteral("&Clear"), AverageFrame), "ClearAverage");
  AverageLabel = Named(new QLabel(QStringLiteral("Number : 0"), AverageFrame), "AverageLabel");
  for (QWidget* w : std::initializer_list<QWidget*>{Checkautoavg, CheckAddShow, AddToAverage,
                                                    ShowHideAverage, ClearAverage, AverageLabel}) {
    average->addWidget(w);
  }
  panel->addWidget(AverageFrame);

  fAutoRun = Named(new QGroupBox(QStringLiteral("AutoSave"), ControlPanel), "fAutoRun");
  auto* autoRun = new QVBoxLayout(fAutoRun);
  Checkaverage = Named(new QCheckBox(QStringLiteral("Average "), fAutoRun), "Checkaverage");
  Checktrace = Named(new QCheckBox(QStringLiteral("Traces"), fAutoRun), "Checktrace");
  bSavePlusSetup = Named(new QPushButton(QStringLiteral("Setup"), fAutoRun), "bSavePlusSetup");
  autoRun->addWidget(Checkaverage);
  autoRun->addWidget(Checktrace);
  autoRun->addWidget(bSavePlusSetup);
  panel->addWidget(fAutoRun);
  // The boxes and the Save + flags they stand for stay in step, whoever changes the box.
  connect(Checktrace, &QCheckBox::toggled, this,
          [](bool on) { data::gSavePlus.AutoSaveTraces = on ? core::kTrue : core::kFalse; });
  connect(Checkaverage, &QCheckBox::toggled, this,
          [](bool on) { data::gSavePlus.AutoSaveAverages = on ? core::kTrue : core::kFalse; });

  CommentsButton =
      Named(new QPushButton(QStringLiteral("Comments"), ControlPanel), "CommentsButton");
  Panels.CommentsButton = CommentsButton;
  panel->addWidget(CommentsButton);
  connect(CommentsButton, &QPushButton::clicked, this, &Graph3::ToggleComments);

  Frame1 = Named(new QGroupBox(QStringLiteral("Active files"), ControlPanel), "Frame1");
  auto* files = new QVBoxLayout(Frame1);
  for (graph::LegendLabel* label : graph::CreateLegendLabels(*Frame1, kScopeMaxChannels)) {
    // Filesname is indexed by the label's position, which ShowChannelNames counts from 1, while
    // Panels.Legend simply keeps the order of creation.
    Filesname[static_cast<std::size_t>(label->position())] = label;
    Panels.Legend.push_back(label);
    files->addWidget(label);
    connect(label, &graph::LegendLabel::clicked, this, &Graph3::Filesname_MouseDown);
  }
  // The two markers are children of the frame but are not added to its layout, so the layout never
  // places them; they stay hidden until they are shown explicitly.
  Curfile = Named(new QLabel(Frame1), "Curfile_1");
  Curfile2 = Named(new QLabel(Frame1), "Curfile_2");
  Curfile->hide();
  Curfile2->hide();
  Panels.Markers = {Curfile, Curfile2};
  panel->addWidget(Frame1);

  Framedcond = Named(new QGroupBox(QStringLiteral(" Display"), ControlPanel), "Framedcond");
  auto* display = new QVBoxLayout(Framedcond);
  OptionReIm = Named(new QRadioButton(QStringLiteral("ReZ/ImZ"), Framedcond), "OptionReIm");
  Optionny = Named(new QRadioButton(QStringLiteral("Nyquist"), Framedcond), "Optionny");
  // Radio buttons with the same parent exclude each other, so checking Nyquist here is enough to
  // give the pair a defined starting choice.
  Optionny->setChecked(true);
  display->addWidget(OptionReIm);
  display->addWidget(Optionny);
  // The protocols are the conductimeter's: their frame shows when it is the source of the runs.
  Framedcond->setVisible(KineticsSourceKind(instruments_.installation()) ==
                         KineticsSource::Kind::Conductimeter);
  Framedcond->setEnabled(false);
  panel->addWidget(Framedcond);
  // The stretch takes up the spare height, which keeps the frames packed at the top of the panel.
  panel->addStretch(1);

  // The averaging and saving commands, once both the menus and the panel exist.
  connectAverageCommands();
  connectSaveCommands();
  connectCondCommands();
}

void Graph3::connectGraphEvents() {
  graph::GraphWidget* g = CWGraph1;
  connect(g, &graph::GraphWidget::cursorMouseDown, this,
          [this](int button, int shift, double x, double y, int cursorIndex) {
            // The widget counts cursors from 0 and PlaceCursor from 1, so index 0 is passed as 1.
            // The cursor is handled before graphPress because graphPress then asks for the plot
            // under it.
            PlaceCursor(button, x, y, cursorIndex + 1);
            graphPress(shift, x, y);
          });
  auto press = [this](int button, int shift, double x, double y) {
    MoveCursor(button, x, y);
    graphPress(shift, x, y);
  };
  // A press beside the plots and a press on a plot take the same path; the plot signal only
  // carries two more numbers, which the second connection drops.
  connect(g, &graph::GraphWidget::plotAreaMouseDown, this, press);
  connect(
      g, &graph::GraphWidget::plotMouseDown, this,
      [press](int button, int shift, double x, double y, int, int) { press(button, shift, x, y); });
  // The plot area, a plot and a cursor each report movement by their own signal. All three lead
  // here, so the readout and the stored pointer position keep up whatever lies under the mouse.
  auto move = [this](double x, double y) {
    ShowCursorReadout(x, y);
    state_.MouseX = x;
    state_.MouseY = y;
  };
  connect(g, &graph::GraphWidget::plotAreaMouseMove, this,
          [move](int, int, double x, double y) { move(x, y); });
  connect(g, &graph::GraphWidget::plotMouseMove, this,
          [move](int, int, double x, double y, int, int) { move(x, y); });
  connect(g, &graph::GraphWidget::cursorMouseMove, this,
          [move](int, int, double x, double y, int) { move(x, y); });
}

// After a press on the graph: the plot under the measuring cursor becomes the active one (with
// Shift the second), on the ten slots as stored; a press beside every plot drops the second.
void Graph3::graphPress(int shift, double x, double y) {
  state_.MouseX = x;
  state_.MouseY = y;
  // FindCursorSample returns 0 in this window, which fails the test for a position of at least 1,
  // so each press goes on to SelectActivePlot with position 0.
  const std::int16_t position = FindCursorSample();
  const data::PlotSet& set = state_.Plots;
  // The range is checked before SlotOrder is indexed. A position whose slot is already active ends
  // the press, with or without Shift: if SlotOrder[2] is 5 and ActiveSlot is 5, position 2 changes
  // nothing and the second active plot stays.
  if (position >= 1 && position <= set.PlotCount &&
      set.SlotOrder[static_cast<std::size_t>(position)] == set.ActiveSlot) {
    return;
  }
  graph::SelectActivePlot(*this, position, shift);
}

// ----- Load --------------------------------------------------------------------------------------

void Graph3::Form_Load() {
  data::PlotSet& set = state_.Plots;
  // The window starts without plots and counts as saved, before the graph is initialised from this
  // state.
  set.PlotCount = 0;
  state_.DataSaved = core::kTrue;

  float firstX = kEmptyFirstX;
  float lastX = kEmptyLastX;
  graph::InitGraphWindow(*this, nullptr, firstX, lastX);
  spectro::PrepareAcquisitionWindow(instruments_.spectrometers(), instruments_.installation());

  set.XUnit = "s";
  set.XMilli = 0;
  set.YMilli = 0;

  InitDMA(0);

  CheckAddShow->setChecked((gScopeFormParam & kAddAndShowBit) != 0);
  cSingleShot->setChecked((gScopeFormParam & kSingleShotBit) != 0);
  Checkautoavg->setChecked((gScopeFormParam & kAutoAddBit) != 0);

  // Both flags are read before either box is touched, because setChecked can fire toggled, whose
  // handler writes the flag back into gSavePlus.
  const bool traces = data::gSavePlus.AutoSaveTraces != 0;
  const bool averages = data::gSavePlus.AutoSaveAverages != 0;
  Checktrace->setChecked(traces);
  Checkaverage->setChecked(averages);
  data::gSavePlus.AverageNumber = -1;

  firstActivation_ = core::kTrue;
}

void Graph3::layoutWindow() {
  // isVisibleTo asks whether the bar would show if the window did. isVisible would be false until
  // the window itself is on screen, and a layout made before then would put the panel under the
  // menu bar. A hidden bar gives height 0, so the panel starts at the top edge.
  const int top = Menus.MenuBar->isVisibleTo(this) ? Menus.MenuBar->sizeHint().height() : 0;
  Menus.MenuBar->setGeometry(0, 0, width(), top);
  ControlPanel->move(0, top);
  GraphWindowBase::layoutWindow();
}

std::string Graph3::caption() const {
  return platform::ToCp1252(windowTitle());
}

// ----- Activation ----------------------------------------------------------------------------

void Graph3::Form_Activate() {
  // With several windows open, the global set-up has to follow the one that is active, so it is
  // replaced on every activation.
  gScopeSettings = Acquisition->setUp();
  // The run says whether the window acquires.
  const graph::GraphWindowState& s = state_;
  graph::ActivateGraphWindow(
      static_cast<graph::GraphWindowBase*>(this), windowMode(), s.WindowIndex, *CWGraph1, s.Plots,
      s.Plots.ActiveSlot, s.Plots.SecondSlot, s.Plots.PlotCount, FalseText,
      acquiring() ? core::kTrue : core::kFalse, s.DataSaved, s.View3D);
  if (spectro::gZel250Connected) ApplyAdaptorForKinetics();
  if (instruments_.installation().zel450) ApplyDetectorSetsForKinetics();
  // Done once per window: later activations leave the millivolt check as it then stands.
  if (firstActivation_) {
    graph::CallMainWindow("graph::gMainWindowHooks.setMillivoltCheck",
                          graph::gMainWindowHooks.setMillivoltCheck, core::kTrue);
    firstActivation_ = core::kFalse;
  }
}

// ----- Keys --------------------------------------------------------------------------------------

void Graph3::installKeyPreview(QWidget* widget) {
  graph::KeyPreview::Install(this, widget);
}

bool Graph3::eventFilter(QObject* watched, QEvent* event) {
  // A true result consumes the event, so the widget that has the focus does not receive that key.
  if (keys_.Filter(watched, event,
                   [this](int code, int shift) { return Form_KeyDown(code, shift); })) {
    return true;
  }
  // Events of the window itself go straight on to its normal handling; only those of other watched
  // objects are offered to the base class.
  if (watched == this) return false;
  return GraphWindowBase::eventFilter(watched, event);
}

bool Graph3::Form_KeyDown(int KeyCode, int Shift) {
  // Ctrl+Alt+S: the advanced gain and offset set-up, and nothing else.
  if (Shift == (kCtrlBit | kAltBit) && IsLetter(KeyCode, 'S')) {
    ShowSpecialSetup();
    return true;
  }
  // Ctrl alone: the buttons of the control panel.
  if (Shift == kCtrlBit) {
    // The modifiers are compared for equality, so Ctrl+Shift+R matches neither branch and starts
    // nothing here.
    if (IsLetter(KeyCode, 'R')) {
      Press(brun);
    } else if (IsLetter(KeyCode, 'N')) {
      Press(bstopnow);
    } else if (IsLetter(KeyCode, 'E')) {
      Press(bstopend);
    } else if (IsLetter(KeyCode, 'A')) {
      Press(AddToAverage);
    } else if (IsLetter(KeyCode, 'S') || IsLetter(KeyCode, 'H')) {
      Press(ShowHideAverage);
    } else if (IsLetter(KeyCode, 'C')) {
      Press(ClearAverage);
    }
  }
  // R alone in shot mode fires a shot, as the stopped-flow Run does, while Run can be used.
  ucn::ShotController* shots = instruments_.shotController();
  // The tests run from left to right, so the controller is used only after it is known to be
  // non-null; without one, R alone goes to the shared graph keys.
  if (Shift == 0 && shots && shots->shotModeOn() && IsLetter(KeyCode, 'R') &&
      shots->runEnabled()) {
    shots->requestShot();
  }
  // The shared graph keys.
  HandleGraphKeys(KeyCode, Shift);
  // Only Ctrl+Alt+S is consumed. A key that pressed a button or fired a shot has also been through
  // HandleGraphKeys, and still reaches the focused widget.
  return false;
}

// ----- Legend ------------------------------------------------------------------------------------

// The view is held by the caption of ShowHideAverage, and nowhere else.
bool Graph3::averagesShown() const {
  // The ampersand of a shortcut is removed before comparing, so "&Hide" and "Hide" both mean that
  // the averages are shown, while the initial "Show" means the curves are. Rewording the caption
  // would break this test, and brun_Click relies on it to leave the average view before a run.
  QString text = ShowHideAverage->text();
  text.remove(QLatin1Char('&'));
  return text == QLatin1String("Hide");
}

data::PlotSet Graph3::viewSlotSet() const {
  return ViewSlotSet(state_.Plots, averagesShown());
}

void Graph3::Filesname_MouseDown(int Index, int Shift) {
  if (!averagesShown()) {
    graph::SelectActivePlot(*this, Index, Shift);
    return;
  }
  // The average view is a separate set returned by value. The selection is made on this local
  // copy, so without takeBackView the new active and second slots would be lost on return.
  data::PlotSet view = viewSlotSet();
  graph::SelectActivePlot(Index, view.ActiveSlot, view.SecondSlot, *this, view, *CWGraph1, Shift,
                          view.YUnit, view.YMilli);
  takeBackView(view);
}

// ----- Closing -----------------------------------------------------------------------------------

std::optional<platform::MsgRequest> Graph3::closeRefusal(std::int16_t reason) const {
  // The impedance window closed by itself (its close box or menu, or from code), not with the
  // program nor for a new set-up.
  const bool windowOnly =
      instruments_.kineticsSource().kind() == KineticsSource::Kind::Conductimeter &&
      (reason == graph::kCloseBoxAction || reason == graph::kUnloadFromCodeAction);
  return StillAcquiringRefusal(Acquisition->measuring(), caption(), windowOnly);
}

void Graph3::Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) {
  // A refusal comes before the question about unsaved curves, so the user is not asked to save for
  // a window that stays open.
  if (refusesToClose(UnloadMode)) {
    Cancel = core::kTrue;
    return;
  }
  const data::PlotSet& set = state_.Plots;
  std::vector<std::int16_t> savable;
  std::int16_t count = 0;
  // One element more than the number of slots, because slots are numbered from 1.
  std::array<std::int32_t, data::kMaxSlots + 1> pointCounts{};
  data::ListSavableSlots(set, savable, count, pointCounts);
  confirmUnsavedCurves(Cancel, UnloadMode, savable, count, state_.DataSaved, set.ActiveSlot);
}

void Graph3::Form_Unload() {
  gScopeSettings = Acquisition->setUp();
  // Stopped before the rest is taken down, so that no protocol tick reaches a window that is
  // closing.
  Timer1->stop();
  GraphWindowBase::Form_Unload();

  // The word is rebuilt from the three boxes alone, so any other bit it held is cleared. Auto Add
  // and Add and Show ticked without Single Shot give 64 + 16 = 80.
  gScopeFormParam = static_cast<std::int16_t>((CheckAddShow->isChecked() ? kAddAndShowBit : 0) +
                                              (cSingleShot->isChecked() ? kSingleShotBit : 0) +
                                              (Checkautoavg->isChecked() ? kAutoAddBit : 0));
  // WriteScopeSettings takes no arguments, so the globals are brought up to date above before it
  // is called. With two kinetics windows open, closing the first changes only the globals.
  if (graph::NoWindowOfModeOpen(graph::kKineticsWindow)) WriteScopeSettings();

  if (KineticsSourceKind(instruments_.installation()) == KineticsSource::Kind::Conductimeter) {
    // The potentiostat is disconnected only when connected, but the conductimetry settings are
    // saved either way.
    if (cond::gConductimeterConnected) cond::DisconnectPotentiostat();
    cond::SaveConductimetrySettings();
  }
  if (!instruments_.installation().boardPresent) {
    graph::CallMainWindow("graph::gMainWindowHooks.deactivateVoltmeter",
                          graph::gMainWindowHooks.deactivateVoltmeter);
  }
}

// ----- Operations of the acquisition road --------------------------------------------------------

void Graph3::EnableAverageControls(bool enabled, bool addEnabled) {
  // Clear and Show need an average to work on: with AverageCount 0 they stay disabled even when
  // enabled is true. Add has its own argument because stopping a run by hand brings the frame back
  // without allowing an addition.
  const bool averaged = Kinetics.AverageCount > 0;
  AverageFrame->setEnabled(enabled);
  AverageLabel->setEnabled(enabled);
  Menus.mFile->menuAction()->setEnabled(enabled);
  AddToAverage->setEnabled(addEnabled);
  ClearAverage->setEnabled(enabled && averaged);
  ShowHideAverage->setEnabled(enabled && averaged);
  Menus.mExit->setEnabled(!enabled);
}

void Graph3::EnableKineticsSaveMenus(bool enabled) {
  Menus.mSave->setEnabled(enabled);
  Menus.mSaveAs->setEnabled(enabled);
  Menus.mSavePlus->setEnabled(enabled);
  // The main window's Save + button is switched together with the menu items, so both offer the
  // same commands.
  graph::Controls().setButtonEnabled(graph::MainButton::SavePlus, enabled);
}

void Graph3::ShowChannelNames() {
  const ScopeSettings& s = Kinetics.ScopeCopy;
  const data::PlotSet& set = state_.Plots;
  // Labels go by position and names by channel: with Channels[2] equal to 3, the second label
  // shows the file name of slot 3. The clamp keeps a count outside 0 to kScopeMaxChannels from
  // running past the label array.
  for (int i = 1; i <= std::clamp<int>(s.ChannelCount, 0, kScopeMaxChannels); ++i) {
    const int c = s.Channels[static_cast<std::size_t>(i)];
    QLabel* label = Filesname[static_cast<std::size_t>(i)];
    // A channel outside the slots, or a missing label, is passed over, which leaves that label's
    // previous text in place.
    if (c < 1 || c > kScopeMaxChannels || !label) continue;
    label->setText(platform::ShownText(set.Slot[static_cast<std::size_t>(c)].FileName));
  }
}

// ----- Recent files ------------------------------------------------------------------------------

void Graph3::setLastFileItem(int index, const std::string& caption, bool visible) {
  graph::SetRecentFileItem(Menus.mLastFile, index, caption, visible);
}

void Graph3::setLastFileSeparatorVisible(bool visible) {
  Menus.m2->setVisible(visible);
}

}  // namespace acq
