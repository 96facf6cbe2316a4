#pragma once
// What the main window's load calls of the titrator and the temperature controller.

#include <string>

#include "titrator/peltier.h"

namespace titrator {

// Section Titrator of fxucn.ini: UseTitrator (off where the mixer model allows no titrator),
// PushFlowRate, PullFlowRate.
void ReadTitratorSettings();
void SaveTitratorSettings();
// The caption of the main window's Mixing Sequence button in the current mode.
std::string SequenceButtonCaption();

}  // namespace titrator
