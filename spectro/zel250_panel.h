#pragma once
// What the ZEL-250 control panel does, without its widgets: the wavelength step buttons and the
// Apply sequence (slits, then wavelengths), each monochromator checked on its own.

#include <cstdint>

#include "spectro/driver_record.h"

namespace spectro {

// The text of a wavelength box after a step of +-1 or +-10 nm: up from below 200 gives 200,
// down below 200 gives 0 (the monochromator parked), and the top is 1010.
std::int32_t StepZel250Wavelength(double current, int step);

// What the panel holds when Apply is pressed: wavelengths (whole nm) and slit option indices
// (0 closed, 1 5 nm, 2 10 nm, 3 20 nm).
struct Zel250PanelValues {
  std::int32_t excitation = 0;
  std::int32_t emission = 0;
  std::int16_t excitationSlit = 0;
  std::int16_t emissionSlit = 0;
  // In the result: another command held the port (a run), so nothing more of the Apply may go.
  bool busy = false;
};

// Sends the excitation slit, the emission slit, the excitation wavelength and the emission
// wavelength, in that order. A wavelength refused by the range check is not sent. A setting is
// stored (gScanSettings.SlitState, found's position) only when the instrument acknowledged
// it; the first one it did not acknowledge is reported and ends the Apply, and a connection the
// user gave up on ends it without a further message. One refused because another command holds
// the port (a run) ends it too: it and every setting after it are named in one message. The values are given back as they stand
// afterwards (what the panel should show).
Zel250PanelValues ApplyZel250Panel(DriverRecord& found, const Zel250PanelValues& values);

}  // namespace spectro
