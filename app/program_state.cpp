#include "app/program_state.h"
#include "platform/process_reset.h"

namespace app {

void ResetProgramState() {
  gSettingsLocale.reset();
  gSettingsToldUnwritable.clear();
}

}  // namespace app

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_app = [] {
  platform::RegisterResettable("app state", platform::kResetApp, &app::ResetProgramState);
  return true;
}();
