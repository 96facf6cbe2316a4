#pragma once
// Exponentials of blocks of values for the fit models. The loops are plain code that the compiler
// turns into vector instructions on any processor; on x86-64 copies are built for processors with
// AVX2 and FMA and for those with AVX-512 besides, one chosen at load time. The two do the same
// operations on each value, fused the same way, so they give the same bits: a fit takes the same
// steps on either. Relative error below 1e-14 over the normal range; overflow gives +inf,
// underflow 0 (through the subnormals), NaN stays NaN.

#include <algorithm>
#include <cstddef>
#include <limits>

// Marks a function whose loops get copies for x86-64 processors with AVX2 and FMA, and with
// AVX-512 (a fit's objective takes about two thirds of the time there), beside the portable one.
// clang does not fuse products into sums alike in every loop that does the same operations, so
// that one point and a block of points would round apart: under clang every step rounds, for the
// rest of the file. clang (14) also emits a set of copies that its own file never calls as the
// first copy alone, with no choice at load time, which would run AVX-512 code on any processor:
// under clang there is only the portable copy.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define FIT_VECTOR_CLONES \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif
#endif
#ifndef FIT_VECTOR_CLONES
#define FIT_VECTOR_CLONES
#endif

namespace fit {

// v[i] = exp(v[i]) for i = 0..n-1.
void ExpInPlace(double* v, std::size_t n);

// out[i] = exp(in[i]) for i = 0..n-1; in and out may be the same. True when every in[i] lay
// within +-708, so that every result is a finite normal number.
bool ExpInto(const double* in, std::size_t n, double* out);

struct OrderedSum;

// out[i] = c * exp(a[i]) with a[i] = k * x[i], or x[i] / k where `divide`, negated where
// `negate`: the rows of a user formula's c * exp(-k * x) or c * exp(-x / t) in one pass, each value
// rounded as the rows round it one after the other (the block exponential as ExpInto takes it).
// False where an argument or a result is not finite (out then holds no useful values). `beside`
// (when given) adds `adds` of its values, a few after each group of points. `largestX`, where
// finite, is the largest |x[i]| (LargestMagnitude), which spares a look at every argument.
bool ScaledExpInto(const double* x, std::size_t n, double c, double k, bool negate, bool divide,
                   double* out, OrderedSum* beside = nullptr, std::size_t adds = 0,
                   double largestX = std::numeric_limits<double>::quiet_NaN());

// The largest |x[i]| for i = 0..n-1, 0 for n = 0; a NaN or an infinity where one of them is
// not finite (a NaN above an infinity).
double LargestMagnitude(const double* x, std::size_t n);

// out[i] += c * exp(-k * x[i]) for i = 0..n-1: one term of the multi-exponential model.
void AddExponential(const double* x, std::size_t n, double c, double k, double* out);

// A sum of squares added one after the other, in their order, from values worked out before, a
// few at a time beside other work: each addition waits for the one before it, which leaves the
// processor idle unless independent work runs beside it.
struct OrderedSum {
  double sum = 0;
  const double* next = nullptr;  // the values not yet added
  std::size_t left = 0;

  // Adds up to n more of the values.
  void add(std::size_t n) {
    n = std::min(n, left);
    double s = sum;
    for (std::size_t i = 0; i < n; ++i) s += next[i];
    sum = s;
    next += n;
    left -= n;
  }
  void addAll() { add(left); }
};

// The multi-exponential model with its residuals: m[0..n-1] holds the model's line; adds
// c[t] * exp(-k[t] * x[i]) for t = 0..terms-1, as AddExponential adds them one term after the
// other (to the same bits), and writes the squared residuals ((y[i] - m[i]) * s)^2 into
// squares[0..n-1], while `pending` adds its values (all of them by the return). False, with
// nothing done, where a term's argument leaves +-708: AddExponential takes those.
bool AddExponentialsAndSquares(const double* x, const double* y, std::size_t n, const double* c,
                               const double* k, std::size_t terms, double s, double* m,
                               double* squares, OrderedSum& pending);

}  // namespace fit
