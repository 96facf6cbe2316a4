#pragma once
// What the main window's load and unload call of the syringe-controller link: the start-up
// state of the link and its catalogues, its settings file fxucn.ini, the port and the poll.

#include "ucn/catalogues.h"
#include "ucn/ucn_settings.h"

namespace ucn {

// The link state at start-up: requests cleared, motor bits, jog table, empty data table, five
// syringes of 130000 microsteps, dividers 10, speed limits 10 and 6553, 3200 microsteps per turn.
void ResetUcnLink();
// Clears the requests and the received status (start of every connect sequence).
void ClearUcnRequests();
void InitRatioProgram();

// Closes the controller's serial port when it is open.
void CloseUcnPort();

// One pass of the controller poll (the main window's 100 ms tick).
void PollUcn();

// --- Shot control --------------------------------------------------------------------------
// The three stopped-flow description texts stored with acquired data.
void BuildShotDescription();
// Ratio mode: opens the ratio-mixing window, or restores or minimises it.
void OpenRatioMixingForm();
// Restores or minimises the syringe jog window, else connects and shows it.
void OpenSyringeControl();

}  // namespace ucn
