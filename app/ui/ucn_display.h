#pragma once
// The syringe-controller link's view on the main window: the controller label, the status
// message, the shot-control frame, the wait cursor and the scan-kinetic window's next shot; and
// the mixing windows and titrator that the controller and program code ask about.

namespace app {

class startMDI;

// Connects the main window to the shot controller's and the program code's signals (for as long
// as the window lives).
void ConnectShotDisplay(startMDI* window);
// The mixing windows and the titrator as the lower libraries see them; set at load, taken out
// when the main window goes.
void InstallMixingLinks();
void RemoveMixingLinks();
// The Mixing Sequence button as titrator mode labels it.
void ShowSequenceButtonCaption();

}  // namespace app
