#pragma once
// What the Peltier set-point asks of the acquisition layer, which sits above this one and owns
// the ZEL-250 detector adaptor: a value for one of the adaptor's DAC channels. The program
// connects once at start-up; a set-point for the adaptor with nothing connected is reported as a
// missing seam.

#include <cstdint>

#include "platform/board.h"
#include "platform/signal_hub.h"

namespace titrator {

class PeltierEvents : public platform::SignalHub {
  Q_OBJECT

 public:
  bool adaptorDacConnected() const;

 signals:
  // Writes the value (mV) to the DAC channel of the adaptor on the board (that of the Peltier's
  // link, never null).
  void adaptorDacWanted(platform::Board* board, std::int16_t channel, std::int16_t millivolts);
};

// The one object of the process.
PeltierEvents& PeltierSignals();

}  // namespace titrator
