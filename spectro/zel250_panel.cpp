#include "spectro/zel250_panel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "platform/msgbox.h"
#include "spectro/spectro_state.h"
#include "spectro/serial_link.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/zel250_driver.h"

namespace spectro {
namespace {

constexpr std::int32_t kLowNm = 200;
constexpr std::int32_t kHighNm = 1010;

// What one step of the Apply came to: done, refused with its reason said, or not through (its
// status tells the user why).
struct Step {
  enum Outcome { Done, Refused, Failed } outcome;
  std::int16_t status = core::kSerialAccepted;
};

// Moves one monochromator; on a refused or unanswered command the stored wavelength stays.
Step moveMonochromator(DriverRecord& found, std::int16_t index, std::int32_t nm) {
  if (!CheckZel250Wavelength(nm, index, 0, 1)) return {Step::Refused};
  // Refused by the mover (another move under way, a run's claim) the instrument was not asked:
  // the mover's message says why, not "did not answer".
  if (!found.motion().mayBegin()) return {Step::Refused};
  // Held by another command: the instrument is not asked (the Apply's message names the move).
  if (link::exchangeWaiting()) return {Step::Failed, core::kSerialPortBusy};
  const auto value = static_cast<std::int16_t>(nm);
  const std::int16_t status = index == 0 ? SetZel250ExcitationWavelength(found, value)
                                         : SetZel250EmissionWavelength(found, value);
  // The move recorded where the monochromator stands once the instrument took it.
  if (status == core::kSerialAccepted) return {Step::Done};
  // The driver said why it refused (the port held by another command).
  if (status == kZel250MoveRefused) return {Step::Refused};
  return {Step::Failed, status};
}

// Sends one slit state; it is kept only when the instrument acknowledged it.
Step configureSlit(std::size_t which, std::int16_t state) {
  std::int16_t& stored = gScanSettings.SlitState[which];
  const std::int16_t before = stored;
  stored = std::clamp<std::int16_t>(state, 0, 3);
  const std::int16_t status =
      which == 1 ? ConfigureZel250ExcitationSlit() : ConfigureZel250EmissionSlit();
  if (status == core::kSerialAccepted) return {Step::Done};
  stored = before;
  return {Step::Failed, status};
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

Zel250PanelValues ApplyZel250Panel(DriverRecord& found, const Zel250PanelValues& values) {
  // The settings in order; the first one the instrument does not acknowledge ends the Apply,
  // so that a silent or switched-off instrument costs one time-out and one message (none after
  // the user cancelled the connection question).
  struct Setting {
    const char* name;
    std::function<Step()> send;
  };
  const Setting settings[] = {
      {"excitation slit", [&] { return configureSlit(1, values.excitationSlit); }},
      {"emission slit", [&] { return configureSlit(0, values.emissionSlit); }},
      {"excitation wavelength", [&] { return moveMonochromator(found, 0, values.excitation); }},
      {"emission wavelength", [&] { return moveMonochromator(found, 1, values.emission); }},
  };
  bool busy = false;
  // Once the port is held by another command, the settings from `first` on stay unsent: named
  // in one message.
  const auto sayUnsent = [&](std::size_t first) {
    busy = true;
    std::vector<std::string> unsent;
    for (std::size_t j = first; j < std::size(settings); ++j) unsent.emplace_back(settings[j].name);
    if (!unsent.empty()) link::SayFailure(core::kSerialPortBusy, "ZEL-250", unsent);
  };
  for (std::size_t i = 0; i < std::size(settings); ++i) {
    const Step step = settings[i].send();
    if (step.outcome == Step::Done) continue;
    // A refusal whose reason was said leaves the other settings to go, unless the port is held:
    // they would be refused as well. A setting not through ends the Apply.
    if (step.outcome == Step::Refused) {
      if (!link::exchangeWaiting()) continue;
      sayUnsent(i + 1);
      break;
    }
    if (step.status == core::kSerialPortBusy) {
      sayUnsent(i);
    } else if (gZel250Connected) {
      link::SayFailure(step.status, "ZEL-250", settings[i].name);
    }
    break;
  }
  Zel250PanelValues result;
  result.excitation = static_cast<std::int32_t>(std::lround(found.position().wavelength(0)));
  result.emission = static_cast<std::int32_t>(std::lround(found.position().wavelength(1)));
  result.excitationSlit = gScanSettings.SlitState[1];
  result.emissionSlit = gScanSettings.SlitState[0];
  result.busy = busy;
  UpdateSpectrometerPanel();
  return result;
}

}  // namespace spectro
