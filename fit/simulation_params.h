#pragma once
// The set-up of a simulated kinetic trace.

#include <array>
#include <cstdint>
#include <string>

namespace fit {

// Arrays are 1-based: index 0 is unused.
struct SimulationParams {
  std::array<float, 4> Ampl{};     // amplitudes c1..c3 of the multi-exponential model
  std::array<float, 4> RateCte{};  // rate constants k1..k3
  float Slope = 0;                 // base line: slope x X + offset
  float Offset = 0;
  float FirstX = 0;
  float Points = 0;
  float XStep = 0;
  std::int16_t AddNoise = 0;  // flag
  float NoiseAmpl = 0;        // standard deviation of the noise
  std::string UnitY;
  float FlowTime = 0;  // the trace holds the value at t = 0 before this X
  float Order2A = 0;   // second-order model: A t + B + C / (1 + D t)
  float Order2B = 0;
  float Order2C = 0;
  float Order2D = 0;
  char Model = 0;  // 'e' multi-exponential, 'o' second order, 'u' user formula
  std::array<double, 11> FormulaParam{};  // values of the user formula's parameters 1..10
};

}  // namespace fit
