#pragma once
// The conductimeter's connection panel Setupcond (connect, disconnect, firmware, channel), shown
// modally from the main window's Device button. The conductimetry windows install the routine
// that shows it; until then nothing opens.

#include <functional>

namespace cond {

void ShowSetupcond();
// Installs the routine that shows the panel and returns the previous one.
std::function<void()> SetSetupcondHandler(std::function<void()> handler);

}  // namespace cond
