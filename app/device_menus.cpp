/*
 * Derives what the device menus, buttons and main panel show from the shared device flags, the
 * board flag and the kind of active window. The planners return plain structures for the caller to
 * apply, so they must be asked again after a device change. The voltmeter functions also write
 * shared state, and the layout planner switches the voltmeter off when no meter device is left.
 */
#include "app/device_menus.h"

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "graph/graph_window.h"

namespace app {

DeviceMenuPlan PlanDeviceMenus(bool diodeArrayWindow) {
  DeviceMenuPlan plan;
  if (!core::HasAnyDevice() && !core::gBoardPresent) return plan;

  plan.deviceVisible = true;
  plan.zel250Visible = core::gZel250Installed || core::gZel450Installed || core::gZel200Installed;
  plan.globalVisible = core::gZel450Installed || core::gZel200Installed;
  // Later lines overwrite earlier ones, so the ZEL-450 takes precedence over the ZEL-200/M, and
  // that over the ZEL-250.
  if (core::gZel250Installed) plan.zel250Caption = "Scanning spectrometer (ZEL-250)";
  if (core::gZel200Installed) plan.zel250Caption = "Scanning spectrometer (ZEL-200/M)";
  if (core::gZel450Installed) plan.zel250Caption = "Scanning spectrometer (ZEL-450)";

  // A board settles these menus alone; the device rules below apply without one.
  if (core::gBoardPresent) {
    plan.kineticsVisible = true;
    plan.recorderVisible = true;
    plan.diodeVisible = false;
    plan.peltierVisible = core::gPeltierInstalled != 0;
    return plan;
  }
  if (core::gJ810Installed || core::gConductimeterInstalled) {
    plan.kineticsVisible = true;
    plan.recorderVisible = false;
    plan.diodeVisible = false;
    plan.peltierVisible = false;
  }
  // Placed after the J-810 and conductimeter case so that the ORVEX overrides it. With a
  // diode-array window the earlier result stands.
  if (core::gOrvexInstalled && !diodeArrayWindow) {
    plan.diodeVisible = true;
    plan.kineticsVisible = false;
    plan.recorderVisible = false;
    plan.peltierVisible = false;
  }
  return plan;
}

std::optional<AdvancedSettingsPlan> PlanAdvancedSettings() {
  if (!core::HasAnyDevice() && !core::gBoardPresent) return std::nullopt;
  AdvancedSettingsPlan plan;
  plan.caption =
      core::gOrvexInstalled ? "ORVEX advanced settings" : "Spectrometer advanced settings";
  plan.enabled = core::gZel450Installed || core::gOrvexInstalled || core::gZel200Installed;
  return plan;
}

std::optional<std::string> DeviceMenusButtonCaption() {
  std::optional<std::string> caption;
  if (core::HasSpectrometer()) caption = core::SpectrometerModelName();
  if (core::gOrvexInstalled) caption = "ORVEX";
  return caption;
}

DeviceButtonPlan PlanDeviceButton() {
  DeviceButtonPlan plan;
  plan.caption = "Device";
  if (core::HasSpectrometer()) plan.caption = core::SpectrometerModelName();
  if (core::gOrvexInstalled) plan.caption = "ORVEX";
  if (core::gConductimeterInstalled) plan.caption = "QTR-200";
  if (!core::gExternalDeviceInstalled && (core::gUseBoard || core::gJ810Installed ||
                                          core::gOrvexInstalled || core::gConductimeterInstalled)) {
    plan.backColor = kDeviceButtonOnColor;
    plan.enabled = true;
  }
  return plan;
}

MainPanelLayout PlanMainPanel() {
  MainPanelLayout layout;
  // Clearing the shared flag, not just the layout, keeps the voltmeter off when a meter device
  // comes back, until the flag is set again.
  if (!core::HasMeterDevice()) core::gVoltmeterShown = core::kFalse;
  layout.voltmeterButtonVisible = core::HasMeterDevice();
  layout.voltmeterVisible = core::gVoltmeterShown != 0;
  layout.spectrometerVisible = core::HasSpectrometer();
  // Both rows: the voltmeter (and the status message over it) stands below the spectrometer.
  if (layout.voltmeterVisible && layout.spectrometerVisible) layout.stripHeight = 820;
  return layout;
}

void ToggleVoltmeterShown() {
  core::gVoltmeterShown = core::gVoltmeterShown == core::kTrue ? core::kFalse : core::kTrue;
}

bool MillivoltBoxClicked(bool ticked) {
  if (core::gActiveWindowMode == core::kNoActiveWindow ||
      core::gActiveWindowMode == graph::kAnalysisWindow) {
    // Without a measuring window the result is true and the units are millivolts, whatever the
    // click.
    core::gMeterPhysicalUnits = core::kFalse;
    return true;
  }
  // A tick stands for millivolts and the flag for physical units, so the two are opposite: ticked
  // gives 0, unticked -1.
  core::gMeterPhysicalUnits = ticked ? core::kFalse : core::kTrue;
  return ticked;
}

bool MixingMenusEnabled(bool jogWindowOpen, bool ratioMixingOpen, bool programEditorOpen) {
  return !jogWindowOpen && !ratioMixingOpen && !programEditorOpen;
}

}  // namespace app
