/*
 * Puts the shared globals of the core back to their start values. ResetAppState covers the whole
 * set by assigning its own part and calling three narrower resets, for the main window, the window
 * tables and the installed devices. A start value is written both here and at the variable's
 * definition in the header, so the two must change together.
 */
#include "core/app_state.h"

#include "platform/process_reset.h"

namespace core {

void ResetMainWindowState() {
  gCursorClickEnabled = kTrue;
  gRunLoadPending = kFalse;
  gSerialCommand.clear();
  gSerialReply.clear();
  gSerialStatus = kSerialWaiting;
  gSerialBusy = kFalse;
  gSerialDevice = 0;
  gSerialExpectedReply = 0;
  gTickCountdown1 = 0;
  gTickCountdown2 = 0;
  gTickCountdown3 = 0;
  gAutorunOn = kFalse;
  gAutorunAcqMode = kFalse;
  gAutorunPeriod = 60;
  gAutorunCountdown = 0;
  gAutorunShotsDone = 0;
  gAutorunStepRunning = false;
}

// The autorun state is split: ResetMainWindowState clears the running series, while the repeat
// count and mode are cleared only here.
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
  gMainWindowClosing = kFalse;
  gDialogResult = -1;
  gTwipsPerPixelX = 15;
  gTwipsPerPixelY = 15;
  // One empty entry stays because the list is 1-based and index 0 is unused.
  gProfileList.assign(1, std::string());
  gProfileCount = 0;
  ResetMainWindowState();
  ResetWindowTables();
  gAutorunRepeat = 0;
  gAutorunMode = 0;
  gVoltmeterShown = kFalse;
  gMeterPhysicalUnits = kFalse;
  gWaitCursorShown = false;
  ResetInstalledDevices();
}

void ResetInstalledDevices() {
  gInstalledDevices = 0;
  gZel450Installed = 0;
  gOrvexInstalled = 0;
  gExternalDeviceInstalled = 0;
  gStoppedFlowInstalled = 0;
  gPeltierInstalled = 0;
  gZel200Installed = 0;
  gZel250Installed = 0;
  gJ810Installed = 0;
  gConductimeterInstalled = 0;
  gUseBoard = 0;
  gBoardPresent = 0;
}

void ResetWindowTables() {
  for (std::int16_t kind = 0; kind <= kWindowKinds; ++kind) {
    // Kind 0 gets no slots; each real kind gets 6 entries, index 0 unused and 1 to 5 free.
    // Assigning also shrinks a table that had grown.
    gWindowInUse[kind].assign(kind == 0 ? 0 : kInitialWindowSlots + 1, 0);
    gWindowCount[kind] = 0;
    gNewWindowIndex[kind] = 0;
  }
  gNewWindowMode = 0;
  gOpenWindowCount = 0;
  gActiveWindowMode = kNoActiveWindow;
  gActiveWindowIndex = kNoActiveWindow;
}

}  // namespace core

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_core = [] {
  // The registration is a side effect of initialising this constant.
  platform::RegisterResettable("core state", platform::kResetCore, &core::ResetAppState);
  return true;
}();
