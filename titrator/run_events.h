#pragma once
// What the titrator run window hears from the rest of the program: its Run is pressed (the
// kinetics window starting a triggered titration), or the kinetics run that records the
// titration has ended before its last point. The run window connects while it is open; with no
// window nothing happens.

#include <string>

#include "platform/signal_hub.h"

namespace titrator {

class RunEvents : public platform::SignalHub {
  Q_OBJECT

 signals:
  // The run window's Run (gRun pressed): starts the titration run.
  void runPressed();
  // The recording of the titration was cut (Stop Now, a failure): the run pauses, saying why.
  void recordingCut(const std::string& why);
};

// The one object of the process.
RunEvents& RunSignals();

}  // namespace titrator
