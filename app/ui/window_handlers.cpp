/*
 * Joins the logic libraries to the concrete windows by filling their function slots and connecting
 * their signals, so that they can open dialogs, read files and create windows without knowing the
 * window classes. InstallWindowHandlers does the whole wiring and runs InstallAcquisitionServices
 * on the way. Control comes back later through the installed callables. Many of them hold the
 * bench by reference, so it must outlive them, and they ask it for its devices only when they run.
 */
#include "app/ui/window_handlers.h"

#include <cstdint>

#include "acq/setup_dialogs.h"
#include "acq/ui/acquisition_setup.h"
#include "acq/ui/kinetics_window.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/fit_dialogs.h"
#include "app/instrument_bench.h"
#include "app/main_commands.h"
#include "app/main_timers.h"
#include "app/settings_catalogue.h"
#include "app/ui/about_box.h"
#include "app/ui/device_menus.h"
#include "app/ui/main_window.h"
#include "chart/chart_state.h"
#include "chart/ui/chart_window.h"
#include "cond/conductimeter_panel.h"
#include "cond/ui/conductimeter_connection_panel.h"
#include "cond/ui/conductimetry_window.h"
#include "core/status_message.h"
#include "core/ui/dialog_helpers.h"
#include "daq/detector_adaptor.h"
#include "daq/voltmeter.h"
#include "data/data_state.h"
#include "diodearray/diode_array_services.h"
#include "diodearray/ui/diode_array_dialogs.h"
#include "diodearray/ui/diode_array_window.h"
#include "graph/graph_window.h"
#include "graph/load_dispatch.h"
#include "graph/ui/file_dialogs.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/main_window_link.h"
#include "graph/window_events.h"
#include "graph/window_services.h"
#include "io/jasco_import.h"
#include "io/ui/io_dialogs.h"
#include "io/ui/tramsel_import_dialog.h"
#include "platform/text_codec.h"
#include "programs/ui/device_config_dialog.h"
#include "programs/ui/program_editor.h"
#include "scankin/ui/scan_kinetic_window.h"
#include "spectra/spectra_state.h"
#include "spectra/ui/spectra_window.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_services.h"
#include "spectro/ui/j810_control_panel.h"
#include "spectro/ui/test_device.h"
#include "spectro/ui/zel250_control_panel.h"
#include "spectro/ui/zel450_config_dialog.h"
#include "spectro/ui/zel450_control_panel.h"
#include "titrator/peltier_events.h"
#include "titrator/titrator_files.h"
#include "titrator/ui/peltier_window.h"
#include "titrator/ui/run_titrator.h"
#include "titrator/ui/titrator_editor.h"

