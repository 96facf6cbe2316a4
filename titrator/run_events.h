#pragma once
// What the titrator run window hears from the rest of the program: its Run is pressed (the
// kinetics window starting a triggered titration). The run window connects while it is open;
// with no window nothing happens.

#include "platform/signal_hub.h"

namespace titrator {

class RunEvents : public platform::SignalHub {
  Q_OBJECT

 signals:
  // The run window's Run (gRun pressed): starts the titration run.
  void runPressed();
};

// The one object of the process.
RunEvents& RunSignals();

}  // namespace titrator
