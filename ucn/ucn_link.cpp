#include "ucn/ucn_link.h"

#include "app/app_state.h"
#include "ucn/ucn_state.h"

namespace ucn {

void ClearUcnRequests() {
  gUcnSelectRequest = 0;
  gUcnResetRequest = 0;
  gUcnJogCount = 0;
  gUcnRunning = app::kFalse;
  gUcnReady = app::kFalse;
  gUcnLeaveAutoRequest = app::kTrue;
  gUcnStopRequest = app::kFalse;
  gUcnStartRequest = app::kFalse;
  gUcnShotsLeft = 0;
  gUcnDownloadRequest = app::kFalse;
  gUcnDownloadError = app::kFalse;
  gUcnAutoMode = app::kFalse;
  gUcnArmAfterDownload = app::kFalse;
  gJogSpeedResend = app::kFalse;
}

void ResetUcnLink() {
  ClearUcnRequests();
  gUcnConnectRequest = app::kFalse;
  gUcnPollBusy = app::kFalse;
  gUcnJogActive = app::kFalse;
  gMotorBits = {0, 1, 2, 4, 8, 16};
  gSelectedMotor = 1;
  gUcnFirmwareVersion = 0;
  gUcnIdentity.clear();
  gJogPeriods = {0, 30272, 15136, 7568, 3784, 1892, 946};
  gJogSteps = {0, 33, 66, 132, 264, 528, 1057};
  gUcnHardStopWanted = app::kTrue;
  gUcnHardStopSent = app::kFalse;
  gManualSpeed = 4;
  gJogSpeedSent = 4;
  gUcnConnected = app::kFalse;
  for (auto& row : UcnDataTable) row.fill(0);
  gUcnTableRowCount = 0;
  gSyringeCount = 5;
  for (int k = 1; k <= kMaxPositions; ++k) {
    gSyringeTravel[k] = 130000;
    gMotorDividers[k] = 10;
    gSpeedMin[k] = 6553;
    gSpeedMax[k] = 10;
  }
  gMicrostepsPerTurn = 3200;
}

void InitRatioProgram() {}

void CloseUcnPort() {
  gUcnPortOpen = 0;
}

void PollUcn() {}

void BuildShotDescription() {}
void OpenRatioMixingForm() {}
void OpenSyringeControl() {}

}  // namespace ucn
