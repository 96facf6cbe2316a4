#pragma once
// The conductimetry settings file fxcond.ini (section CMI), the parameter tables of the two
// protocols, the connection to the potentiostat and the names of the current ranges.

#include <cstdint>
#include <string>
#include <vector>

#include "cond/cond_state.h"
#include "libs/ptx2lib/ptx2lib.h"

namespace cond {

// Design text of the address box and default of the IP key.
inline constexpr const char* kDefaultAddress = "192.168.1.10";
inline constexpr const char* kDefaultZpotFile = "C:\\fxqtr\\eisp.ecc";
inline constexpr const char* kDefaultVorlexFile = "C:\\fxqtr\\vorlex_eis.ecc";

// Link state 0, SettingsPath in the settings folder, then the 21 keys read.
void LoadConductimetrySettings();
void ReadConductimetrySettings();
// Writes the 21 keys in their order. Called when the kinetics window closes with the
// conductimeter installed.
void SaveConductimetrySettings();

// Connects when the link state is not 1, then checks the selected channel; results only in
// gConductimeterConnected and gConductimeterChannelState.
void ConnectPotentiostat();
// Disconnects the link (state 0), after a channel's stop still due.
void DisconnectPotentiostat();

// "auto range" for 0 and 12, "1nA" .. "1A" for 1..10, empty otherwise.
std::string CurrentRangeName(std::int32_t code);

// The technique file a stored name stands for: a Windows path (drive letter or "\") is taken by
// its file name in the settings folder, as is a bare file name; a "/" path is kept.
std::string TechniqueFilePath(const std::string& stored);

// Fill gZpotParams / gVorlexParams from gConductimetrySettings, in the tables' order.
void FillZpotParams();
void FillVorlexParams();
// The library's records of a table: names blank-padded to 256 (no NUL), 16-byte variants.
std::vector<ProtocolParam> ToProtocolParams(const ParamEntry* entries, int count);

}  // namespace cond
