#include "fit/block_exp.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace fit {

namespace {

// Everything the exponentials' loops call is taken into each processor's copy of the loop: a
// function left apart would be built for the portable copy only, unfused, and round otherwise.
#if defined(__GNUC__) || defined(__clang__)
#define FIT_INLINE [[gnu::always_inline]] inline
#else
#define FIT_INLINE inline
#endif

constexpr double kLog2e = 1.4426950408889634074;
// ln 2 split so that kd * kLn2Hi is exact for every kd the clamp allows.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
// Adding and subtracting 1.5 * 2^52 rounds to the nearest integer and leaves that integer in the
// low bits of the sum.
constexpr double kShift = 6755399441055744.0;
// Below this |x| the result and 2^kd are normal numbers, and one scale factor serves.
constexpr double kNormalRange = 708.0;

// exp(x) = 2^kd * exp(r), |r| <= ln2 / 2: returns exp(r) and kd. No calls, no branches and no
// conversion to integers, so that a loop over it vectorises.
FIT_INLINE double Reduced(double x, double& kd) {
  // 1/k! for k = 11 down to 2: Taylor terms of exp(r) (next term < 1e-14).
  constexpr double c11 = 1.0 / 39916800.0, c10 = 1.0 / 3628800.0, c9 = 1.0 / 362880.0,
                   c8 = 1.0 / 40320.0, c7 = 1.0 / 5040.0, c6 = 1.0 / 720.0, c5 = 1.0 / 120.0,
                   c4 = 1.0 / 24.0, c3 = 1.0 / 6.0, c2 = 0.5;
  kd = (x * kLog2e + kShift) - kShift;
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
  return p * r + 1.0;
}

// 2^k for an integral k with a normal result.
FIT_INLINE double Pow2(double k) {
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(k + kShift) + 1023u) << 52);
}

// exp(x) for |x| <= kNormalRange.
FIT_INLINE double ExpNormal(double x) {
  double kd;
  const double p = Reduced(x, kd);
  return p * Pow2(kd);
}

// exp(x) for any x.
FIT_INLINE double Exp(double x) {
  // exp(710) overflows and exp(-746) underflows to 0; the clamp keeps the scale below in range.
  x = x < -746.0 ? -746.0 : x;
  x = x > 710.0 ? 710.0 : x;
  double kd;
  const double p = Reduced(x, kd);
  // 2^kd as two factors 2^k1 * 2^k2, each a normal number, so that the product reaches the
  // subnormals and the overflow as exp does.
  const double k1 = (kd * 0.5 + kShift) - kShift;
  return p * Pow2(k1) * Pow2(kd - k1);
}

// Whether v is not finite, as a carry into the sign bit: infinities and NaNs have every exponent
// bit set, so adding one to the exponent field carries out of it. Integer adds and ors vectorise.
FIT_INLINE std::uint64_t NotFiniteCarry(double v) {
  return (std::bit_cast<std::uint64_t>(v) & 0x7ff0000000000000u) + 0x0010000000000000u;
}

template <bool Negate, bool Divide>
FIT_INLINE double ScaledArgument(double x, double k) {
  const double a = Divide ? x / k : k * x;
  return Negate ? -a : a;
}

template <bool Negate, bool Divide, bool Known>
FIT_INLINE bool ScaledExp(const double* x, std::size_t n, double c, double k, double largestX,
                          double* out, OrderedSum* beside, std::size_t adds) {
  // With the largest |x| known (and finite), one argument tells whether all lie in the normal
  // range: |k * x| and |x / k| grow with |x|, rounding being monotonic.
  std::int64_t outside =
      Known && !(std::fabs(ScaledArgument<Negate, Divide>(largestX, k)) <= kNormalRange) ? 1 : 0;
  std::uint64_t carries = 0;
  const auto group = [&](std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < first + count; ++i) {
      const double a = ScaledArgument<Negate, Divide>(x[i], k);
      if (!Known) outside += std::fabs(a) <= kNormalRange ? 0 : 1;
      const double v = c * ExpNormal(a);
      carries |= NotFiniteCarry(v);
      out[i] = v;
    }
  };
  // The additions a few at a time, beside the next group's exponentials. Each group's loop
  // loads its constants again: groups of 32 points spent a third of the pass doing so.
  constexpr std::size_t kGroup = 128;
  const std::size_t groups = n / kGroup;
  const std::size_t perGroup = beside && groups ? (adds + groups - 1) / groups : 0;
  std::size_t first = 0;
  for (; first + kGroup <= n; first += kGroup) {
    group(first, kGroup);
    if (perGroup) {
      const std::size_t now = std::min(perGroup, adds);
      beside->add(now);
      adds -= now;
    }
  }
  if (first < n) group(first, n - first);
  if (beside) beside->add(adds);
  if (outside == 0) return (carries >> 63) == 0;
  // As ExpInto: one argument outside the normal range sends the whole block the general way.
  carries = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = ScaledArgument<Negate, Divide>(x[i], k);
    const double v = c * Exp(a);
    carries |= NotFiniteCarry(a) | NotFiniteCarry(v);
    out[i] = v;
  }
  return (carries >> 63) == 0;
}

