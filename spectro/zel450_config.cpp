#include "spectro/zel450_config.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "core/status_message.h"
#include "core/vb_text.h"
#include "core/wait_cursor.h"
#include "platform/msgbox.h"
#include "spectro/dek_sets.h"
#include "spectro/driver_wait.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectro_settings_file.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/zel450_drive.h"

namespace spectro {
namespace {

// The moves are timed on the driver clock, the steady one while there is none.
std::int64_t nowMs() {
  platform::Clock* clock = DriverClock();
  return clock ? clock->nowMs() : platform::SteadyClock().nowMs();
}

// Moves the halving still expects between a factor known to move faster and one known to take
// long enough (1 while none is known to take long enough yet).
int CalibrationRoundsLeft(int faster, int slower) {
  if (slower == 0) return 1;
  int left = 0;
  for (int gap = slower - faster; gap > std::max(1, slower / 16); gap -= gap / 2) ++left;
  return left;
}

}  // namespace

void CalibrateMotorSpeed(platform::Board& board, DriverRecord& found,
                         const CalibrationProgress& progress) {
  // One move from the first search to the last return to 0 nm. The factor is that drive's, the
  // one measured.
  const std::optional<MonochromatorMotion::Move> move = found.beginMove();
  if (!move) return;
  std::int16_t& speed = found.speedFactor();
  const std::int16_t before = speed;
  CloseZel450Shutter(board, found);
  found.position().wavelengths()[0] = 0;
  speed = 5;
  if (!FindMonochromatorReferenceWithin(*move, board, found, 0)) return;

  // One 0 -> 100 nm move at the factor, from 0 nm; nothing when the board failed.
  const auto timedMove = [&](int factor) -> std::optional<std::int64_t> {
    speed = static_cast<std::int16_t>(factor);
    if (!MoveMonochromatorWithin(*move, board, found, 0, 0)) return std::nullopt;
    found.position().wavelengths()[0] = 0;
    const std::int64_t t0 = nowMs();
    const bool moved = MoveMonochromatorWithin(*move, board, found, 0, 100);
    const std::int64_t elapsed = nowMs() - t0;
    found.position().wavelengths()[0] = 100;
    if (!moved) return std::nullopt;
    return elapsed;
  };

  // The smallest factor from 5 up whose move lasts 250 ms, searched by doubling, then by halving
  // the range it lies in: a handful of moves, where raising the factor one by one took hundreds
  // on a fast board. The range is narrowed to a sixteenth of the factor: the scaling below makes
  // the result hardly depend on where in it the factor lies.
  int faster = 4;  // the largest factor known to move faster (4: none tried below 5)
  int slower = 0;  // the smallest factor known to take 250 ms or more; 0 while none is
  std::int64_t slowerMs = 0, lastMs = 0;
  int lastFactor = 5, round = 0;
  bool stopped = false;
  const auto measure = [&](int factor) {
    const std::optional<std::int64_t> elapsed = timedMove(factor);
    ++round;
    if (!elapsed) {
      stopped = true;
      return;
    }
    lastFactor = factor;
    lastMs = *elapsed;
    if (*elapsed >= kCalibrationMoveMs) {
      slower = factor;
      slowerMs = *elapsed;
    } else {
      faster = factor;
    }
    if (progress && !progress(round, round + CalibrationRoundsLeft(faster, slower))) {
      stopped = true;
    }
  };
  for (int factor = 5; !stopped && slower == 0; factor = std::min(2 * factor, kMaxSpeedFactor)) {
    measure(factor);
    if (factor == kMaxSpeedFactor) break;
  }
  while (!stopped && slower != 0 && CalibrationRoundsLeft(faster, slower) > 0) {
    measure(faster + (slower - faster) / 2);
  }

  if (stopped) {
    speed = before;
  } else {
    const int factor = slower != 0 ? slower : lastFactor;
    const std::int64_t elapsed = slower != 0 ? slowerMs : lastMs;
    if (elapsed > 0) {
      const double scaled = core::RoundHalfEven(factor * 1000.0 / static_cast<double>(elapsed));
      speed = static_cast<std::int16_t>(
          std::clamp(scaled, 1.0, double{std::numeric_limits<std::int16_t>::max()}));
    } else {
      speed = static_cast<std::int16_t>(factor);
    }
  }
  MoveMonochromatorWithin(*move, board, found, 0, 0);
  found.position().wavelengths()[0] = 0;
}

bool ApplyZel450Config(platform::Board& board, DriverRecord& found, bool useEmission,
                       bool speedShown, const std::string& factorText) {
  // Put in use after the reference search left it out, the emission monochromator stands where
  // nobody knows: it is searched now, or the next acquisition window searches both. The search
  // is begun before anything is applied: refused by the mover (a run's claim, another move), the
  // whole OK is refused with the mover's message, so that nothing claims a search that never ran.
  const bool wasInUse = found.emissionMonoInUse != 0;
  const bool searchEmission = useEmission && !wasInUse && found.position().ready() == -1;
  // The typed factor, when the speed frame is shown and it is one the drive can take.
  std::optional<std::int16_t> typedFactor;
  bool badFactor = false;
  if (speedShown) {
    const double factor = core::RoundHalfEven(core::ParseDoubleC(factorText.c_str()));
    // Beyond a 16-bit factor it would wrap round to another one.
    badFactor = factor == 0 || std::fabs(factor) > std::numeric_limits<std::int16_t>::max();
    if (!badFactor) typedFactor = static_cast<std::int16_t>(factor);
  }
  // Without a search the OK still changes what the drive does: which monochromators a run's
  // steps move, and how fast the motor steps. Not under a run that has the monochromators
  // claimed, nor inside a move: refused with the mover's message, nothing applied.
  const bool changesDrive =
      useEmission != wasInUse || (typedFactor && *typedFactor != found.speedFactor());
  if (!searchEmission && changesDrive && !found.motion().mayBegin()) return false;
  std::optional<MonochromatorMotion::Move> search =
      searchEmission ? found.beginMove() : std::nullopt;
  if (searchEmission && !search) return false;
  found.emissionMonoInUse = useEmission ? -1 : 0;
  if (search) {
    core::WaitCursorGuard hourglass;
    core::ShowStatusMessage("Emission initialization in progress");
    SearchReferenceForReadinessWithin(*search, board, found, 1);
    core::HideStatusMessage();
    search.reset();
  }
  if (badFactor)
    platform::MsgBox("Bad motor speed value", platform::MsgButtons::Ok, platform::MsgIcon::None,
                     "Error");
  else if (typedFactor)
    found.speedFactor() = *typedFactor;
  WriteMotorSettings(found);
  gZel450AutoInit = 0;
  // The main window's frame opens or greys its emission box now, not at the next window.
  UpdateSpectrometerPanel();
  return true;
}

}  // namespace spectro
