// Without a controller the link stays down: the start-up routines have nothing to prepare and
// the poll nothing to serve. The receive time-out is read for the exit's wait.

#include "ucn/ucn_link.h"

#include "app/app_state.h"
#include "app/settings_access.h"
#include "ucn/ucn_state.h"

namespace ucn {

void ResetUcnLink() {}
void InitMixerCatalogue() {}
void InitSyringeCatalogue() {}
void InitCuvetteCatalogue() {}
void InitDelayLineCatalogue() {}
void InitMixerVolumes() {}
void InitRatioProgram() {}
void ApplySyringeTypes() {}

void ReadUcnSettings() {
  gUcnReceiveTimeout = app::ReadIniInt16("UcnPort", "TimeOutR", 30, app::gUcnSettingsPath);
  gUcnPortNumber = app::ReadIniInt16("UcnPort", "Number", 1, app::gUcnSettingsPath);
}

// The program folders are not kept yet: only the port is written.
void SaveUcnPaths() {
  app::WriteIniValue("UcnPort", "Number", gUcnPortNumber, app::gUcnSettingsPath);
}
void SaveUcnSettings() {}

void CloseUcnPort() {
  gUcnPortOpen = 0;
}

void PollUcn() {}

void BuildShotDescription() {}
void OpenRatioMixingForm() {}
void OpenSyringeControl() {}

}  // namespace ucn
