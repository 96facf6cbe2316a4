// The main window's toolbars and their commands, the shot key, and the shared controls whose
// events it routes: the spectrometer port, the tick countdowns and the board's analog input.

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "app/main_commands.h"
#include "app/main_timers.h"
#include "app/ui/autorun_frame.h"
#include "app/ui/device_menus.h"
#include "app/ui/instrument_panel.h"
#include "app/ui/main_toolbar.h"
#include "app/ui/main_window.h"
#include "app/ui/shot_toolbar.h"
#include "core/app_state.h"
#include "graph/graph_window.h"
#include "graph/window_registry.h"
#include "platform/board.h"
#include "platform/missing_seam.h"
#include "platform/serial_port.h"
#include "platform/text_codec.h"
#include "programs/ui/program_editor.h"
#include "programs/ui/ratio_window_link.h"
#include "spectro/spectrometer_port.h"
#include "titrator/titrator_state.h"
#include "titrator/ui/titrator_editor.h"
#include "ucn/catalogues.h"
#include "ucn/shot_controller.h"
#include "ucn/shot_mode.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"
#include "ucn/ui/jog_window.h"

namespace app {
namespace {

// The value of ucn::gSequenceMode for which the bsequence button opens the ratio window; with
// other values it opens the program editor.
constexpr std::int16_t kRatioSequence = 2;

}  // namespace

// Builds both toolbars and wires their buttons to the commands below. shots_ must exist already,
// because the countdown timer is taken from it here. Toolbar and ToolbarSF must be set before
// their event filters go in, since eventFilter and ShotKey dereference them without a null test.
void startMDI::buildCommandBars() {
  spectrometerPort_ = new spectro::SpectrometerPort(this);
  spectro::SetCurrentSpectrometerPort(spectrometerPort_);
  MSCommUCN = new platform::SerialPort(this);
  MSCommUCN->setObjectName("MSCommUCN");

  Toolbar = new MainToolbar([this] { return activeGraphWindow(); }, this);
  addToolBar(Qt::TopToolBarArea, Toolbar);
  addToolBarBreak(Qt::TopToolBarArea);
  ToolbarSF = new ShotToolbar(this);
  addToolBar(Qt::TopToolBarArea, ToolbarSF);

  // The autorun frame reaches this window only through these callbacks. They capture this and read
  // ToolbarSF and the window title when called, so they follow later changes of the title. runShot
  // passes on the result of bUCNRun_Click, which tells the autorun whether its shot was requested.
  AutorunFrame::Host host;
  host.runShot = [this] { return bUCNRun_Click(); };
  host.stopShot = [this] { bUcnstop_Click(); };
  host.activeWindow = [this] { return activeGraphWindow(); };
  host.showShotControl = [this](bool shown) { ToolbarSF->FrameUCN->setVisible(shown); };
  host.caption = [this] { return platform::ToCp1252(windowTitle()); };
  FrameAutoRun = new AutorunFrame(std::move(host));
  ToolbarSF->addAutorunFrame(FrameAutoRun);
  TimerAutorun = FrameAutoRun->TimerAutorun;

  connect(Toolbar->control, &QPushButton::clicked, this, [] { DeviceButtonClick(); });
  // The clicked signal carries no modifier keys, so the press is watched as well. It comes before
  // the click, so DeviceButtonMouseDown has the modifiers before DeviceButtonClick runs. A click
  // made from the keyboard has no mouse press before it.
  Toolbar->control->installEventFilter(this);  // its mouse press
  connect(Toolbar->Commandvm, &QPushButton::clicked, this, [this] { Commandvm_Click(area()); });

  connect(ToolbarSF->bUCNRun, &QPushButton::clicked, this, [this] { bUCNRun_Click(); });
  connect(ToolbarSF->bUCNStop, &QPushButton::clicked, this, &startMDI::bUcnstop_Click);
  connect(ToolbarSF->Autorun, &QPushButton::clicked, FrameAutoRun, &AutorunFrame::Autorun_Click);
  connect(ToolbarSF->Exitbutton, &QPushButton::clicked, this, [this] { shots_->leaveShotMode(); });
  connect(ToolbarSF->bsyringes, &QPushButton::clicked, this,
          [this] { ucn::OpenSyringeControl(this, *shots_); });
  connect(ToolbarSF->bsequence, &QPushButton::clicked, this, [this] {
    // The titrator comes first and needs both its mode flag and the controller's permission. With
    // the flag set but TitratorAllowed false, a gSequenceMode of 2 still opens the ratio window.
    if (titrator::gTitratorMode && ucn::TitratorAllowed()) {
      titrator::ShowTitratorEditor(core::kFalse, shots_);
    } else if (ucn::gSequenceMode == kRatioSequence) {
      programs::OpenRatioWindow(shots_);
    } else {
      programs::ShowProgramEditor(core::kFalse, shots_);
    }
    focusMainPanel();
  });

  // The controller runs it while it has countdowns to lower (with its poll).
  Timerucn = shots_->countdownTimer();
  // The timer comes from the controller; the window only listens to it and neither starts nor
  // stops it here.
  connect(Timerucn, &QTimer::timeout, this, &startMDI::Timerucn_Timer);

  watchShotKeys(Toolbar);
  watchShotKeys(ToolbarSF);
}

// An active child that is not a graph window fails the cast, and the registry's active window is
// used instead, as when no child is active.
graph::GraphWindow* startMDI::activeGraphWindow() const {
  if (QMdiSubWindow* sub = mdiArea_->currentSubWindow()) {
    if (auto* window = dynamic_cast<graph::GraphWindow*>(sub->widget())) return window;
  }
  return graph::WindowAt(core::gActiveWindowMode, core::gActiveWindowIndex);
}

void startMDI::mLoad_Click() {
  platform::CallSeam("graph::gMainWindowServices.showLoadFileDialog",
                     graph::gMainWindowServices.showLoadFileDialog, this);
}

void startMDI::focusMainPanel() {
  FocusMainPanel(area());
}

// Any other answer from requestShot counts as false.
bool startMDI::bUCNRun_Click() {
  return shots_->requestShot() == ucn::ShotController::ShotRequest::Requested;
}

void startMDI::bUcnstop_Click() {
  shots_->requestStop();
}

void startMDI::Timerucn_Timer() {
  CountDownTicks();
  shots_->countDown();
}

// The pass may be unset, and calling an empty std::function throws, so it is tested first.
void startMDI::TimerMeters_Timer() {
  if (metersPass_) metersPass_();
}

// A null part is ignored. Qt offers a key press to the focused widget first and passes it to the
// parents only if it is not accepted, so a text box inside the part keeps a typed R and no shot is
// run.
void startMDI::watchShotKeys(QWidget* part) {
  if (part) part->installEventFilter(this);
}

// Only Shift, Ctrl and Alt are masked in, so Ctrl+R is refused while other modifier bits do not
// matter. Key_R is the key itself, not the letter's case. The result of bUCNRun_Click is dropped:
// the key counts as used even when the controller does not take the request.
bool startMDI::ShotKey(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers held =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (!shots_->shotModeOn() || held != Qt::NoModifier || key != Qt::Key_R ||
      !ToolbarSF->bUCNRun->isEnabled()) {
    return false;
  }
  bUCNRun_Click();
  return true;
}

// The mouse press is only observed and goes on to the base class, so the button still gets it and
// can emit clicked. A key press is swallowed only when ShotKey used it; other keys go on to the
// watched widget.
bool startMDI::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched == Toolbar->control) {
    DeviceButtonMouseDown(static_cast<QMouseEvent*>(event)->modifiers());
  } else if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (ShotKey(key->key(), key->modifiers())) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace app
