#pragma once
// What every acquisition window locks while it acquires: its own limit boxes and menus, and the
// main window's profile menu, cursor ribbon, set-up button, wavelength and high-voltage boxes and
// Device button.

#include <cstdint>

namespace graph {
class GraphWindowBase;
}

namespace daq {

// Disables (running set) or enables the window's limit boxes TextXmin and TextXmax, its File,
// Device and Image menus and its Analysis and Close items (those of its shared menus; one it
// lacks is skipped), and the main window's controls.
void LockAcquisitionControls(bool running, graph::GraphWindowBase& window);

}  // namespace daq
