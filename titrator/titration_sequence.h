#pragma once
// The automatic titration sequence that a kinetic acquisition in titration mode follows: one
// point per titrant addition, on a concentration axis.

#include <cstdint>

namespace titrator {

struct AutoTitration {
  std::int16_t Mode = 1;  // 1: from the final towards the initial concentration, 2: upwards
  float C0 = 0;           // initial concentration, mM
  float C1 = 0;           // final concentration, mM
  float DeltaC = 0;       // concentration step, mM
  std::int16_t StepCount = 0;
  std::int16_t Defined = 0;  // flag: the sequence has been set up
};

// Seconds that one titration point is measured: the titrator's last measuring step less one (at
// least 1); -1 when no step of the titrator program measures.
std::int16_t TitratorMeasureTime();

}  // namespace titrator
