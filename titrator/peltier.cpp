#include "titrator/peltier.h"

namespace titrator {

double PeltierVoltsToCelsius(double volts) {
  return (volts - 4.13333) / 0.05333;
}

}  // namespace titrator
