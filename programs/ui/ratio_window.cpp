// The ratio mixing window is not part of the program yet: a ratio program read from a file
// stays in the program model until it is.

#include "programs/ui/ratio_window_link.h"

namespace programs {

void ShowRatioWindowForFile(const std::string&) {}
void EnableRatioWindow(bool) {}
void OpenRatioWindow() {}
void CloseRatioWindow() {}

}  // namespace programs
