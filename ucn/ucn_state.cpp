#include "ucn/ucn_state.h"

namespace ucn {

void ResetUcnState() {
  gShotReady = 0;
  gSingleShotMode = 0;
  gUcnAutoMode = 0;
  gUcnRunning = 0;
  gUcnShotsLeft = 0;
  gSequenceMode = 1;
  gUcnDownloadRequest = 0;
  gUcnStartRequest = 0;
  gUcnStopRequest = 0;
  gUcnLeaveAutoRequest = 0;
  gGlobalShotPending = 0;
  gUcnComm = nullptr;
  gUcnPollBusy = 0;
  gUcnPortOpen = 0;
  gShotModeOn = 0;
  gJogWindowOpen = 0;
  gUcnReceiveTimeout = 30;
  gUcnPortNumber = 1;
  gShotMixerText.clear();
  gShotProgramText.clear();
  gShotOptionsText.clear();
  gKeepHSclosed = 0;
  gUcnTemperature = UcnTemperature{};
  gUcnTemperatureRequest = 0;
}

}  // namespace ucn
