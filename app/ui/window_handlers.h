#pragma once
// The wiring of the windows at start-up.

namespace app {

// Installs the window handlers of the logic's switches (hourglass pointer, beep, tool-window
// layer), the core's services to the graph windows (their Device menu) and the window factories
// of the graph-window kinds that exist. Called once by the program at start-up (and by window
// tests).
void InstallWindowHandlers();

// The settings writers that the acquisition windows call (part of InstallWindowHandlers).
void InstallAcquisitionServices();

}  // namespace app
