/*
 * Runs a series of shots from a periodic tick. Go checks the box texts against the shots left and
 * fills the shared counters; each later step then either counts seconds down or polls for
 * readiness, and both paths end in one helper that requests a shot or stops the series. The window
 * is reached through optional hooks, tested before use. The caller must set gAutorunOn itself, as
 * a step does nothing without it.
 */
#include "app/autorun.h"

#include <charconv>
#include <limits>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "graph/acquisition_window.h"
#include "graph/graph_window.h"
#include "platform/msgbox.h"
#include "ucn/controller_in_use.h"
#include "ucn/shot_controller.h"

namespace app {
namespace {

// A whole number of digits only that fits `max`.
bool readWhole(std::string_view text, std::int64_t max, std::int64_t& value) {
  if (text.empty()) return false;
  // Checking the characters first turns away a minus sign, which from_chars would accept; a digit
  // string too long for 64 bits still fails through ec.
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value <= max;
}

void warn(const std::string& text, const std::string& title) {
  platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, title);
}

void fire(const AutorunHooks& hooks) {
  // The stop comes one call after the last shot: with a repeat of 3, the calls at 0, 1 and 2 shots
  // done fire, and the call at 3 stops. A refused request leaves the count alone, so a later call
  // tries that shot again.
  if (core::gAutorunShotsDone < core::gAutorunRepeat) {
    if (hooks.requestShot && hooks.requestShot()) {
      ++core::gAutorunShotsDone;
      if (hooks.showShotsDone) hooks.showShotsDone(core::gAutorunShotsDone);
    }
  } else if (hooks.stop) {
    hooks.stop();
  }
}

}  // namespace

AutorunStart AutorunGo(std::string_view repeatText, std::string_view periodText, bool acqMode,
                       const std::string& title) {
  AutorunStart result;
  std::int64_t repeat = 0;
  if (!readWhole(repeatText, std::numeric_limits<std::int16_t>::max(), repeat)) {
    warn("Enter the number of shots to fire", title);
    return result;
  }
  std::int64_t period = 0;
  if (!acqMode &&
      (!readWhole(periodText, std::numeric_limits<std::int32_t>::max(), period) || period < 1)) {
    warn("The restart period must be a whole number of seconds, at least 1", title);
    return result;
  }
  core::gAutorunRepeat = static_cast<std::int16_t>(repeat);
  const std::int32_t available = ucn::Shots().shotsLeft();
  core::gAutorunAcqMode = acqMode ? core::kTrue : core::kFalse;
  if (!acqMode) {
    core::gAutorunPeriod = static_cast<std::int32_t>(period);
    core::gAutorunCountdown = 1;
  }
  if (available <= 0) {
    warn("No more shots available, you must\r\nfill the Stopped Flow Syringes !", title);
    return result;
  }
  if (available < core::gAutorunRepeat) {
    warn("Can not execute more than " + std::to_string(available) + " shots !", title);
    // Fits 16 bits: available is above 0 here and below a repeat count of at most 32767.
    result.shotsBox = static_cast<std::int16_t>(available);  // below the repeat count
    return result;
  }
  core::gAutorunShotsDone = 0;
  result.started = true;
  return result;
}

void AutorunStep(const AutorunHooks& hooks) {
  if (!core::gAutorunOn || core::gAutorunStepRunning) return;
  core::gAutorunStepRunning = true;
  if (hooks.showShotsLeft) hooks.showShotsLeft(ucn::Shots().shotsLeft());
  if (hooks.showState) {
    if (ucn::Shots().shotReady()) {
      hooks.showState("Waiting", kAutorunWaitingColor);
    } else {
      hooks.showState("Running", kAutorunRunningColor);
    }
  }
  if (core::gAutorunAcqMode) {
    graph::GraphWindow* window = hooks.activeWindow ? hooks.activeWindow() : nullptr;
    if (core::IsShotWindowKind(core::gActiveWindowMode) && window) {
      auto* acquisition = dynamic_cast<graph::AcquisitionWindow*>(window);
      if (ucn::Shots().shotReady() && acquisition && acquisition->IsAcqReady()) fire(hooks);
    } else {
      platform::MsgBox("No acquisition device available");
      if (hooks.stop) hooks.stop();
    }
  } else {
    // With a period of 5 the countdown goes from 1 to 0 on the first tick and fires, is set to 5,
    // and fires again five ticks later if the controller is ready.
    --core::gAutorunCountdown;
    if (core::gAutorunCountdown <= 0) {
      if (ucn::Shots().shotReady()) {
        core::gAutorunCountdown = core::gAutorunPeriod;
        fire(hooks);
      } else {
        // Back to 1, so the next tick tries again instead of waiting a whole period.
        core::gAutorunCountdown = 1;
      }
    }
  }
  core::gAutorunStepRunning = false;
}

bool AutorunAdjustShots(std::string& boxText, int delta) {
  std::int64_t value = 0;
  if (!readWhole(boxText, std::numeric_limits<std::int32_t>::max(), value)) return false;
  if ((delta < 0 && value <= 0) || (delta > 0 && value >= kAutorunMaxRepeat)) return false;
  boxText = std::to_string(value + delta);
  return true;
}

bool AutorunKeyAllowed(int asciiCode) {
  return (asciiCode >= '0' && asciiCode <= '9') || asciiCode == 8;
}

}  // namespace app
