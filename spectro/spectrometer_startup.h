#pragma once
// Opening the acquisition windows with their instrument started.

namespace graph {
class GraphWindow;
}

namespace spectro {

// Starts the ZEL-250 when it is installed and not connected (whatever the outcome), then opens
// the spectra window.
graph::GraphWindow* OpenSpectraWindow();

// Called by an acquisition window (scan-kinetic, kinetics, spectra, chart recorder) as it is
// made, before it moves anything: the spectrometer panel is refreshed and, with a ZEL-450 or
// ZEL-200/M installed, the monochromators are searched for their reference until that has
// succeeded once (InitMonochromators).
void PrepareAcquisitionWindow();

}  // namespace spectro
