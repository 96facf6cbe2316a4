/*
 * Builds the chart recorder's graph window and links its controls, keys and menus to the shared
 * graph routines and to the ChartAcquisition it owns. Construction makes the controls and the run
 * first, then connects them, and lets Form_Load set their starting state last. Handlers that touch
 * markers ask whether the run is active: if so they only refresh the marker values, otherwise they
 * redraw the marker plot. The window keeps its own Settings and copies them to gChartSettings on
 * activation, before the set-up dialog and on unload.
 */
#include "chart/ui/chart_window.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "chart/chart_settings_file.h"
#include "chart/chart_state.h"
#include "chart/ui/set_up_chart.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/ui/control_colors.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "daq/kinetics_setup.h"
#include "daq/ui/special_setup.h"
#include "data/data_state.h"
#include "data/huge_trace.h"
#include "data/savable_slots.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/ui/autoscale.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_layout.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_init.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/marker_plot.h"
#include "graph/ui/measuring_cursor.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slot_plots.h"
#include "graph/ui/window_activation.h"
#include "graph/ui/window_keys.h"
#include "graph/ui/window_menus.h"
#include "graph/unsaved_data.h"
#include "graph/window_registry.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/spectrometer_startup.h"

namespace chart {
namespace {

constexpr int kPanelWidth = 190;
using graph::kAltBit;
using graph::kCtrlBit;
using graph::KeyCodeOf;
using graph::kShiftBit;
using graph::ShiftState;
// These bits are added together in gChartFormParam: 80 is 16 + 64, so Record and Show are ticked
// and the file info is off. Form_Load and Form_Unload must agree on them, as the sum is kept in
// the profile.
constexpr std::int16_t kRecordScanBit = 16;
constexpr std::int16_t kShowMarkerBit = 64;
constexpr std::int16_t kDisplayInfoBit = 128;

using graph::Named;

}  // namespace

// ----- Registration ----------------------------------------------------------------------------

void RegisterChartWindow(daq::ModeInstruments& instruments) {
  graph::RegisterShownGraphWindow<Graph5>(graph::kChartWindow, instruments);
}

// ----- Construction ----------------------------------------------------------------------------

Graph5::Graph5(daq::ModeInstruments& instruments, QWidget* parent)
    : GraphWindowBase(graph::kChartWindow, parent), instruments_(instruments) {
  setObjectName(QStringLiteral("Graph5"));
  resize(900, 600);
  buildMenus();
  buildControlPanel();
  connectMenus();
  connectRunControls();
  connectGraphEvents();
  // eventFilter sees the keys of these widgets before the widgets do. MarkerTextBox is made by
  // buildControlPanel, so this loop has to come after it.
  for (QWidget* w : std::initializer_list<QWidget*>{this, FalseText, TextXmin, TextXmax, TextYmin,
                                                    TextYmax, MarkerTextBox}) {
    w->installEventFilter(this);
  }
  platform::InstallWholeNumberGuard(MarkerTextBox);
  ScrollLabel->installEventFilter(this);
  // Comes last because it sets check boxes and labels that the build steps above create.
  Form_Load();
}

Graph5::~Graph5() {
  // The run goes first: its end stops what it started while all it works on still stands.
  delete std::exchange(Acquisition, nullptr);
}

void Graph5::buildMenus() {
  using graph::kDisabled;
  using graph::kHidden;
  using graph::MenuPlace;
  Menus = graph::BuildGraphMenuBar(
      *this,
      {graph::InsertAfter(MenuPlace::ImpTramsel,
                          {graph::OwnItem(mImpJasco, "mImpJasco", "&Jasco...", kHidden)}),
       graph::SetState(MenuPlace::Add, kDisabled), graph::Drop(MenuPlace::AddSeparator),
       graph::SetState(MenuPlace::Save, kDisabled), graph::Rename(MenuPlace::TmpSeparator, "m1"),
       graph::SetState(MenuPlace::Simul, kDisabled),
       graph::InsertAfter(MenuPlace::Simul, {graph::OwnSeparator("mRien")}),
       graph::SetState(MenuPlace::PrintGraphOption, kHidden | kDisabled),
       graph::SetState(MenuPlace::Diode, kDisabled), graph::Rename(MenuPlace::Options, "mOptions"),
       graph::SetState(MenuPlace::EditGraphArea, kHidden | kDisabled)});
}

void Graph5::buildControlPanel() {
  QVBoxLayout* panel = controlPanelColumn(kPanelWidth);

  AcqFrame = Named(new QGroupBox(QStringLiteral("Scope"), ControlPanel), "AcqFrame");
  auto* scope = new QGridLayout(AcqFrame);
  brun = Named(new QPushButton(QStringLiteral("Run"), AcqFrame), "brun");
  bpause = Named(new QPushButton(QStringLiteral("Pause"), AcqFrame), "bpause");
  bstop = Named(new QPushButton(QStringLiteral("Stop"), AcqFrame), "bstop");
  RecordScan = Named(new QCheckBox(QStringLiteral("Record"), AcqFrame), "RecordScan");
  RecordScan->setToolTip(QStringLiteral("Ctrl + E"));
  AcqState = Named(new QLabel(AcqFrame), "AcqState");
  // Without a run there is nothing to pause or stop, so only Run starts enabled.
  bpause->setEnabled(false);
  bstop->setEnabled(false);
  scope->addWidget(brun, 0, 0);
  scope->addWidget(bpause, 0, 1);
  scope->addWidget(bstop, 0, 2);
  scope->addWidget(RecordScan, 1, 0, 1, 3);
  scope->addWidget(AcqState, 2, 0, 1, 3);
  panel->addWidget(AcqFrame);

  FrameMarkers = Named(new QGroupBox(QStringLiteral("Markers"), ControlPanel), "FrameMarkers");
  auto* markers = new QGridLayout(FrameMarkers);
  RecordMarker = Named(new QPushButton(QStringLiteral("&Record"), FrameMarkers), "RecordMarker");
  RecordMarker->setToolTip(QStringLiteral("Alt + R"));
  IncDecMarker[0] = Named(new QPushButton(QStringLiteral("-"), FrameMarkers), "IncDecMarker_0");
  IncDecMarker[1] = Named(new QPushButton(QStringLiteral("+"), FrameMarkers), "IncDecMarker_1");
  MarkerTextBox = Named(new QLineEdit(FrameMarkers), "MarkerTextBox");
  MarkerTextBox->setToolTip(QStringLiteral("Enter the marker number and hit return"));
  ShowMarkerOpt = Named(new QCheckBox(QStringLiteral("Show"), FrameMarkers), "ShowMarkerOpt");
  ShowMarkerOpt->setToolTip(QStringLiteral("Ctrl + W"));
  Panels.FrameMarkers = FrameMarkers;
  Panels.ShowMarkerOpt = ShowMarkerOpt;
  markers->addWidget(RecordMarker, 0, 0, 1, 3);
  markers->addWidget(IncDecMarker[0], 1, 0);
  markers->addWidget(MarkerTextBox, 1, 1);
  markers->addWidget(IncDecMarker[1], 1, 2);
  markers->addWidget(ShowMarkerOpt, 2, 0, 1, 3);
  RecordMarker->setEnabled(false);
  for (QWidget* w :
       std::initializer_list<QWidget*>{IncDecMarker[0], IncDecMarker[1], MarkerTextBox}) {
    w->setEnabled(false);
  }
  panel->addWidget(FrameMarkers);

  fAutoRun = Named(new QGroupBox(QStringLiteral("AutoSave"), ControlPanel), "fAutoRun");
  auto* autoRun = new QHBoxLayout(fAutoRun);
  Checktrace = Named(new QCheckBox(QStringLiteral("Traces"), fAutoRun), "Checktrace");
  bSavePlusSetup = Named(new QPushButton(QStringLiteral("Setup"), fAutoRun), "bSavePlusSetup");
  autoRun->addWidget(Checktrace);
  autoRun->addWidget(bSavePlusSetup);
  panel->addWidget(fAutoRun);

  Frame1 = Named(new QGroupBox(QStringLiteral("Active files"), ControlPanel), "Frame1");
  auto* files = new QVBoxLayout(Frame1);
  for (graph::LegendLabel* label : graph::CreateLegendLabels(*Frame1, kChartMaxChannels)) {
    // Filed under the label's own position, so Filesname can be indexed by position whatever order
    // the labels are created in.
    Filesname[static_cast<std::size_t>(label->position())] = label;
    Panels.Legend.push_back(label);
    files->addWidget(label);
    connect(label, &graph::LegendLabel::clicked, this, &Graph5::Filesname_MouseDown);
  }
  Curfile = Named(new QLabel(Frame1), "Curfile_1");
  Curfile2 = Named(new QLabel(Frame1), "Curfile_2");
  // These two are never put into the layout; they stay hidden here and are handed on through
  // Panels.Markers.
  Curfile->hide();
  Curfile2->hide();
  Panels.Markers = {Curfile, Curfile2};
  panel->addWidget(Frame1);

  FrameInfo = Named(new QGroupBox(QStringLiteral("File info"), ControlPanel), "FrameInfo");
  auto* info = new QVBoxLayout(FrameInfo);
  DisplayInfo = Named(new QCheckBox(QStringLiteral("Dis&play"), FrameInfo), "DisplayInfo");
  FilePts = Named(new QLabel(FrameInfo), "FilePts");
  FileBytes = Named(new QLabel(FrameInfo), "FileBytes");
  info->addWidget(DisplayInfo);
  info->addWidget(FilePts);
  info->addWidget(FileBytes);
  panel->addWidget(FrameInfo);

  CommentsButton =
      Named(new QPushButton(QStringLiteral("Co&mments"), ControlPanel), "CommentsButton");
  Panels.CommentsButton = CommentsButton;
  TimeStep = Named(new QLabel(ControlPanel), "TimeStep");
  panel->addWidget(CommentsButton);
  panel->addWidget(TimeStep);
  panel->addStretch(1);

  // A child of the window, not of ControlPanel, because layoutWindow shows it in the row of the
  // X-axis boxes.
  ScrollPanel = Named(new QFrame(this), "ScrollPanel");
  Panels.ScrollPanel = ScrollPanel;
  ScrollPanel->setFrameShape(QFrame::Box);
  ScrollRect = Named(new QFrame(ScrollPanel), "ScrollRect");
  ScrollRect->setAutoFillBackground(true);
  ScrollLabel =
      Named(new QLabel(QStringLiteral("Display 100 % of Active File"), ScrollPanel), "ScrollLabel");
  ScrollLabel->setAlignment(Qt::AlignCenter);
  ScrollPanel->hide();

  // Has to exist before the constructor goes on to Form_Load and the event handlers, which use
  // Acquisition without testing it for null.
  Acquisition = new ChartAcquisition(instruments_, Settings, state_.Plots, Markers, this);
  // Borrowed from the run, so it must not be used once Acquisition has been deleted.
  Timerch = &Acquisition->timer();

  connect(DisplayInfo, &QCheckBox::clicked, this, &Graph5::DisplayInfo_Click);
  connect(CommentsButton, &QPushButton::clicked, this, &Graph5::ToggleComments);
}

void Graph5::layoutWindow() {
  // isVisibleTo tells whether the bar would show along with the window, so the height is right
  // even before the window itself is shown. A hidden bar takes no height.
  const int top = Menus.MenuBar->isVisibleTo(this) ? Menus.MenuBar->sizeHint().height() : 0;
  Menus.MenuBar->setGeometry(0, 0, width(), top);
  ControlPanel->move(0, top);
  // The overview bar stands in the X-axis row, between the shift buttons: it is shown only while
  // the window has that row (maximised) and the box asks for it.
  ScrollPanel->resize(ScrollPanel->width(), TextXmax->height());
  graph::LayoutGraphWindow(*CWGraph1, nullptr, *this, state_.PanelWidth, 0, 0, 1);
  // Read only after LayoutGraphWindow, which settles whether the axis row is present; an earlier
  // value would belong to the previous layout.
  const bool axisRow = TextXmax->isVisibleTo(this);
  ScrollPanel->setVisible(axisRow && DisplayInfo->isChecked());
  if (axisRow) {
    ScrollLabel->setGeometry(0, 0, ScrollPanel->width(), ScrollPanel->height());
    // The rectangle is cut to the bar's width when the window shrinks, but is not widened here
    // when it grows.
    ScrollRect->resize(std::min(ScrollRect->width(), ScrollPanel->width()), ScrollPanel->height());
  }
}

std::string Graph5::caption() const {
  return platform::ToCp1252(windowTitle());
}

// The graph's pointer notifications: the measuring cursor, the read-outs, and the plot under the
// cursor made the active one (a press beside every plot without Shift drops the second plot).
void Graph5::connectGraphEvents() {
  graph::ConnectCursorEvents(*this);
}

// ----- Load, activation, closing -----------------------------------------------------------------

void Graph5::Form_Load() {
  // Set while the window has no unsaved curves. Form_KeyDown, Filesname_MouseDown and the scale
  // buttons also take it as a sign that there is nothing to work on, and return early.
  state_.DataSaved = core::kTrue;
  dragging_ = 0;
  float firstX = 0;
  float lastX = 1000;
  graph::InitGraphWindow(*this, nullptr, firstX, lastX);
  spectro::PrepareAcquisitionWindow(instruments_.spectrometers(), instruments_.installation());
  data::PlotSet& set = state_.Plots;
  set.XUnit = "s";
  set.XMilli = 0;
  set.YMilli = 0;
  InitDMA(0);
  ctrlKeyDown_ = core::kFalse;
  Markers.Selected = 0;
  RecordScan->setChecked((gChartFormParam & kRecordScanBit) != 0);
  ShowMarkerOpt->setChecked((gChartFormParam & kShowMarkerBit) != 0);
  // setChecked does not emit clicked, the signal DisplayInfo is connected to, so restoring the box
  // here does not run DisplayInfo_Click.
  DisplayInfo->setChecked((gChartFormParam & kDisplayInfoBit) != 0);
  Checktrace->setChecked(data::gSavePlus.AutoSaveTraces != 0);
  FileBytes->clear();
  FilePts->clear();
  TimeStep->clear();
  // Makes the first activation tick the main window's millivolt box; Form_Activate then clears the
  // flag, so later activations leave the box alone.
  millivoltPending_ = core::kTrue;
}

void Graph5::Form_Activate() {
  // Several chart windows can each hold their own Settings, so the shared record is made to follow
  // the one being activated before the instrument settings are applied.
  gChartSettings = Settings;
  // The run says whether the window acquires.
  const graph::GraphWindowState& s = state_;
  graph::ActivateGraphWindow(
      static_cast<graph::GraphWindowBase*>(this), windowMode(), s.WindowIndex, *CWGraph1, s.Plots,
      s.Plots.ActiveSlot, s.Plots.SecondSlot, s.Plots.PlotCount, FalseText,
      acquiring() ? core::kTrue : core::kFalse, s.DataSaved, s.View3D);
  if (spectro::gZel250Connected) {
    daq::ApplyAdaptorSettings(instruments_.detectorAdaptor(), windowMode(), 1, 1);
  }
  if (instruments_.installation().scanningSpectrometer()) {
    std::int16_t derive = core::kTrue, f2 = 0, f3 = 0, f4 = 0, f5 = 0, f6 = 0, f7 = 0;
    instruments_.spectrometers().ApplyDetectorSettings(windowMode(), derive, f2, f3, f4, f5, f6,
                                                       f7);
  }
  if (millivoltPending_) {
    graph::CallMainWindow("graph::gMainWindowHooks.setMillivoltCheck",
                          graph::gMainWindowHooks.setMillivoltCheck, core::kTrue);
  }
  millivoltPending_ = core::kFalse;
}

std::optional<platform::MsgRequest> Graph5::closeRefusal(std::int16_t) const {
  return daq::StillAcquiringRefusal(Acquisition->active(), caption());
}

void Graph5::Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) {
  // A refusal ends the close at once, so the question about unsaved curves is put only when the
  // window is otherwise free to go.
  if (refusesToClose(UnloadMode)) {
    Cancel = core::kTrue;
    return;
  }
  const data::PlotSet& set = state_.Plots;
  confirmUnsavedCurves(Cancel, UnloadMode, set.SlotOrder, set.PlotCount, state_.DataSaved,
                       set.ActiveSlot);
}

