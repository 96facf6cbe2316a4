/*
 * Runs the panel from which a series of shots is repeated automatically. Autorun_Click opens it in
 * place of the shot control, Go has AutorunGo check the entries and then starts a timer, and each
 * tick hands AutorunStep a set of hooks through which it asks for shots, updates the labels or
 * stops the run. Stop and End both go through setAutorunState, which keeps the global flag, the
 * timer and the buttons in agreement. What lies outside the panel is reached through the callbacks
 * of Host.
 */
#include "app/ui/autorun_frame.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/autorun.h"
#include "core/app_state.h"
#include "core/ui/widget_names.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "platform/ui/background.h"
#include "platform/ui/colors.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/screen_fit.h"
#include "ucn/controller_in_use.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace app {
namespace {

// AutorunStep is called once per tick, so a run advances in steps of one second.
constexpr int kAutorunTickMs = 1000;
// The repeat count and the restart period in seconds (up to a day) in five figures; the - and +
// buttons as small as their signs.
constexpr int kCountDigits = 5;
constexpr int kStepButtonWidth = 24;

using core::Named;

QString shotsText(std::int32_t shots) {
  return QString::number(shots) + " shots";
}

}  // namespace

AutorunFrame::AutorunFrame(Host host, QWidget* parent) : QFrame(parent), host_(std::move(host)) {
  setObjectName("FrameAutoRun");
  setFrameShape(QFrame::StyledPanel);

  // The frame is the parent of every widget made here and deletes them with itself, so the plain
  // pointers need no clean-up.
  Label7 = Named(new QLabel("Autorun", this), "Label7");
  Label10 = Named(new QLabel(" Repeat", this), "Label10");
  Label8 = Named(new QLabel("Current", this), "Label8");
  Label11 = Named(new QLabel("Restart with", this), "Label11");
  Label12 = Named(new QLabel("(s)", this), "Label12");
  AutoRunShotNb = Named(new QLabel(this), "AutoRunShotNb");
  AutoRunCurshotnb = Named(new QLabel("0", this), "AutoRunCurshotnb");
  lautorunstate = Named(new QLabel("Ready", this), "lautorunstate");
  // A QLabel does not paint its palette background unless auto-fill is on, and the state is shown
  // by colour as well as by text.
  lautorunstate->setAutoFillBackground(true);
  lautorunstate->setAlignment(Qt::AlignCenter);
  // This text is only a placeholder: Autorun_Click puts core::gAutorunRepeat in its place at each
  // opening. The restart period has no such step and keeps what was last typed.
  tShotsNb = Named(new QLineEdit("999", this), "tShotsNb");
  bminus = Named(new QPushButton("-", this), "bminus");
  bplus = Named(new QPushButton("+", this), "bplus");
  Texttimerestartauto = Named(new QLineEdit("60", this), "Texttimerestartauto");
  // Counts and seconds of a few figures: the frame sits in the main window's strip.
  platform::WideEnoughFor(*tShotsNb, kCountDigits);
  platform::WideEnoughFor(*Texttimerestartauto, kCountDigits);
  platform::WideEnoughFor(*bminus, kStepButtonWidth);
  platform::WideEnoughFor(*bplus, kStepButtonWidth);
  Optionmoderun0 = Named(new QRadioButton("Time", this), "Optionmoderun0");
  Optionmoderun1 = Named(new QRadioButton("Acquisition", this), "Optionmoderun1");
  // Radio buttons with the same parent exclude each other, so one of the two modes is always
  // chosen and bAutorungo_Click needs to read only Optionmoderun1.
  Optionmoderun0->setChecked(true);
  bAutorungo = Named(new QPushButton("Go", this), "bAutorungo");
  bAutorunstop = Named(new QPushButton("Stop", this), "bAutorunstop");
  EndAutorun = Named(new QPushButton("End", this), "EndAutorun");

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(1);
  grid->addWidget(Label7, 0, 0);
  grid->addWidget(AutoRunShotNb, 1, 0);
  grid->addWidget(Label10, 0, 1);
  grid->addWidget(tShotsNb, 1, 1);
  grid->addWidget(bminus, 1, 2);
  grid->addWidget(bplus, 1, 3);
  grid->addWidget(Label8, 0, 4);
  grid->addWidget(AutoRunCurshotnb, 1, 4);
  grid->addWidget(Optionmoderun0, 0, 5);
  grid->addWidget(Optionmoderun1, 1, 5);
  grid->addWidget(Label11, 0, 6);
  grid->addWidget(Texttimerestartauto, 1, 6);
  grid->addWidget(Label12, 1, 7);
  grid->addWidget(bAutorungo, 0, 8);
  grid->addWidget(bAutorunstop, 1, 8);
  grid->addWidget(lautorunstate, 0, 9);
  grid->addWidget(EndAutorun, 1, 9);

  // The timer is only prepared here; setAutorunState(true) starts it.
  TimerAutorun = new QTimer(this);
  TimerAutorun->setObjectName("TimerAutorun");
  TimerAutorun->setInterval(kAutorunTickMs);

  connect(bAutorungo, &QPushButton::clicked, this, &AutorunFrame::bAutorungo_Click);
  connect(bAutorunstop, &QPushButton::clicked, this, &AutorunFrame::bAutorunstop_Click);
  connect(EndAutorun, &QPushButton::clicked, this, &AutorunFrame::EndAutorun_Click);
  connect(bminus, &QPushButton::clicked, this, &AutorunFrame::bminus_Click);
  connect(bplus, &QPushButton::clicked, this, &AutorunFrame::bplus_Click);
  connect(TimerAutorun, &QTimer::timeout, this, &AutorunFrame::TimerAutorun_Timer);
  tShotsNb->installEventFilter(this);
  Texttimerestartauto->installEventFilter(this);
  for (QLineEdit* box : {tShotsNb, Texttimerestartauto}) platform::InstallWholeNumberGuard(box);
  // The panel stays hidden until Autorun_Click has checked the device and shows it.
  hide();
}

