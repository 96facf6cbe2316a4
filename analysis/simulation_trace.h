#pragma once
// The simulated trace of an analysis window: a multi-exponential, second-order or user-formula
// curve on a regular X grid, held at its starting value before the dead time, with optional
// normal noise, and its report as the comment.

#include <cstdint>
#include <string>

#include "data/plot_set.h"
#include "fit/simulation_params.h"

namespace analysis {

// A seed for the noise from the clock (a new sequence at every simulation).
std::uint64_t ClockSeed();

// The trace in file units, named "Simulation", with its header for the window's units xUnit and
// yUnit. The user formula is fit::gFormulas(gCurrentFormula), compiled into fit::gFormulaCode.
// No sample is infinite: the exponentials are clamped and a zero second-order denominator takes
// the guarded division's value.
data::DataSet SimulateTrace(const fit::SimulationParams& p, const std::string& xUnit,
                            const std::string& yUnit, std::uint64_t seed);

}  // namespace analysis
