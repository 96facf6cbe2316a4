// The main window carries no device menus or voltmeter panel here: nothing to update.

#include "app/ui/device_menus.h"

namespace app {

void UpdateDeviceMenus(QWidget*) {}
void UpdateDeviceButton() {}
void SetMillivoltCheck(std::int16_t) {}

}  // namespace app
