// The scan-kinetic window: construction, menus, life cycle, keys, the reference display and the
// display commands. The run is in scan_kinetic_window_run.cpp.

#include "scankin/ui/scan_kinetic_window.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/ui/dialog_helpers.h"
#include "daq/acq_settings_file.h"
#include "daq/daq_state.h"
#include "daq/kinetics_setup.h"
#include "daq/ui/special_setup.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "data/savable_slots.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/plot_transfer.h"
#include "graph/save_dispatch.h"
#include "graph/ui/autoscale.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/common_menus.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_init.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/measuring_cursor.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slot_plots.h"
#include "graph/ui/window_activation.h"
#include "graph/ui/window_keys.h"
#include "graph/ui/window_menus.h"
#include "graph/ui/window_save_view.h"
#include "graph/unsaved_data.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "platform/beep.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"
#include "scankin/scan_setup.h"
#include "scankin/scankin_settings_file.h"
#include "scankin/scankin_state.h"
#include "spectro/dek_sets.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/spectrometer_startup.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace scankin {

namespace {

constexpr int kPanelWidth = 190;
constexpr int kReferencePlot = 1;  // graph plot of the reference spectrum
// The bits that eventFilter packs into the Shift argument of Form_KeyDown. They add up for
// combined keys: Ctrl+Alt gives 2 | 4 = 6, and Form_KeyDown compares the whole sum, so an extra
// modifier makes a shortcut fail to match.
constexpr int kShiftBit = 1;
constexpr int kCtrlBit = 2;
constexpr int kAltBit = 4;

using graph::Named;

// Compares the four limits exactly, with no tolerance, so the smallest change of one limit counts
// as a new range. bChgeScale uses it to tell whether a scale command changed anything.
bool SameRange(const data::AxisRange& a, const data::AxisRange& b) {
  return a.XMin == b.XMin && a.XMax == b.XMax && a.YMin == b.YMin && a.YMax == b.YMax;
}

// core::ShownNumber gives its text in code page 1252, so it must be decoded before Qt shows it.
// caption() converts the other way for the message boxes.
QString Shown(float v) {
  return platform::FromCp1252(core::ShownNumber(v));
}

// The window's traces as the save roads see them: its own plot set.
class GkSaveWindow : public graph::WindowSaveView {
 public:
  // The view holds the window by reference and must not outlive it. The save commands below build
  // one on the stack for each save.
  explicit GkSaveWindow(Graphgk& w) : WindowSaveView(w), window_(w) {}
  // Hands out the live set and not a copy, so whatever a save changes in the traces is changed in
  // the window itself.
  data::PlotSet& saveTraces() override { return window_.state().Plots; }
  void refreshSavedLegend() override { graph::RefreshPlotLegend(window_); }

 private:
  Graphgk& window_;
};

}  // namespace

// ----- Registration ----------------------------------------------------------------------------

void RegisterScanKineticWindow(daq::ModeInstruments& instruments) {
  graph::RegisterShownGraphWindow<Graphgk>(graph::kGlobalModeWindow, instruments);
}

// ----- Construction ----------------------------------------------------------------------------

Graphgk::Graphgk(daq::ModeInstruments& instruments, QWidget* parent)
    : GraphWindowBase(graph::kGlobalModeWindow, parent), instruments_(instruments) {
  // The order of the calls below matters. connectCommands needs the menus and controls to exist,
  // connectRun creates Acquisition, and Form_Load comes last because its InitDMA uses the menus,
  // the limit boxes and, through Form_QueryUnload, the window's closing checks. closeRefusal and
  // acquiring() dereference Acquisition without a null test.
  setObjectName(QStringLiteral("Graphgk"));
  resize(700, 557);
  buildMenus();
  buildControlPanel();
  connectCommands();
  connectRun();
  installEventFilter(this);
  // A key press goes to the child that has the focus, so each child needs the filter for the
  // window's shortcuts to work there. This loop reaches the children that exist now; a widget
  // created later is not covered by it.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  Form_Load();
}

Graphgk::~Graphgk() {
  // The run goes first: its end stops what it started while all it works on still stands.
  delete std::exchange(Acquisition, nullptr);
}

std::string Graphgk::caption() const {
  return platform::ToCp1252(windowTitle());
}

