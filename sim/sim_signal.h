#pragma once
// Detector signals of the simulated board: the voltage of one input as a function of the time
// since the shot began (the trigger, or the start of an untriggered acquisition).

#include <functional>

namespace sim {

struct SimSignal {
  enum class Kind { Constant, FirstOrder, TwoStep, Drift, Custom };

  Kind kind = Kind::Constant;
  double start = 0;         // V at t = 0
  double amplitude = 0;     // change carried by the final product (A -> C, or A -> B -> C)
  double intermediate = 0;  // two steps: change if all of A were the intermediate B
  double k1 = 0;            // 1/s
  double k2 = 0;            // 1/s, second step
  double slope = 0;         // V/s, drift
  double noise = 0;         // standard deviation of the added Gaussian noise, V
  std::function<double(double)> custom;  // Custom: the voltage at t, set by an instrument

  // The noiseless voltage at time t (s); t < 0 gives the start value.
  double at(double t) const;

  static SimSignal Constant(double volts, double noise = 0);
  // start + amplitude (1 - exp(-k t))
  static SimSignal FirstOrder(double start, double amplitude, double k, double noise = 0);
  // A -> B -> C with rate constants k1 and k2:
  // start + intermediate [B](t) + amplitude [C](t), with [A](0) = 1.
  static SimSignal TwoStep(double start, double intermediate, double amplitude, double k1,
                           double k2, double noise = 0);
  static SimSignal Drift(double start, double slope, double noise = 0);
  // Any voltage of time, driven by a simulated instrument.
  static SimSignal Custom(std::function<double(double)> volts, double noise = 0);
};

}  // namespace sim
