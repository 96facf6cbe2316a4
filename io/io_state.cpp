#include "io/io_state.h"

namespace io {

void ResetIoState() {
  gTramselImportSettings = TramselImportSettings{};
  gDicroprotParams = DicroprotParams{};
}

}  // namespace io
