#include "ucn/ui/acquisition_end.h"

#include "app/ui/start_mdi.h"
#include "ucn/ucn_state.h"

namespace ucn {

void StopUcnAfterAcquisition(std::int16_t autorunOn) {
  if (autorunOn || gKeepHSclosed) return;
  if (app::startMDI* main = app::startMDI::instance()) main->bUcnstop_Click();
}

}  // namespace ucn
