#pragma once
// Services of other subsystems that the graph-window initialisation calls: the window's Device
// menu (application core) and the spectrometer panel (spectrometer drivers). Those subsystems
// install their routines here; an empty slot does nothing.

#include <cstdint>
#include <functional>
#include <string>

class QObject;

namespace data {
struct PlotSet;
}

namespace graph {

class GraphWindow;

struct GraphWindowServices {
  // Sets the window's Device menu and its entries from the installed devices.
  std::function<void(GraphWindow&)> updateDeviceMenus;

  // --- Activation and closing of graph windows ----------------------------------------------
  // Application core: refreshes the main window's spectrometer panel (UpdateSpectrometerPanel).
  std::function<void()> updateSpectrometerPanel;
  // Spectrometer drivers: with a ZEL-450, applies the detector-set mode again
  // (ApplyDetectorSettings with only its first flag set).
  std::function<void()> reapplyDetectorMode;
  // Comments window: keeps the edited comment of slot oldSlot and shows the header of newSlot;
  // nothing while the window is closed. Empty: graph::SwitchCommentsToPlot.
  std::function<void(int oldSlot, int newSlot, data::PlotSet& set)> switchCommentsToPlot;

  // --- Menu commands of the graph windows served by other subsystems --------------------------
  // Each subsystem installs its entry when it exists; an empty entry does nothing.
  // Trace data: the Load dialog for the calling window (ShowLoadFileDialog).
  std::function<void(GraphWindow&)> showLoadFileDialog;
  // Trace data: the import dialog from the clipboard (true) or a text file, for the calling
  // window's kind and instance index (ShowImportDialog).
  std::function<void(bool clipboard, std::int16_t kind, std::int16_t index)> showImportDialog;
  // Trace data: entry index (1..4) of the recent-file list opened for the window (OpenRecentFile).
  std::function<void(int index, GraphWindow&)> openRecentFile;
  // Import and export: the Dicroprot export dialog for the calling window's active trace.
  std::function<void(GraphWindow&)> showDicroprotExport;
  // (The dialogs that do not depend on their caller, such as the Tramsel import, the simulation
  // and the Peltier window, are the main window's services: gMainWindowServices.)

  // --- Status text of the main window (spectrometer drivers) ----------------------------------
  // Shows the text in the main window's status label in place of the meter frame; hides it.
  std::function<void(const std::string&)> showStatusMessage;
  std::function<void()> hideStatusMessage;
};

inline GraphWindowServices gGraphWindowServices;

// The dialogs of other subsystems that the main window's menus show (and the graph windows'
// menus that offer the same commands). A subsystem installs its dialog here; a command whose slot
// is empty does nothing.
struct MainWindowServices {
  // File > "&Load data file": the LoadFile dialog, modal, with the main window (caller) as the
  // window the files are for.
  std::function<void(QObject* caller)> showLoadFileDialog;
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

}  // namespace graph
