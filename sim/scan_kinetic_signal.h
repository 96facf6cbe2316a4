#pragma once
// The kinetic seen by the simulated board during a scan-kinetic run: a first-order rise after
// each trigger whose amplitude is the simulated spectrum at the wavelength where the ZEL-450's
// monochromator stands (its stepper position on the board, 16 steps per nm from 0 nm).

#include "sim/sim_signal.h"

namespace sim {

class SimBoard;

inline constexpr double kScanKineticBaseline = 0.1;  // V before the shot

// The signal of an input; the board must outlive it.
SimSignal MonochromatorKinetic(const SimBoard& board, int monochromator, double k);

// The plateau the signal reaches at a wavelength.
double MonochromatorKineticAmplitude(double nm);

}  // namespace sim
