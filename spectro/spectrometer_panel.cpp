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
  // Each read waits for the instrument's reply, and the drivers may go meanwhile: what is read
  // goes into their record, held, and drivers gone are asked nothing more.
  const HeldFindings found = drivers.findings();
  // A move under way or a run holding the monochromators is in the middle of its exchanges:
  // nothing is asked of the instruments then, and where the monochromators stand is the mover's
  // to record.
  const MonochromatorMotion& motion = found->motion();
  if (motion.moving() || motion.claimedAgainst()) return;
  // While another command holds the port a read is refused, and its refusal would read as the
  // lowest wavelength: where the monochromators stand is kept as known.
  if (spectro::gZel250Connected && !link::exchangeWaiting()) {
    std::int16_t excitation = 0;
    std::int16_t emission = 1;
    // Each reading goes to the record as it stands after its wait: the storage behind it may
    // have changed hands meanwhile.
    const float atExcitation = drivers.ReadZel250Wavelength(excitation);
    found->position().wavelengths()[0] = atExcitation;
    if (found->driversGone) return;
    const float atEmission = drivers.ReadZel250Wavelength(emission);
    found->position().wavelengths()[1] = atEmission;
    if (found->driversGone) return;
  }
  if (drivers.j810Connected()) {
    const float nm = drivers.ReadJ810Wavelength();
    found->position().wavelengths()[0] = nm;
  }
  UpdateSpectrometerPanel();
}

}  // namespace spectro
