#include "app/app_state.h"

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
}

}  // namespace app
