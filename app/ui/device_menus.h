#pragma once
// The main window's device-dependent menus, Device button and voltmeter panel.

#include <cstdint>

class QWidget;

namespace app {

// The window's Device menu and its entries from the installed devices.
void UpdateDeviceMenus(QWidget* window);
// The caption of the main window's Device button.
void UpdateDeviceButton();
// Unchecks the voltmeter's "mV" box when values are shown in physical units, checks it
// otherwise.
void SetMillivoltCheck(std::int16_t physical);

}  // namespace app
