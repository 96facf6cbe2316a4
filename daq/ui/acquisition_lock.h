#pragma once
// What every acquisition window locks while it acquires: its own limit boxes and menus, and the
// main window's profile menu, cursor ribbon, set-up button, wavelength and high-voltage boxes and
// Device button.

#include <cstdint>

#include "core/installed_devices.h"

namespace graph {
class GraphWindowBase;
}

namespace daq {

// Disables (running set) or enables the window's limit boxes TextXmin and TextXmax, its File,
// Device and Image menus and its Analysis and Close items (those of its shared menus; one it
// lacks is skipped), and the main window's controls as the installed devices make them.
void LockAcquisitionControls(bool running, graph::GraphWindowBase& window,
                             const core::Installation& installed);

}  // namespace daq
