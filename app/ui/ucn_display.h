#pragma once
// The syringe-controller link's view on the main window: the controller label, the status
// message, the shot-control frame, the wait cursor and the scan-kinetic window's next shot.

namespace app {

class startMDI;

void InstallUcnHooks(startMDI* window);
void RemoveUcnHooks();
// What the mixing-program windows ask of the main window and the titrator.
void InstallProgramHooks(startMDI* window);

}  // namespace app
