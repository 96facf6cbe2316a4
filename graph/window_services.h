#pragma once
// Services of other subsystems that the graph windows' menus call. Those subsystems install
// their routines here; a call to an empty slot is a wiring fault, reported (a test fails) while
// nothing is shown. (What the windows announce is in window_events.h.)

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
  // --- Menu commands of the graph windows served by other subsystems --------------------------
  // Each subsystem installs its entry when it exists; the file commands are called through
  // platform::CallSeam, so an empty one is reported.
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
};

inline GraphWindowServices gGraphWindowServices;

// The dialogs of other subsystems that the main window's menus show (and the graph windows'
// menus that offer the same commands). A subsystem installs its dialog here; a command whose slot
// is empty is reported (platform::CallSeam) and shows nothing.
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
  // Device > ZEL-250: the spectrometer started when it is not yet, then the spectra window.
  std::function<void()> showZel250Window;
};

inline MainWindowServices gMainWindowServices;

// The dialogs of other subsystems that the program installs at start-up (app owns them) and that
// the main window's and the graph windows' menus open. One that is not installed is a wiring
// fault: it is reported (a test fails) and nothing is shown.
enum class MainDialog { TramselImport, Simulation, StoppedFlowConfig, PeltierWindow, Zel250Window };
void ShowMainDialog(MainDialog dialog);

}  // namespace graph
