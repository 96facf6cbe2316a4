// The controller poll: every exchange with the controller happens here, one set per 100 ms
// tick, in a fixed order of precedence; then the shot display of the main window.

#include <algorithm>

#include "core/app_state.h"
#include "ucn/data_download.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace ucn {

namespace {

constexpr std::int32_t kRunningColor = 255;
constexpr std::int32_t kIdleColor = 12632256;
constexpr std::int32_t kCoolingColor = 8438015;

void positions() {
  for (int k = 1; k <= std::min<int>(gSyringeCount, kMaxPositions); ++k) {
    QueryMotorPosition(static_cast<std::int16_t>(k));
  }
}

void manualState() {
  if (gUcnJogCount != 0) {
    if (gUcnJogActive) {
      if (gUcnJogCount > 0) {
        JogStepPositive();
      } else {
        JogStepNegative();
      }
    } else {
      BeginJog();
      gUcnJogActive = core::kTrue;
    }
    return;
  }
  QueryStatus();
  if (!gUcnReady) return;  // busy
  QueryAutoMode();
  if (gUcnAutoMode) {
    gUcnArmAfterDownload = core::kTrue;
    QueryShotsLeft();
    return;
  }
  if (gUcnJogActive) {
    EndJog();
    gUcnJogActive = core::kFalse;
  }
  if (gManualSpeed != gJogSpeedSent || gJogSpeedResend) {
    if (gManualSpeed >= 1 && gManualSpeed <= 6) SendJogSpeed();
    gJogSpeedResend = core::kFalse;
  }
  if (gUcnResetRequest > 0) ResetMotor();
  if (gUcnSelectRequest == 0) {
    QuerySelectedMotor();
  } else if (gUcnSelectRequest >= 1 && gUcnSelectRequest <= gSyringeCount) {
    SelectMotor();
    QuerySelectedMotor();
  } else {
    gUcnSelectRequest = 0;
  }
  QueryMovingMotors();
  for (int k = 1; k <= std::min<int>(gSyringeCount, kMaxPositions); ++k) {
    if (gMotorMoving[k]) QueryMotorPosition(static_cast<std::int16_t>(k));
  }
  if (gUcnHardStopWanted != gUcnHardStopSent) SendHardStop();
  if (gUcnDownloadRequest) {
    DownloadDataTable();
    if (gUcnArmAfterDownload) {
      EnterAutoMode();
      QueryAutoMode();
      if (gUcnAutoMode) {
        QueryShotsLeft();
      } else {
        gUcnArmAfterDownload = core::kFalse;
      }
    }
  }
  QueryAutoMode();
  if (!gShotModeOn) EndPollAccess();
}

void automaticState() {
  if (gUcnRunning) {
    if (gPollHoldOff > 0) return;
    QueryRunning();
    if (!gUcnRunning) {
      // The shot has ended: a stop asked for it must not act on a later one.
      gUcnStopRequest = core::kFalse;
      QueryAutoMode();
      if (!gUcnAutoMode) {
        gUcnArmAfterDownload = core::kFalse;
        gUcnStartRequest = core::kFalse;
      }
      QueryShotsLeft();
      positions();
    } else if (gUcnStopRequest) {
      StopSequence();
      gUcnRunning = core::kFalse;
      QueryShotsLeft();
      positions();
    }
    return;
  }
  QueryAutoMode();
  QueryRunning();
  if (!gUcnAutoMode) {
    gUcnStartRequest = core::kFalse;
    gUcnStopRequest = core::kFalse;
    QueryShotsLeft();
    positions();
  } else if (gUcnStartRequest) {
    StartSequence();
    gUcnStopRequest = core::kFalse;  // raised before this shot began
    gUcnRunning = core::kTrue;
  } else if (gUcnLeaveAutoRequest) {
    LeaveAutoMode();
    gUcnRunning = core::kFalse;
    gUcnAutoMode = core::kFalse;
    gUcnArmAfterDownload = core::kFalse;
    positions();
  }
}

// Which shot controls may be used: Run, Stop, and (when given) End and Autorun.
void controls(bool run, bool stop) {
  Shots().setRunEnabled(run);
  emit Shots().stopEnabledChanged(stop);
}
void endAndAutorun(bool enabled) {
  emit Shots().endEnabledChanged(enabled);
  emit Shots().autorunEnabledChanged(enabled);
}

void status(const std::string& caption, std::int32_t color) {
  emit Shots().shotStatusChanged(caption, color);
}

}  // namespace

void PollUcn() {
  if (gPollUcnActive) return;
  gPollUcnActive = core::kTrue;
  if (!gUcnConnected && gUcnJogActive) {
    // A jog never stays open on the controller after the link was lost.
    gUcnConnected = core::kTrue;
    EndJog();
    gUcnJogActive = core::kFalse;
    gUcnConnected = core::kFalse;
  }
  if (gUcnConnectRequest) RunConnectSequence();
  if (gUcnConnected) {
    if (gUcnTemperatureRequest) {
      QueryTemperature();
      gUcnTemperatureRequest = core::kFalse;
    }
    if (!gUcnAutoMode) {
      manualState();
    } else {
      automaticState();
    }
  }
  gPollUcnActive = core::kFalse;
}

void ShotDisplayTick() {
  if (gUcnConnected && !gUcnPortOpen) {
    ShowUcnOffLine();
    emit Shots().jogWindowCloseRequested();
  }
  if (!gShotModeOn) return;
  const bool protect = gOverheatingProtection != 0;
  if (gShotReady) {
    emit Shots().shotsLeftChanged(gUcnShotsLeft);
    if (gUcnRunning) {
      status("Running", kRunningColor);
      Shots().setRunEnabled(false);
      if (protect) endAndAutorun(false);
      gShotCountdown = gShotDuration * 10 + 5;
      gPollHoldOff = gShotDuration * 5 + 5;
      gShotReady = core::kFalse;
      gShotRunSeen = core::kTrue;
    } else if (gGlobalShotPending) {
      emit Shots().globalShotDue();
      gGlobalShotPending = core::kFalse;
    }
  } else if (gShotRunSeen) {
    if (gUcnRunning) {
      if (gShotCountdown <= 0) gUcnStopRequest = core::kTrue;
      return;
    }
    gShotRunSeen = core::kFalse;
    if (gUcnShotsLeft <= 0 || gSingleShotMode) {
      status("", kIdleColor);
      controls(false, false);
      endAndAutorun(true);
      gShotReady = core::kTrue;
    } else if (protect) {
      gShotCountdown = gShotDuration * 10;
      status("Cooling", kCoolingColor);
      controls(false, false);
      gShotCooling = core::kTrue;
    } else {
      status("Ready", kIdleColor);
      controls(true, true);
      gShotReady = core::kTrue;
    }
  } else if (gShotCountdown <= 0) {
    status("Ready", kIdleColor);
    controls(true, true);
    endAndAutorun(true);
    gShotReady = core::kTrue;
    gShotCooling = core::kFalse;
  }
}

void Timer2Pass() {
  PollUcn();
  ShotDisplayTick();
}

void CountDownShotTicks() {
  if (gShotCountdown > 0) --gShotCountdown;
  if (gPollHoldOff > 0) --gPollHoldOff;
}

}  // namespace ucn
