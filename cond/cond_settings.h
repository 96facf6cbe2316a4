#pragma once
// The conductimetry settings file fxcond.ini (section CMI).

namespace cond {

// Writes the conductimetry settings. Called when the kinetics window closes with the
// conductimeter installed.
void SaveConductimetrySettings();

}  // namespace cond
