#include "spectro/spectrometer_panel.h"

#include <array>

#include "spectro/panel_events.h"
#include "spectro/serial_link.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace spectro {

PanelEvents& PanelSignals() {
  static PanelEvents events;
  return events;
}

void UpdateSpectrometerPanel() {
  emit PanelSignals().refreshWanted();
}

void UpdateWaveLengths(SpectrometerServices& drivers) {
  // While another command holds the port a read is refused, and its refusal would read as the
  // lowest wavelength: where the monochromators stand is kept as known.
  if (spectro::gZel250Connected && !link::exchangeWaiting()) {
    std::int16_t excitation = 0;
    std::int16_t emission = 1;
    std::array<float, 2>& wavelengths = drivers.position().wavelengths();
    wavelengths[0] = drivers.ReadZel250Wavelength(excitation);
    wavelengths[1] = drivers.ReadZel250Wavelength(emission);
  }
  if (drivers.j810Connected()) drivers.position().wavelengths()[0] = drivers.ReadJ810Wavelength();
  UpdateSpectrometerPanel();
}

}  // namespace spectro