namespace app {

namespace {

// The device dialogs stand over the main window, the window that handed over its area.
QWidget* DialogParent() { return MainArea().window; }

}  // namespace

void InstallAcquisitionServices() {
  daq::LendRecordsToDrivers();
  // Wired again, it replaces the first wiring: one write per set-point.
  titrator::PeltierEvents& peltier = titrator::PeltierSignals();
  // The null receiver and slot drop every connection of this one signal, whoever made it. A
  // listener connected elsewhere has to be attached after this call.
  QObject::disconnect(&peltier, &titrator::PeltierEvents::adaptorDacWanted, nullptr, nullptr);
  QObject::connect(&peltier, &titrator::PeltierEvents::adaptorDacWanted,
                   [](platform::Board* board, std::int16_t channel, std::int16_t millivolts) {
                     // The board comes with the signal and is dereferenced at once, so an emitter
                     // has to pass a non-null one.
                     daq::WriteAdaptorDac(*board, channel, millivolts);
                   });
}

// Meant to run once. The function slots are merely overwritten by a second call, but the window
// signals are not disconnected first as the Peltier signal is, so each would gain a second
// receiver and, for example, show every status text twice.
void InstallWindowHandlers(InstrumentBench& bench) {
  core::InstallDialogHandlers();
  graph::WindowEvents& windows = graph::WindowSignals();
  // With no receiver object given, the connection lasts as long as the sender and the lambda runs
  // directly in the emitting thread.
  QObject::connect(&windows, &graph::WindowEvents::deviceMenusNeeded,
                   [](graph::GraphWindow& window) { UpdateDeviceMenus(MainArea(), window.widget()); });
  QObject::connect(&windows, &graph::WindowEvents::spectrometerPanelStale,
                   [] { spectro::UpdateSpectrometerPanel(); });
  // The main window is looked up through DialogParent() at each call, not now, so the main area
  // may be set after this wiring.
  spectro::gSpectrometerPanels.ctrlZel450 = [&bench] {
    spectro::ShowCtrlZEL450(DialogParent(), bench.spectrometers(),
                            bench.installation());
  };
  spectro::gSpectrometerPanels.testDevice = [&bench] {
    spectro::ShowTestDevice(DialogParent(), bench.panelAdaptor());
  };
  spectro::gSpectrometerPanels.configZel450 = [&bench] {
    spectro::ShowConfigZEL450(DialogParent(), bench.spectrometers(),
                              bench.installation(), bench.acquisitionRight());
  };
  spectro::gSpectrometerPanels.ctrlJ810 = [&bench] {
    spectro::ShowCtrlJ810(DialogParent(), bench.spectrometers());
  };
  spectro::gSpectrometerPanels.ctrlZel250 = [&bench] {
    spectro::ShowCtrlZEL250(DialogParent(), bench.panelAdaptor(),
                            bench.spectrometers(), bench.installation());
  };
  QObject::connect(&windows, &graph::WindowEvents::detectorModeStale, [] {
    // The signal carries no settings, so each one starts from fresh locals, derive at 1 and the
    // other six at 0. Nothing reads them after the call.
    std::int16_t derive = 1, setAuto1 = 0, auto1 = 0, applyHV1 = 0, setAuto2 = 0, auto2 = 0,
                 applyHV2 = 0;
    // Uses the program-wide Spectrometers() and the window kind that is active when the signal
    // arrives, not when the wiring was made.
    app::Spectrometers().ApplyDetectorSettings(core::gActiveWindowMode, derive, setAuto1, auto1,
                                               applyHV1, setAuto2, auto2, applyHV2);
  });
  // The file dialogs first: the windows offer the commands whose dialog is there.
  data::InstallFileDialogs();
  diodearray::InstallDiodeArrayDialogs(bench);
  diodearray::RegisterDiodeArrayWindow(bench);
  // Files of other subsystems that the Load roads and the recent-file list open.
  graph::gForeignFileReaders.importJasco = io::ImportJascoFile;
  graph::gForeignFileReaders.previewJasco = io::JascoFilePreview;
  graph::gForeignFileReaders.titratorModeOn = titrator::TitratorModeOn;
  // The shot controller is fetched at each opening, so the reader works with the one the bench
  // returns at that time.
  graph::gForeignFileReaders.readTitratorFile = [&bench](const std::string& path,
                                                         const std::string& name) {
    titrator::OpenTitratorFile(path, name, bench.shotController());
  };
  graph::gForeignFileReaders.readProgramFile = [&bench](const std::string& path,
                                                        const std::string& name) {
    programs::ReadProgramFile(path, name, bench.shotController());
  };
  titrator::InstallTitratorEditorSeams();
  // Assigned after InstallTitratorEditorSeams, so this handler stands even if that call fills the
  // same slot.
  titrator::gEditorSeams.openRunWindow = [&bench] {
    titrator::ShowRunTitrator(bench.shotController());
  };
  graph::gAskPdfPath = graph::AskPdfPathWithDialog;
  io::InstallImportExportDialogs();
  graph::gMainWindowServices.showTramselImport = [] { io::ShowTramselImport(); };
  graph::gMainWindowServices.showSimulation = analysis::ShowSimulationDialog;
  graph::gMainWindowServices.showPeltierWindow = [&bench] {
    // The Peltier window is one of the tool windows kept above the others.
    QWidget* window = titrator::ShowPeltierWindow(bench.peltierLink());
    // This runs on every request, so the tool-window entry follows the window last returned, and
    // that same window is raised again.
    core::SetToolWindow(core::ToolWindow::TempReg, window);
    core::SetWindowTopmost(true, window);
  };
  graph::gMainWindowServices.showZel250Window = mZel250_Click;
  graph::gMainWindowServices.showStoppedFlowConfig = [&bench] {
    programs::ShowStoppedFlowConfig(DialogParent(), bench.shotController());
  };
  acq::RegisterKineticsWindow(bench);
  acq::gSetupDialogs.showSetUp3 = acq::ShowSetUp3;
  acq::gSetupDialogs.showCondSpectrum = cond::ShowCondSpectrumDialog;
  cond::SetSetupcondHandler([&bench] { cond::ShowSetupcondDialog(bench.installation()); });
  // An earlier separate call does not double the set-point writes, since the old receiver is
  // dropped before the new one is connected.
  InstallAcquisitionServices();
  InstallDriverLinks();
  graph::gMainWindowHooks.showAboutBox = ShowAboutBox;
  analysis::RegisterAnalysisWindow();
  spectra::RegisterSpectraWindow(bench);
  scankin::RegisterScanKineticWindow(bench);
  // The graph routines' status texts are the main window's status message.
  QObject::connect(&windows, &graph::WindowEvents::statusMessageShown,
                   [](const std::string& text) { core::ShowStatusMessage(text); });
  QObject::connect(&windows, &graph::WindowEvents::statusMessageHidden,
                   [] { core::HideStatusMessage(); });
  // The registry cannot open a kind that has no factory: it reserves a slot, finds nothing to
  // call, gives the slot back and returns null without a message. Each Register call therefore has
  // to come before the first request for its kind.
  chart::RegisterChartWindow(bench);
}

}  // namespace app