void Graph5::Form_Unload() {
  // Stopped before the base class unloads the window, so that no tick arrives while it is being
  // taken down.
  Timerch->stop();
  GraphWindowBase::Form_Unload();
  gChartFormParam = static_cast<std::int16_t>((RecordScan->isChecked() ? kRecordScanBit : 0) +
                                              (ShowMarkerOpt->isChecked() ? kShowMarkerBit : 0) +
                                              (DisplayInfo->isChecked() ? kDisplayInfoBit : 0));
  gChartSettings = Settings;
  // WriteChartSettings reads the globals, so both assignments above must precede it. With several
  // chart windows open, the profile receives the set-up of the last one closed.
  if (graph::NoWindowOfModeOpen(graph::kChartWindow)) WriteChartSettings();
}

void Graph5::bSetup() {
  // Asks the shared instruments, not just this window's run, so an acquisition holding the right
  // elsewhere blocks the set-up as well.
  if (instruments_.acquisitionRight().held()) {
    platform::MsgBox(
        "Acquisition still running, you must stop acquisition to change D\\A board setup.",
        platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
        platform::ToCp1252(graph::Controls().caption()));
    return;
  }
  // The shared record may still hold another window's set-up, so this window's own is put there
  // before the dialog opens.
  gChartSettings = Settings;
  // A Run put off behind a move waits for the dialog: its OK takes a new set-up, which would
  // replace the settings and the plots of a run under way.
  QuestionAboutWork asking(*this);
  // asking is a named local, so it lasts until this call has returned; an unnamed temporary would
  // end before the dialog opened.
  ShowSetUpChart(*this, instruments_);
}

