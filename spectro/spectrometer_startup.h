#pragma once
// Opening the spectra window with its instrument started.

namespace graph {
class GraphWindow;
}

namespace spectro {

// Starts the ZEL-250 when it is installed and not connected (whatever the outcome), then opens
// the spectra window.
graph::GraphWindow* OpenSpectraWindow();

}  // namespace spectro
