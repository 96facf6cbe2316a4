#include "app/shot_control.h"

#include "core/app_state.h"
#include "platform/event_wait.h"
#include "platform/msgbox.h"
#include "programs/wait_tenths.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace app {
namespace {

constexpr int kDefaultDownloadTimeoutMs = 30000;

void showStatus(const ShotControlView& view, const char* text, std::int32_t color) {
  if (view.showStatus) view.showStatus(text, color);
}

// Waits for the program download; false when the wait was given up (Stop or time-out).
bool awaitDownload(const ShotControlView& view, int timeoutMs) {
  core::gRunLoadPending = core::kTrue;
  showStatus(view, "Loading", kStatusLoadingColor);
  ucn::gUcnDownloadRequest = core::kTrue;
  if (timeoutMs < 0) {
    timeoutMs =
        ucn::gUcnReceiveTimeout > 0 ? ucn::gUcnReceiveTimeout * 1000 : kDefaultDownloadTimeoutMs;
  }
  platform::ProcessEventsUntil([] { return !ucn::gUcnDownloadRequest || !core::gRunLoadPending; },
                               timeoutMs);
  if (!core::gRunLoadPending) {
    // Stop was pressed: the download that was asked for is not wanted any more.
    ucn::gUcnDownloadRequest = core::kFalse;
    return false;
  }
  if (ucn::gUcnDownloadRequest) {
    ucn::gUcnDownloadRequest = core::kFalse;
    core::gRunLoadPending = core::kFalse;
    showStatus(view, "Ready", kStatusReadyColor);
    platform::MsgBox("The syringe controller did not take the mixing program (no answer)",
                     platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
    return false;
  }
  programs::WaitTenths(6);
  return core::gRunLoadPending != core::kFalse;
}

}  // namespace

bool RunShot(const ShotControlView& view, int downloadTimeoutMs) {
  bool go = true;
  if (!ucn::gUcnAutoMode) go = awaitDownload(view, downloadTimeoutMs);
  core::gRunLoadPending = core::kFalse;
  bool requested = false;
  if (go && ucn::gUcnShotsLeft > 0 && !ucn::gUcnRunning) {
    ucn::gUcnStartRequest = core::kTrue;
    ucn::BuildShotDescription();
    requested = true;
  }
  if (view.focusMainPanel) view.focusMainPanel();
  return requested;
}

void StopShot(const ShotControlView& view) {
  if (ucn::gUcnShotsLeft > 0 && ucn::gUcnRunning) ucn::gUcnStopRequest = core::kTrue;
  if (core::gRunLoadPending) {
    showStatus(view, "Ready", kStatusReadyColor);
    core::gRunLoadPending = core::kFalse;
  }
  ucn::gUcnLeaveAutoRequest = core::kTrue;
}

}  // namespace app
