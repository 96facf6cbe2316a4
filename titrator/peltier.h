#pragma once
// The Peltier temperature controller's probe as the board reads it.

namespace titrator {

// The probe's voltage in °C: (V - 4.13333) / 0.05333.
double PeltierVoltsToCelsius(double volts);

}  // namespace titrator
