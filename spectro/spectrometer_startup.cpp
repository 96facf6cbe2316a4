#include "spectro/spectrometer_startup.h"

#include "core/installed_devices.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_drive.h"

namespace spectro {

bool StartZel250IfNeeded() {
  if (core::gZel250Installed != 0 && gZel250Connected == 0) Spectrometers().InitZel250();
  return gZel250Connected != 0;
}

void PrepareAcquisitionWindow() {
  UpdateSpectrometerPanel();
  if (core::gZel450Installed != 0 || core::gZel200Installed != 0) InitMonochromators();
}

}  // namespace spectro
