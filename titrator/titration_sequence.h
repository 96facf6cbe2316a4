#pragma once
// The automatic titration sequence: one line per concentration step, and the values a kinetic
// acquisition in titration mode puts on its concentration axis.

#include <cstdint>

namespace titrator {

struct AutoTitration {
  std::int16_t Mode = 1;           // 1 sample mode (diluted step by step), 2 titrant mode
  float InitialConcentration = 0;  // sample mode: the sample's; titrant mode: 0
  float FinalConcentration = 0;    // after the last line
  float ConcentrationStep = 0;     // change per line
  std::int16_t StepNumber = 0;     // lines created
  std::int16_t Defined = 0;        // flag
  float TitrantConcentration = 0;  // in its syringe
  float VolumeToTitrate = 0;       // ml
};

}  // namespace titrator
