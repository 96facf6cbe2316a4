#pragma once
// The Peltier temperature controller's linear law between temperature and voltage, used both
// for its set-point input and for its temperature output: V = slope x T + offset. The set-point
// leaves through the output that the installed acquisition device offers for it.

#include <cstdint>

namespace platform {
class Board;
}

namespace titrator {

// The law (gPeltierSlope, gPeltierOffset) and the set-point are kept in titrator/titrator_state.h.
inline constexpr float kPeltierSlope = 0.05333f;
inline constexpr float kPeltierOffset = 4.13333f;
inline constexpr float kPeltierMinCelsius = -40;
inline constexpr float kPeltierMaxCelsius = 110;

float PeltierCelsiusToVolts(float celsius);
// °C of a voltage of the temperature output; 0 while the law is not set.
float PeltierVoltsToCelsius(float volts);

// The set-point in mV as the DACs take it: V x 1000 rounded half to even.
std::int16_t PeltierSetPointMillivolts(float celsius);

// The outputs the set-point can leave through, each there when its device is installed.
struct PeltierOutputs {
  bool analogOutput1 = false;  // of the board (external device or J-810)
  bool dekDac = false;         // ZEL-450 detector DAC
  bool adaptorDac3 = false;    // ZEL-250 detector adaptor
};

// What holds the program's instruments, as the Peltier code sees it: the outputs installed when
// a set-point is sent (the installation may change while the program runs), and the board that
// carries them.
class PeltierLink {
 public:
  virtual ~PeltierLink() = default;
  virtual PeltierOutputs peltierOutputs() = 0;
  virtual platform::Board& board() = 0;
};

// Sends the set-point's voltage to each output the link offers, in order: analog output "1" of
// the board, the ZEL-450 detector DAC (selector 1), DAC channel 3 of the ZEL-250 detector
// adaptor (through titrator/peltier_events.h). Nothing without one of them.
void OutputPeltierSetPoint(PeltierLink& link, float celsius);

// Sets the law only (slope and offset).
void SetPeltierLaw();
// The law, a set-point of 20 °C, and its output.
void ResetPeltier(PeltierLink& link);

}  // namespace titrator
