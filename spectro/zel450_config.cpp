#include "spectro/zel450_config.h"

#include <cstdlib>

#include "core/status_message.h"
#include "core/vb_text.h"
#include "core/wait_cursor.h"
#include "platform/msgbox.h"
#include "spectro/dek_sets.h"
#include "spectro/driver_wait.h"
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

}  // namespace

void CalibrateMotorSpeed(platform::Board& board, const DriverFindings& found) {
  CloseZel450Shutter(board);
  gCurrentWavelengths[0] = 0;
  gMotorSpeedFactor = 5;
  if (!FindMonochromatorReference(board, found, 0)) return;
  std::int64_t elapsed = 0;
  // The factor is an i16; a board that never slows down must not loop for ever.
  while (gMotorSpeedFactor < 10000) {
    MoveMonochromator(board, found, 0, 0);
    gCurrentWavelengths[0] = 0;
    const std::int64_t t0 = nowMs();
    MoveMonochromator(board, found, 0, 100);
    elapsed = nowMs() - t0;
    gCurrentWavelengths[0] = 100;
    if (elapsed >= 250) break;
    ++gMotorSpeedFactor;
  }
  if (elapsed > 0) {
    const double factor = core::RoundHalfEven(gMotorSpeedFactor * 1000.0 / elapsed);
    gMotorSpeedFactor = static_cast<std::int16_t>(factor <= 0 ? 1 : factor);
  }
  MoveMonochromator(board, found, 0, 0);
  gCurrentWavelengths[0] = 0;
}

void ApplyZel450Config(platform::Board& board, DriverFindings& found, bool useEmission,
                       bool speedShown, const std::string& factorText) {
  const bool wasInUse = found.emissionMonoInUse != 0;
  found.emissionMonoInUse = useEmission ? -1 : 0;
  // Put in use after the reference search left it out, the emission monochromator stands where
  // nobody knows: it is searched now, or the next acquisition window searches both.
  if (useEmission && !wasInUse && gMonochromatorsReady == -1) {
    core::WaitCursorGuard hourglass;
    core::ShowStatusMessage("Emission initialization in progress");
    gMonochromatorsReady = FindMonochromatorReference(board, found, 1) ? -1 : 0;
    core::HideStatusMessage();
  }
  if (speedShown) {
    const double factor = core::RoundHalfEven(core::ParseDoubleC(factorText.c_str()));
    if (factor == 0)
      platform::MsgBox("Bad motor speed value", platform::MsgButtons::Ok, platform::MsgIcon::None,
                       "Error");
    else
      gMotorSpeedFactor = static_cast<std::int16_t>(factor);
  }
  WriteMotorSettings(found);
  gZel450AutoInit = 0;
  // The main window's frame opens or greys its emission box now, not at the next window.
  UpdateSpectrometerPanel();
}

}  // namespace spectro
