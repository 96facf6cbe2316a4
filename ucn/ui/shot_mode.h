#pragma once
// Shot mode of the syringe-controller link as the main window's stopped-flow toolbar shows it.

namespace ucn {

// Leaves shot mode: asks the controller to leave its automatic mode, hides the shot-control
// frame FrameUCN of the main window, gShotModeOn False.
void LeaveShotMode();

}  // namespace ucn
