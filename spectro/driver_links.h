#pragma once
// What the monochromator drive and the detector sets need of the main window: its tool timer
// (the waits for settling and the DEK detection ticks) and the reading of the global-mode
// settings. The program installs them at start-up; without them the waits return at once and
// the detection does not run.

#include <cstdint>
#include <functional>

namespace spectro {

// Tool-timer modes the drivers use.
inline constexpr std::int16_t kToolDetectDekSets = 1;
inline constexpr std::int16_t kToolDriverWait = 2;
inline constexpr std::int16_t kToolSettleWait = 3;

struct DriverLinks {
  // Starts the tool timer in a mode and lets events run until it ticked (a plain wait).
  std::function<bool(std::int16_t mode, int intervalMs)> waitToolTimer;
  // Starts the tool timer in a mode; true when there is a tool timer.
  std::function<bool(std::int16_t mode, int intervalMs)> startToolTimer;
  std::function<void()> stopToolTimer;
  std::function<void()> readGlobalModeSettings;
};
inline DriverLinks gDriverLinks;

}  // namespace spectro
