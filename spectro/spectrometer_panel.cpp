#include "spectro/spectrometer_panel.h"

#include "spectro/monochromator_motion.h"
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
  DriverRecord& found = drivers.findings();
  // A move under way or a run holding the monochromators is in the middle of its exchanges:
  // nothing is asked of the instruments then, and where the monochromators stand is the mover's
  // to record.
  const MonochromatorMotion& motion = found.motion();
  if (motion.moving() || motion.claimedAgainst()) return;
  // While another command holds the port a read is refused, and its refusal would read as the
  // lowest wavelength: where the monochromators stand is kept as known.
  if (spectro::gZel250Connected && !link::exchangeWaiting()) {
    std::int16_t excitation = 0;
    std::int16_t emission = 1;
    // Each reading goes to the record after its wait.
    const float atExcitation = drivers.ReadZel250Wavelength(excitation);
    found.position().wavelengths()[0] = atExcitation;
    const float atEmission = drivers.ReadZel250Wavelength(emission);
    found.position().wavelengths()[1] = atEmission;
  }
  if (drivers.j810Connected()) {
    const float nm = drivers.ReadJ810Wavelength();
    found.position().wavelengths()[0] = nm;
  }
  UpdateSpectrometerPanel();
}

}  // namespace spectro
