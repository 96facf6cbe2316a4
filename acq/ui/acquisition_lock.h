#pragma once
// What every acquisition window locks while it acquires: its own limit boxes and menus, and the
// main window's profile menu, cursor ribbon, set-up button, wavelength and high-voltage boxes and
// Device button.

#include <cstdint>

class QWidget;

namespace acq {

// Disables (running set) or enables the window's TextXmin, TextXmax, mFile, mDevice, mAnalysis,
// mImage and mClose, reached by name (a control the window lacks is skipped), and the main
// window's controls; windowRunning and busy receive running.
void SetAcquisitionLock(std::int16_t running, QWidget& window, std::int16_t& windowRunning,
                        std::int16_t& busy);

}  // namespace acq
