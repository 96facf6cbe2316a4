/*
 * Shows the window that jogs the syringes by hand, sets their volume limits and resets their
 * references. Buttons, keys and mouse drags end in the jog-control functions or in a request left
 * in the controller's link state; no bytes are sent from here. In the other direction a 200 ms
 * timer reads that state back and redraws levels, selection and speed. Keyboard control hangs on
 * FalseText, a tiny line edit whose key events are filtered, so most actions hand the focus back
 * to it. One window exists at a time, found through gManual.
 */
#include "ucn/ui/jog_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/ui/clear_placement.h"
#include "core/ui/widget_names.h"
#include "graph/ui/main_window_link.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/deleted_when_closed.h"
#include "platform/ui/screen_fit.h"
#include "ucn/catalogues.h"
#include "ucn/jog_control.h"
#include "ucn/link_state.h"
#include "ucn/poll_wait.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace ucn {

namespace {

// Becomes null by itself when the window is destroyed, so the free functions at the end can test
// it at any time.
QPointer<Manual> gManual;
// The drawn syringe and its limit marker.
constexpr int kPanelWidth = 40;
constexpr int kPanelHeight = 160;
constexpr int kMarkerHeight = 6;
// Both tables are indexed by the action number, which also selects the button in jog[k] and is
// passed to StartJog. Entry 0 is blank because 0 means no action, and the order must agree with
// the kJog constants used for the keys.
const char* kActionNames[5] = {"", "Up", "LUp", "Down", "LDown"};
const char* kActionCaptions[5] = {"", "\u25B2", "\u25B2\u25B2", "\u25BC", "\u25BC\u25BC"};

using core::Named;

// The arrows as narrow as their captions let them be: the style's usual width for a push button,
// made for words, would put five syringes and their arrows wider than a small screen.
constexpr int kArrowWidth = 32;

QString indexed(const char* name, int k) {
  return QString::fromLatin1(name) + QString::number(k);
}

// Leaves early when the colour is already set, which spares a palette change on each pass of the
// 200 ms refresh.
void setBack(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  if (p.color(QPalette::Window) == c) return;
  p.setColor(QPalette::Window, c);
  w->setAutoFillBackground(true);
  w->setPalette(p);
}

bool linkHolds(const UcnLinkState& link) {
  return link.UcnConnected != 0;
}

// Waits with events running for `seconds`, or until stopped or the link is lost.
void pause(double seconds, const bool& stop, const UcnLinkState& link) {
  // The condition ends the wait once `seconds` have passed. The bound handed over is a second
  // longer, 4000 for a pause of 3 s, so it serves as a backstop.
  platform::Clock& clock = UcnClock();
  const std::int64_t start = clock.nowMs();
  clock.waitUntil(
      [&] { return stop || !linkHolds(link) || clock.nowMs() - start >= seconds * 1000; },
                  static_cast<int>(seconds * 1000) + 1000);
}

}  // namespace