// ----- Keys --------------------------------------------------------------------------------------

bool Graph5::eventFilter(QObject* watched, QEvent* event) {
  // Accepting this event makes Qt deliver the combination as an ordinary key press instead of
  // firing a menu shortcut, so Ctrl combinations reach Form_KeyDown. Alt alone is not caught,
  // which leaves mnemonics such as Alt + R working.
  if (event->type() == QEvent::ShortcutOverride) {
    if (static_cast<QKeyEvent*>(event)->modifiers() & Qt::ControlModifier) {
      event->accept();
      return true;
    }
  } else if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The text shortcuts typed into a box are the box's, before the window's keys.
    if (platform::IsShortcutOfTheBox(watched, *key)) return false;
    // Form_KeyDown also sets ctrlKeyDown_ from the modifiers, so it has to run before the flag is
    // tested below.
    if (Form_KeyDown(KeyCodeOf(key->key()), ShiftState(key->modifiers()))) return true;
    // No character typed with Ctrl reaches a box of the window.
    if (ctrlKeyDown_) {
      ctrlKeyDown_ = core::kFalse;
      return true;
    }
    if (watched == MarkerTextBox) {
      const QString text = key->text();
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        MarkerTextBox_Enter();
        return true;
      }
      // Digits and control characters go on to the box, so Tab and Backspace still work. A
      // printable character that is not a digit, such as "-", gives a beep and is swallowed.
      if (!text.isEmpty() && text.at(0) != QChar(8) && !text.at(0).isDigit() &&
          text.at(0).unicode() >= 32) {
        platform::Beep();
        return true;
      }
    }
  } else if (watched == ScrollLabel && ScrollPanel->isEnabled()) {
    if (event->type() == QEvent::MouseButtonPress) {
      const int x = static_cast<QMouseEvent*>(event)->position().toPoint().x();
      // The label fills the bar from its left edge, so both share the same x. A press at 60 on a
      // rectangle starting at 50 stores an offset of 10, and moving to 90 later puts its edge at
      // 80. A press beside the rectangle starts no drag.
      if (x >= ScrollRect->x() && x <= ScrollRect->x() + ScrollRect->width()) {
        dragging_ = core::kTrue;
        dragOffset_ = x - ScrollRect->x();
      }
    } else if (event->type() == QEvent::MouseMove && dragging_) {
      DragOverview(static_cast<QMouseEvent*>(event)->position().toPoint().x());
    } else if (event->type() == QEvent::MouseButtonRelease) {
      dragging_ = 0;
    }
  }
  // The window's own events stop here; only those of its child widgets go on to the base filter.
  if (watched == this) return false;
  return GraphWindowBase::eventFilter(watched, event);
}

