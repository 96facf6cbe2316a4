#include "programs/programs_state.h"

namespace programs {

void ResetProgramsState() {
  gProgramEditorOpen = 0;
  gRatioMixingOpen = 0;
  gPrgk400Open = 0;
  gReadoutsEnabled = 0;
  gGridSelectByProgram = 0;
  gProgramForm = ProgramForm::None;
}

}  // namespace programs
