/*
 * Puts shared globals back to their starting values in two layers: one for the main window's
 * serial, tool-timer and autorun values, and a wider one that runs it and also covers paths,
 * start-up flags, the window registry and the installed devices.
 */
#include "app/app_state.h"

#include "app/installed_devices.h"
#include "app/window_registry.h"

namespace app {

void ResetMainWindowState() {
  gCursorClickEnabled = kTrue;
  gRunLoadPending = kFalse;
  gSerialCommand.clear();
  gSerialReply.clear();
  gSerialStatus = kSerialWaiting;
  gSerialBusy = kFalse;
  gSerialDevice = 0;
  gSerialExpectedReply = 0;
  gToolTimerMode = 0;
  gToolTimerElapsed = kFalse;
  gToolTimerStep = 0;
  gTickCountdown1 = 0;
  gTickCountdown2 = 0;
  gTickCountdown3 = 0;
  gAutorunOn = kFalse;
  gAutorunAcqMode = kFalse;
  gAutorunPeriod = 60;
  gAutorunCountdown = 0;
  gAutorunShotsDone = 0;
}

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
  gDialogResult = -1;
  // 1440 twips per inch at 96 pixels per inch give 1440 / 96 = 15.
  gTwipsPerPixelX = 15;
  gTwipsPerPixelY = 15;
  // One empty entry stays in the list although the count is 0, so index 0 can be read.
  gProfileList.assign(1, std::string());
  gProfileCount = 0;
  ResetMainWindowState();
  ResetWindowRegistry();
  gAutorunRepeat = 0;
  gAutorunMode = 0;
  gVoltmeterShown = kFalse;
  gMeterPhysicalUnits = kFalse;
  ResetInstalledDevices();
}

}  // namespace app