bool Graph5::Form_KeyDown(int KeyCode, int Shift) {
  if (Shift == (kCtrlBit | kAltBit) && KeyCode == 'S') {
    daq::ShowSpecial(this, instruments_.installation());
    return true;
  }
  // Remembered for eventFilter, which swallows the key once the handling here is done. It is
  // rewritten at each key press that gets this far, so a press without Ctrl clears it.
  ctrlKeyDown_ = (Shift & kCtrlBit) ? core::kTrue : core::kFalse;
  if (Shift == kCtrlBit && KeyCode == 'E' && RecordScan->isEnabled()) RecordScan->click();
  // Ctrl + E above works on an empty window, so recording can be chosen before a run; the keys
  // below need curves to act on.
  if (state_.DataSaved) return false;
  if (Shift == kCtrlBit && KeyCode == 'W') {
    ShowMarkerOpt->click();
    return false;
  }
  // The comparison is exact: Ctrl or Alt alone ends here, while Ctrl with Shift still reaches the
  // shared key handler.
  if ((Shift == kCtrlBit || Shift == kAltBit)) return false;
  graph::HandleGraphKeyDown(KeyCode, Shift, *this);
  // These two keys get the same refresh as a click on a legend label in Filesname_MouseDown.
  if (KeyCode == 38 || KeyCode == 40) {
    if (Acquisition->active()) {
      UpdateMarkerValues();
      return false;
    }
    if (ShowMarkerOpt->isChecked()) drawMarkerPlot();
    colourOverviewRect();
  }
  return false;
}

