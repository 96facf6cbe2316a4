#pragma once
// Run and Stop of the stopped-flow toolbar. Run asks the syringe-controller poll to download
// the mixing program when no sequence is armed ("Loading" meanwhile), then asks for a shot; the
// poll fires it and shows "Running", "Ready" and "Cooling". Stop asks the poll to stop a
// running shot and to leave automatic mode.
//
// Run's wait for the download ends when the poll has served it, when Stop is pressed, when the
// link goes down, or after the controller's receive time-out (TimeOutR) and a few seconds should
// the poll never serve it; only a program that was downloaded and armed leads to a shot, and any
// other outcome but Stop is reported.

#include <cstdint>
#include <functional>
#include <string>

namespace app {

// Status colours of the shot control (and of every function button: on, off).
inline constexpr std::int32_t kStatusLoadingColor = 8438015;  // light orange
inline constexpr std::int32_t kStatusReadyColor = 12632256;   // grey

struct ShotControlView {
  // The `status` label: text and back colour.
  std::function<void(const std::string& text, std::int32_t color)> showStatus;
  // Gives the keyboard focus back to the main window's panel.
  std::function<void()> focusMainPanel;
};

// bUCNRun.Click. downloadTimeoutMs < 0: the controller's receive time-out. True when a shot
// was requested (the controller's start request raised).
bool RunShot(const ShotControlView& view, int downloadTimeoutMs = -1);

// bUcnstop.Click.
void StopShot(const ShotControlView& view);

}  // namespace app
