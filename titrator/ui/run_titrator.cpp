/*
 * Shows a titrator run in a small window that stays on top and turns its buttons into calls on
 * run, which holds the state displayed. run answers through three callbacks that select the line
 * in the grid and refresh the status and the panels. TimerTitrator calls run.tick every 500 ms for
 * as long as run.TimerEnabled is set, and syncTimer brings the two into step after calls that may
 * change it. RunSignals brings in Run presses and cut recordings from elsewhere. closeEvent stops
 * the run and waits for a tick under way before it gives up the shared state.
 */
#include "titrator/ui/run_titrator.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include "core/app_state.h"
#include "core/ui/clear_placement.h"
#include "core/ui/dialog_helpers.h"
#include "graph/ui/main_window_link.h"
#include "platform/beep.h"
#include "platform/event_wait.h"
#include "platform/msgbox.h"
#include "platform/ui/deleted_when_closed.h"
#include "platform/units.h"
#include "titrator/run_events.h"
#include "titrator/titrator_state.h"
#include "titrator/ui/titrator_editor.h"
#include "ucn/shot_controller.h"
#include "ucn/shot_mode.h"

namespace titrator {
namespace {

QPointer<RunTitrator> gRunWindow;

QLabel* panel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  l->setAlignment(Qt::AlignCenter);
  // Needed for showStatus: without it a label does not paint its palette's Window colour.
  l->setAutoFillBackground(true);
  return l;
}

// The work hangs on toggled, so setChecked from a key or a signal acts just like a click.
QPushButton* toggle(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(name);
  b->setCheckable(true);
  return b;
}

}  // namespace

RunTitrator* RunTitratorWindow() {
  return gRunWindow.data();
}

RunTitrator::RunTitrator(ucn::ShotController* shots, QWidget* parent)
    : QWidget(parent, Qt::Window), run(shots), shots_(shots) {
  setObjectName("RunTitrator");
  setWindowTitle("Titrator Run");
  platform::DeleteWhenClosed(*this);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  auto* grid = new QGridLayout(this);
  pStatus = panel(this, "pStatus");
  pStatus->setMinimumWidth(300);
  grid->addWidget(pStatus, 0, 0, 1, 4);
  pCurLine = panel(this, "pCurLine");
  pRepeat = panel(this, "pRepeat");
  pRunTime = panel(this, "pRunTime");
  grid->addWidget(new QLabel("Line", this), 1, 0);
  grid->addWidget(pCurLine, 1, 1);
  grid->addWidget(new QLabel("Repeat", this), 1, 2);
  grid->addWidget(pRepeat, 1, 3);
  grid->addWidget(new QLabel("Duration (h:mn:s)", this), 2, 0, 1, 2);
  grid->addWidget(pRunTime, 2, 2, 1, 2);
  gRun = toggle(this, "gRun", "Run");
  gPause = toggle(this, "gPause", "Pause");
  gStop = toggle(this, "gStop", "Stop");
  bExit = new QPushButton("&Exit", this);
  bExit->setObjectName("bExit");
  grid->addWidget(gRun, 3, 0);
  grid->addWidget(gPause, 3, 1);
  grid->addWidget(gStop, 3, 2);
  grid->addWidget(bExit, 3, 3);
  setFocusPolicy(Qt::StrongFocus);
  TimerTitrator.setInterval(500);
  connect(&TimerTitrator, &QTimer::timeout, this, &RunTitrator::tick);

  run.selectLine = [](int line) {
    SelectGridLine(gTitratorGrid, line);
    if (Titrator* editor = TitratorWindow()) {
      editor->showModel();
      editor->showSelection();
    }
  };
  run.statusChanged = [this] { showStatus(); };
  run.panelsChanged = [this] { showPanels(); };

  connect(gRun, &QPushButton::toggled, this, [this](bool on) {
    run.runClick(on);
    // Resuming releases Pause; its handler ignores the off state, so this does not loop back.
    if (on && !run.PauseRequested && gPause->isChecked()) gPause->setChecked(false);
    syncTimer();
  });
  connect(gPause, &QPushButton::toggled, this, [this](bool on) {
    if (!on) return;
    // The pause is announced first, because unchecking Run then calls runClick(false) through its
    // own handler.
    run.pauseClick(true);
    gRun->setChecked(false);
  });
  connect(gStop, &QPushButton::toggled, this, [this](bool on) {
    if (!on || stopping_) return;
    // Tells closeEvent that the run has been stopped, so close() does not stop it twice.
    stopping_ = true;
    TimerTitrator.stop();
    run.stop();
    close();
  });
  connect(bExit, &QPushButton::clicked, this, &QWidget::close);

  // Load.
  gTitratorRunOpen = core::kTrue;
  if (shots_) ucn::EnableMixingForms(*shots_, false);
  run.updateStatus();
  showPanels();
  connect(&RunSignals(), &RunEvents::runPressed, this, [this] {
    // After a cut the kinetics run records the titration anew: the lines start again at line 1.
    if (gTitrationCut) {
      run.startAgain();
      gPause->setChecked(false);
    }
    // Checking the button starts the run through toggled. If it is already checked, setChecked
    // would emit nothing, so the same calls are made directly.
    if (!gRun->isChecked()) {
      gRun->setChecked(true);
    } else {
      run.runClick(true);
      syncTimer();
    }
  });
  // The recording of the titration was cut: nothing records the lines any more.
  connect(&RunSignals(), &RunEvents::recordingCut, this, [this](const std::string& why) {
    if (!run.cut()) return;
    // Pauses before the message, so the run does not go on while the message waits for its answer.
    gPause->setChecked(true);
    platform::MsgBox(why + "\r\n" + kCutPausedText, platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, "Titrator Run");
  });
  gRunWindow = this;
}

