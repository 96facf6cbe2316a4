/*
 * Evaluates a detector voltage in closed form for a given time, and builds the signals it
 * evaluates. Each factory sets the kind and the fields its formula reads, leaving the rest at
 * their defaults, and at() switches on that kind. The noise figure is only stored here; at() does
 * not add it.
 */
#include "sim/sim_signal.h"

#include <cmath>
#include <utility>

namespace sim {

double SimSignal::at(double t) const {
  if (t < 0) t = 0;
  switch (kind) {
    case Kind::Constant:
      return start;
    case Kind::FirstOrder:
      // expm1 keeps its precision when k1 * t is tiny, where 1 - exp(-x) would lose digits.
      return start + amplitude * -std::expm1(-k1 * t);
    case Kind::TwoStep: {
      double a = std::exp(-k1 * t);
      double b;
      // The general form divides by k2 - k1; equal constants have their own limit.
      if (std::fabs(k2 - k1) <= 1e-12 * std::fabs(k1)) {
        b = k1 * t * a;
      } else {
        b = k1 / (k2 - k1) * (a - std::exp(-k2 * t));
      }
      // The three fractions sum to 1, so C is what A and B leave. At t = 0 they are 1, 0 and 0,
      // which gives start.
      double c = 1 - a - b;
      return start + intermediate * b + amplitude * c;
    }
    case Kind::Drift:
      return start + slope * t;
    case Kind::Custom:
      return custom ? custom(t) : start;
  }
  return start;
}

SimSignal SimSignal::Constant(double volts, double noise) {
  SimSignal s;
  s.start = volts;
  s.noise = noise;
  return s;
}

SimSignal SimSignal::FirstOrder(double start, double amplitude, double k, double noise) {
  SimSignal s;
  s.kind = Kind::FirstOrder;
  s.start = start;
  s.amplitude = amplitude;
  s.k1 = k;
  s.noise = noise;
  return s;
}

SimSignal SimSignal::TwoStep(double start, double intermediate, double amplitude, double k1,
                             double k2, double noise) {
  SimSignal s;
  s.kind = Kind::TwoStep;
  s.start = start;
  s.intermediate = intermediate;
  s.amplitude = amplitude;
  s.k1 = k1;
  s.k2 = k2;
  s.noise = noise;
  return s;
}

SimSignal SimSignal::Drift(double start, double slope, double noise) {
  SimSignal s;
  s.kind = Kind::Drift;
  s.start = start;
  s.slope = slope;
  s.noise = noise;
  return s;
}

SimSignal SimSignal::Custom(std::function<double(double)> volts, double noise) {
  SimSignal s;
  s.kind = Kind::Custom;
  s.custom = std::move(volts);
  s.noise = noise;
  return s;
}

}  // namespace sim
