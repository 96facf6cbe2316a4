#pragma once
// What the main window's load and unload call of the syringe-controller link: the start-up
// state of the link and its catalogues, its settings file fxucn.ini, the port and the poll.

namespace ucn {

void ResetUcnLink();
void InitMixerCatalogue();
void InitSyringeCatalogue();
void InitCuvetteCatalogue();
void InitDelayLineCatalogue();
void InitMixerVolumes();
void InitRatioProgram();
void ApplySyringeTypes();

// Reads fxucn.ini (core::gUcnSettingsPath).
void ReadUcnSettings();
void SaveUcnPaths();
void SaveUcnSettings();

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
