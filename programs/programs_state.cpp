#include "programs/programs_state.h"
#include "platform/process_reset.h"
#include "programs/program_events.h"
#include "programs/program_model.h"
#include "programs/titrator_peer.h"

namespace programs {

void ResetProgramsState() {
  gProgramEditorOpen = 0;
  gRatioMixingOpen = 0;
  gPrgk400Open = 0;
  gReadoutsEnabled = 0;
  gGridSelectByProgram = 0;
  gProgramForm = ProgramForm::None;
  gPendingSyringeAtPosition = {};
}

}  // namespace programs

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_programs = [] {
  platform::RegisterResettable("programs state", platform::kResetModes,
                               &programs::ResetProgramsState);
  platform::RegisterResettable("programs model", platform::kResetModes,
                               &programs::ResetProgramModel);
  platform::RegisterResettable("programs::Events", platform::kResetModes,
                               [] { programs::Events().disconnect(); });
  platform::RegisterResettable(
      "programs::TitratorPeer", platform::kResetModes, [] { programs::SetTitratorPeer(nullptr); },
      [] { return std::vector<std::string>(programs::Titrator() ? 1 : 0); });
  return true;
}();
