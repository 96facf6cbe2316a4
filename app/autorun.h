#pragma once
// Repeated shots: a series of stopped-flow shots fired by the main window's 1-second timer,
// either one every so many seconds ("Time") or each as soon as the syringe controller and the
// active kinetics or diode-array window are ready ("Acquisition"). Each shot is asked for as
// the Run button asks for it; the series counts only the shots that were really requested.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace graph {
class GraphWindow;
}

namespace app {

// Colours of the series state.
inline constexpr std::int32_t kAutorunWaitingColor = 8438015;  // light orange
inline constexpr std::int32_t kAutorunRunningColor = 255;      // red
// Limits of the shots box's buttons.
inline constexpr std::int16_t kAutorunMaxRepeat = 999;

// What Go decided.
struct AutorunStart {
  bool started = false;
  // Fewer shots are available than asked for: the shots box is to show this number.
  std::int16_t shotsBox = -1;
};

// Go: reads the number of shots and, in time mode, the restart period (whole seconds, at least
// 1) from their box texts, and the shots the syringes hold; refuses with a warning (exclamation
// icon, `title`) a box that does not hold a number, a period below 1 s, empty syringes or fewer
// shots than asked for. When it starts, gAutorunRepeat, gAutorunAcqMode, gAutorunPeriod,
// gAutorunCountdown (1: the first shot comes at the first tick) and gAutorunShotsDone (0) are
// set; the caller switches the series on.
AutorunStart AutorunGo(std::string_view repeatText, std::string_view periodText, bool acqMode,
                       const std::string& title);

// What one step of the series reaches of the main window.
struct AutorunHooks {
  // Run: true when a shot was requested.
  std::function<bool()> requestShot;
  // Ends the series and stops the controller (the frame's Stop).
  std::function<void()> stop;
  // The active graph window, null when none.
  std::function<graph::GraphWindow*()> activeWindow;
  std::function<void(std::int32_t shotsLeft)> showShotsLeft;
  std::function<void(std::int32_t shotsDone)> showShotsDone;
  std::function<void(const std::string& state, std::int32_t color)> showState;
};

// One tick of TimerAutorun while a series is on. A tick that comes while the previous one
// still runs (Run waiting for a download) is dropped.
void AutorunStep(const AutorunHooks& hooks);

// The plus and minus buttons of the shots box (delta +1 or -1): plus raises a number below 999,
// minus lowers a number above 0. False (a beep is due, the text unchanged) otherwise, or when
// the box does not hold a number.
bool AutorunAdjustShots(std::string& boxText, int delta);

// The key filter of the two boxes: digits and Backspace (8) pass.
bool AutorunKeyAllowed(int asciiCode);

}  // namespace app