// Builds the columns of all five positions and hides those beyond the fitted count. Loops such as
// markSelection and eventFilter can therefore run over 1..5 without testing for missing widgets.
// The state flags and signals come last, when the widgets exist.
Manual::Manual(ShotController& shots, QWidget* parent)
    : QWidget(parent, Qt::Tool), shots_(&shots), link_(LinkOf(shots)) {
  setObjectName("Manual");
  setWindowTitle(" Syringes Command");
  platform::DeleteWhenClosed(*this);
  gManual = this;
  const int n = std::clamp<int>(gSyringeCount, 1, kMaxPositions);

  auto* row = new QHBoxLayout(this);
  SyringesFrame =
      Named(new QGroupBox(core::gEastAsianLocale ? "Syringe Control (V in ul)"
                                                 : QString::fromUtf8("Syringe Control (V in µl)"),
                          this),
            "SyringesFrame");
  auto* syringes = new QHBoxLayout(SyringesFrame);
  markerTopMin_ = 1;
  // The tops the marker may take keep it one pixel inside the panel: with a height of 160 and a
  // marker of 6 they run from 1 to 153.
  markerTopMax_ = kPanelHeight - kMarkerHeight - 1;
  for (int k = 1; k <= kMaxPositions; ++k) {
    SyringeFrame[k] =
        Named(new QGroupBox(QString::number(k), SyringesFrame), indexed("SyringeFrame", k));
    auto* col = new QVBoxLayout(SyringeFrame[k]);
    SyrID[k] = Named(new QLabel(SyringeFrame[k]), indexed("SyrID", k));
    PanelSyr[k] = Named(new QProgressBar(SyringeFrame[k]), indexed("PanelSyr", k));
    PanelSyr[k]->setOrientation(Qt::Vertical);
    // Inverted, a vertical bar fills from the top downwards.
    PanelSyr[k]->setInvertedAppearance(true);
    PanelSyr[k]->setRange(0, 100);
    PanelSyr[k]->setTextVisible(false);
    PanelSyr[k]->setFixedSize(kPanelWidth, kPanelHeight);
    pLim[k] = Named(new QFrame(PanelSyr[k]), indexed("pLim", k));
    pLim[k]->setFrameShape(QFrame::Box);
    pLim[k]->setGeometry(0, markerTopMin_, kPanelWidth, kMarkerHeight);
    setBack(pLim[k], Qt::blue);
    // Marker, panel and frame are plain Qt widgets with no handling of their own for this;
    // eventFilter does the selecting and dragging.
    pLim[k]->installEventFilter(this);
    PanelSyr[k]->installEventFilter(this);
    lVol[k] = Named(new QLabel(SyringeFrame[k]), indexed("lVol", k));
    tVlim[k] = Named(new QLineEdit(SyringeFrame[k]), indexed("tVlim", k));
    tVlim[k]->installEventFilter(this);
    // Room for a volume limit in microlitres, not the width of a line of text.
    platform::WideEnoughFor(*tVlim[k], 7);
    auto* buttons = new QGridLayout;
    for (int a = 1; a <= 4; ++a) {
      auto* b = Named(new QPushButton(QString::fromUtf8(kActionCaptions[a]), SyringeFrame[k]),
                      indexed(kActionNames[a], k));
      // Without focus of its own a clicked arrow leaves the keyboard with FalseText, so the keys
      // go on working.
      b->setFocusPolicy(Qt::NoFocus);
      platform::WideEnoughFor(*b, kArrowWidth);
      // The press and the release are connected separately because the jog starts on the press;
      // clicked would come only after the release. k and a are captured by value since both are
      // loop variables.
      connect(b, &QPushButton::pressed, this, [this, k, a] { PressJogPanel(k, a); });
      connect(b, &QPushButton::released, this, [this, k, a] { ReleaseJogPanel(k, a); });
      jog[k][a] = b;
      // Actions 1 and 2 land in the upper row and 3 and 4 in the lower, so up stands above down
      // with the double arrows on the right.
      buttons->addWidget(b, (a - 1) / 2, (a - 1) % 2);
    }
    bReset[k] = Named(new QPushButton("Reset", SyringeFrame[k]), indexed("bReset", k));
    bReset[k]->setFocusPolicy(Qt::NoFocus);
    connect(bReset[k], &QPushButton::clicked, this, [this, k] { ResetSyringe(k); });
    for (QWidget* w : {static_cast<QWidget*>(SyrID[k]), static_cast<QWidget*>(PanelSyr[k]),
                       static_cast<QWidget*>(lVol[k])}) {
      col->addWidget(w);
    }
    col->addWidget(tVlim[k]);
    col->addLayout(buttons);
    col->addWidget(bReset[k]);
    SyringeFrame[k]->installEventFilter(this);
    syringes->addWidget(SyringeFrame[k]);
    SyringeFrame[k]->setVisible(k <= n);
    if (k <= n) {
      // The type is used as an array index, so it is checked against the slots first; otherwise
      // the label stays blank.
      const int t = gSyringeAtPosition[k];
      if (t >= 0 && t < kSyringeSlots) {
        SyrID[k]->setText(platform::FromCp1252(SyringeVolumeText(gSyringeTypes[t].description)));
      }
      tVlim[k]->setText(platform::FromCp1252(VolumeLimitText(static_cast<std::int16_t>(k))));
      pLim[k]->move(0,
                    MarkerTopForLimit(static_cast<std::int16_t>(k), markerTopMin_, markerTopMax_));
    }
  }
  row->addWidget(SyringesFrame);

  auto* side = new QVBoxLayout;
  cUpLowLimit = Named(new QCheckBox("Up and low limits", this), "cUpLowLimit");
  // The box is ticked before the signal is connected, so this change does not reach limitsOn_. Its
  // own starting value has to agree with the tick.
  cUpLowLimit->setChecked(true);
  connect(cUpLowLimit, &QCheckBox::toggled, this, [this](bool on) { limitsOn_ = on; });
  bResetAll = Named(new QPushButton("Reset &All", this), "bResetAll");
  connect(bResetAll, &QPushButton::clicked, this, [this] { ResetAll(); });
  bClose = Named(new QPushButton("&Close", this), "bClose");
  connect(bClose, &QPushButton::clicked, this, [this] { close(); });
  Frame3D1 = Named(new QFrame(this), "Frame3D1");
  auto* speed = new QHBoxLayout(Frame3D1);
  SpeedLeft = Named(new QPushButton("<", Frame3D1), "SpeedLeft");
  SpeedRight = Named(new QPushButton(">", Frame3D1), "SpeedRight");
  platform::WideEnoughFor(*SpeedLeft, kArrowWidth);
  platform::WideEnoughFor(*SpeedRight, kArrowWidth);
  Speednum = Named(new QLabel(Frame3D1), "Speednum");
  SpeedVal = Named(new QLabel(Frame3D1), "SpeedVal");
  for (QWidget* w : {static_cast<QWidget*>(SpeedLeft), static_cast<QWidget*>(Speednum),
                     static_cast<QWidget*>(SpeedRight), static_cast<QWidget*>(SpeedVal)}) {
    speed->addWidget(w);
  }
  // The two buttons change only the global level, held within 1..6. The labels follow at the next
  // timer tick.
  connect(SpeedLeft, &QPushButton::clicked, this,
          [] { gManualSpeed = std::max<std::int16_t>(1, gManualSpeed - 1); });
  connect(SpeedRight, &QPushButton::clicked, this,
          [] { gManualSpeed = std::min<std::int16_t>(6, gManualSpeed + 1); });
  lRodage = Named(new QLabel("Rodage", this), "lRodage");
  lRodage->hide();
  // One pixel in size, it exists to hold the keyboard focus: eventFilter hands its key presses and
  // releases to handleKey.
  FalseText = Named(new QLineEdit(this), "FalseText");
  FalseText->setFixedSize(1, 1);
  FalseText->installEventFilter(this);
  for (QWidget* w : {static_cast<QWidget*>(cUpLowLimit), static_cast<QWidget*>(bResetAll),
                     static_cast<QWidget*>(Frame3D1), static_cast<QWidget*>(lRodage),
                     static_cast<QWidget*>(bClose), static_cast<QWidget*>(FalseText)}) {
    side->addWidget(w);
  }
  side->addStretch();
  row->addLayout(side);

  TimerSyr = new QTimer(this);
  TimerSyr->setObjectName("TimerSyr");
  TimerSyr->setInterval(200);
  connect(TimerSyr, &QTimer::timeout, this, [this] { RefreshJogDisplay(); });

  // Zero matches no position, so the first refresh sees a difference as soon as the link has a
  // selected motor, and marks its frame.
  gJogSyringe = 0;
  // Set before mixingWindowsChanged goes out, so that directly connected slots find the new state.
  // closeEvent keeps the same order.
  gJogWindowOpen = core::kTrue;
  emit shots.mixingWindowsChanged();
  shots.raiseLeaveAutoRequest();
  emit shots.syringeControlEnabledChanged(true);
  RefreshJogDisplay();
  TimerSyr->start();
}