void Graphgk::buildMenus() {
  using graph::kCheckable;
  using graph::kDisabled;
  using graph::kHidden;
  using graph::MenuPlace;
  // The list holds edits to a common menu layout, not whole menus. OwnMenu opens a menu and stores
  // it in mAboutMenu, which has no initial value in the class; the MenuEnd placed after About
  // closes it, so these two entries belong together.
  Menus = graph::BuildGraphMenuBar(
      *this,
      {graph::SetState(MenuPlace::Add, kDisabled), graph::Rename(MenuPlace::TmpSeparator, "m2"),
       graph::InsertAfter(MenuPlace::Simul, {graph::OwnSeparator("m3")}),
       graph::SetState(MenuPlace::PrintGraphOption, kHidden | kDisabled),
       graph::Drop(MenuPlace::RecentFiles), graph::Rename(MenuPlace::ExitSeparator, "m4"),
       graph::SetState(MenuPlace::Diode, kHidden | kDisabled),
       graph::SetState(MenuPlace::Analysis, kDisabled),
       graph::Rename(MenuPlace::Options, "mOptions"),
       graph::SetState(MenuPlace::ZeroAxis, kCheckable),
       graph::MoveAfter(MenuPlace::EditGraphArea, MenuPlace::SelectedFilesEnd),
       graph::SetState(MenuPlace::EditGraphArea, kHidden | kDisabled),
       graph::Drop(MenuPlace::WindowsSeparator),
       // About is a menu of its own here.
       graph::InsertAfter(MenuPlace::WindowsEnd,
                          {graph::OwnMenu(mAboutMenu, "mAboutMenu", "&About")}),
       graph::InsertAfter(MenuPlace::About, {graph::MenuEnd()})});
}

void Graphgk::buildControlPanel() {
  QVBoxLayout* panel = controlPanelColumn(kPanelWidth);

  ScopeFrame = Named(new QGroupBox(QStringLiteral("Global shot"), ControlPanel), "ScopeFrame");
  auto* scope = new QVBoxLayout(ScopeFrame);
  brun = Named(new QPushButton(QStringLiteral("Start"), ScopeFrame), "brun");
  bstopnow = Named(new QPushButton(QStringLiteral("Stop"), ScopeFrame), "bstopnow");
  // Stop is usable only during a run: showRunState enables it when the run leaves Idle and
  // showRunAtRest disables it again.
  bstopnow->setEnabled(false);
  AcqState = Named(new QLabel(ScopeFrame), "AcqState");
  AcqState->setAlignment(Qt::AlignCenter);
  AcqState->setStyleSheet(QStringLiteral("color: red"));
  for (QWidget* w : std::initializer_list<QWidget*>{brun, bstopnow, AcqState}) scope->addWidget(w);
  panel->addWidget(ScopeFrame);

  Framebase = Named(new QGroupBox(QStringLiteral("Reference spectrum"), ControlPanel), "Framebase");
  auto* base = new QVBoxLayout(Framebase);
  ShowHideRef = Named(new QPushButton(QStringLiteral("Show"), Framebase), "ShowHideRef");
  ShowHideRef->setToolTip(QStringLiteral("Shortcut : Ctrl + H"));
  // Stays disabled until ReferenceAvailable() says there is a spectrum to show, which Form_Load
  // and bSetup test.
  ShowHideRef->setEnabled(false);
  base->addWidget(ShowHideRef);
  panel->addWidget(Framebase);

  Framestatus = Named(new QGroupBox(QStringLiteral("Status"), ControlPanel), "Framestatus");
  auto* status = new QVBoxLayout(Framestatus);
  auto add = [&](const char* caption) {
    status->addWidget(new QLabel(QString::fromUtf8(caption), Framestatus));
  };
  // Makes a read-out label that later code fills by member; yellow marks the ones that progress
  // updates during a run. The headings made by add are never changed, so no pointer to them is
  // kept.
  auto value = [&](const char* name, bool yellow) {
    auto* l = Named(new QLabel(Framestatus), name);
    if (yellow) l->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 192)"));
    status->addWidget(l);
    return l;
  };
  add("Scan");
  Labelcurscan = value("Labelcurscan", false);
  Labelcurstep = value("Labelcurstep", false);
  add("Wavelength :");
  Labelcurwave = value("Labelcurwave", true);
  add("Average : ");
  Labelcuravg = value("Labelcuravg", true);
  add("Shots :");
  Labelshots = value("Labelshots", true);
  panel->addWidget(Framestatus);

  CommentsButton =
      Named(new QPushButton(QStringLiteral("Comments"), ControlPanel), "CommentsButton");
  Panels.CommentsButton = CommentsButton;
  CommentsButton->setToolTip(QStringLiteral("Shortcut : Alt + M"));
  panel->addWidget(CommentsButton);

  fAutoRun = Named(new QGroupBox(QStringLiteral("AutoSave"), ControlPanel), "fAutoRun");
  auto* autoRun = new QVBoxLayout(fAutoRun);
  Checktrace = Named(new QCheckBox(QStringLiteral("Traces"), fAutoRun), "Checktrace");
  bSavePlusSetup = Named(new QPushButton(QStringLiteral("Setup"), fAutoRun), "bSavePlusSetup");
  autoRun->addWidget(Checktrace);
  autoRun->addWidget(bSavePlusSetup);
  panel->addWidget(fAutoRun);

  auto* files = new QVBoxLayout;
  for (graph::LegendLabel* label :
       graph::CreateLegendLabels(*ControlPanel, spectro::kScopeMaxChannels)) {
    // The label's own position is the index, not its order of creation. The array has
    // kScopeMaxChannels + 1 elements, so a position may run up to kScopeMaxChannels itself.
    FilesName[static_cast<std::size_t>(label->position())] = label;
    Panels.Legend.push_back(label);
    files->addWidget(label);
  }
  panel->addLayout(files);
  panel->addStretch(1);
}

