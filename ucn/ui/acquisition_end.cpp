#include "ucn/ui/acquisition_end.h"

#include "graph/ui/main_window_link.h"
#include "ucn/ucn_state.h"

namespace ucn {

void StopUcnAfterAcquisition(std::int16_t autorunOn) {
  if (autorunOn || gKeepHSclosed) return;
  graph::CallMainWindow(graph::gMainWindowHooks.stopShot);
}

}  // namespace ucn
