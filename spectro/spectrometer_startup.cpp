#include "spectro/spectrometer_startup.h"

#include "core/installed_devices.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_drive.h"

namespace spectro {

bool StartZel250IfNeeded(SpectrometerServices& drivers, const core::Installation& installed) {
  if (installed.zel250 && gZel250Connected == 0) drivers.InitZel250();
  return gZel250Connected != 0;
}

void PrepareAcquisitionWindow(const core::Installation& installed) {
  UpdateSpectrometerPanel();
  if (installed.scanningSpectrometer()) InitMonochromators();
}

namespace {

core::Installation installedFromProfile() {
  core::Installation installed;
  installed.zel250 = core::gZel250Installed != 0;
  installed.zel450 = core::gZel450Installed != 0;
  installed.zel200 = core::gZel200Installed != 0;
  return installed;
}

}  // namespace

bool StartZel250IfNeeded() {
  return StartZel250IfNeeded(Spectrometers(), installedFromProfile());
}

void PrepareAcquisitionWindow() {
  PrepareAcquisitionWindow(installedFromProfile());
}

}  // namespace spectro
