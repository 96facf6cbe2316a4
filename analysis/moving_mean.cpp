#include "analysis/moving_mean.h"

#include <algorithm>
#include <cmath>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace analysis {

namespace {

// A value that leaves the window this many times larger than the sum of what stays in it took
// most of the running sum's digits with it: the sum is taken again from the window's points.
constexpr double kDwarfed = 1024;
constexpr double kLargest = std::numeric_limits<double>::max();

bool Finite(double v) {
  return std::fabs(v) <= kLargest;
}

// Full windows are taken in stretches of this many points.
constexpr std::int32_t kStretch = 1024;

// The largest magnitude of the numbers among v[0..n), and the smallest magnitude of all.
template <class T>
double LargestFinite(const T* v, std::int32_t n) {
  T most = 0;
  for (std::int32_t j = 0; j < n; ++j) {
    const T a = std::fabs(v[j]);
    if (a <= std::numeric_limits<T>::max() && a > most) most = a;
  }
  return static_cast<double>(most);
}
template <class T>
double Smallest(const T* v, std::int32_t n) {
  T least = std::numeric_limits<T>::infinity();
  for (std::int32_t j = 0; j < n; ++j) least = std::min(least, std::fabs(v[j]));
  return static_cast<double>(least);
}

#ifdef __SSE2__
// Joins take(v + j) of every four values of v[0..n) into one vector: sixteen values at a time in
// four running results, since one would wait on its last step at every four values (these looks
// come with every stretch of a huge trace's smoothing). `j` receives where the few left over
// begin. join(a, r) keeps r where a is not a number.
template <class Take, class Join>
__m128 JoinFours(const float* v, std::int32_t n, __m128 start, std::int32_t& j, Take take,
                 Join join) {
  __m128 r0 = start, r1 = start, r2 = start, r3 = start;
  j = 0;
  for (; j + 16 <= n; j += 16) {
    r0 = join(take(v + j), r0);
    r1 = join(take(v + j + 4), r1);
    r2 = join(take(v + j + 8), r2);
    r3 = join(take(v + j + 12), r3);
  }
  __m128 r = join(join(r0, r1), join(r2, r3));
  for (; j + 4 <= n; j += 4) r = join(take(v + j), r);
  return r;
}

// NaN and the infinities are masked to 0 before the largest is taken; the last few points go
// one by one.
double LargestFinite(const float* v, std::int32_t n) {
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
  std::int32_t j = 0;
  const __m128 most = JoinFours(
      v, n, _mm_setzero_ps(), j,
      [&](const float* at) {
        const __m128 a = _mm_and_ps(_mm_loadu_ps(at), magnitude);
        return _mm_and_ps(a, _mm_cmple_ps(a, largest));
      },
      [](__m128 a, __m128 r) { return _mm_max_ps(a, r); });
  alignas(16) float lane[4];
  _mm_store_ps(lane, most);
  return std::max({LargestFinite<float>(v + j, n - j), double{lane[0]}, double{lane[1]},
                   double{lane[2]}, double{lane[3]}});
}
#endif

// The means of the full windows k..to from the sum of the window before k, one point in and one
// out; the sum stays in a register. Returns the sum of window `to`.
template <class T>
double Slide(const T* __restrict y, double* __restrict out, std::int32_t k, std::int32_t to,
             std::int32_t h0, double sum, double perPoint) {
  for (; k <= to; ++k) {
    sum += static_cast<double>(y[k + h0]) - static_cast<double>(y[k - h0 - 1]);
    out[k] = sum * perPoint;
  }
  return sum;
}

#if defined(__x86_64__) && defined(__GNUC__)
// [a, b, c, d] -> [a, a + b, a + b + c, a + b + c + d], in sums of pairs.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d PrefixSums(__m256d v) {
  const __m256d zero = _mm256_setzero_pd();
  v = _mm256_add_pd(v, _mm256_blend_pd(_mm256_permute4x64_pd(v, 0x90), zero, 0x1));
  return _mm256_add_pd(v, _mm256_blend_pd(_mm256_permute4x64_pd(v, 0x40), zero, 0x3));
}

