/*
 * Keeps one process-wide set of hooks linking an acquisition's end to the main window; an empty
 * hook counts as autorun off, or makes Stop do nothing.
 */
#include "ucn/acquisition_end.h"

#include <utility>

#include "ucn/ucn_state.h"

namespace ucn {
namespace {

AcquisitionEndHooks& hooks() {
  static AcquisitionEndHooks h;
  return h;
}

}  // namespace

AcquisitionEndHooks SetAcquisitionEndHooks(AcquisitionEndHooks h) {
  return std::exchange(hooks(), std::move(h));
}

std::int16_t MainAutorunState() {
  return hooks().autorunOn && hooks().autorunOn() ? -1 : 0;
}

void StopUcnAfterAcquisition(std::int16_t autorunOn) {
  if (autorunOn || gKeepHSclosed) return;
  if (hooks().stopShot) hooks().stopShot();
}

}  // namespace ucn
