#include "spectro/spectrometer_startup.h"

#include "core/installed_devices.h"
#include "graph/graph_window.h"
#include "graph/window_registry.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_drive.h"

namespace spectro {

graph::GraphWindow* OpenSpectraWindow() {
  if (core::gZel250Installed != 0 && gZel250Connected == 0) Spectrometers().InitZel250();
  return graph::OpenModeWindow(graph::kSpectraWindow);
}

void PrepareAcquisitionWindow() {
  UpdateSpectrometerPanel();
  if (core::gZel450Installed != 0 || core::gZel200Installed != 0) InitMonochromators();
}

}  // namespace spectro
