/*
 * Holds the process's single run-signal object and turns two plain calls into its signals.
 */
#include "titrator/run_events.h"

#include "titrator/titrator_run.h"

namespace titrator {

RunEvents& RunSignals() {
  static RunEvents events;
  return events;
}

void PressTitratorRun() {
  emit RunSignals().runPressed();
}

void CutTitratorRun(const std::string& why) {
  emit RunSignals().recordingCut(why);
}

}  // namespace titrator
