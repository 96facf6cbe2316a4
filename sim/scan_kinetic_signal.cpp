/*
 * Builds a signal that reads the stepper position anew at each evaluation, so its amplitude
 * follows the monochromator as it moves.
 */
#include "sim/scan_kinetic_signal.h"

#include <cmath>

#include "sim/sim_board.h"
#include "sim/zel250_sim.h"

namespace sim {

namespace {
constexpr double kStepsPerNm = 16;
}

double MonochromatorKineticAmplitude(double nm) {
  return Zel250Sim::spectrumAt(nm);
}

SimSignal MonochromatorKinetic(const SimBoard& board, int monochromator, double k) {
  const SimBoard* b = &board;
  return SimSignal::Custom([b, monochromator, k](double t) {
    // A position of 8000 steps gives 8000 / 16 = 500 nm.
    const double nm = b->stepperPosition(monochromator) / kStepsPerNm;
    const double rise = t > 0 ? 1.0 - std::exp(-k * t) : 0.0;
    return kScanKineticBaseline + MonochromatorKineticAmplitude(nm) * rise;
  });
}

}  // namespace sim
