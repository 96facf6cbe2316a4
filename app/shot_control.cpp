/*
 * Turns Run and Stop into requests raised on the shared shot controller. The two sides meet in
 * core::gRunLoadPending: RunShot has it raised while a download is awaited, and StopShot lowers
 * it, which the wait takes as the order to give up. Both work without a view, since each callback
 * is tested before it is called.
 */
#include "app/shot_control.h"

#include "core/app_state.h"
#include "platform/event_wait.h"
#include "platform/msgbox.h"
#include "ucn/catalogues.h"
#include "ucn/program_launch.h"
#include "ucn/shot_controller.h"
#include "ucn/shot_mode.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace app {
namespace {

void showStatus(const ShotControlView& view, const char* text, std::int32_t color) {
  if (view.showStatus) view.showStatus(text, color);
}

// Has the poll download the program; false when it was not loaded and armed (Stop, link down,
// failed download, time-out), after a message for every case but Stop.
bool awaitDownload(const ShotControlView& view, int timeoutMs) {
  core::gRunLoadPending = core::kTrue;
  showStatus(view, "Loading", kStatusLoadingColor);
  const ucn::DownloadOutcome outcome =
      ucn::RequestDownload([] { return !core::gRunLoadPending; }, timeoutMs);
  // StopShot has already lowered the flag and put the label back to "Ready", so nothing is left to
  // undo.
  if (outcome == ucn::DownloadOutcome::Stopped) return false;
  if (outcome != ucn::DownloadOutcome::Loaded) {
    core::gRunLoadPending = core::kFalse;
    showStatus(view, "Ready", kStatusReadyColor);
    platform::MsgBox(ucn::DownloadFailureText(outcome), platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, ucn::MixerTitle());
    return false;
  }
  // The flag is read again after this pause, so a Stop pressed during it still prevents the shot.
  ucn::WaitTenths(6);
  return core::gRunLoadPending != core::kFalse;
}

}  // namespace

bool RunShot(const ShotControlView& view, int downloadTimeoutMs) {
  ucn::ShotController& shots = ucn::Shots();
  // The overheating protection: no shot while the controller cools.
  if (shots.cooling()) {
    if (view.focusMainPanel) view.focusMainPanel();
    return false;
  }
  bool go = true;
  // In automatic mode the download is skipped and go stays true.
  if (!shots.autoMode()) go = awaitDownload(view, downloadTimeoutMs);
  core::gRunLoadPending = core::kFalse;
  bool requested = false;
  // Tested after the wait, during which the shots left and the running state may have changed.
  if (go && ucn::gUcnShotsLeft > 0 && !shots.running()) {
    shots.raiseStartRequest();
    ucn::BuildShotDescription();
    requested = true;
  }
  if (view.focusMainPanel) view.focusMainPanel();
  return requested;
}

void StopShot(const ShotControlView& view) {
  ucn::ShotController& shots = ucn::Shots();
  if (ucn::gUcnShotsLeft > 0 && shots.running()) shots.raiseStopRequest();
  if (core::gRunLoadPending) {
    showStatus(view, "Ready", kStatusReadyColor);
    core::gRunLoadPending = core::kFalse;
  }
  // Raised whether or not a shot is running, so Stop also ends automatic mode between shots.
  shots.raiseLeaveAutoRequest();
}

}  // namespace app
