/*
 * Puts up and takes down the status text through whichever view is installed in gView, hiding the
 * panel frame it covers and showing that frame again afterwards. Without a view both calls do
 * nothing.
 */
#include "core/status_message.h"

#include <optional>
#include <utility>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "platform/process_reset.h"

namespace core {
namespace {

StatusMessageView* gView = nullptr;
const bool kViewRegistered =
    platform::RegisterHooks<gView>("core status message view", platform::kResetCore);

// The frame that gives way to the message, by the flags as they are now.
std::optional<StatusFrame> coveredFrame() {
  if (gVoltmeterShown == kTrue) return StatusFrame::Voltmeter;
  if (HasSpectrometer()) return StatusFrame::Spectrometer;
  return std::nullopt;
}

}  // namespace

StatusMessageView* SetStatusMessageView(StatusMessageView* view) {
  return std::exchange(gView, view);
}

void ShowStatusMessage(const std::string& text) {
  if (text.empty() || !gView) return;
  // The frame goes before the message appears, and HideStatusMessage works in reverse, so the two
  // are not shown over each other.
  if (const auto frame = coveredFrame()) gView->setFrameVisible(*frame, false);
  gView->showMessage(text);
}

void HideStatusMessage() {
  if (!gView) return;
  gView->hideMessage();
  if (const auto frame = coveredFrame()) gView->setFrameVisible(*frame, true);
}

}  // namespace core
