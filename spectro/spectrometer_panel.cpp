#include "spectro/spectrometer_panel.h"

#include <utility>

#include "platform/process_reset.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace spectro {
namespace {

std::function<void()>& handler() {
  static std::function<void()> h;
  return h;
}

const bool kHandlerRegistered =
    platform::RegisterHookSlot<handler>("spectro panel handler", platform::kResetDrivers);

}  // namespace

void UpdateSpectrometerPanel() {
  if (handler()) handler()();
}

void UpdateWaveLengths() {
  auto& drivers = spectro::Spectrometers();
  if (spectro::gZel250Connected) {
    std::int16_t excitation = 0;
    std::int16_t emission = 1;
    spectro::gCurrentWavelengths[0] = drivers.ReadZel250Wavelength(excitation);
    spectro::gCurrentWavelengths[1] = drivers.ReadZel250Wavelength(emission);
  }
  if (spectro::gJ810Connected) spectro::gCurrentWavelengths[0] = drivers.ReadJ810Wavelength();
  UpdateSpectrometerPanel();
}

std::function<void()> SetSpectrometerPanelHandler(std::function<void()> h) {
  return std::exchange(handler(), std::move(h));
}

}  // namespace spectro
