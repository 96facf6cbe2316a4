#include "app/device_menus.h"

#include "app/app_state.h"
#include "app/installed_devices.h"
#include "graph/graph_window.h"

namespace app {

DeviceMenuPlan PlanDeviceMenus(bool diodeArrayWindow) {
  DeviceMenuPlan plan;
  if (!HasAnyDevice() && !gBoardPresent) return plan;

  plan.deviceVisible = true;
  plan.zel250Visible = gZel250Installed || gZel450Installed || gZel200Installed;
  plan.globalVisible = gZel450Installed || gZel200Installed;
  if (gZel250Installed) plan.zel250Caption = "Scanning spectrometer (ZEL-250)";
  if (gZel200Installed) plan.zel250Caption = "Scanning spectrometer (ZEL-200/M)";
  if (gZel450Installed) plan.zel250Caption = "Scanning spectrometer (ZEL-450)";

  if (gBoardPresent) {
    plan.kineticsVisible = true;
    plan.recorderVisible = true;
    plan.diodeVisible = false;
    plan.peltierVisible = gPeltierInstalled != 0;
    return plan;
  }
  if (gJ810Installed || gConductimeterInstalled) {
    plan.kineticsVisible = true;
    plan.recorderVisible = false;
    plan.diodeVisible = false;
    plan.peltierVisible = false;
  }
  if (gOrvexInstalled && !diodeArrayWindow) {
    plan.diodeVisible = true;
    plan.kineticsVisible = false;
    plan.recorderVisible = false;
    plan.peltierVisible = false;
  }
  return plan;
}

std::optional<AdvancedSettingsPlan> PlanAdvancedSettings() {
  if (!HasAnyDevice() && !gBoardPresent) return std::nullopt;
  AdvancedSettingsPlan plan;
  plan.caption = gOrvexInstalled ? "ORVEX advanced settings" : "Spectrometer advanced settings";
  plan.enabled = gZel450Installed || gOrvexInstalled || gZel200Installed;
  return plan;
}

std::optional<std::string> DeviceMenusButtonCaption() {
  std::optional<std::string> caption;
  if (HasSpectrometer()) caption = SpectrometerModelName();
  if (gOrvexInstalled) caption = "ORVEX";
  return caption;
}

DeviceButtonPlan PlanDeviceButton() {
  DeviceButtonPlan plan;
  plan.caption = "Device";
  if (HasSpectrometer()) plan.caption = SpectrometerModelName();
  if (gOrvexInstalled) plan.caption = "ORVEX";
  if (gConductimeterInstalled) plan.caption = "QTR-200";
  if (!gExternalDeviceInstalled &&
      (gUseBoard || gJ810Installed || gOrvexInstalled || gConductimeterInstalled)) {
    plan.backColor = kDeviceButtonOnColor;
    plan.enabled = true;
  }
  return plan;
}

MainPanelLayout PlanMainPanel() {
  MainPanelLayout layout;
  if (!HasMeterDevice()) gVoltmeterShown = kFalse;
  layout.voltmeterButtonVisible = HasMeterDevice();
  layout.voltmeterVisible = gVoltmeterShown != 0;
  layout.spectrometerVisible = HasSpectrometer();
  if (layout.voltmeterVisible && layout.spectrometerVisible) {
    layout.stripHeight = 820;
    layout.voltmeterTop = 420;
    layout.messageTop = 470;
    layout.messageShapeTop = 420;
  }
  return layout;
}

void ToggleVoltmeterShown() {
  gVoltmeterShown = gVoltmeterShown == kTrue ? kFalse : kTrue;
}

bool MillivoltBoxClicked(bool ticked) {
  if (gActiveWindowMode == kNoActiveWindow || gActiveWindowMode == graph::kAnalysisWindow) {
    gMeterPhysicalUnits = kFalse;
    return true;
  }
  gMeterPhysicalUnits = ticked ? kFalse : kTrue;
  return ticked;
}

bool MixingMenusEnabled(bool jogWindowOpen, bool ratioMixingOpen, bool programEditorOpen) {
  return !jogWindowOpen && !ratioMixingOpen && !programEditorOpen;
}

}  // namespace app
