#pragma once
// What an acquisition window asks of the syringe-controller link when a kinetic acquisition or
// one of its shots ends: the controller's Stop, unless repeated shots run or the hard stop is to
// stay closed. The main window installs its autorun state and its stopped-flow Stop button
// here; without them no series runs and there is nothing to press.

#include <cstdint>
#include <functional>

namespace ucn {

struct AcquisitionEndHooks {
  // The main window's autorun state: true while repeated shots run.
  std::function<bool()> autorunOn;
  // The main window's stopped-flow Stop (bUcnstop.Click).
  std::function<void()> stopShot;
};

// Installs the hooks and returns the previous ones.
AcquisitionEndHooks SetAcquisitionEndHooks(AcquisitionEndHooks hooks);

// The main window's autorun state, false without a main window.
std::int16_t MainAutorunState();

// Presses the controller's Stop unless autorunOn is set or gKeepHSclosed.
void StopUcnAfterAcquisition(std::int16_t autorunOn);

}  // namespace ucn
