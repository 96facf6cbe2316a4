// Without a controller the link stays down: the start-up routines have nothing to prepare and
// the poll nothing to serve. The receive time-out is read for the exit's wait.

#include "ucn/ucn_link.h"

#include "core/app_state.h"
#include "core/settings_access.h"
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
  gUcnReceiveTimeout = core::ReadIniInt16("UcnPort", "TimeOutR", 30, core::gUcnSettingsPath);
  gUcnPortNumber = core::ReadIniInt16("UcnPort", "Number", 1, core::gUcnSettingsPath);
}

// The program folders are not kept yet: only the port is written.
void SaveUcnPaths() {
  core::WriteIniValue("UcnPort", "Number", gUcnPortNumber, core::gUcnSettingsPath);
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
