#pragma once
// What the syringe-controller link does when a kinetic acquisition, or one of its shots, ends.

#include <cstdint>

namespace ucn {

class ShotController;

// Asks `shots` (the window's syringe controller; null: none, nothing to ask) for the
// stopped-flow Stop, unless repeated shots run (autorunOn, the main window's autorun state) or
// the hard stop is to stay closed after an acquisition (gKeepHSclosed).
void StopUcnAfterAcquisition(ShotController* shots, std::int16_t autorunOn);

}  // namespace ucn
