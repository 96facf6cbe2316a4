#pragma once
// Commands of the main window's menus that open the acquisition and analysis windows, and the
// dialogs of other subsystems that its menus show (graph::ShowMainDialog, installed by the
// program at start-up).

#include <cstdint>
#include <functional>

#include "graph/window_services.h"

namespace app {

// Device > "&Transient Recorder (kinetics)": starts a serial spectrometer that is installed and
// not connected (no window when the J-810 still does not answer), offers the conductimeter's
// connection, then opens the kinetics window.
void mKinetics_Click();
// Device > "&Chart Recorder".
void mRecorder_Click();
// Device > "&Scanning Spectrometer (ZEL-xxx)": starts the ZEL-250 when it is installed and not
// connected, then opens the spectra window whatever its answer.
void mZel250_Click();
// Device > "&Diode Array Spectrometer": nothing while the diode-array window is open.
void mDiode_Click();
// Device > "&Global Mode".
void mglobal_Click();
// File > "Si&mulation...": the simulation forgets its opener, so that its OK opens a new
// analysis window.
void mSimul_Click();
// Option > Install > "&Spectrometer advanced settings": the ZEL-450/200 configuration when one
// of them is installed, then the diode array's when it is installed, each modal.
void ShowSpectrometerAdvancedSettings();

}  // namespace app
