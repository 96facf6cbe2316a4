#pragma once
// What the installed devices show of the main window and of the graph windows: the entries of
// each window's Device menu, the main window's Install entries and Device button, and the layout
// of the instrument strip (voltmeter frame, spectrometer frame, status message). The windows
// apply these plans by control name (app/ui/device_menus.h).

#include <cstdint>
#include <optional>
#include <string>

namespace app {

// Back colours of the Device button.
inline constexpr std::int32_t kDeviceButtonOnColor = 16761024;   // 0xFFC0C0, light blue
inline constexpr std::int32_t kDeviceButtonOffColor = 14737632;  // 0xE0E0E0, light grey

// One window's Device menu. An entry left empty keeps its state.
struct DeviceMenuPlan {
  bool deviceVisible = false;  // mDevice
  std::optional<bool> zel250Visible;
  std::optional<std::string> zel250Caption;
  std::optional<bool> globalVisible;
  std::optional<bool> kineticsVisible;
  std::optional<bool> recorderVisible;
  std::optional<bool> diodeVisible;
  std::optional<bool> peltierVisible;
};
// diodeArrayWindow: the window is the diode-array window (form GraphDAD), where the diode
// array's own entry is never shown.
DeviceMenuPlan PlanDeviceMenus(bool diodeArrayWindow);

// The main window's Install > advanced-settings entry (AdSettings); nothing while the Device
// menu is hidden.
struct AdvancedSettingsPlan {
  std::string caption;
  bool enabled = false;
};
std::optional<AdvancedSettingsPlan> PlanAdvancedSettings();

// The Device button's caption as the device menus set it; nothing when they leave it.
std::optional<std::string> DeviceMenusButtonCaption();

// The Device button as the installation leaves it.
struct DeviceButtonPlan {
  std::string caption;
  std::int32_t backColor = kDeviceButtonOffColor;
  bool enabled = false;
};
DeviceButtonPlan PlanDeviceButton();

// The instrument strip, in twips. Without a meter device the voltmeter is switched off
// (gVoltmeterShown := False).
struct MainPanelLayout {
  bool voltmeterButtonVisible = false;  // Commandvm
  bool voltmeterVisible = false;        // Framevolt
  bool spectrometerVisible = false;     // Framespectro
  int stripHeight = 420;                // Panel3D1, at least; the strip's layout stacks its rows
};
MainPanelLayout PlanMainPanel();

// The voltmeter button: True becomes False, anything else True.
void ToggleVoltmeterShown();

// A click in the voltmeter's "mV" box, now ticked or not: whether the box is to be ticked again.
// While no graph window or an analysis window is active the voltmeter shows millivolts only.
bool MillivoltBoxClicked(bool ticked);

// Option, Install > Device..., Stopped flow config and About are enabled only while none of the
// syringe jog window, the ratio-mixing window and the program editor is open.
bool MixingMenusEnabled(bool jogWindowOpen, bool ratioMixingOpen, bool programEditorOpen);

}  // namespace app
