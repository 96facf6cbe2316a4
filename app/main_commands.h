#pragma once
// Commands of the main window's menus that open the acquisition and analysis windows, and the
// dialogs of other subsystems that its menus show. A subsystem installs its dialog in
// gMainWindowServices; a command whose slot is empty does nothing.

#include <cstdint>
#include <functional>

namespace app {

struct MainWindowServices {
  // File > "&Load data file": the LoadFile dialog, modal, with gCallerForm set to the main
  // window.
  std::function<void()> showLoadFileDialog;
  // File > Import: the import dialog with the clipboard (-1) or a text file (0) as source.
  std::function<void(std::int16_t source)> showImportDialog;
  std::function<void()> showTramselImport;                 // ImpTramsel
  std::function<void()> showSavePlusSetup;                 // SavePlusSetup
  std::function<void()> showTmpFilesSetup;                 // SetupTmp
  std::function<void()> showSimulation;                    // Simul
  std::function<void(std::int16_t index)> openRecentFile;  // OpenRecentFile(index, main)
  std::function<void()> showStoppedFlowConfig;             // ConfDev
  std::function<void()> showPeltierWindow;                 // TempReg, modeless
};

inline MainWindowServices gMainWindowServices;

// Device > "&Transient Recorder (kinetics)": starts a serial spectrometer that is installed and
// not connected (no window when the J-810 still does not answer), offers the conductimeter's
// connection, then opens the kinetics window.
void mKinetics_Click();
// Device > "&Chart Recorder".
void mRecorder_Click();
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
