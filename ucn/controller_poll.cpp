// The controller poll: every exchange with the controller happens here, one set per 100 ms
// tick, in a fixed order of precedence; then the shot display of the main window.

#include <algorithm>
#include <utility>

#include "core/app_state.h"
#include "ucn/controller_in_use.h"
#include "ucn/data_download.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace ucn {

namespace {

// The installed controller's link state (the poll, the link and the download serve it alone).
UcnLinkState& link() {
  return LinkOf(Shots());
}

constexpr std::int32_t kRunningColor = 255;
constexpr std::int32_t kIdleColor = 12632256;
constexpr std::int32_t kCoolingColor = 8438015;

void positions() {
  for (int k = 1; k <= std::min<int>(gSyringeCount, kMaxPositions); ++k) {
    QueryMotorPosition(static_cast<std::int16_t>(k));
  }
}

void manualState() {
  if (link().UcnJogCount != 0) {
    if (link().UcnJogActive) {
      if (link().UcnJogCount > 0) {
        JogStepPositive();
      } else {
        JogStepNegative();
      }
    } else {
      BeginJog();
      link().UcnJogActive = core::kTrue;
    }
    return;
  }
  QueryStatus();
  if (!link().UcnReady) return;  // busy
  QueryAutoMode();
  if (link().UcnAutoMode) {
    link().UcnArmAfterDownload = core::kTrue;
    QueryShotsLeft();
    return;
  }
  if (link().UcnJogActive) {
    EndJog();
    link().UcnJogActive = core::kFalse;
  }
  if (gManualSpeed != link().JogSpeedSent || link().JogSpeedResend) {
    if (gManualSpeed >= 1 && gManualSpeed <= 6) SendJogSpeed();
    link().JogSpeedResend = core::kFalse;
  }
  if (link().UcnResetRequest > 0) ResetMotor();
  if (link().UcnSelectRequest == 0) {
    QuerySelectedMotor();
  } else if (link().UcnSelectRequest >= 1 && link().UcnSelectRequest <= gSyringeCount) {
    SelectMotor();
    QuerySelectedMotor();
  } else {
    link().UcnSelectRequest = 0;
  }
  QueryMovingMotors();
  for (int k = 1; k <= std::min<int>(gSyringeCount, kMaxPositions); ++k) {
    if (link().MotorMoving[k]) QueryMotorPosition(static_cast<std::int16_t>(k));
  }
  if (link().UcnHardStopWanted != link().UcnHardStopSent) SendHardStop();
  if (link().UcnDownloadRequest) {
    DownloadDataTable();
    if (link().UcnArmAfterDownload) {
      EnterAutoMode();
      QueryAutoMode();
      if (link().UcnAutoMode) {
        QueryShotsLeft();
      } else {
        link().UcnArmAfterDownload = core::kFalse;
      }
    }
  }
  QueryAutoMode();
  if (!Shots().shotModeOn()) EndPollAccess();
}

void automaticState() {
  if (link().UcnRunning) {
    if (Shots().shotControl().PollHoldOff > 0) return;
    QueryRunning();
    if (!link().UcnRunning) {
      // The shot has ended: a stop asked for it must not act on a later one.
      link().UcnStopRequest = core::kFalse;
      QueryAutoMode();
      if (!link().UcnAutoMode) {
        link().UcnArmAfterDownload = core::kFalse;
        link().UcnFireRequest = core::kFalse;
      }
      QueryShotsLeft();
      positions();
    } else if (link().UcnStopRequest) {
      StopSequence();
      link().UcnRunning = core::kFalse;
      QueryShotsLeft();
      positions();
    }
    return;
  }
  QueryAutoMode();
  QueryRunning();
  if (!link().UcnAutoMode) {
    link().UcnFireRequest = core::kFalse;
    link().UcnStopRequest = core::kFalse;
    QueryShotsLeft();
    positions();
  } else if (link().UcnFireRequest) {
    StartSequence();
    link().UcnStopRequest = core::kFalse;  // raised before this shot began
    link().UcnRunning = core::kTrue;
  } else if (link().UcnLeaveAutoRequest) {
    LeaveAutoMode();
    link().UcnRunning = core::kFalse;
    link().UcnAutoMode = core::kFalse;
    link().UcnArmAfterDownload = core::kFalse;
    positions();
  }
}

}  // namespace

