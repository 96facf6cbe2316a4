#include "io/io_state.h"

namespace io {

void ResetIoState() {
  gTramselImportSettings = TramselImportSettings{};
  gDicroprotParams = DicroprotParams{};
  gExportKind = 0;
}

}  // namespace io