// Repeats part of closeEvent for a window destroyed without being closed, for instance along with
// its parent. gManual is cleared only if it still points here, since a newer window may have
// registered in the meantime.
Manual::~Manual() {
  stopRodage_ = true;
  gJogWindowOpen = core::kFalse;
  if (gManual == this) gManual = nullptr;
}

Manual* Manual::instance() {
  return gManual.data();
}

// Raising stopRodage_ ends a running RunRodage, whose waits process events and so can see the
// window close beneath them.
void Manual::closeEvent(QCloseEvent* event) {
  stopRodage_ = true;
  gJogWindowOpen = core::kFalse;
  // The controller goes before the windows when the program ends.
  if (shots_) emit shots_->mixingWindowsChanged();
  event->accept();
}

void Manual::markSelection() {
  // With gJogSyringe at 0 no frame matches and all five are drawn plain.
  for (int k = 1; k <= kMaxPositions; ++k) {
    // The frame drawn in navy, its number kept above the frame line.
    SyringeFrame[k]->setStyleSheet(
        k == gJogSyringe ? "QGroupBox { border: 2px solid navy; margin-top: 1.2em; }"
                           "QGroupBox::title { subcontrol-origin: margin; left: 6px; }"
                         : "");
  }
}

// The panel turns red while the syringe has no reference and grey once it has one.
void Manual::ShowSyringeLevel(int k) {
  const SyringeLevel level = SyringeLevelOf(*shots_, static_cast<std::int16_t>(k));
  lVol[k]->setText(platform::FromCp1252(level.volume));
  lVol[k]->setAutoFillBackground(!level.referenced);
  setBack(PanelSyr[k], level.referenced ? QColor(0xC0, 0xC0, 0xC0) : QColor(255, 0, 0));
  if (PanelSyr[k]->value() != level.gauge) PanelSyr[k]->setValue(level.gauge);
}

