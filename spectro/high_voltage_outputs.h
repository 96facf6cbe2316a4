#pragma once
// The photomultiplier high voltages of the ZEL-450/200 detector sets, on the board's two analog
// outputs: 0 to 10 V for 0 to 1000 V, on the board the drivers are handed; and what the high
// voltages stand at.

#include <array>
#include <cstdint>

#include "platform/board.h"

namespace spectro {

// The high voltages of the photomultipliers and what goes with them, which every window and
// driver shows, stores and sends. Flags are -1 and 0.
struct HighVoltageState {
  // PM1 (detector set 1, or the ZEL-250 adaptor's photomultiplier) and PM2 (set 2), V, 0..1000:
  // what the board was last given.
  std::array<double, 2> volts{};
  std::int16_t on = 0;            // the HV is switched on
  std::array<double, 2> saved{};  // restored when the HV is switched back on
  // The voltmeter cut that HV to 75 % after a saturation; its box blinks meanwhile.
  std::array<std::int16_t, 2> protectionActive{};
  std::int16_t adaptorAutoHV = 0;  // automatic HV regulation of the ZEL-250's photomultiplier
  // |board input 5| at the last voltmeter tick with a ZEL-450: the reference diode, V.
  double refDiodeVoltage = 0;
  // The previous reading of the detector whose HV is regulated, PM1 and PM2, V: the regulation
  // steps in proportion only on two steady readings of the same board.
  std::array<double, 2> lastRegulatedReading{};
};

// hv (V) on analog output "0", the high voltage of detector set 1.
platform::BoardStatus SetHighVoltageSet1(platform::Board& board, double hv);
// hv (V) on analog output "1", the high voltage of detector set 2.
platform::BoardStatus SetHighVoltageSet2(platform::Board& board, double hv);

}  // namespace spectro