void Graphgk::connectCommands() {
  graph::ConnectCommonMenuItems(*this, GridOn);
  connect(brun, &QPushButton::clicked, this, &Graphgk::brun_Click);
  connect(bstopnow, &QPushButton::clicked, this, &Graphgk::bstopnow_Click);
  connect(ShowHideRef, &QPushButton::clicked, this, &Graphgk::ShowHideRef_Click);
  // toggled also fires when code changes the box, so the setChecked in Form_Load passes through
  // here. That does no harm, since it writes back the state just read from the same setting.
  connect(Checktrace, &QCheckBox::toggled, this,
          [](bool on) { data::gSavePlus.AutoSaveTraces = on ? core::kTrue : core::kFalse; });
  connect(CommentsButton, &QPushButton::clicked, this, [this] {
    const data::PlotSet& set = state_.Plots;
    graph::ToggleCommentsWindow(set.ActiveSlot, set.PlotCount, set, FalseText);
  });
  connect(bSavePlusSetup, &QPushButton::clicked, this, [this] {
    core::SafeSetFocus(FalseText);
    data::ShowSavePlusSetup();
  });

  connect(Menus.mSave, &QAction::triggered, this, [this] {
    GkSaveWindow view(*this);
    graph::SaveActiveTrace(view);
  });
  connect(Menus.mSaveAs, &QAction::triggered, this, [this] {
    GkSaveWindow view(*this);
    graph::ShowSaveAsDialog(view);
  });
  connect(Menus.mSavePlus, &QAction::triggered, this, &Graphgk::SavePlus);
  connect(Menus.mSimul, &QAction::triggered, this, [this] {
    // The opener record carries the unit and the kind of window to the simulation dialog, so it
    // must be filled before the dialog is shown.
    fit::gSimulationOpener.YUnit = state_.Plots.YUnit;
    fit::gSimulationOpener.WindowMode = graph::kGlobalModeWindow;
    graph::ShowMainDialog(graph::MainDialog::Simulation);
  });
  connect(Menus.mPrintGraph, &QAction::triggered, this, [this] {
    graph::PrintSources sources;
    sources.Grid = GridOn != 0;
    sources.Plots = &state_.Plots;
    graph::PrintGraphWindow(graph::gPrintOptions, *this, sources);
  });

  connect(Menus.mZel250, &QAction::triggered, this,
          [] { graph::ShowMainDialog(graph::MainDialog::Zel250Window); });
  connect(Menus.mAnalysis, &QAction::triggered, this, &Graphgk::mAnalysis_Click);

  // The graph: cursor placement and read-outs.
  graph::GraphWidget* g = CWGraph1;
  // Selects the trace under the cursor after a press, unless it is the active one already. With
  // SlotOrder[1] = 3, SlotOrder[2] = 1, PlotCount 2 and ActiveSlot 3, position 1 returns at once
  // and position 2 goes on to SelectActivePlot. The range test comes first because position
  // indexes SlotOrder; a position outside 1 .. PlotCount is left to SelectActivePlot.
  auto pressed = [this](int shift) {
    const std::int16_t position =
        graph::FindCursorSample(*CWGraph1, state_.CursorIndex, state_.Plots);
    const data::PlotSet& set = state_.Plots;
    if (position >= 1 && position <= set.PlotCount &&
        set.SlotOrder[static_cast<std::size_t>(position)] == set.ActiveSlot) {
      return;
    }
    graph::SelectActivePlot(*this, position, shift);
  };
  // The cursor is placed before pressed runs, because pressed looks up the sample at which the
  // cursor now stands. selected and lines start from zero at each press and their results are
  // dropped, so this window keeps no vertical line between presses.
  connect(g, &graph::GraphWidget::cursorMouseDown, this,
          [this, pressed](int button, int shift, double x, double y, int cursorIndex) {
            std::int16_t selected = 0;
            graph::VertLinePositions lines{};
            graph::PlaceCursorOrVertLine(*this, *CWGraph1, button, x, y, cursorIndex + 1, 0,
                                         selected, lines, state_.ReferenceX, state_.ReferenceY);
            pressed(shift);
          });
  // One handler serves a press on the empty plot area and a press on a curve. The curve's signal
  // carries two more integers, which the lambda below drops.
  auto press = [this, pressed](int button, int shift, double x, double y) {
    std::int16_t selected = 0;
    graph::VertLinePositions lines{};
    graph::MoveCursorOrVertLine(*this, *CWGraph1, button, x, y, 0, selected, lines,
                                state_.ReferenceX, state_.ReferenceY);
    pressed(shift);
  };
  connect(g, &graph::GraphWidget::plotAreaMouseDown, this, press);
  connect(
      g, &graph::GraphWidget::plotMouseDown, this,
      [press](int button, int shift, double x, double y, int, int) { press(button, shift, x, y); });
  auto move = [this](double x, double y) {
    graph::ShowCursorReadout(x, y, state_.ReferenceX, state_.ReferenceY);
  };
  connect(g, &graph::GraphWidget::plotAreaMouseMove, this,
          [move](int, int, double x, double y) { move(x, y); });
  connect(g, &graph::GraphWidget::plotMouseMove, this,
          [move](int, int, double x, double y, int, int) { move(x, y); });
}

