#include "scankin/scankin_state.h"

namespace scankin {

void ResetScankinState() {
  gGlobalModeSettings = GlobalModeSettings{};
}

}  // namespace scankin
