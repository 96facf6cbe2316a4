#pragma once
// The choice of the acquisition board's back end, made once at start-up.

namespace app {

// Installs the back end that provides the board when none is installed: the simulated board,
// as no vendor driver is part of this build.
void InstallBoardBackEnd();

}  // namespace app
