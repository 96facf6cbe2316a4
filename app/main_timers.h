#pragma once
// Work of the main window's Timerucn, which counts down the three tick countdowns, and the
// drivers' links. The drivers' waits run on timers of their own (spectro/driver_wait.h).

namespace app {

// One Timerucn tick: each countdown above 0 goes down by one.
void CountDownTicks();

// Gives the spectrometer drivers the steady clock for their waits.
void InstallDriverLinks();

}  // namespace app
