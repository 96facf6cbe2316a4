#include "app/main_commands.h"

#include "app/app_state.h"
#include "app/installed_devices.h"
#include "app/window_registry.h"
#include "cond/cond_state.h"
#include "cond/conductimeter_panel.h"
#include "diodearray/diode_array_services.h"
#include "fit/fit_state.h"
#include "graph/graph_window.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace app {
namespace {

void call(const std::function<void()>& service) {
  if (service) service();
}

void startZel250IfNeeded() {
  if (gZel250Installed && !spectro::gZel250Connected) spectro::Spectrometers().InitZel250();
}

void startJ810IfNeeded() {
  if (gJ810Installed && !spectro::gJ810Connected) spectro::Spectrometers().InitJ810();
}

}  // namespace

void mKinetics_Click() {
  startZel250IfNeeded();
  if (gJ810Installed && !spectro::gJ810Connected) {
    startJ810IfNeeded();
    if (!spectro::gJ810Connected) return;
  }
  if (gConductimeterInstalled == kTrue && cond::gConductimeterConnected == 0) {
    cond::ShowSetupcond();
  }
  OpenModeWindow(graph::kKineticsWindow);
}

void mRecorder_Click() {
  startZel250IfNeeded();
  startJ810IfNeeded();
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

void ShowSpectrometerAdvancedSettings() {
  if (gZel450Installed || gZel200Installed) spectro::Spectrometers().ShowConfigZEL450();
  if (gOrvexInstalled) diodearray::DiodeArray().ShowConfigDAD();
}

}  // namespace app
