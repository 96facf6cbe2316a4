#include "spectro/spectrometer_startup.h"

#include "core/installed_devices.h"
#include "graph/graph_window.h"
#include "graph/window_registry.h"
#include "spectro/spectrometer_services.h"

namespace spectro {

void ReadZel250Modes() {
  Spectrometers().ReadZel250Modes();
}
void ReadZel450Settings() {
  Spectrometers().ReadZel450Settings();
}
void ReadJ810Settings() {
  Spectrometers().ReadJ810Settings();
}
void InitZel250() {
  Spectrometers().InitZel250();
}
void InitZel450() {
  Spectrometers().InitZel450();
}
void InitZel200() {
  Spectrometers().InitZel200();
}

graph::GraphWindow* OpenSpectraWindow() {
  if (core::gZel250Installed != 0 && gZel250Connected == 0) InitZel250();
  return graph::OpenModeWindow(graph::kSpectraWindow);
}

}  // namespace spectro
