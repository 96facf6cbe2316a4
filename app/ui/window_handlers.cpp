#include "app/ui/window_handlers.h"

#include <cstdint>

#include "acq/acq_services.h"
#include "acq/setup_dialogs.h"
#include "acq/ui/graph3.h"
#include "acq/ui/setup3.h"
#include "analysis/ui/graph1.h"
#include "app/main_timers.h"
#include "app/settings_catalogue.h"
#include "app/ui/about_flx.h"
#include "app/ui/device_menus.h"
#include "core/status_message.h"
#include "core/ui/dialog_helpers.h"
#include "data/data_state.h"
#include "data/ui/file_dialogs.h"
#include "graph/graph_window.h"
#include "graph/recent_files_menu.h"
#include "graph/ui/main_window_link.h"
#include "graph/window_services.h"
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
  // The graph routines' status texts are the main window's status message.
  graph::gGraphWindowServices.showStatusMessage = [](const std::string& text) {
    core::ShowStatusMessage(text);
  };
  graph::gGraphWindowServices.hideStatusMessage = [] { core::HideStatusMessage(); };
  data::gRecentFilesMenuUpdate = graph::UpdateRecentFilesMenu;
}

}  // namespace app
