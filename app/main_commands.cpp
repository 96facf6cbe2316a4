/*
 * Opens the acquisition and analysis windows from menu clicks. Handlers that need a serial
 * spectrometer first call the starters below, which act only on an installed instrument whose link
 * is down, and then hand over to graph::OpenModeWindow. The connection state is looked up again at
 * each click, so a start that failed is tried again at the next one.
 */
#include "app/main_commands.h"
#include "app/instrument_bench.h"

#include "cond/cond_state.h"
#include "cond/conductimeter_panel.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "diodearray/diode_array_services.h"
#include "fit/fit_state.h"
#include "graph/graph_window.h"
#include "graph/window_registry.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/spectrometer_startup.h"

namespace app {
namespace {

// A link that is down is started as a window opens, never under a run: the start sets the
// instrument up.
bool startZel250IfNeeded() {
  spectro::SpectrometerServices& drivers = app::Spectrometers();
  const core::Installation installed = core::InstallationFromProfile();
  if (installed.zel250 && !spectro::gZel250Connected) {
    StartInstrumentOutsideRuns(drivers.board(), "connecting the spectrometer",
                               [&] { spectro::StartZel250IfNeeded(drivers, installed); });
  }
  // Read after the start, which may have just changed it.
  return spectro::gZel250Connected != 0;
}

void startJ810IfNeeded() {
  spectro::SpectrometerServices& drivers = app::Spectrometers();
  if (core::gJ810Installed && !drivers.j810Connected()) {
    StartInstrumentOutsideRuns(drivers.board(), "connecting the spectrometer",
                               [&drivers] { drivers.InitJ810(); });
  }
}

}  // namespace

void mKinetics_Click() {
  startZel250IfNeeded();
  // Tested here as well as in the starter, because only an installed J-810 that stays down keeps
  // the window shut; a ZEL-250 that fails to start does not.
  if (core::gJ810Installed && !app::Spectrometers().j810Connected()) {
    startJ810IfNeeded();
    if (!app::Spectrometers().j810Connected()) return;
  }
  // The outcome of this dialog is not looked at: the kinetics window opens even if the
  // conductimeter stays unconnected.
  if (core::gConductimeterInstalled == core::kTrue && cond::gConductimeterConnected == 0) {
    cond::ShowSetupcond();
  }
  graph::OpenModeWindow(graph::kKineticsWindow);
}

void mRecorder_Click() {
  startZel250IfNeeded();
  startJ810IfNeeded();
  graph::OpenModeWindow(graph::kChartWindow);
}

void mZel250_Click() {
  startZel250IfNeeded();
  graph::OpenModeWindow(graph::kSpectraWindow);
}

void mDiode_Click() {
  if (graph::WindowSlotInUse(graph::kDiodeArrayWindow, 1)) return;
  graph::OpenModeWindow(graph::kDiodeArrayWindow);
}

void mglobal_Click() {
  graph::OpenModeWindow(graph::kGlobalModeWindow);
}

void mSimul_Click() {
  // Cleared before the dialog is shown, so that values left by an earlier opener do not carry over
  // into it.
  fit::gSimulationOpener.YUnit.clear();
  fit::gSimulationOpener.WindowMode = 0;
  graph::ShowMainDialog(graph::MainDialog::Simulation);
}

void ShowSpectrometerAdvancedSettings() {
  // One panel serves both models, so it opens once even when both are installed.
  if (core::gZel450Installed || core::gZel200Installed)
    spectro::OpenPanel(app::Spectrometers(), &spectro::SpectrometerPanels::configZel450);
  if (core::gOrvexInstalled) diodearray::DiodeArray().ShowConfigDAD();
}

}  // namespace app
