#pragma once
// The controller's settings file fxucn.ini (core::gUcnSettingsPath): the reader run at start-up
// after the catalogues are built, and its three writers.

#include <cstdint>
#include <string>
#include <string_view>

namespace ucn {

void ReadUcnSettings();
// [UcnFiles] LoadPath, SavePath; [UcnPort] Number.
void SaveUcnPaths();
// The five [UcnPulse] keys.
void SaveUcnPulseSettings();
// Every other key that is written at all ([UCNlimits] is only ever set by hand).
void SaveUcnSettings();

// Typed reads of one key: a value beyond the type's range is clamped to it; booleans read any
// non-zero value as True (-1).
std::int16_t ReadUcnInt16(std::string_view section, std::string_view key, std::int16_t def,
                          const std::string& path);
std::int32_t ReadUcnInt32(std::string_view section, std::string_view key, std::int32_t def,
                          const std::string& path);
float ReadUcnSingle(std::string_view section, std::string_view key, float def,
                    const std::string& path);
std::int16_t ReadUcnFlag(std::string_view section, std::string_view key, std::int16_t def,
                         const std::string& path);

// Key name followed by a number in decimal: "SpeedMin" and 1 give SpeedMin1.
std::string NumberedKey(std::string_view name, int n);
// The per-position key of [UcnSyringes]: "n°" (0xB0) followed by the position.
std::string SyringeKey(int position);

}  // namespace ucn
