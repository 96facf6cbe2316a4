#include "spectro/j810_panel.h"

#include <algorithm>
#include <functional>

#include "core/app_state.h"
#include "platform/msgbox.h"
#include "spectro/j810_driver.h"
#include "spectro/serial_link.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"

namespace spectro {

double StepJ810Value(double current, double step, double low, double high) {
  if (step > 0) return current < low ? low : std::min(current + step, high);
  return current > high ? high : std::max(current + step, low);
}

namespace {

// Stores a setting and sends it. Refused because another command holds the port (a run's
// measurement, a reading), nothing went out: what was stored is put back and the user told, and
// the Apply ends there, since every later setting would be refused the same way.
template <typename T>
bool sendSetting(T& stored, T value, const char* what, const std::function<std::int16_t()>& send) {
  const T before = stored;
  stored = value;
  const std::int16_t status = send();
  if (status != core::kSerialPortBusy) return true;
  stored = before;
  link::SayFailure(status, "J-810", what);
  return false;
}

}  // namespace

float ApplyJ810Panel(DriverFindings& found, const J810PanelValues& values) {
  float shown = values.wavelength;
  const bool bandwidthOk = CheckJ810Bandwidth(values.bandwidth);
  const bool wavelengthOk = CheckJ810Wavelength(values.wavelength);
  const auto apply = [&] {
    // Until the wavelength goes, the box shows where the monochromator stands.
    if (found.j810Connected) shown = found.position().wavelength(0);
    if (!sendSetting(gScanSettings.J810Bandwidth, values.bandwidth, "bandwidth",
                     [&] { return SetJ810Bandwidth(found); }))
      return;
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
      // Refused, and said why, because the port is held: the rest would be refused too.
      if (move == J810Move::Refused && link::exchangeWaiting()) return;
    }
    if (found.j810Connected &&
        !sendSetting(gScanSettings.J810Shutter, std::int16_t(values.shutterClosed ? 1 : 0),
                     "shutter", [&] { return SetJ810Shutter(found, gScanSettings.J810Shutter); }))
      return;
    if (found.j810Connected &&
        !sendSetting(gScanSettings.CDGain, values.sensitivity.value_or(gScanSettings.CDGain),
                     "sensitivity",
                     [&] { return SetJ810Sensitivity(found, gScanSettings.CDGain); }))
      return;
    std::int16_t lamp = 0;  // the lamp's state is the instrument's alone
    if (found.j810Connected)
      sendSetting(lamp, std::int16_t(values.lampOn ? 1 : 0), "lamp",
                  [&] { return SetJ810Lamp(found, lamp); });
  };
  if (bandwidthOk && wavelengthOk) apply();
  UpdateSpectrometerPanel();
  return shown;
}

}  // namespace spectro
