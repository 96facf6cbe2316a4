#include "fit/block_exp.h"

#include <bit>
#include <cstdint>

namespace fit {

namespace {

// No calls, no branches and no conversion to integers, so that a loop over it vectorises.
inline double Exp(double x) {
  constexpr double kLog2e = 1.4426950408889634074;
  // ln 2 split so that kd * kLn2Hi is exact for every kd the clamp allows.
  constexpr double kLn2Hi = 6.93147180369123816490e-01;
  constexpr double kLn2Lo = 1.90821492927058770002e-10;
  // Adding and subtracting 1.5 * 2^52 rounds to the nearest integer and leaves that integer in
  // the low bits of the sum.
  constexpr double kShift = 6755399441055744.0;
  // 1/k! for k = 11 down to 2: Taylor terms of exp(r) for |r| <= ln2 / 2 (next term < 1e-14).
  constexpr double c11 = 1.0 / 39916800.0, c10 = 1.0 / 3628800.0, c9 = 1.0 / 362880.0,
                   c8 = 1.0 / 40320.0, c7 = 1.0 / 5040.0, c6 = 1.0 / 720.0, c5 = 1.0 / 120.0,
                   c4 = 1.0 / 24.0, c3 = 1.0 / 6.0, c2 = 0.5;
  // exp(710) overflows and exp(-746) underflows to 0; the clamp keeps the scale below in range.
  x = x < -746.0 ? -746.0 : x;
  x = x > 710.0 ? 710.0 : x;
  const double kd = (x * kLog2e + kShift) - kShift;
  const double r = (x - kd * kLn2Hi) - kd * kLn2Lo;
  double p = c11;
  p = p * r + c10;
  p = p * r + c9;
  p = p * r + c8;
  p = p * r + c7;
  p = p * r + c6;
  p = p * r + c5;
  p = p * r + c4;
  p = p * r + c3;
  p = p * r + c2;
  p = p * r + 1.0;
  p = p * r + 1.0;
  // 2^kd as two factors 2^k1 * 2^k2, each a normal number, so that the product reaches the
  // subnormals and the overflow as exp does.
  const double k1 = (kd * 0.5 + kShift) - kShift;
  const double k2 = kd - k1;
  const double s1 =
      std::bit_cast<double>((std::bit_cast<std::uint64_t>(k1 + kShift) + 1023u) << 52);
  const double s2 =
      std::bit_cast<double>((std::bit_cast<std::uint64_t>(k2 + kShift) + 1023u) << 52);
  return p * s1 * s2;
}

}  // namespace

FIT_VECTOR_CLONES void ExpInPlace(double* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) v[i] = Exp(v[i]);
}

FIT_VECTOR_CLONES void AddExponential(const double* x, std::size_t n, double c, double k,
                                      double* out) {
  for (std::size_t i = 0; i < n; ++i) out[i] += c * Exp(-k * x[i]);
}

}  // namespace fit