void Graph5::Filesname_MouseDown(int Index, int Shift) {
  if (state_.DataSaved) return;
  // Comes first because the marker values and the rectangle's colour are both taken from the
  // active slot.
  graph::SelectActivePlot(*this, Index, Shift);
  if (Acquisition->active()) {
    UpdateMarkerValues();
    return;
  }
  if (ShowMarkerOpt->isChecked()) drawMarkerPlot();
  colourOverviewRect();
}

void Graph5::colourOverviewRect() {
  const std::int16_t k = state_.Plots.ActiveSlot;
  // ActiveSlot can hold a number that is no slot, which must not be used as an index into the
  // colour table.
  if (!DisplayInfo->isChecked() || !graph::IsSlotNumber(k)) return;
  core::SetBackColor(ScrollRect, graph::gTraceColors[static_cast<std::size_t>(k)]);
}

// ----- Display members ---------------------------------------------------------------------------

void Graph5::rereadRecordedRange(const data::AxisRange& previous) {
  graph::GraphWidget& g = *CWGraph1;
  data::RereadHugeSlots(state_.Plots, g.axisLog(graph::GraphWidget::kXAxis), false, false,
                        state_.Current, previous, [&g](int position, const data::DataSet& slot) {
                          graph::DrawPlotAt(g, position, slot.X, slot.Y, slot.PointCount, true);
                        });
}

