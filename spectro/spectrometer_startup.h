#pragma once
// What start-up, the settings loader and the spectra window's opening call of the spectrometer
// drivers; each goes to the spectrometer services in use (spectro/spectrometer_services.h). The
// link state of the two serial spectrometers is in spectro/spectro_state.h.

#include "spectro/spectro_state.h"

namespace graph {
class GraphWindow;
}

namespace spectro {

// Start-up settings of the installed instrument.
void ReadZel250Modes();
void ReadZel450Settings();
void ReadJ810Settings();
// Start the instrument; each reports its own failures.
void InitZel250();
// Starts the ZEL-250 when it is installed and not connected (whatever the outcome), then opens
// the spectra window.
graph::GraphWindow* OpenSpectraWindow();
void InitZel450();
void InitZel200();

}  // namespace spectro
