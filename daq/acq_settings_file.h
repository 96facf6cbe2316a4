#pragma once
// The acquisition's sections of the settings files: the kinetics set-up (profile section Scope)
// and the calibrations of fxsys.ini that the set-up dialogs change.

#include <string>

#include "core/settings_access.h"

namespace daq {

// The six signal-type and display keys that the kinetics and chart-recorder set-ups share, in
// the order the files have always had them.
template <typename Setup>
void ReadChannelModes(const char* section, Setup& setup, const std::string& path) {
  setup.Mode1 = core::ReadIniInt16(section, "Mode1", 0, path);
  setup.Mode2 = core::ReadIniInt16(section, "Mode2", 0, path);
  setup.Displaymode = core::ReadIniInt16(section, "Displaymode", 1, path);
  setup.MeasureMode = core::ReadIniInt16(section, "MeasureMode", 1, path);
  setup.Displaymode2 = core::ReadIniInt16(section, "Displaymode2", 1, path);
  setup.MeasureMode2 = core::ReadIniInt16(section, "MeasureMode2", 1, path);
}

template <typename Setup>
void WriteChannelModes(const char* section, const Setup& setup, const std::string& path) {
  core::WriteIniValue(section, "Mode1", setup.Mode1, path);
  core::WriteIniValue(section, "Displaymode", setup.Displaymode, path);
  core::WriteIniValue(section, "Displaymode2", setup.Displaymode2, path);
  core::WriteIniValue(section, "MeasureMode", setup.MeasureMode, path);
  core::WriteIniValue(section, "MeasureMode2", setup.MeasureMode2, path);
  core::WriteIniValue(section, "Mode2", setup.Mode2, path);
}

// Profile section Scope into and from gScopeSettings and gScopeFormParam (the signal-type and
// display keys are read by ReadChannelModes, for the external device only).
void ReadScopeSettings();
void WriteScopeSettings();

// fxsys.ini: AnisotropySP m, n; Spectrometer AnisotropyCalibration; GainOffset Tolerance,
// VOKmax, VOKmin, HTZEL450.
void WriteAnisotropyCalibration();
// fxsys.ini: GainOffset Tolerance, VOKmax, VOKmin, kDac0, V1Offset, HVCalibration; CD
// Etalonnage: the values of the gain and offset advanced set-up.
void WriteGainOffsetCalibration();

}  // namespace daq