void Graphgk::layoutWindow() {
  // isVisibleTo answers whether the bar would show once the window does, so the height is right
  // even before the window is on screen, where isVisible would be false. A hidden bar gives 0 and
  // the control panel moves up to the top edge.
  const int top = Menus.MenuBar->isVisibleTo(this) ? Menus.MenuBar->sizeHint().height() : 0;
  Menus.MenuBar->setGeometry(0, 0, width(), top);
  ControlPanel->move(0, top);
  GraphWindowBase::layoutWindow();
}

// ----- Load ------------------------------------------------------------------------------------

void Graphgk::Form_Load() {
  // An empty set marked as saved must stand before InitDMA runs, because InitDMA first puts the
  // same question about unsaved curves as closing does.
  data::PlotSet& set = state_.Plots;
  set.PlotCount = 0;
  state_.DataSaved = core::kTrue;

  // A provisional time axis for the empty graph. InitDMA below replaces it with 0 to the total
  // acquisition time of the set-up.
  float firstX = 0;
  float lastX = 1000;
  graph::InitGraphWindow(*this, nullptr, firstX, lastX);
  spectro::PrepareAcquisitionWindow(instruments_.spectrometers(), instruments_.installation());
  InstanceIndex = state_.WindowIndex;
  set.XUnit = "s";
  set.XMilli = 0;
  set.YMilli = 0;

  // Any argument but 1 takes the road that asks about unsaved work first. The set-up itself comes
  // from daq::gScopeSettings, which InitDMA copies into WindowSetup.
  InitDMA(0);
  // A scan from the profile that would divide by zero or overflow the counts is not used.
  SanitizeGlobalModeSettings(gGlobalModeSettings);
  // Channels count from 1 and inputs from 0, so signal channel 3 becomes input 2. Record_scan
  // passes this value to the reference recording.
  SignalInput = static_cast<std::int16_t>(
      spectro::GetZel450SignalChannel(instruments_.spectrometers().detectorSets()) - 1);
  ShowScanLabels(false);
  Checktrace->setChecked(data::gSavePlus.AutoSaveTraces != 0);
  ShowHideRef->setEnabled(ReferenceAvailable());
  ctrlKeyHeld_ = false;
  firstActivation_ = true;
}