// Floats, eight points at a time with wide vectors: the window's sums of a group are the sum
// before it plus the prefix sums of the group's differences, so the only chain from one group to
// the next is one addition (a single running sum waits for an addition at every point, which
// bounds it at several times the cost of reading the points).
[[gnu::target("avx2")]] double SlideWide(const float* __restrict y, double* __restrict out,
                                         std::int32_t k, std::int32_t to, std::int32_t h0,
                                         double sum, double perPoint) {
  const __m256d scale = _mm256_set1_pd(perPoint);
  __m256d before = _mm256_set1_pd(sum);
  for (; k + 7 <= to; k += 8) {
    const float* in = y + k + h0;
    const float* gone = y + k - h0 - 1;
    const __m256d d0 =
        _mm256_sub_pd(_mm256_cvtps_pd(_mm_loadu_ps(in)), _mm256_cvtps_pd(_mm_loadu_ps(gone)));
    const __m256d d1 = _mm256_sub_pd(_mm256_cvtps_pd(_mm_loadu_ps(in + 4)),
                                     _mm256_cvtps_pd(_mm_loadu_ps(gone + 4)));
    const __m256d p0 = PrefixSums(d0);
    const __m256d p1 = PrefixSums(d1);
    const __m256d all0 = _mm256_permute4x64_pd(p0, 0xFF);
    const __m256d all1 = _mm256_permute4x64_pd(p1, 0xFF);
    const __m256d s0 = _mm256_add_pd(before, p0);
    const __m256d s1 = _mm256_add_pd(_mm256_add_pd(before, all0), p1);
    _mm256_storeu_pd(out + k, _mm256_mul_pd(s0, scale));
    _mm256_storeu_pd(out + k + 4, _mm256_mul_pd(s1, scale));
    before = _mm256_add_pd(before, _mm256_add_pd(all0, all1));
  }
  return Slide(y, out, k, to, h0, _mm256_cvtsd_f64(before), perPoint);
}

bool HasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

double Slide(const float* __restrict y, double* __restrict out, std::int32_t k, std::int32_t to,
             std::int32_t h0, double sum, double perPoint) {
  if (HasWideVectors()) return SlideWide(y, out, k, to, h0, sum, perPoint);
  return Slide<float>(y, out, k, to, h0, sum, perPoint);
}
#endif

}  // namespace

template <class T>
double SharedMean(const T* y, std::int32_t from, std::int32_t to) {
  const double count = to - from + 1;
  double s = 0;
  double least = std::numeric_limits<double>::infinity(), most = -least;
  for (std::int32_t j = from; j <= to; ++j) {
    const auto v = static_cast<double>(y[j]);
    s += v / count;
    least = std::min(least, v);
    most = std::max(most, v);
  }
  // The shares' rounding could carry the mean of values at the largest double past it.
  if (s > most) return most;
  if (s < least) return least;
  return s;
}
template double SharedMean(const float*, std::int32_t, std::int32_t);
template double SharedMean(const double*, std::int32_t, std::int32_t);

MovingMean::MovingMean(std::int32_t count, std::int32_t halfWidth)
    : n_(count), h0_(halfWidth), perPoint_(1.0 / (2.0 * halfWidth + 1)) {}

void MovingMean::means(const double* y, double* out, std::int32_t from, std::int32_t to) {
  run(y, out, from, to);
}

void MovingMean::means(const float* y, double* out, std::int32_t from, std::int32_t to) {
  run(y, out, from, to);
}

