#include "spectro/j810_panel.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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
// measurement, a reading), nothing went out: what was stored is put back and false returned.
template <typename T>
bool sendSetting(T& stored, T value, const std::function<std::int16_t()>& send) {
  const T before = stored;
  stored = value;
  if (send() != core::kSerialPortBusy) return true;
  stored = before;
  return false;
}

}  // namespace

float ApplyJ810Panel(DriverRecord& found, const J810PanelValues& values) {
  float shown = values.wavelength;
  const bool bandwidthOk = CheckJ810Bandwidth(values.bandwidth);
  const bool wavelengthOk = CheckJ810Wavelength(values.wavelength);
  // The settings in their order: each sends itself and answers false when the port was held by
  // another command, which ends the Apply (every later setting would be refused the same way).
  struct Setting {
    const char* name;
    std::function<bool()> send;
  };
  const auto wavelength = [&] {
    // Held by another command: the instrument is not asked (the busy message names it below).
    if (link::exchangeWaiting()) return false;
    // Refused by the mover the instrument was not asked: the mover's message says why, and the
    // panel shows where the monochromator stands.
    if (!found.motion().mayBegin()) return true;
    // The typed box's road: a move the instrument did not acknowledge shows where it then says
    // it stands, or says that nobody knows.
    // The move records where the monochromator stands.
    float nm = values.wavelength;
    const J810Move move = MoveJ810Wavelength(found, nm);
    shown = found.position().wavelength(0);
    SayJ810Move(move, nm);
    return true;
  };
  std::int16_t lamp = 0;  // the lamp's state is the instrument's alone
  std::vector<Setting> settings = {
      {"bandwidth",
       [&] {
         return sendSetting(gScanSettings.J810Bandwidth, values.bandwidth,
                            [&] { return SetJ810Bandwidth(found); });
       }},
      {"wavelength", wavelength},
      {"shutter",
       [&] {
         return sendSetting(gScanSettings.J810Shutter, std::int16_t(values.shutterClosed ? 1 : 0),
                            [&] { return SetJ810Shutter(found, gScanSettings.J810Shutter); });
       }},
      {"sensitivity",
       [&] {
         return sendSetting(gScanSettings.CDGain, values.sensitivity.value_or(gScanSettings.CDGain),
                            [&] { return SetJ810Sensitivity(found, gScanSettings.CDGain); });
       }},
  };
  if (values.lampOn) {
    settings.push_back({"lamp", [&] {
                          return sendSetting(lamp, std::int16_t(*values.lampOn ? 1 : 0),
                                             [&] { return SetJ810Lamp(found, lamp); });
                        }});
  }
  if (bandwidthOk && wavelengthOk) {
    // Until the wavelength goes, the box shows where the monochromator stands.
    if (found.j810Connected()) shown = found.position().wavelength(0);
    for (std::size_t i = 0; i < settings.size(); ++i) {
      // The bandwidth's command connects when the link is down; the others go only over a link.
      if (i > 0 && !found.j810Connected()) break;
      if (settings[i].send()) continue;
      std::vector<std::string> unsent;
      for (std::size_t j = i; j < settings.size(); ++j) unsent.emplace_back(settings[j].name);
      link::SayFailure(core::kSerialPortBusy, "J-810", unsent);
      break;
    }
  }
  UpdateSpectrometerPanel();
  return shown;
}

}  // namespace spectro
