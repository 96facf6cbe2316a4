// The device menus and the voltmeter panel are not on the main window yet: nothing to update.

#include "app/ui/device_menus.h"

namespace app {

void UpdateDeviceMenus(QWidget*) {}
void UpdateDeviceButton() {}
void SetMillivoltCheck(std::int16_t) {}

}  // namespace app
