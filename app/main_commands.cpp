#include "app/main_commands.h"

#include "app/app_state.h"
#include "app/installed_devices.h"
#include "app/window_registry.h"
#include "cond/cond_state.h"
#include "fit/fit_state.h"
#include "graph/graph_window.h"
#include "spectro/serial_spectrometers.h"
#include "spectro/spectrometer_startup.h"

namespace app {
namespace {

void call(const std::function<void()>& service) {
  if (service) service();
}

void startZel250IfNeeded() {
  if (gZel250Installed && !spectro::gZel250Connected) spectro::InitZel250();
}

}  // namespace

void mKinetics_Click() {
  startZel250IfNeeded();
  if (gJ810Installed && !spectro::gJ810Connected) {
    spectro::InitJ810();
    if (!spectro::gJ810Connected) return;
  }
  if (gConductimeterInstalled == kTrue && cond::gConductimeterConnected == 0) {
    call(gMainWindowServices.showConductimeterPanel);
  }
  OpenModeWindow(graph::kKineticsWindow);
}

void mRecorder_Click() {
  startZel250IfNeeded();
  if (gJ810Installed && !spectro::gJ810Connected) spectro::InitJ810();
  OpenModeWindow(graph::kChartWindow);
}

void mDiode_Click() {
  if (WindowSlotInUse(graph::kDiodeArrayWindow, 1)) return;
  OpenModeWindow(graph::kDiodeArrayWindow);
}

void mglobal_Click() {
  OpenModeWindow(graph::kGlobalModeWindow);
}

void mSimul_Click() {
  fit::gSimulationOpener.YUnit.clear();
  fit::gSimulationOpener.WindowMode = 0;
  call(gMainWindowServices.showSimulation);
}

}  // namespace app
