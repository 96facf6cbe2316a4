/*
 * Passes the end of an acquisition on as a stop request, after three guards.
 */
#include "ucn/ui/acquisition_end.h"

#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace ucn {

void StopUcnAfterAcquisition(ShotController* shots, std::int16_t autorunOn) {
  if (!shots || autorunOn || gKeepHSclosed) return;
  shots->requestStop();
}

}  // namespace ucn
