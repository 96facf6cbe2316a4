#pragma once
// The main window's spectrometer frame as the rest of the program reaches it, windows and
// drivers alike: a refresh of what it shows, and a refresh after reading the wavelengths of a
// connected ZEL-250 or J-810. The frame (app/ui/instrument_panel.h) listens on
// spectro/panel_events.h.

namespace spectro {

class SpectrometerServices;

// Shows the installed instrument's state in the frame; nothing while there is no frame.
void UpdateSpectrometerPanel();
// The wavelengths of a connected ZEL-250 or J-810, read through drivers, become the current
// ones; then the refresh.
void UpdateWaveLengths(SpectrometerServices& drivers);

}  // namespace spectro