void Graph5::bChgeScale() {
  const data::AxisRange& c = state_.Current;
  const data::AxisRange& p = state_.Previous;
  const bool xChanged = c.XMin != p.XMin || c.XMax != p.XMax;
  const bool yChanged = c.YMin != p.YMin || c.YMax != p.YMax;
  // Unchanged limits end here, so a repeated call neither redraws nor moves the focus.
  if (!xChanged && !yChanged) return;
  // Has to come before the cursor and marker steps, which take their values from the slots this
  // may read again.
  if (xChanged) rereadRecordedRange(p);
  // Left out during a drag, because DragOverview has already placed the rectangle before it
  // changes the limits.
  if (xChanged && DisplayInfo->isChecked() && !dragging_ && !Acquisition->active()) {
    UpdateChartFileInfo(Acquisition->counters().Acquired, "X",
                        static_cast<double>(Settings.Period) * Acquisition->counters().Acquired);
  }
  if (graph::Controls().measuringCursorMode()) {
    graph::PutCursorOnSample(state_.CursorIndex, state_.Plots.ActiveSlot, *CWGraph1, state_.Plots);
  }
  if (ShowMarkerOpt->isChecked()) {
    if (Acquisition->active()) {
      UpdateMarkerValues();
    } else {
      drawMarkerPlot();
    }
  }
  // Takes the keyboard focus away from the axis boxes once the new scale is in place.
  FalseText->setFocus();
}

