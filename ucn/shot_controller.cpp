/*
 * Keeps the controller's state and turns calls from windows and runs into request flags that the
 * poll pass serves later; no method here sends bytes itself. Two timers drive it, and followWork
 * starts or stops them from the current state, so code that changes that state outside a tick has
 * to call it. A shot goes from requestShot through a download, if no sequence is armed, to the
 * fire flag. The global gRunLoadPending links that download's wait with requestStop, which clears
 * it to end the wait.
 */
#include "ucn/shot_controller.h"

#include "core/app_state.h"
#include "platform/msgbox.h"
#include "ucn/catalogues.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/program_launch.h"
#include "ucn/shot_mode.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace ucn {

namespace {

constexpr int kPollIntervalMs = 100;
constexpr int kCountdownTickMs = 200;
// Status colours of the shot control while a program is downloaded, and back at rest.
constexpr std::int32_t kLoadingColor = 8438015;  // light orange
constexpr std::int32_t kReadyColor = 12632256;   // grey

// Holding the pointer in a function makes it ready at the first call, whatever the order of static
// initialisation.
const MixingWindows*& mixingWindows() {
  static const MixingWindows* windows = nullptr;
  return windows;
}

}  // namespace

// The timers are children of this object, so Qt deletes them with it. Neither is started here:
// that waits for startPolling.
ShotController::ShotController(QObject* parent)
    : QObject(parent),
      pollTimer_(new QTimer(this)),
      countdownTimer_(new QTimer(this)),
      pollPass_([] { Timer2Pass(); }) {
  pollTimer_->setObjectName("Timer2");
  pollTimer_->setInterval(kPollIntervalMs);
  connect(pollTimer_, &QTimer::timeout, this, &ShotController::tick);
  countdownTimer_->setObjectName("Timerucn");
  countdownTimer_->setInterval(kCountdownTickMs);
  // Looked at before this tick's countdowns: a countdown that reaches 0 now stops the timer at
  // the next tick, which lowers nothing.
  connect(countdownTimer_, &QTimer::timeout, this, &ShotController::followWork);
}

ShotController::~ShotController() {
  // Uninstalls itself only if it is the installed one, so destroying another controller leaves the
  // program's own in place.
  if (ShotControllerInstalled() && &Shots() == this) InstallShotController(nullptr);
}

ShotController::ControllerState ShotController::controllerState() const {
  // The order matters: automatic and running flags are ignored while the link is down, and running
  // is ignored in manual mode.
  if (!link_.UcnConnected) return ControllerState::LinkDown;
  if (!link_.UcnAutoMode) return ControllerState::Manual;
  return link_.UcnRunning ? ControllerState::AutomaticRunning : ControllerState::AutomaticIdle;
}

bool ShotController::awaitDownload(int timeoutMs) {
  core::gRunLoadPending = core::kTrue;
  showStatus("Loading", kLoadingColor);
  const DownloadOutcome outcome = RequestDownload(*this, [] { return !core::gRunLoadPending; }, timeoutMs);
  // No status is shown here: requestStop, which cleared the flag, has already put "Ready" back.
  if (outcome == DownloadOutcome::Stopped) return false;
  if (outcome != DownloadOutcome::Loaded) {
    core::gRunLoadPending = core::kFalse;
    showStatus("Ready", kReadyColor);
    platform::MsgBox(DownloadFailureText(outcome), platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, MixerName());
    return false;
  }
  // Three ticks, about 600 ms, in which events still run. A Stop given then clears the flag, so
  // the last line reads it again.
  WaitTenths(6);
  return core::gRunLoadPending != core::kFalse;
}

ShotController::ShotRequest ShotController::requestShot(int downloadTimeoutMs) {
  ShotRequest result = ShotRequest::Requested;
  if (cooling()) {
    result = ShotRequest::Cooling;
  } else if (!online()) {
    // Nothing would take the sequence or fire it: refused before "Loading", and the off-line
    // status stays shown.
    result = ShotRequest::OffLine;
  } else {
    // An armed sequence skips the download. Shots left and running are tested afterwards, since
    // the wait let the poll update them.
    const bool loaded = autoMode() || awaitDownload(downloadTimeoutMs);
    core::gRunLoadPending = core::kFalse;
    if (!loaded) {
      result = ShotRequest::NotLoaded;
    } else if (link_.UcnShotsLeft <= 0) {
      result = ShotRequest::NoShotLeft;
    } else if (running()) {
      result = ShotRequest::Running;
    } else {
      // Raised before the signal, so that a listener already finds firePending() true.
      link_.UcnFireRequest = core::kTrue;
      BuildShotDescription();
      emit shotRequested();
    }
  }
  // Emitted for refused shots too.
  emit mainPanelFocusRequested();
  return result;
}

