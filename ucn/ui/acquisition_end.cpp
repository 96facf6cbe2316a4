#include "ucn/ui/acquisition_end.h"

#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace ucn {

void StopUcnAfterAcquisition(std::int16_t autorunOn) {
  if (autorunOn || gKeepHSclosed) return;
  Shots().requestStop();
}

}  // namespace ucn