void Manual::RefreshJogDisplay() {
  const int n = std::clamp<int>(gSyringeCount, 1, kMaxPositions);
  for (int k = 1; k <= n; ++k) ShowSyringeLevel(k);
  // The selected motor is taken from the link state, so the window also follows a selection made
  // elsewhere. The frames are restyled only when it changes, not on each tick.
  if (link_.SelectedMotor != gJogSyringe) {
    gJogSyringe = link_.SelectedMotor;
    markSelection();
  }
  Speednum->setText(QString::number(gManualSpeed));
  SpeedVal->setText(platform::FromCp1252(JogSpeedText(*shots_)));
}

// Serves both mouse and keys. For the mouse Qt has already put the button down, for a key setDown
// does so without emitting pressed, so the call does not come back here. The first test drops a
// second press of an arrow already held, which would start the jog again. The syringe is selected
// before StartJog because StartJog is not told which one to move.
void Manual::PressJogPanel(int k, int action) {
  if (pressedAction_ == action && jog[k][action]->isDown() && pressedAction_ != 0) return;
  jog[k][action]->setDown(true);
  SelectSyringe(*shots_, static_cast<std::int16_t>(k));
  markSelection();
  pressedAction_ = action;
  StartJog(*shots_, static_cast<std::int16_t>(action), limitsOn_);
  FalseText->setFocus();
}

// Clears the window's record of the press, so that the next press of the same arrow is not taken
// for a repeat. It sends nothing itself.
void Manual::ReleaseJogPanel(int k, int action) {
  jog[k][action]->setDown(false);
  pressedAction_ = 0;
}

