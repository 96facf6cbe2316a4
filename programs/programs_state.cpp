#include "programs/programs_state.h"

namespace programs {

void ResetProgramsState() {
  gProgramEditorOpen = 0;
  gRatioMixingOpen = 0;
}

}  // namespace programs