// A negative number means no special colour and gives the palette's button colour; 0 is a real
// colour, black.
void AutorunFrame::showState(const QString& text, std::int32_t bgr) {
  lautorunstate->setText(text);
  platform::FillBackground(lautorunstate, bgr < 0 ? QApplication::palette().color(QPalette::Button)
                                                  : platform::BgrToQColor(bgr));
}

// Change the run state only through this method: setting the flag or the timer alone would leave
// the buttons offering the wrong action. Switching off also writes "Stopped", while switching on
// leaves the state text to the steps that follow.
void AutorunFrame::setAutorunState(bool on) {
  core::gAutorunOn = on ? core::kTrue : core::kFalse;
  if (on) {
    TimerAutorun->start();
  } else {
    TimerAutorun->stop();
  }
  bAutorungo->setEnabled(!on);
  bAutorunstop->setEnabled(on);
  if (!on) showState("Stopped", -1);
}

void AutorunFrame::Autorun_Click() {
  // Both conditions are needed: shot mode must be on, and it must not be the single-shot mode.
  // Otherwise the panel and any run are left as they were.
  if (!ucn::Shots().shotModeOn() || ucn::Shots().singleShotMode()) {
    platform::MsgBox("Stopped Flow device must be ready in \"Multiple Shots\" mode",
                     platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     host_.caption ? host_.caption() : std::string());
    return;
  }
  // Opening the panel begins from the stopped state, so a run still going ends here, with Go
  // enabled and Stop disabled.
  setAutorunState(false);
  show();
  AutoRunShotNb->setText(shotsText(ucn::Shots().shotsLeft()));
  tShotsNb->setText(QString::number(core::gAutorunRepeat));
  // The shot control is hidden while the panel is open; EndAutorun_Click brings it back.
  if (host_.showShotControl) host_.showShotControl(false);
}

void AutorunFrame::bAutorungo_Click() {
  const AutorunStart start =
      AutorunGo(tShotsNb->text().toStdString(), Texttimerestartauto->text().toStdString(),
                Optionmoderun1->isChecked(), host_.caption ? host_.caption() : std::string());
  // The corrected count is shown even when the run is refused, so this comes before the test of
  // start.started. A negative value leaves the box as typed.
  if (start.shotsBox >= 0) tShotsNb->setText(QString::number(start.shotsBox));
  if (!start.started) return;
  // The count is cleared before the timer starts, so the first tick finds the display at 0.
  AutoRunCurshotnb->setText("0");
  setAutorunState(true);
}

void AutorunFrame::bAutorunstop_Click() {
  // AutorunStep can reach this method too, through the stop hook. When no run is on, it beeps and
  // the host is not asked to stop anything.
  if (!core::gAutorunOn) {
    platform::Beep();
    return;
  }
  // The timer is stopped before the host is called, so no further tick can ask for a shot while
  // the current one is being stopped.
  setAutorunState(false);
  if (host_.stopShot) host_.stopShot();
}

// Ends the run and gives the shot control back, but unlike Stop it does not call the host's
// stopShot.
void AutorunFrame::EndAutorun_Click() {
  setAutorunState(false);
  hide();
  if (host_.showShotControl) host_.showShotControl(true);
}

// AutorunAdjustShots changes the text in place and returns whether the step was possible; if not,
// the box keeps its text and a beep tells the user.
void AutorunFrame::adjustShots(int delta) {
  std::string text = tShotsNb->text().toStdString();
  if (AutorunAdjustShots(text, delta)) {
    tShotsNb->setText(QString::fromStdString(text));
  } else {
    platform::Beep();
  }
}

void AutorunFrame::bminus_Click() {
  adjustShots(-1);
}

void AutorunFrame::bplus_Click() {
  adjustShots(+1);
}

void AutorunFrame::TimerAutorun_Timer() {
  AutorunHooks hooks;
  hooks.requestShot = host_.runShot;
  // A stop decided by the step takes the same path as the Stop button, so the buttons, the flag
  // and the host's shot are handled alike.
  hooks.stop = [this] { bAutorunstop_Click(); };
  hooks.activeWindow = host_.activeWindow;
  hooks.showShotsLeft = [this](std::int32_t n) { AutoRunShotNb->setText(shotsText(n)); };
  hooks.showShotsDone = [this](std::int32_t n) { AutoRunCurshotnb->setText(QString::number(n)); };
  hooks.showState = [this](const std::string& text, std::int32_t color) {
    showState(QString::fromStdString(text), color);
  };
  AutorunStep(hooks);
}

// Returning false lets the text box handle the key; returning true drops it.
bool AutorunFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      (watched == tShotsNb || watched == Texttimerestartauto)) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys that type nothing (arrows, Delete, Home ...) are the box's own, and so are the
    // shortcuts of any text box (select all, copy, paste ...).
    if (key->text().isEmpty() || key->key() == Qt::Key_Delete) return false;
    if (platform::IsTextEditingShortcut(*key)) return false;
    // Keys without text have already left above, so at(0) has a character to read. Backspace is
    // given as code 8 and other keys as their first UTF-16 unit: the key 5 gives 53.
    const int code = key->key() == Qt::Key_Backspace ? 8 : key->text().at(0).unicode();
    if (AutorunKeyAllowed(code)) return false;
    platform::Beep();
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace app
