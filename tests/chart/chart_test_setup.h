#pragma once
// The chart tests' set-up: the simulated board driven by hand with steady inputs, and the
// signals shown, each measured on its own board input (signal n on input n; signals 5..7 are
// computed), sampled every period into a strip of points.

#include <cstdint>
#include <initializer_list>

#include "chart/chart_settings.h"
#include "core/app_state.h"
#include "sim/sim_board.h"
#include "test_paths.h"

namespace chart {

// Blocks only when the test hands them out, no automatic trigger, no noise; 1.5 V on input 1
// and -2 V on input 3.
inline void SetSteadyBoard(sim::SimBoard& board) {
  board.setManualClock(true);
  board.setAutoTriggerDelayMs(-1);
  board.setNoiseEnabled(false);
  board.setSignal(0, sim::SimSignal::Constant(1.5));
  board.setSignal(2, sim::SimSignal::Constant(-2.0));
}

inline void SetShownSignals(ChartSettings& s, float period, std::int16_t points,
                            std::initializer_list<std::int16_t> shown, bool trigger) {
  s.ChannelsCount = s.ChCount = 0;
  for (std::int16_t k : shown) {
    s.Channels[static_cast<std::size_t>(++s.ChannelsCount)] = k;
    if (k <= 4) s.Ch[static_cast<std::size_t>(++s.ChCount)] = k;
  }
  s.Chsetnb = s.ChCount;
  s.Period = period;
  s.Points = points;
  s.Trigger = trigger ? core::kTrue : core::kFalse;
  s.Mode1 = s.Mode2 = 0;
}

// Runs fn while no file may grow beyond `bytes` (writes past it fail with EFBIG, no signal).
// False when the limit could not be set.
template <typename Fn>
bool WithFileSizeLimit(std::int64_t bytes, Fn&& fn) {
  const fxtest::FileSizeLimit limit(bytes);
  if (!limit.set()) return false;
  fn();
  return true;
}

}  // namespace chart
