#pragma once
// What the syringe-controller link does when a kinetic acquisition, or one of its shots, ends.

#include <cstdint>

namespace ucn {

// Presses the main window's stopped-flow Stop, unless repeated shots run (autorunOn, the main
// window's autorun state) or the hard stop is to stay closed after an acquisition
// (gKeepHSclosed). Nothing without a main window.
void StopUcnAfterAcquisition(std::int16_t autorunOn);

}  // namespace ucn