void ShotController::requestStop() {
  // The stop command is asked for only while a shot runs with shots left; leaving automatic mode
  // is asked for in all cases.
  if (link_.UcnShotsLeft > 0 && running()) link_.UcnStopRequest = core::kTrue;
  if (core::gRunLoadPending) {
    showStatus("Ready", kReadyColor);
    core::gRunLoadPending = core::kFalse;
  }
  link_.UcnLeaveAutoRequest = core::kTrue;
}

void ShotController::tick() {
  // A message box or wait inside the pass runs events, so the timer can fire again before the pass
  // returns; that tick is dropped.
  if (control_.UcnPollBusy) return;
  control_.UcnPollBusy = core::kTrue;
  ++tickDepth_;
  if (pollPass_) pollPass_();
  --tickDepth_;
  control_.UcnPollBusy = core::kFalse;
  // The pass may have changed the link or the display, and so whether the timers still have work.
  followWork();
}

void ShotController::startPolling() {
  polling_ = true;
  followWork();
}

void ShotController::stopPolling() {
  // With polling_ false both timers stop, even if a countdown is still under way.
  polling_ = false;
  followWork();
}

bool ShotController::pollHasWork() const {
  if (link_.UcnConnected || link_.UcnConnectRequest || link_.UcnJogActive) return true;
  // With the link down a tick only shows the lost link once while shot mode is on, or forgets
  // it once shot mode is off (displayTick).
  return linkLost_ == (shot_ == ShotState::Off);
}

bool ShotController::countdownUnderWay() const {
  return control_.ShotCountdown > 0 || control_.PollHoldOff > 0 || core::gTickCountdown1 > 0 ||
         core::gTickCountdown2 > 0 || core::gTickCountdown3 > 0;
}

void ShotController::followWork() {
  const bool poll = polling_ && pollHasWork();
  // The countdown timer runs whenever the poll does, and on its own until the last countdown has
  // reached 0.
  const bool count = polling_ && (poll || countdownUnderWay());
  // A running timer is left alone: a restart would put its next tick off.
  const bool wasPolling = pollTimer_->isActive();
  if (!poll) {
    pollTimer_->stop();
  } else if (!wasPolling) {
    pollTimer_->start();
  }
  if (!count) {
    countdownTimer_->stop();
  } else if (!countdownTimer_->isActive()) {
    countdownTimer_->start();
  }
  // Announced after both timers are settled, and only on a change.
  if (poll != wasPolling) emit pollRunningChanged(poll);
}

void ShotController::setShotState(ShotState state) {
  // Setting the same state again emits nothing.
  if (state == shot_) return;
  shot_ = state;
  emit shotStateChanged(state);
  // pollHasWork depends on the shot state, so the timers are looked at again.
  followWork();
}

void ShotController::showStatus(const std::string& caption, std::int32_t color) {
  emit shotStatusChanged(caption, color);
}

void ShotController::showControls(bool run, bool stop) {
  // Run goes through its setter because its state is remembered for runEnabled(); Stop's is only
  // announced.
  setRunEnabled(run);
  emit stopEnabledChanged(stop);
}

void ShotController::showEndAndAutorun(bool enabled) {
  emit endEnabledChanged(enabled);
  emit autorunEnabledChanged(enabled);
}

void ShotController::setRunEnabled(bool enabled) {
  runEnabled_ = enabled;
  emit runEnabledChanged(enabled);
}

// Keeps the pointer without owning it: the object must outlive its use, or be withdrawn by passing
// null.
void SetMixingWindows(const MixingWindows* windows) {
  mixingWindows() = windows;
}

const MixingWindows* InstalledMixingWindows() {
  return mixingWindows();
}

}  // namespace ucn
