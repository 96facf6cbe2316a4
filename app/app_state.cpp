#include "app/app_state.h"

#include "app/installed_devices.h"
#include "app/window_registry.h"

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
  gCommandLinePath.clear();
  gMainWindowClosing = kFalse;
  gTwipsPerPixelX = 15;
  gTwipsPerPixelY = 15;
  gProfileList.assign(1, std::string());
  gProfileCount = 0;
  ResetWindowRegistry();
  gAutorunRepeat = 0;
  gAutorunMode = 0;
  gVoltmeterShown = kFalse;
  gSerialBusy = kFalse;
  gMeterPhysicalUnits = kFalse;
  ResetInstalledDevices();
}

}  // namespace app
