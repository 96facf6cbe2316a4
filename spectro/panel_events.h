#pragma once
// What the spectrometer drivers tell the main window's spectrometer frame: the instrument's
// state changed and the frame is to show it again. The frame connects while it exists; with
// nothing connected the refresh does nothing (no frame, tests).

#include "platform/signal_hub.h"

namespace spectro {

class PanelEvents : public platform::SignalHub {
  Q_OBJECT

 signals:
  // Shows the installed instrument's state in the frame.
  void refreshWanted();
};

// The one object of the process.
PanelEvents& PanelSignals();

}  // namespace spectro
