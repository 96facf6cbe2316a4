#include "io/io_state.h"
#include "platform/process_reset.h"

namespace io {

void ResetIoState() {
  gTramselImportSettings = TramselImportSettings{};
  gDicroprotParams = DicroprotParams{};
  gExportKind = 0;
}

}  // namespace io

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_io = [] {
  platform::RegisterResettable("io state", platform::kResetModes, &io::ResetIoState);
  return true;
}();