void PollUcn() {
  if (link().PollUcnActive) return;
  link().PollUcnActive = core::kTrue;
  if (!link().UcnConnected && link().UcnJogActive) {
    // A jog never stays open on the controller after the link was lost.
    link().UcnConnected = core::kTrue;
    EndJog();
    link().UcnJogActive = core::kFalse;
    link().UcnConnected = core::kFalse;
  }
  if (link().UcnConnectRequest) RunConnectSequence();
  if (link().UcnConnected) {
    if (link().UcnTemperatureRequest) {
      QueryTemperature();
      link().UcnTemperatureRequest = core::kFalse;
    }
    if (!link().UcnAutoMode) {
      manualState();
    } else {
      automaticState();
    }
  }
  link().PollUcnActive = core::kFalse;
}

void ShotController::displayTick() {
  if (link_.UcnConnected && !link_.UcnPortOpen) {
    ShowUcnOffLine();
    emit jogWindowCloseRequested();
  }
  const bool protect = gOverheatingProtection != 0;
  if (shot_ == ShotState::Off) {
    linkLost_ = false;
    return;
  }
  // A lost link tells nothing of the shot (a dead link reads "not running"): the display shows
  // the link off line and keeps Run unusable until the link is back, then goes on from where it
  // was.
  if (!link_.UcnConnected) {
    if (!linkLost_) {
      linkLost_ = true;
      runBeforeLoss_ = runEnabled_;
      ShowUcnOffLine();
      showStatus("", kIdleColor);
      showControls(false, false);
    }
    return;
  }
  if (std::exchange(linkLost_, false)) {
    // Back: the display of the state it was in; a shot under way or cooling ends as usual.
    if (shot_ == ShotState::Ready) {
      showStatus(runBeforeLoss_ ? "Ready" : "", kIdleColor);
      showControls(runBeforeLoss_, runBeforeLoss_);
    } else if (shot_ == ShotState::Running) {
      showStatus("Running", kRunningColor);
    } else if (shot_ == ShotState::Cooling) {
      showStatus("Cooling", kCoolingColor);
    }
  }
  switch (shot_) {
    case ShotState::Off:
      return;
    case ShotState::Ready:
      emit shotsLeftChanged(link_.UcnShotsLeft);
      if (link_.UcnRunning) {
        showStatus("Running", kRunningColor);
        setRunEnabled(false);
        if (protect) showEndAndAutorun(false);
        control_.ShotCountdown = gShotDuration * 10 + 5;
        control_.PollHoldOff = gShotDuration * 5 + 5;
        setShotState(ShotState::Running);
      } else if (control_.GlobalShotPending) {
        emit globalShotDue();
        control_.GlobalShotPending = core::kFalse;
      }
      return;
    case ShotState::Running:
      if (link_.UcnRunning) {
        if (control_.ShotCountdown <= 0) link_.UcnStopRequest = core::kTrue;
        return;
      }
      if (link_.UcnShotsLeft <= 0 || control_.SingleShotMode) {
        showStatus("", kIdleColor);
        showControls(false, false);
        showEndAndAutorun(true);
        setShotState(ShotState::Ready);
      } else if (protect) {
        control_.ShotCountdown = gShotDuration * 10;
        showStatus("Cooling", kCoolingColor);
        showControls(false, false);
        setShotState(ShotState::Cooling);
      } else {
        showStatus("Ready", kIdleColor);
        showControls(true, true);
        setShotState(ShotState::Ready);
      }
      return;
    case ShotState::Cooling:
      if (control_.ShotCountdown > 0) return;
      showStatus("Ready", kIdleColor);
      showControls(true, true);
      showEndAndAutorun(true);
      setShotState(ShotState::Ready);
      return;
  }
}

void ShotController::countDown() {
  if (control_.ShotCountdown > 0) --control_.ShotCountdown;
  if (control_.PollHoldOff > 0) --control_.PollHoldOff;
}

void ShotDisplayTick() {
  Shots().displayTick();
}

void Timer2Pass() {
  PollUcn();
  Shots().displayTick();
}

void CountDownShotTicks() {
  Shots().countDown();
}

}  // namespace ucn
