#pragma once
// What the voltmeter tells the window that shows its panel (the main window's strip), which
// connects while it exists; with nothing connected the panel model alone changes.

#include "platform/signal_hub.h"

namespace daq {

class VoltmeterEvents : public platform::SignalHub {
  Q_OBJECT

 signals:
  // The panel model (gVoltmeterPanel) changed: readings, units, colours, protection text.
  void panelChanged();
};

// The one object of the process.
VoltmeterEvents& Voltmeter();

}  // namespace daq
