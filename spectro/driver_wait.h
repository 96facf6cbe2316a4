#pragma once
// The drivers' waits (settling of a motor direction, a shutter, the ticks of the detector-set
// detection): each wait runs a timer of its own on the driver clock. The program sets the
// steady clock at start-up, a test a scripted one; while there is none the waits return at
// once and the detection does not run.

#include "platform/clock.h"

namespace spectro {

inline platform::Clock* gDriverClock = nullptr;

// The driver clock, null while there is none.
platform::Clock* DriverClock();
// Sets the driver clock and returns the previous one.
platform::Clock* SetDriverClock(platform::Clock* clock);

// Lets events run until a timer of its own has run for ms on the driver clock; returns at once
// without a clock.
void DriverWait(int ms);

}  // namespace spectro