// Writes the scan's settings on the status labels, at load and after each set-up. For 250 to 500
// it shows "250 nm - 500 nm" at load and "250 - 500 nm" after a set-up. The wavelength label is
// cleared at load only, so a set-up leaves the last wavelength standing.
void Graphgk::ShowScanLabels(bool afterSetup) {
  const GlobalModeSettings& g = gGlobalModeSettings;
  Labelcurscan->setText(afterSetup
                            ? Shown(g.LowScanWave) + " - " + Shown(g.HighScanWave) + " nm"
                            : Shown(g.LowScanWave) + " nm - " + Shown(g.HighScanWave) + " nm");
  Labelcurstep->setText("Step : " + Shown(g.StepScanWave) + " nm");
  if (!afterSetup) Labelcurwave->clear();
  Labelcuravg->setText(QString::number(g.NbScanAverage));
  // Not only a label: the run's progress handler shows this member as the total in "shot/total",
  // so the labels must be refreshed whenever the scan settings change.
  TotalShots = TotalShotsOf(g);
  Labelshots->setText(QString::number(TotalShots));
}

// ----- Activation and closing ------------------------------------------------------------------

void Graphgk::Form_Activate() {
  // daq::gScopeSettings is shared, while WindowSetup is this window's own copy. The window that
  // becomes active puts its copy there, so code working on the shared settings finds the set-up of
  // the window in front. InitDMA copies in the other direction.
  daq::gScopeSettings = WindowSetup;
  // The run says whether the window acquires.
  const graph::GraphWindowState& s = state_;
  graph::ActivateGraphWindow(static_cast<graph::GraphWindowBase*>(this), windowMode(),
                             s.WindowIndex, *CWGraph1, s.Plots, s.Plots.ActiveSlot,
                             s.Plots.SecondSlot, s.Plots.PlotCount, FalseText,
                             acquiring() ? core::kTrue : core::kFalse, s.DataSaved, s.View3D);
  if (instruments_.installation().zel450) {
    std::int16_t derive = core::kTrue, setAuto1 = core::kFalse, auto1 = core::kFalse,
                 hv1 = core::kTrue, setAuto2 = core::kFalse, auto2 = core::kFalse,
                 hv2 = core::kTrue;
    instruments_.spectrometers().ApplyDetectorSettings(windowMode(), derive, setAuto1, auto1, hv1,
                                                       setAuto2, auto2, hv2);
  }
  // The millivolt option is switched on once, at the first activation after load. Later
  // activations leave it as it then stands.
  if (firstActivation_) {
    graph::CallMainWindow("graph::gMainWindowHooks.setMillivoltCheck",
                          graph::gMainWindowHooks.setMillivoltCheck, core::kTrue);
    firstActivation_ = false;
  }
}

std::optional<platform::MsgRequest> Graphgk::closeRefusal(std::int16_t) const {
  // active() covers a reference recording as well as a scan, so the window refuses to close during
  // either. The reason passed in makes no difference here.
  return daq::StillAcquiringRefusal(Acquisition->active(), caption());
}

// Asks in two steps whether the window's work may go: a running acquisition refuses outright, and
// otherwise the user is asked about curves not yet saved. InitDMA calls this too, with
// graph::kNewSetupAction, so a new set-up obeys the same rules as closing. A caller must start
// with Cancel false and stop when it comes back true.
void Graphgk::Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) {
  if (refusesToClose(UnloadMode)) {
    Cancel = core::kTrue;
    return;
  }
  const data::PlotSet& set = state_.Plots;
  std::vector<std::int16_t> savable;
  std::int16_t count = 0;
  std::array<std::int32_t, data::kMaxSlots + 1> pointCounts{};
  data::ListSavableSlots(set, savable, count, pointCounts);
  confirmUnsavedCurves(Cancel, UnloadMode, savable, count, state_.DataSaved, set.ActiveSlot);
}

void Graphgk::Form_Unload() {
  // WriteScopeSettings takes no argument and works from the shared settings, so this window's own
  // set-up must be put there first. Otherwise the set-up of another window could be the one
  // written.
  daq::gScopeSettings = WindowSetup;
  GraphWindowBase::Form_Unload();
  daq::gScopeFormParam = 0;
  daq::WriteScopeSettings();
  WriteGlobalModeSettings();
  if (!instruments_.installation().boardPresent)
    graph::CallMainWindow("graph::gMainWindowHooks.deactivateVoltmeter",
                          graph::gMainWindowHooks.deactivateVoltmeter);
}