// The largest |x[i]|, as LargestMagnitude gives it, taken into each processor's copy of the
// caller. The bits without the sign order as the magnitudes do, the infinities and NaNs above
// every finite value; signed, since they are never negative, so that processors without an
// unsigned maximum take it in vectors.
FIT_INLINE double Largest(const double* x, std::size_t n) {
  constexpr std::int64_t kMagnitude = 0x7fffffffffffffff;
  std::int64_t largest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t a = std::bit_cast<std::int64_t>(x[i]) & kMagnitude;
    largest = a > largest ? a : largest;
  }
  return std::bit_cast<double>(largest);
}

// Whether |k[t] * x[i]| <= kNormalRange for every term and point. Rounding is monotonic, so
// |k * x| is largest at the largest |x|: with every x finite, one product per term tells, rather
// than one per point and term. A value of x that is not finite takes the product per point.
FIT_INLINE bool WithinNormalRange(const double* x, std::size_t n, const double* k,
                                  std::size_t terms) {
  if (n == 0) return true;
  const double big = Largest(x, n);
  std::int64_t outside = 0;
  if (std::fabs(big) <= DBL_MAX) {
    for (std::size_t t = 0; t < terms; ++t) outside += std::fabs(k[t] * big) <= kNormalRange ? 0 : 1;
    return outside == 0;
  }
  for (std::size_t t = 0; t < terms; ++t) {
    const double kt = k[t];
    for (std::size_t i = 0; i < n; ++i) outside += std::fabs(kt * x[i]) <= kNormalRange ? 0 : 1;
  }
  return outside == 0;
}

}  // namespace

FIT_VECTOR_CLONES bool ScaledExpInto(const double* x, std::size_t n, double c, double k,
                                     bool negate, bool divide, double* out, OrderedSum* beside,
                                     std::size_t adds, double largestX) {
  // n == 0 has no argument to look at.
  if (n > 0 && std::fabs(largestX) <= DBL_MAX) {
    if (negate) {
      return divide ? ScaledExp<true, true, true>(x, n, c, k, largestX, out, beside, adds)
                    : ScaledExp<true, false, true>(x, n, c, k, largestX, out, beside, adds);
    }
    return divide ? ScaledExp<false, true, true>(x, n, c, k, largestX, out, beside, adds)
                  : ScaledExp<false, false, true>(x, n, c, k, largestX, out, beside, adds);
  }
  if (negate) {
    return divide ? ScaledExp<true, true, false>(x, n, c, k, 0, out, beside, adds)
                  : ScaledExp<true, false, false>(x, n, c, k, 0, out, beside, adds);
  }
  return divide ? ScaledExp<false, true, false>(x, n, c, k, 0, out, beside, adds)
                : ScaledExp<false, false, false>(x, n, c, k, 0, out, beside, adds);
}

FIT_VECTOR_CLONES double LargestMagnitude(const double* x, std::size_t n) {
  return Largest(x, n);
}

// Blocks whose arguments all lie in the normal range (the usual case) take the single scale
// factor: the same results for a third less work. NaN takes the general path.
FIT_VECTOR_CLONES bool ExpInto(const double* in, std::size_t n, double* out) {
  std::int64_t outside = 0;
  for (std::size_t i = 0; i < n; ++i) outside += std::fabs(in[i]) <= kNormalRange ? 0 : 1;
  if (outside == 0) {
    for (std::size_t i = 0; i < n; ++i) out[i] = ExpNormal(in[i]);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = Exp(in[i]);
  }
  return outside == 0;
}

void ExpInPlace(double* v, std::size_t n) {
  ExpInto(v, n, v);
}

FIT_VECTOR_CLONES void AddExponential(const double* x, std::size_t n, double c, double k,
                                      double* out) {
  std::int64_t outside = 0;
  for (std::size_t i = 0; i < n; ++i) outside += std::fabs(k * x[i]) <= kNormalRange ? 0 : 1;
  if (outside == 0) {
    for (std::size_t i = 0; i < n; ++i) out[i] += c * ExpNormal(-k * x[i]);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] += c * Exp(-k * x[i]);
  }
}

// A group of points at a time: every term over the group, then its squares, then the next few
// of the pending additions, which thus run beside the next group's exponentials.
FIT_VECTOR_CLONES bool AddExponentialsAndSquares(const double* x, const double* y, std::size_t n,
                                                 const double* c, const double* k,
                                                 std::size_t terms, double s, double* m,
                                                 double* squares, OrderedSum& pending) {
  if (!WithinNormalRange(x, n, k, terms)) return false;
  // Groups long enough that loading each term's constants costs little beside its exponentials.
  constexpr std::size_t kGroup = 64;
  const auto group = [&](std::size_t first, std::size_t count) {
    for (std::size_t t = 0; t < terms; ++t) {
      const double ct = c[t], kt = k[t];
      for (std::size_t i = first; i < first + count; ++i) m[i] += ct * ExpNormal(-kt * x[i]);
    }
    for (std::size_t i = first; i < first + count; ++i) {
      const double r = (y[i] - m[i]) * s;
      squares[i] = r * r;
    }
  };
  std::size_t first = 0;
  for (; first + kGroup <= n; first += kGroup) {
    group(first, kGroup);
    pending.add(kGroup);
  }
  if (first < n) group(first, n - first);
  pending.addAll();
  return true;
}

}  // namespace fit
