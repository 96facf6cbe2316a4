// Without a controller there is no running sequence to stop: leaving shot mode asks the poll to
// leave automatic mode and hides the shot controls.

#include "ucn/ui/shot_mode.h"

#include "core/app_state.h"
#include "graph/ui/main_window_link.h"
#include "ucn/ucn_state.h"

namespace ucn {

void LeaveShotMode() {
  gUcnLeaveAutoRequest = core::kTrue;
  graph::SetMainPanelVisible("FrameUCN", false);
  gShotModeOn = core::kFalse;
}

}  // namespace ucn
