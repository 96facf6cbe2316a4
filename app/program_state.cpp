#include "app/program_state.h"

namespace app {

void ResetProgramState() {
  gSettingsLocale.reset();
}

}  // namespace app
