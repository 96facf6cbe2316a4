#include "spectro/j810_panel.h"

#include <algorithm>

#include "core/app_state.h"
#include "platform/msgbox.h"
#include "spectro/j810_driver.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"

namespace spectro {

double StepJ810Value(double current, double step, double low, double high) {
  if (step > 0) return current < low ? low : std::min(current + step, high);
  return current > high ? high : std::max(current + step, low);
}

float ApplyJ810Panel(DriverFindings& found, const J810PanelValues& values) {
  float shown = values.wavelength;
  const bool bandwidthOk = CheckJ810Bandwidth(values.bandwidth);
  const bool wavelengthOk = CheckJ810Wavelength(values.wavelength);
  if (bandwidthOk && wavelengthOk) {
    gScanSettings.J810Bandwidth = values.bandwidth;
    SetJ810Bandwidth(found);
    // Refused by the mover the instrument was not asked: the mover's message says why, and the
    // panel shows where the monochromator stands.
    if (found.j810Connected && !found.motion().mayBegin()) {
      shown = found.position().wavelength(0);
    } else if (found.j810Connected) {
      // The typed box's road: a move the instrument did not acknowledge shows where it then
      // says it stands, or says that nobody knows.
      float nm = values.wavelength;
      const J810Move move = MoveJ810Wavelength(found, nm);
      if (move == J810Move::Taken || move == J810Move::Unconfirmed)
        found.position().wavelengths()[0] = nm;
      shown = found.position().wavelength(0);
      SayJ810Move(move, nm);
    }
    if (found.j810Connected) {
      gScanSettings.J810Shutter = values.shutterClosed ? 1 : 0;
      SetJ810Shutter(found, gScanSettings.J810Shutter);
    }
    if (found.j810Connected) {
      if (values.sensitivity) gScanSettings.CDGain = *values.sensitivity;
      SetJ810Sensitivity(found, gScanSettings.CDGain);
    }
    if (found.j810Connected) SetJ810Lamp(found, values.lampOn ? 1 : 0);
  }
  UpdateSpectrometerPanel();
  return shown;
}

}  // namespace spectro
