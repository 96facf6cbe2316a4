#pragma once
// Starting the instruments of the acquisition windows. Opens no window: the menu that asked
// opens the window through its factory once the instrument is started.

namespace core {
struct Installation;
}

namespace spectro {

class SpectrometerServices;

// Starts the ZEL-250 through drivers when it is installed and not connected, whatever the outcome
// (the spectra window opens even when it does not answer). True when the ZEL-250 is connected
// afterwards.
bool StartZel250IfNeeded(SpectrometerServices& drivers, const core::Installation& installed);

// Called by an acquisition window (scan-kinetic, kinetics, spectra, chart recorder) as it is
// made, before it moves anything: the spectrometer panel is refreshed and, with a ZEL-450 or
// ZEL-200/M installed, the monochromators are searched for their reference until that has
// succeeded once (InitMonochromators, the emission one as drivers found it in use).
void PrepareAcquisitionWindow(SpectrometerServices& drivers, const core::Installation& installed);

}  // namespace spectro
