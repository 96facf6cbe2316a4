#include "app/ui/window_handlers.h"

#include <QPushButton>

#include <cstdint>

#include "acq/acq_services.h"
#include "acq/setup_dialogs.h"
#include "acq/ui/graph3.h"
#include "acq/ui/setup3.h"
#include "acq/ui/special_setup.h"
#include "analysis/ui/graph1.h"
#include "app/main_timers.h"
#include "app/settings_catalogue.h"
#include "app/ui/about_flx.h"
#include "app/ui/device_menus.h"
#include "app/ui/shot_toolbar.h"
#include "app/ui/start_mdi.h"
#include "core/status_message.h"
#include "core/ui/dialog_helpers.h"
#include "data/data_state.h"
#include "data/ui/file_dialogs.h"
#include "graph/graph_window.h"
#include "graph/recent_files_menu.h"
#include "graph/ui/main_window_link.h"
#include "graph/window_services.h"
#include "scankin/scan_links.h"
#include "scankin/ui/graphgk.h"
#include "spectra/ui/graph_sp.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_services.h"

namespace app {

void InstallAcquisitionServices() {
  acq::gAcquisitionServices.writeScopeSettings = WriteScopeSettings;
  acq::gAcquisitionServices.writeGainOffsetCalibration = WriteGainOffsetCalibration;
  acq::gAcquisitionServices.restartJ810Measurement = [](int delayMs) {
    StartToolTimer(kToolJ810Measure, delayMs);
  };
}

void InstallScanKineticLinks() {
  scankin::RegisterScanKineticWindow();
  auto mainWindow = [] { return qobject_cast<startMDI*>(graph::MainWindow()); };
  scankin::gScanKineticLinks.runShot = [mainWindow] {
    if (startMDI* main = mainWindow()) main->bUCNRun_Click();
  };
  scankin::gScanKineticLinks.runShotEnabled = [mainWindow] {
    startMDI* main = mainWindow();
    return main && main->ToolbarSF && main->ToolbarSF->bUCNRun->isEnabled();
  };
  scankin::gScanKineticLinks.showSpecial = [](QWidget* parent) { acq::ShowSpecial(parent); };
  scankin::gScanKineticLinks.writeGlobalModeSettings = WriteGlobalModeSettings;
}

void InstallWindowHandlers() {
  core::InstallDialogHandlers();
  graph::gGraphWindowServices.updateDeviceMenus = [](graph::GraphWindow& window) {
    UpdateDeviceMenus(window.widget());
  };
  graph::gGraphWindowServices.updateSpectrometerPanel = [] { spectro::UpdateSpectrometerPanel(); };
  graph::gGraphWindowServices.reapplyDetectorMode = [] {
    std::int16_t derive = 1, setAuto1 = 0, auto1 = 0, applyHV1 = 0, setAuto2 = 0, auto2 = 0,
                 applyHV2 = 0;
    spectro::Spectrometers().ApplyDetectorSettings(derive, setAuto1, auto1, applyHV1, setAuto2,
                                                   auto2, applyHV2);
  };
  // The file dialogs first: the windows offer the commands whose dialog is there.
  data::InstallFileDialogs();
  acq::RegisterKineticsWindow();
  acq::gSetupDialogs.showSetUp3 = acq::ShowSetUp3;
  InstallAcquisitionServices();
  InstallDriverLinks();
  graph::gMainWindowHooks.showAboutBox = ShowAboutBox;
  analysis::RegisterAnalysisWindow();
  spectra::RegisterSpectraWindow();
  InstallScanKineticLinks();
  // The graph routines' status texts are the main window's status message.
  graph::gGraphWindowServices.showStatusMessage = [](const std::string& text) {
    core::ShowStatusMessage(text);
  };
  graph::gGraphWindowServices.hideStatusMessage = [] { core::HideStatusMessage(); };
  data::gRecentFilesMenuUpdate = graph::UpdateRecentFilesMenu;
}

}  // namespace app