void Graph5::bCursor() {
  graph::EnterCursorMode(*CWGraph1, *this, state_.Plots, state_.CursorIndex, FalseText,
                         state_.ReferenceX, state_.ReferenceY);
}

void Graph5::bPointer() {
  graph::EnterPointerMode(*CWGraph1, *this, FalseText);
}

void Graph5::ZoomIn() {
  graph::ZoomModeOn(*CWGraph1, *this);
}

void Graph5::ZoomOut() {
  graph::ApplyZoomedRange(*CWGraph1, state_.Current, *this, state_.Previous);
}

// During a run the routine works on the view returned by runView, held in shown until the routine
// returns; otherwise it gets the window's own plots. A routine with whileRunning false returns at
// once while a run is active.
#define FLUXORA_CHART_SCALE(name, routine, whileRunning)                             \
  void Graph5::name() {                                                              \
    if (state_.DataSaved || (!(whileRunning) && Acquisition->active())) return;      \
    const bool running = Acquisition->active();                                      \
    const data::PlotSet shown = running ? runView() : data::PlotSet{};               \
    graph::routine(*CWGraph1, *this, running ? shown : state_.Plots, state_.Current, \
                   state_.Previous);                                                 \
  }
// The four routines that change X pass false and are refused during a run; the two that change
// only Y pass true.
FLUXORA_CHART_SCALE(ScaleXButton, AutoscaleActiveX, false)
FLUXORA_CHART_SCALE(ScaleXY, AutoscaleActiveXY, false)
FLUXORA_CHART_SCALE(ScaleAllX, AutoscaleAllX, false)
FLUXORA_CHART_SCALE(ScaleAllXY, AutoscaleAllXY, false)
FLUXORA_CHART_SCALE(ScaleYButton, AutoscaleActiveY, true)
FLUXORA_CHART_SCALE(ScaleAllY, AutoscaleAllY, true)
#undef FLUXORA_CHART_SCALE

