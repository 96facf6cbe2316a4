/*
 * Brings the titrator's globals back to their starting values and registers that reset, with those
 * of the editor, run and Peltier signals, in the platform's registry. The registration runs while
 * the program's static objects are initialised, so linking this object is enough and nobody has to
 * call it.
 */
#include "titrator/titrator_state.h"

#include "platform/process_reset.h"
#include "titrator/auto_sequence.h"
#include "titrator/editor_events.h"
#include "titrator/peltier.h"
#include "titrator/peltier_events.h"
#include "titrator/run_events.h"
#include "titrator/titrator_files.h"

namespace titrator {

void ResetTitratorState() {
  // The values here repeat the initialisers in titrator_state.h; change both together. The step
  // list returns to one undefined step, not to a default list.
  gTitratorSteps = TitratorSteps{};
  gAutoTitration = AutoTitration{};
  gAutoSequenceBoxes = AutoSequenceBoxes{};
  gTitratorGrid = TitratorGrid{};
  // Must follow the assignment above, which would wipe out its work.
  Init_grid1(gTitratorGrid);
  gTitratorLineCount = 0;
  gSyringeA = 1;
  gSyringeB = 2;
  gSyr2As1 = -1;
  // Written out for syringes 1 and 2, so they must agree with the numbers set above.
  gActionNames = {"Syr. 1 pull  ", "Syr. 1 push  ", "Syr. 2 pull  ", "Syr. 2 push  "};
  gTitratorFormLoaded = 0;
  gTitratorCaption = "Titrator - *.*";
  gSequenceFolder.clear();
  gTitratorRunOpen = 0;
  gTitrationCut = 0;
  gPeltierTemperature = 0;
  gPeltierSlope = 0;
  gPeltierOffset = 0;
  gPeltierSetPoint = 20;
  gTitratorMode = 0;
  gPushFlowRate = 100;
  gPullFlowRate = 100;
}

}  // namespace titrator

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_titrator = [] {
  platform::RegisterResettable("titrator state", platform::kResetModes,
                               &titrator::ResetTitratorState);
  platform::RegisterResettable("titrator::Editor", platform::kResetModes,
                               [] { titrator::Editor().disconnect(); });
  // Besides the reset, this entry hands over a function that reports the signals still connected.
  platform::RegisterResettable(
      "titrator::RunSignals", platform::kResetModes, [] { titrator::RunSignals().reset(); },
      [] { return titrator::RunSignals().connectedSignals(); });
  platform::RegisterResettable(
      "titrator::PeltierSignals", platform::kResetModes, [] { titrator::PeltierSignals().reset(); },
      [] { return titrator::PeltierSignals().connectedSignals(); });
  // The value only gives the initialiser something to store; the registrations are its purpose.
  return true;
}();