// ----- Keys ------------------------------------------------------------------------------------

bool Graphgk::eventFilter(QObject* watched, QEvent* event) {
  // Returning true ends the key press here; returning false sends it on to the widget that has the
  // focus. The tests run from the box's own text shortcuts to the window's shortcuts and then to
  // stray Ctrl characters, and what none of them takes goes to the base class.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The text shortcuts typed into a box are the box's, before the window's keys.
    if (platform::IsShortcutOfTheBox(watched, *key)) return false;
    int shift = 0;
    if (key->modifiers() & Qt::ShiftModifier) shift |= kShiftBit;
    if (key->modifiers() & Qt::ControlModifier) shift |= kCtrlBit;
    if (key->modifiers() & Qt::AltModifier) shift |= kAltBit;
    if (Form_KeyDown(graph::KeyCodeOf(key->key()), shift)) return true;
    // A character typed with Ctrl held never reaches a text box.
    if (ctrlKeyHeld_ && !key->text().isEmpty() && key->key() != Qt::Key_Control) {
      ctrlKeyHeld_ = false;
      return true;
    }
  }
  return GraphWindowBase::eventFilter(watched, event);
}

bool Graphgk::Form_KeyDown(int KeyCode, int Shift) {
  // Tested before ctrlKeyHeld_ is updated, so this shortcut leaves that flag as it was. The
  // comparison is exact: with Shift held as well, the sum is 7 and the key falls through.
  if (Shift == (kCtrlBit | kAltBit) && KeyCode == 'S') {
    daq::ShowSpecial(this, instruments_.installation());
    return true;
  }
  ctrlKeyHeld_ = (Shift & kCtrlBit) != 0;
  if (Shift == kCtrlBit && KeyCode == 'R') {
    // Goes through the button, so the key obeys the same lock as the mouse. The key counts as
    // handled even when Start is disabled, and then nothing happens.
    if (brun->isEnabled()) brun->click();
    return true;
  }
  // The controller pointer may be null, so it is tested before use. In shot mode a plain R is
  // consumed even when no shot may be requested now; outside shot mode it goes on as an ordinary
  // character.
  ucn::ShotController* shots = instruments_.shotController();
  if (Shift == 0 && shots && shots->shotModeOn() && KeyCode == 'R') {
    if (shots->runEnabled()) shots->requestShot();
    return true;
  }
  return false;
}

// ----- Reference display -----------------------------------------------------------------------

void Graphgk::ShowHideRef_Click() {
  if (ReferenceShown) {
    HideReference();
  } else {
    ShowReference();
  }
}

void Graphgk::drawReference(std::int32_t count) {
  const ReferenceSpectrum& r = gReferenceSpectrum;
  // The count is capped at the points the spectrum holds, so a larger request cannot make the
  // graph read past the recorded data.
  graph::DrawPlotAt(*CWGraph1, kReferencePlot, r.RefX, r.RefY,
                    std::min<std::int32_t>(count, r.RefPointCount), false);
}

void Graphgk::ShowReference() {
  // Must come before anything below changes the axes, and before ReferenceShown is set, since
  // noteKineticsAxes does nothing while the reference is shown.
  noteKineticsAxes();
  graph::GraphWidget& g = *CWGraph1;
  drawReference(gReferenceSpectrum.RefPointCount);
  g.setPlotVisible(kReferencePlot, true);
  // The traces' plots follow the first three of the graph: the trace at position 1 is plot 4,
  // position 2 is plot 5. RemoveDataPlots and addPlot in InitDMA must keep to this numbering.
  for (int i = 1; i <= state_.Plots.PlotCount; ++i) g.setPlotVisible(i + 3, false);
  ShowHideRef->setText(QStringLiteral("Hide"));
  g.setAxisCaption(graph::GraphWidget::kXAxis, QStringLiteral("nm"));
  g.setAxisCaption(graph::GraphWidget::kYAxis, QStringLiteral("Volt"));
  // Set before ScaleXY, which reads it to choose between the reference and the kinetics. The other
  // way round, the nm axis would be scaled to the hidden time traces.
  ReferenceShown = core::kTrue;
  ScaleXY();
}