RunTitrator::~RunTitrator() {
  if (gRunWindow == this) {  // deleted without being closed
    gRunWindow = nullptr;
    gTitratorRunOpen = core::kFalse;
  }
}

// Acts on a difference alone: starting an active timer again would begin its 500 ms anew and delay
// the tick.
void RunTitrator::syncTimer() {
  if (run.TimerEnabled && !TimerTitrator.isActive()) TimerTitrator.start();
  if (!run.TimerEnabled && TimerTitrator.isActive()) TimerTitrator.stop();
}

void RunTitrator::tick() {
  run.tick();
  syncTimer();
}

void RunTitrator::showPanels() {
  pCurLine->setText(QString::fromStdString(run.pCurLine));
  pRepeat->setText(QString::fromStdString(run.pRepeat));
  pRunTime->setText(QString::fromStdString(run.pRunTime));
}

void RunTitrator::showStatus() {
  ++statusRepaints;
  pStatus->setText(QString::fromStdString(run.statusCaption));
  const platform::Rgb c = platform::BgrToRgb(run.statusColor);
  QPalette p = pStatus->palette();
  p.setColor(QPalette::Window, QColor(c.r, c.g, c.b));
  pStatus->setPalette(p);
  // Painted at once, so the status also changes while a long step keeps the event loop from
  // running.
  pStatus->repaint();
}

// R and S work in either case; a key whose button is already down beeps.
void RunTitrator::keyPressEvent(QKeyEvent* event) {
  const QString t = event->text().toUpper();
  if (t == "R") {
    if (!gRun->isChecked() && gRun->isEnabled()) {
      gRun->setChecked(true);
    } else {
      platform::Beep();
    }
  } else if (t == "S") {
    if (!gStop->isChecked()) {
      gStop->setChecked(true);
    } else {
      platform::Beep();
    }
  } else {
    QWidget::keyPressEvent(event);
  }
}

void RunTitrator::closeEvent(QCloseEvent* event) {
  if (gRun->isChecked() && !stopping_) {
    stopping_ = true;
    TimerTitrator.stop();
    run.stop();
  }
  // A tick under way (inside a download) ends before the window goes.
  platform::ProcessEventsUntil([this] { return !run.TimerBusy; }, kRunStopDeadlineMs);
  // Stopped again because the tick that ended during the wait calls syncTimer, which may have
  // restarted it.
  TimerTitrator.stop();
  gTitratorRunOpen = core::kFalse;
  // Cuts the signals now, so none reaches a closed window that is not yet deleted.
  RunSignals().disconnect(this);
  // A controller gone before the window (the program ending) has no mixing windows to free.
  if (shots_) ucn::EnableMixingForms(*shots_, true);
  if (gRunWindow == this) gRunWindow = nullptr;
  event->accept();
}

// One window at a time: an open one is raised and shots is then unused. A new one has no parent
// and is deleted by its own close.
void ShowRunTitrator(ucn::ShotController* shots) {
  if (gRunWindow) {
    gRunWindow->raise();
    return;
  }
  auto* w = new RunTitrator(shots);
  core::SetWindowTopmost(true, w);
  core::KeepClearOfControls(w, graph::MainMdiArea());
}

}  // namespace titrator