template <class T>
void MovingMean::run(const T* y, double* out, std::int32_t from, std::int32_t to) {
  const auto fullFrom = std::max<std::int64_t>(from, std::int64_t{h0_} + 1);
  const auto fullTo = std::min<std::int64_t>(to, std::int64_t{n_} - h0_);
  std::int32_t k = from;
  k = edges(y, out, k, static_cast<std::int32_t>(std::min<std::int64_t>(to, fullFrom - 1)));
  while (k <= fullTo) {
    k = fullWindows(y, out, k, static_cast<std::int32_t>(fullTo));
    if (k <= fullTo) {
      out[k] = step(y, k);
      ++k;
    }
  }
  edges(y, out, k, to);
}

// Points k..last near either end: their windows widen from the first point or narrow towards
// the last one, two points at a time, in loops of their own while the sum follows them plainly,
// else one step at a time. Returns the point after last.
template <class T>
std::int32_t MovingMean::edges(const T* y, double* out, std::int32_t k, std::int32_t last) {
  while (k <= last) {
    k = widening(y, out, k, last);
    k = narrowing(y, out, k, last);
    if (k <= last) {
      out[k] = step(y, k);
      ++k;
    }
  }
  return k;
}

// Windows 1 .. 2k - 1 from k (beyond the narrow ones, which are summed directly) while they
// widen and their sum is a number. Returns the first point not done.
template <class T>
std::int32_t MovingMean::widening(const T* __restrict y, double* __restrict out, std::int32_t k,
                                  std::int32_t last) {
  // Widening: k - 1 < h0 and 2k - 1 <= N.
  const auto end =
      static_cast<std::int32_t>(std::min<std::int64_t>({last, h0_, (std::int64_t{n_} + 1) / 2}));
  if (k <= kDirectHalfWidth + 1 || k > end || nan_ + up_ + down_ != 0 || lo_ != 1 ||
      hi_ != 2 * k - 3 || !Finite(sum_))
    return k;
  double sum = sum_;
  for (; k <= end; ++k) {
    const double next = sum + static_cast<double>(y[2 * k - 2]) + static_cast<double>(y[2 * k - 1]);
    if (!Finite(next)) break;
    sum = next;
    out[k] = sum / (2 * k - 1);
  }
  sum_ = sum;
  hi_ = 2 * k - 3;
  widest_ = std::max(widest_, hi_);
  return k;
}

// Windows 2k - N .. N from k (before the narrow ones) while they narrow, their sum is a number,
// no value that leaves dwarfs the rest and the window has not halved since its sum was last
// taken. Returns the first point not done.
template <class T>
std::int32_t MovingMean::narrowing(const T* __restrict y, double* __restrict out, std::int32_t k,
                                   std::int32_t last) {
  // Narrowing: k + h0 > N and 2k - N >= 1, with a window wider than the narrow ones.
  const std::int64_t n = n_;
  if (k <= n - h0_ || 2 * std::int64_t{k} - n < 2 || nan_ + up_ + down_ != 0 || hi_ != n_ ||
      lo_ != 2 * (std::int64_t{k} - 1) - n || !Finite(sum_))
    return k;
  // The last point before the window has halved, and before the narrow ones.
  const std::int64_t halved = n - (widest_ + 2) / 4;
  const auto end = static_cast<std::int32_t>(
      std::min<std::int64_t>({last, n - kDirectHalfWidth - 1, halved - 1}));
  double sum = sum_;
  for (; k <= end; ++k) {
    const auto a = static_cast<double>(y[2 * k - n_ - 2]);
    const auto b = static_cast<double>(y[2 * k - n_ - 1]);
    const double next = sum - a - b;
    if (!Finite(next) || std::max(std::fabs(a), std::fabs(b)) > kDwarfed * std::fabs(next)) break;
    sum = next;
    out[k] = sum / (2 * (n_ - k) + 1);
  }
  sum_ = sum;
  lo_ = 2 * (k - 1) - n_;
  return k;
}