void Graphgk::HideReference() {
  graph::GraphWidget& g = *CWGraph1;
  data::PlotSet& set = state_.Plots;
  g.setPlotVisible(kReferencePlot, false);
  for (int i = 1; i <= set.PlotCount; ++i) g.setPlotVisible(i + 3, true);
  ShowHideRef->setText(QStringLiteral("Show"));
  // SetYAxisUnit is also given set.YUnit itself as its second argument, so the wanted unit goes in
  // as a separate copy that cannot change under it.
  const std::string yUnit = set.YUnit;
  graph::SetYAxisUnit(yUnit, set.YUnit, set.YMilli, g, *this);
  graph::UnitAxisTitle(set.XUnit, 0, g, graph::GraphWidget::kXAxis);
  ReferenceShown = core::kFalse;
  // The axes the kinetics had before the reference took them come back: scaling over slots
  // that hold no run yet would give an empty graph's -1 .. 1.
  state_.Current = kineticsAxes_;
  // The noted range goes to three places: the record in state_.Current, the graph's axes and the
  // limit boxes. They have to be set together, or the boxes would show limits the graph does not
  // have.
  graph::SetXAxisRange(g, state_.Current.XMax, state_.Current.XMin);
  graph::SetYAxisRange(g, state_.Current.YMax, state_.Current.YMin);
  graph::ShowAxisLimits(g, graph::GraphWidget::kXAxis, state_.Current.XMin, state_.Current.XMax,
                        *TextXmin, *TextXmax);
  graph::ShowAxisLimits(g, graph::GraphWidget::kYAxis, state_.Current.YMin, state_.Current.YMax,
                        *TextYmin, *TextYmax);
}

void Graphgk::noteKineticsAxes() {
  // Once the reference is in view, the axes are no longer those of the kinetics, and reading them
  // would overwrite the noted ones. If Record_scan starts while the reference is already shown,
  // the range noted by ShowReference is therefore kept, and HideReference still returns to the
  // time axis.
  if (ReferenceShown != core::kTrue) graph::ReadAxisRange(kineticsAxes_, *CWGraph1);
}

// Wraps the reference as a plot set with one trace, so the autoscale functions made for the
// window's traces can work on it unchanged. Slots and positions count from 1, so slot 1 stands at
// position 1 and is the active one.
data::PlotSet Graphgk::referenceSet() const {
  data::PlotSet r;
  const ReferenceSpectrum& ref = gReferenceSpectrum;
  r.Slot[1].X = ref.RefX;
  r.Slot[1].Y = ref.RefY;
  r.Slot[1].PointCount = ref.RefPointCount;
  r.Slot[1].Header = ref.RefHeader;
  r.SlotOrder[1] = 1;
  r.PlotCount = 1;
  r.ActiveSlot = 1;
  r.ActivePosition = 1;
  r.XUnit = "nm";
  return r;
}

// ----- Display commands ------------------------------------------------------------------------

void Graphgk::bChgeScale() {
  // With the range unchanged there is nothing to follow up, and the focus stays where it is. After
  // a real change, the measuring cursor is put back on a sample of the active trace.
  if (SameRange(state_.Current, state_.Previous)) return;
  if (graph::Controls().measuringCursorMode()) {
    graph::PutCursorOnSample(state_.CursorIndex, state_.Plots.ActiveSlot, *CWGraph1, state_.Plots);
  }
  core::SafeSetFocus(FalseText);
}

void Graphgk::bCursor() {
  graph::EnterCursorMode(*CWGraph1, *this, state_.Plots, state_.CursorIndex, FalseText,
                         state_.ReferenceX, state_.ReferenceY);
}

void Graphgk::bPointer() {
  graph::EnterPointerMode(*CWGraph1, *this, FalseText);
}

void Graphgk::bExtCmde(std::int16_t& KeyAscii) {
  if (KeyAscii == 1) SavePlus();
}

void Graphgk::ZoomIn() {
  graph::ZoomModeOn(*CWGraph1, *this);
}

void Graphgk::ZoomOut() {
  graph::ApplyZoomedRange(*CWGraph1, state_.Current, *this, state_.Previous);
}

void Graphgk::ScaleXButton() {
  // One branch is a temporary, so the expression yields a separate set in both cases. The
  // autoscale call reads that copy, and its results come back through state_.Current and
  // state_.Previous.
  const data::PlotSet set = ReferenceShown ? referenceSet() : state_.Plots;
  graph::AutoscaleActiveX(*CWGraph1, *this, set, state_.Current, state_.Previous);
}

