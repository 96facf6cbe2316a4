#pragma once
// The diode-array keys of the profile and of the system settings file.

namespace diodearray {

// Reads section DiodeArray of the profile and of the system settings file.
void ReadDiodeArraySettings();
// Writes section DiodeArray of the profile.
void SaveDiodeArraySettings();

}  // namespace diodearray