// Full windows, one point in and one out, from k (whose window before is the one held) while
// both are numbers and no value that leaves dwarfs the rest. A stretch is first taken without a
// look at either, and kept when its sum stayed a number and its smallest mean leaves no room
// for a value that left to have dwarfed a sum (with a margin for the rounding of the means);
// otherwise it is taken again point by point. Returns the first point not done.
template <class T>
std::int32_t MovingMean::fullWindows(const T* __restrict y, double* __restrict out, std::int32_t k,
                                     std::int32_t to) {
  if (nan_ + up_ + down_ != 0 || lo_ != k - 1 - h0_ || hi_ != k - 1 + h0_ || !Finite(sum_))
    return k;
  const std::int32_t h0 = h0_;
  const double perPoint = perPoint_;
  double sum = sum_;
  while (k <= to) {
    const std::int32_t end = std::min<std::int64_t>(to, std::int64_t{k} + kStretch - 1);
    const std::int32_t n = end - k + 1;
    const double next = Slide(y, out, k, end, h0, sum, perPoint);
    if (Finite(next) &&
        LargestFinite(y + k - h0 - 1, n) <= kDwarfed / 2 * (Smallest(out + k, n) / perPoint)) {
      sum = next;
      k = end + 1;
      continue;
    }
    for (; k <= end; ++k) {
      const auto in = static_cast<double>(y[k + h0]);
      const auto gone = static_cast<double>(y[k - h0 - 1]);
      const double after = sum + (in - gone);
      if (!Finite(after) || std::fabs(gone) > kDwarfed * std::fabs(after)) break;
      sum = after;
      out[k] = sum * perPoint;
    }
    if (k <= end) break;
  }
  sum_ = sum;
  lo_ = k - 1 - h0;
  hi_ = k - 1 + h0;
  return k;
}

// The mean at point k, whatever the window held before and whatever its values.
template <class T>
double MovingMean::step(const T* y, std::int32_t k) {
  std::int32_t h = h0_;
  if (k - h0_ < 1) h = k - 1;
  if (k + h > n_) h = n_ - k;
  for (; hi_ < k + h; ++hi_) enter(static_cast<double>(y[hi_ + 1]));
  double largestGone = 0;
  for (; lo_ < k - h; ++lo_) {
    const auto v = static_cast<double>(y[lo_]);
    if (Finite(v)) {
      sum_ -= v;
      largestGone = std::max(largestGone, std::fabs(v));
    } else {
      tally(v, -1);
    }
  }
  // Towards the last point the window narrows and its sum shrinks with it: taken again each
  // time the window has halved, it keeps the digits of the points left (a few times the window,
  // in all).
  const std::int32_t count = 2 * h + 1;
  widest_ = std::max(widest_, count);
  if (!Finite(sum_) || largestGone > kDwarfed * std::fabs(sum_) ||
      std::int64_t{2} * count <= widest_)
    resum(y);
  if (nan_ != 0 || (up_ != 0 && down_ != 0)) return std::numeric_limits<double>::quiet_NaN();
  if (up_ != 0) return std::numeric_limits<double>::infinity();
  if (down_ != 0) return -std::numeric_limits<double>::infinity();
  if ((h <= kDirectHalfWidth && h < h0_) || !Finite(sum_)) {
    // Narrow windows are summed directly: the first and last points keep their values.
    return DirectMean(y, k - h, k + h);
  }
  return h == h0_ ? sum_ * perPoint_ : sum_ / count;
}

// The window's sum and its values that are not numbers, from its points.
template <class T>
void MovingMean::resum(const T* y) {
  widest_ = hi_ - lo_ + 1;
  sum_ = 0;
  nan_ = up_ = down_ = 0;
  for (std::int32_t j = lo_; j <= hi_; ++j) enter(static_cast<double>(y[j]));
}

void MovingMean::enter(double v) {
  if (Finite(v))
    sum_ += v;
  else
    tally(v, 1);
}

void MovingMean::tally(double v, std::int32_t change) {
  (std::isnan(v) ? nan_ : v > 0 ? up_ : down_) += change;
}

}  // namespace analysis