void Graphgk::ScaleYButton() {
  const data::PlotSet set = ReferenceShown ? referenceSet() : state_.Plots;
  graph::AutoscaleActiveY(*CWGraph1, *this, set, state_.Current, state_.Previous);
}

void Graphgk::ScaleXY() {
  const data::PlotSet set = ReferenceShown ? referenceSet() : state_.Plots;
  graph::AutoscaleActiveXY(*CWGraph1, *this, set, state_.Current, state_.Previous);
}

// While the reference is shown the kinetics are hidden and on a time axis: every scale command
// follows what is shown.
void Graphgk::ScaleAllX() {
  const data::PlotSet set = ReferenceShown ? referenceSet() : state_.Plots;
  graph::AutoscaleAllX(*CWGraph1, *this, set, state_.Current, state_.Previous);
}

void Graphgk::ScaleAllY() {
  const data::PlotSet set = ReferenceShown ? referenceSet() : state_.Plots;
  graph::AutoscaleAllY(*CWGraph1, *this, set, state_.Current, state_.Previous);
}

void Graphgk::ScaleAllXY() {
  const data::PlotSet set = ReferenceShown ? referenceSet() : state_.Plots;
  graph::AutoscaleAllXY(*CWGraph1, *this, set, state_.Current, state_.Previous);
}

// ----- Saving and Analysis ---------------------------------------------------------------------

void Graphgk::SavePlus() {
  // With nothing unsaved the command only beeps. A caller that must save regardless has to clear
  // DataSaved first, as the autoSaveDue handler in connectRun does.
  if (state_.DataSaved) {
    platform::Beep();
    return;
  }
  std::vector<int> slotList;
  // Slots carry the number of their channel, so the channels of the set-up serve directly as the
  // slot list: channels 1 and 3 give {1, 3}. Channels counts from 1, and the clamp keeps an odd
  // count from the settings from reading beyond the array.
  for (int i = 1; i <= std::clamp<int>(WindowSetup.ChannelCount, 0, spectro::kScopeMaxChannels);
       ++i) {
    slotList.push_back(WindowSetup.Channels[static_cast<std::size_t>(i)]);
  }
  GkSaveWindow view(*this);
  graph::SavePlusTraces(slotList, view, false);
  graph::RefreshPlotLegend(*this);
}

bool Graphgk::SaveExternal(const platform::MayReplace& replaces) {
  const data::SaveOptions& options = data::gSaveOptions;
  const data::PlotSet& set = state_.Plots;
  // The selection is looked for only among positions that both the exchange record and this window
  // have. With 4 in the exchange and 2 traces here, positions 1 and 2 are searched.
  const int positions = std::min<int>(graph::gPlotExchange.PlotCount, set.PlotCount);
  int slot = graph::FirstSelectedSlot(set, positions);
  if (slot == 0) {
    platform::MsgBox(graph::kNoTraceSelectedText, platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, caption());
    return false;
  }
  GkSaveWindow view(*this);
  // Copied before the save starts, because the view gives the save road access to the same live
  // slot.
  const data::MarkerList markers = set.Slot[static_cast<std::size_t>(slot)].Markers;
  const data::TraceWriteResult r =
      graph::SaveWindowTraces(options.NameToSave, options.SaveAsAscii != 0,
                              options.SaveGraphArea != 0, view, slot, markers, replaces);
  graph::ReportSaveFailure(r, caption());
  return r.ok();
}

void Graphgk::mAnalysis_Click() {
  // Data3DReady is set when a scan runs to its end and cleared when the next one starts, so a scan
  // that was stopped early cannot be sent to Analysis.
  if (!Data3DReady) {
    platform::MsgBox(kNoDataMessage);
    return;
  }
  data::gSaveOptions.Save3D = core::kTrue;
  // The exchange record is shared between windows. It is emptied before the header is filled in,
  // since clearing it afterwards would wipe the header.
  graph::ClearPlotExchange();
  graph::gPlotExchange.PlotCount = 1;
  graph::gPlotExchange.Slot[1].Header = Run.ScanData.Header;
  graph::Send3DSetToAnalysis(*this);
  // The analysis window owns the data now and asks about them at its own close.
  analysisTookData_ = true;
}

}  // namespace scankin