// The syringe is selected and marked before the question, so the user sees which one is meant.
// Agreeing only stores its number as a request in the link state; Cancel leaves the selection
// changed.
void Manual::ResetSyringe(int k) {
  SelectSyringe(*shots_, static_cast<std::int16_t>(k));
  markSelection();
  const auto answer = platform::MsgBox(ResetConfirmText(static_cast<std::int16_t>(k)),
                                       platform::MsgButtons::OkCancel,
                                       platform::MsgIcon::Exclamation, MixerName());
  if (answer == platform::MsgResult::Ok) link_.UcnResetRequest = static_cast<std::int16_t>(k);
  FalseText->setFocus();
}

void Manual::ResetAll() {
  const auto answer = platform::MsgBox("Reset All syringes ?", platform::MsgButtons::OkCancel,
                                       platform::MsgIcon::Exclamation, MixerName());
  if (answer == platform::MsgResult::Ok) ResetAllSyringes(*shots_);
  markSelection();
}

// Drives the syringes one after another to the end of their travel, then back to zero, and repeats
// until it is stopped, the window goes or the link is lost. Each move is posted as a signed step
// count in UcnJogCount, and the loop waits for that count to reach 0. The function returns only
// when the whole run is over, while events keep being served.
void Manual::RunRodage() {
  const int n = std::clamp<int>(gSyringeCount, 1, kMaxPositions);
  for (int k = 1; k <= n; ++k) {
    // The distances are computed from SyringePositions, which mean nothing until each syringe has
    // its reference, so one without it ends the run before it starts.
    if (!SyringeLevelOf(*shots_, static_cast<std::int16_t>(k)).referenced) {
      platform::MsgBox("Syringes references must be done before rodage", platform::MsgButtons::Ok,
                       platform::MsgIcon::Exclamation, MixerName());
      return;
    }
  }
  // The waits run events, so the window can be deleted in the middle of the run. The loop
  // conditions therefore test self before stopRodage_, which is a member and goes with the window.
  QPointer<Manual> self(this);
  stopRodage_ = false;
  rodageActive_ = true;
  lRodage->show();
  SyringesFrame->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Time allowed on top of the movement itself: a receive timeout of 30 s gives 35000 ms, and a
  // timeout of zero or less counts as 1 s and gives 6000.
  const int deadline = std::max<int>(1, gUcnReceiveTimeout) * 1000 + 5000;
  // The controller's state, which outlives the window: the waits below read it after a close.
  UcnLinkState& link = link_;
  ShotController& shots = *shots_;
  auto run = [&](bool down) {
    const std::int64_t start = UcnClock().nowMs();
    for (int k = 1; k <= n && self && !stopRodage_ && linkHolds(link); ++k) {
      SelectSyringe(shots, static_cast<std::int16_t>(k));
      // Microsteps per jog step at the current speed level, at least 1 because it is a divisor. It
      // is read again for each syringe, so a new speed takes effect from the next syringe on.
      const double u =
          std::max<std::int32_t>(1, link.JogSteps[std::clamp<int>(gManualSpeed, 1, 6)]);
      // Rounding down keeps the move within the travel: 22320 microsteps left at 100 per step make
      // 223 steps, and the last 20 microsteps are not run.
      double units = down ? std::floor((gSyringeTravel[k] - link.SyringePositions[k]) / u)
                          : std::floor(link.SyringePositions[k] / u);
      while (units > 0 && self && !stopRodage_ && linkHolds(link)) {
        // Long moves are split to the ends of a signed 16-bit count, which reaches one further on
        // the negative side. 40000 steps go as 32768 and 7232 down, or 32767 and 7233 up.
        const double r = std::min(units, down ? 32768.0 : 32767.0);
        link.UcnJogCount = static_cast<std::int32_t>(down ? -r : r);
        // The limit grows with the move, 200 ms for each step: 223 steps with a 35000 ms allowance
        // may take 79600 ms.
        WaitForPoll(
            [&] { return link.UcnJogCount == 0 || !self || stopRodage_ || !linkHolds(link); },
            static_cast<int>(r) * 200 + deadline);
        units -= r;
      }
    }
    // Rests for as long as the stroke took, in whole seconds: a stroke of 12.4 s is followed by 12
    // s.
    if (self) pause(std::round((UcnClock().nowMs() - start) / 1000.0), stopRodage_, link);
  };
  while (self && !stopRodage_ && linkHolds(link)) {
    run(true);
    if (!self || stopRodage_ || !linkHolds(link)) break;
    run(false);
  }
  // The override cursor belongs to the application, not the window, so it is restored before the
  // return for a deleted window; otherwise the wait cursor would stay.
  QApplication::restoreOverrideCursor();
  if (!self) return;
  rodageActive_ = false;
  if (linkHolds(link)) {
    lRodage->hide();
    SyringesFrame->setEnabled(true);
  } else {
    close();
  }
}

