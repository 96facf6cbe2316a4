#include "ucn/ucn_state.h"

namespace ucn {

void ResetUcnState() {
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
