#include "app/app_state.h"

#include "app/installed_devices.h"

namespace app {

void ResetAppState() {
  gSettingsFolder.clear();
  gSystemSettingsPath.clear();
  gUcnSettingsPath.clear();
  gProfileName = "fluxora.ini";
  gProfilePath.clear();
  gDecimalSeparator = ".";
  gEastAsianLocale = kFalse;
  gMainWindowLoaded = kFalse;
  gStartupDone = kFalse;
  gNewWindowIndex = {};
  gOpenWindowCount = 0;
  gAutorunRepeat = 0;
  gAutorunMode = 0;
  gVoltmeterShown = kFalse;
  gMeterPhysicalUnits = kFalse;
  ResetInstalledDevices();
}

}  // namespace app
