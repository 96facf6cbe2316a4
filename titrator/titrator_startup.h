#pragma once
// What the main window's load calls of the titrator and the temperature controller.

#include <string>

#include "titrator/peltier.h"

namespace titrator {

// Section Titrator of fxucn.ini: UseTitrator (off where the mixer model allows no titrator),
// PushFlowRate, PullFlowRate.
void ReadTitratorSettings();
void SaveTitratorSettings();
// The stopped-flow configuration's OK: the mode follows its check box where the mixer allows a
// titrator; the syringes, names and default steps are set again when the mode has just been
// switched on or the mixer changed while it is on; the settings are written. The window side
// (button caption, closing the editor) is the caller's.
void ApplyConfiguredTitratorMode(bool checked, bool mixerChanged);
// The caption of the main window's Mixing Sequence button in the current mode.
std::string SequenceButtonCaption();

}  // namespace titrator