double Graph5::ChartPointX(int k, std::int32_t n) const {
  // Slots and samples are numbered from 1 and element 0 is not a sample, so an array of 102
  // elements gives samples 1 to 101. A number out of range gives 0, which looks the same as a real
  // 0.
  if (k < 1 || k > data::kMaxSlots) return 0;
  const std::vector<double>& X = state_.Plots.Slot[static_cast<std::size_t>(k)].X;
  return n >= 1 && static_cast<std::size_t>(n) < X.size() ? X[static_cast<std::size_t>(n)] : 0;
}

double Graph5::ChartPointY(int k, std::int32_t n) const {
  if (k < 1 || k > data::kMaxSlots) return 0;
  const std::vector<double>& Y = state_.Plots.Slot[static_cast<std::size_t>(k)].Y;
  return n >= 1 && static_cast<std::size_t>(n) < Y.size() ? Y[static_cast<std::size_t>(n)] : 0;
}

void Graph5::UpdateMarkerValues() {
  const data::PlotSet& set = state_.Plots;
  if (!graph::IsSlotNumber(set.ActiveSlot)) return;
  const data::DataSet& d = set.Slot[static_cast<std::size_t>(set.ActiveSlot)];
  // The chart:: prefix is needed: without it the name finds this member function, which hides the
  // free one.
  chart::UpdateMarkerValues(Markers, d.X, d.Y, d.PointCount);
}

void Graph5::DisplayInfo_Click() {
  const bool on = DisplayInfo->isChecked();
  FileBytes->setVisible(on);
  FilePts->setVisible(on);
  layoutWindow();  // shows the bar, at its width
  if (on) {
    // Multiplied in double precision: 101 samples at 0.1 s are passed on as about 10.1 s.
    UpdateChartFileInfo(Acquisition->counters().Acquired, "X",
                        static_cast<double>(Settings.Period) * Acquisition->counters().Acquired);
  }
}

void Graph5::DragOverview(int x) {
  const data::PlotSet& set = state_.Plots;
  if (!graph::IsSlotNumber(set.ActiveSlot)) return;
  const data::DataSet& d = set.Slot[static_cast<std::size_t>(set.ActiveSlot)];
  // Two points are the least that make a span, and the last one is read at index PointCount, so
  // the array must be longer than that count.
  if (d.PointCount < 2 || d.X.size() <= static_cast<std::size_t>(d.PointCount)) return;
  const int panel = std::max(1, ScrollPanel->width());
  // The inner max keeps the upper bound from going below 0 when the rectangle is wider than the
  // bar; std::clamp requires ordered bounds.
  const int left = std::clamp(x - dragOffset_, 0, std::max(0, panel - ScrollRect->width()));
  // Moves of one pixel or less are ignored, which spares a rescale for a mere tremor of the mouse.
  if (std::abs(left - ScrollRect->x()) <= 1) return;
  ScrollRect->move(left, 0);
  // The displayed width is kept; its start follows the rectangle across the data's span.
  const double first = d.X[1];
  const double last = d.X[static_cast<std::size_t>(d.PointCount)];
  const double width = state_.Current.XMax - state_.Current.XMin;
  // With data from 0 to 100 s, a bar of 500 pixels and the rectangle at 100, start is 20; a
  // displayed width of 30 s then shows 20 to 50 s.
  const double start = first + (last - first) * left / panel;
  // The limits go through text with four significant digits, so a start of 1234.56 is applied as
  // 1235.
  TextXmin->setText(QString::number(start, 'g', 4));
  TextXmax->setText(QString::number(start + width, 'g', 4));
  // Passes the new limits on as if Enter had been pressed in the Xmin box, so a drag takes the
  // same path as typed limits.
  int enter = 13;
  graph::AxisLimitKeyPress(enter, QStringLiteral("Xmin"), *TextXmin, *TextXmax, *CWGraph1,
                           state_.Current, *this, state_.Previous);
}

void Graph5::setLastFileItem(int index, const std::string& caption, bool visible) {
  graph::SetRecentFileItem(Menus.mLastFile, index, caption, visible);
}

void Graph5::setLastFileSeparatorVisible(bool visible) {
  Menus.m2->setVisible(visible);
}

}  // namespace chart
