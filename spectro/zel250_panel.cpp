#include "spectro/zel250_panel.h"

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "platform/msgbox.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/zel250_driver.h"

namespace spectro {
namespace {

constexpr std::int32_t kLowNm = 200;
constexpr std::int32_t kHighNm = 1010;

// Moves one monochromator; on a refused or unanswered command the stored wavelength stays.
std::int32_t moveMonochromator(std::int16_t index, std::int32_t nm) {
  const float before = gCurrentWavelengths[index];
  if (!CheckZel250Wavelength(nm, index, 0, 1)) return static_cast<std::int32_t>(before);
  gCurrentWavelengths[index] = static_cast<float>(nm);
  const auto value = static_cast<std::int16_t>(nm);
  const std::int16_t status =
      index == 0 ? SetZel250ExcitationWavelength(value) : SetZel250EmissionWavelength(value);
  if (status == core::kSerialAccepted) return nm;
  gCurrentWavelengths[index] = before;
  platform::MsgBox(index == 0
                       ? "The ZEL-250 did not answer: the excitation wavelength is unchanged."
                       : "The ZEL-250 did not answer: the emission wavelength is unchanged.");
  return static_cast<std::int32_t>(std::lround(before));
}

}  // namespace

std::int32_t StepZel250Wavelength(double current, int step) {
  const auto v = static_cast<std::int32_t>(std::lround(current));
  if (step > 0) {
    if (current < kLowNm) return kLowNm;
    return std::min(v + step, kHighNm);
  }
  if (current > kHighNm) return kHighNm;
  const std::int32_t next = v + step;
  return next >= kLowNm ? next : 0;
}

Zel250PanelValues ApplyZel250Panel(const Zel250PanelValues& values) {
  Zel250PanelValues result = values;
  gScanSettings.SlitState[1] = std::clamp<std::int16_t>(values.excitationSlit, 0, 3);
  ConfigureZel250ExcitationSlit();
  gScanSettings.SlitState[0] = std::clamp<std::int16_t>(values.emissionSlit, 0, 3);
  ConfigureZel250EmissionSlit();
  result.excitation = moveMonochromator(0, values.excitation);
  result.emission = moveMonochromator(1, values.emission);
  UpdateSpectrometerPanel();
  return result;
}

}  // namespace spectro