// Returning true swallows the key. Releases matter as well as presses: an arrow's release ends the
// press, and Left and Right act on release alone.
bool Manual::handleKey(QKeyEvent* key, bool down) {
  const bool alt = key->modifiers() & Qt::AltModifier;
  // Before the first selection gJogSyringe is 0, and the keys then act on syringe 1.
  const int k = std::clamp<int>(gJogSyringe, 1, kMaxPositions);
  int action = 0;
  switch (key->key()) {
    case Qt::Key_Up:
      action = kJogUp;
      break;
    case Qt::Key_PageUp:
      action = kJogTenUp;
      break;
    case Qt::Key_Down:
      action = kJogDown;
      break;
    case Qt::Key_PageDown:
      action = kJogTenDown;
      break;
    default:
      break;
  }
  if (action != 0) {
    // A key held down sends repeated events; dropping them makes the hold count as one press.
    if (key->isAutoRepeat()) return true;
    // Alt blocks a press but not a release, so pressing Alt while an arrow is held cannot leave
    // its button down.
    if (down && !alt) PressJogPanel(k, action);
    if (!down) ReleaseJogPanel(k, action);
    return true;
  }
  const int n = std::clamp<int>(gSyringeCount, 1, kMaxPositions);
  // The syringe changes only when no jog steps are pending, and wraps round: with three fitted,
  // Right from 3 gives 1 and Left from 1 gives 3.
  if (!down && link_.UcnJogCount == 0 &&
      (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
    int next = key->key() == Qt::Key_Left ? k - 1 : k + 1;
    if (next < 1) next = n;
    if (next > n) next = 1;
    SelectSyringe(*shots_, static_cast<std::int16_t>(next));
    markSelection();
    return true;
  }
  if (down && !alt && key->key() == Qt::Key_R) {
    ResetSyringe(k);
    return true;
  }
  // Escape ends a running rodage at its next check and does not close the window.
  if (down && !alt && key->key() == Qt::Key_Escape) {
    stopRodage_ = true;
    return true;
  }
  if (down && alt && key->key() == Qt::Key_F7) {
    RunRodage();
    return true;
  }
  if (down && key->key() >= Qt::Key_1 && key->key() <= Qt::Key_6) {
    gManualSpeed = static_cast<std::int16_t>(key->key() - Qt::Key_0);
    return true;
  }
  return down;  // every other character typed into FalseText is discarded
}

// Sorts the events of the watched widgets: keys of FalseText, editing of a limit, dragging of a
// marker, and clicks that select a syringe. True ends the event here, false lets the widget handle
// it as well.
bool Manual::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == FalseText && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
    return handleKey(static_cast<QKeyEvent*>(event), type == QEvent::KeyPress);
  }
  for (int k = 1; k <= kMaxPositions; ++k) {
    if (watched == tVlim[k]) {
      if (type == QEvent::FocusIn) SelectSyringe(*shots_, static_cast<std::int16_t>(k));
      if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Other keys go on to the line edit, so the text is normal to type and takes effect only
        // on Return or Enter.
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (SetVolumeLimitFromText(static_cast<std::int16_t>(k),
                                   platform::ToCp1252(tVlim[k]->text()))) {
          pLim[k]->move(
              0, MarkerTopForLimit(static_cast<std::int16_t>(k), markerTopMin_, markerTopMax_));
        }
        // Rewritten from the stored limit whether or not the text was accepted, so a rejected
        // entry gives way to the limit in force.
        tVlim[k]->setText(platform::FromCp1252(VolumeLimitText(static_cast<std::int16_t>(k))));
        FalseText->setFocus();
        return true;
      }
      return false;
    }
    if (watched == pLim[k] && type == QEvent::MouseButtonPress) {
      SelectSyringe(*shots_, static_cast<std::int16_t>(k));
      dragSyringe_ = k;
      // Remembers where inside the marker it was grabbed, so it does not jump to the pointer:
      // grabbed 2 pixels below its top, with the pointer at 50, the marker sits at 48.
      dragOffsetY_ = static_cast<QMouseEvent*>(event)->position().toPoint().y();
      return true;
    }
    if ((watched == pLim[k] || watched == PanelSyr[k]) && type == QEvent::MouseMove &&
        dragSyringe_ != 0) {
      // Global coordinates are converted to the panel's because the marker moves during the drag,
      // and positions relative to it would shift along.
      const QPoint inPanel =
          PanelSyr[k]->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      const int top = std::clamp(inPanel.y() - dragOffsetY_, markerTopMin_, markerTopMax_);
      const int d = dragSyringe_;
      // The limit and its text are updated only when the marker really moves a pixel.
      if (top != pLim[d]->y()) {
        pLim[d]->move(0, top);
        SetVolumeLimitFromMarker(static_cast<std::int16_t>(d), top, markerTopMin_, markerTopMax_);
        tVlim[d]->setText(platform::FromCp1252(VolumeLimitText(static_cast<std::int16_t>(d))));
      }
      return true;
    }
    if (watched == pLim[k] && type == QEvent::MouseButtonRelease) {
      dragSyringe_ = 0;
      FalseText->setFocus();
      return true;
    }
    // Returns false so that the click still reaches the widget after selecting the syringe.
    if ((watched == SyringeFrame[k] || watched == PanelSyr[k]) &&
        type == QEvent::MouseButtonPress) {
      SelectSyringe(*shots_, static_cast<std::int16_t>(k));
      markSelection();
      return false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Brings an open window forward, or minimises it, instead of making a second. With the link down
// it tries to connect first and asks online() again, so the window is created only for a
// controller that is on line.
void OpenSyringeControl(QWidget* mainWindow, ShotController& shots) {
  if (Manual* open = Manual::instance()) {
    core::BringForwardOrMinimise(open);
    return;
  }
  if (!shots.online()) {
    ConnectUcn(shots);
    if (!shots.online()) {
      platform::MsgBox("Impossible to establish connection with UCN Device",
                       platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, MixerName());
      return;
    }
  }
  auto* window = new Manual(shots, mainWindow);
  window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Kept above the others, it must not lie over the main window's menus, toolbars and run
  // buttons: without a window manager nobody could move it off them.
  core::KeepClearOfControls(window, graph::MainMdiArea());
  window->FalseText->setFocus();
}

void UnloadJogWindow() {
  // Goes through closeEvent, so a rodage is stopped and the listeners are told.
  if (Manual* open = Manual::instance()) open->close();
}

void EnableJogControls(bool enabled) {
  Manual* open = Manual::instance();
  if (!open) return;
  // Disabling a frame disables what it contains, so these two calls cover the syringe columns and
  // the speed buttons. bClose is left alone, and the window can still be closed.
  open->SyringesFrame->setEnabled(enabled);
  open->Frame3D1->setEnabled(enabled);
  open->cUpLowLimit->setEnabled(enabled);
  open->bResetAll->setEnabled(enabled);
}

void FocusJogWindow() {
  // A hidden window is left as it is.
  if (Manual* open = Manual::instance(); open && open->isVisible()) {
    open->activateWindow();
    open->FalseText->setFocus();
  }
}

}  // namespace ucn
