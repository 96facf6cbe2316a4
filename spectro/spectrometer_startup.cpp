/*
 * Connects a ZEL-250 on demand and readies a new acquisition window, with the installation record
 * deciding whether an instrument is addressed.
 */
#include "spectro/spectrometer_startup.h"

#include "core/installed_devices.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_drive.h"

namespace spectro {

bool StartZel250IfNeeded(SpectrometerServices& drivers, const core::Installation& installed) {
  if (installed.zel250 && gZel250Connected == 0) drivers.InitZel250();
  // Read again because InitZel250 returns nothing and shows success only through this flag.
  return gZel250Connected != 0;
}

void PrepareAcquisitionWindow(SpectrometerServices& drivers, const core::Installation& installed) {
  UpdateSpectrometerPanel();
  if (installed.scanningSpectrometer()) InitMonochromators(drivers.board(), drivers.findings());
}

}  // namespace spectro
