#pragma once
// The wiring of the windows at start-up.

namespace app {

class InstrumentBench;

// Installs the window handlers of the logic's switches (hourglass pointer, beep, tool-window
// layer), the core's services to the graph windows (their Device menu) and the window factories
// of the graph-window kinds that exist, whose windows acquire from `bench` (it outlives them).
// Called once by the program at start-up (and by window tests).
void InstallWindowHandlers(InstrumentBench& bench);

// The settings writers that the acquisition windows call (part of InstallWindowHandlers).
void InstallAcquisitionServices();

}  // namespace app
