#pragma once
// Short waits of the mixing-program code, counted in the main window's 200 ms ticks.

#include <cstdint>

namespace programs {

// Waits about n tenths of a second: gTickCountdown1 = n / 2 (rounded half to even) and events
// run until Timerucn has counted it down to 0. Ends at the latest a second after the wait's
// own length, should the countdown not be served.
void WaitTenths(std::int16_t n);

}  // namespace programs
