#pragma once
// The centred moving mean of a smoothing, point after point through a trace of N points: the
// window of point i holds i - h .. i + h, with h = h0 narrowed symmetrically towards both ends.
//
// Each mean is the mean of its own window's points: a running sum follows the window, but a
// value that is not a number is counted beside it rather than summed, and when a value leaves
// the window that dwarfed what remains (or the window narrowing towards the last point has
// halved), the sum is taken again from the window's points. So a point, however large, changes
// only the means of the windows that hold it.

#include <cmath>
#include <cstdint>
#include <limits>

namespace analysis {

// The mean of y[from..to] from a sum beyond the largest double: each value's share of it,
// summed, and kept within the values' own range.
template <class T>
double SharedMean(const T* y, std::int32_t from, std::int32_t to);

// The mean of y[from..to], summed point by point. Only a sum too large for a double is taken
// again, in shares: values near the largest double have a mean that a double holds.
template <class T>
inline double DirectMean(const T* y, std::int32_t from, std::int32_t to) {
  double s = 0;
  for (std::int32_t j = from; j <= to; ++j) s += static_cast<double>(y[j]);
  if (std::fabs(s) <= std::numeric_limits<double>::max()) return s / (to - from + 1);
  return SharedMean(y, from, to);
}

class MovingMean {
 public:
  // Half-widths up to which a narrowed window at either end is summed point by point.
  static constexpr std::int32_t kDirectHalfWidth = 8;

  MovingMean(std::int32_t count, std::int32_t halfWidth);

  // The means of points from..to into out[from..to]. y[k] must hold the points of their windows
  // and the one before the first: from - h0 - 1 (at least 1) .. to + h0 (at most N). Calls go
  // through the trace in order, each from the point after the last one of the call before.
  void means(const double* y, double* out, std::int32_t from, std::int32_t to);
  // Means of single-precision points kept whole, for a caller that takes them into single
  // precision through the narrowing, which says what it cannot hold.
  void means(const float* y, double* out, std::int32_t from, std::int32_t to);

 private:
  template <class T>
  void run(const T* y, double* out, std::int32_t from, std::int32_t to);
  template <class T>
  std::int32_t edges(const T* y, double* out, std::int32_t k, std::int32_t last);
  template <class T>
  std::int32_t widening(const T* y, double* out, std::int32_t k, std::int32_t last);
  template <class T>
  std::int32_t narrowing(const T* y, double* out, std::int32_t k, std::int32_t last);
  template <class T>
  std::int32_t fullWindows(const T* y, double* out, std::int32_t k, std::int32_t to);
  template <class T>
  double step(const T* y, std::int32_t k);
  template <class T>
  void resum(const T* y);
  void enter(double v);
  // Counts a value that is not a number into the window (change 1) or out of it (-1).
  void tally(double v, std::int32_t change);

  std::int32_t n_, h0_;
  double perPoint_;
  // The window lo..hi: the sum of its finite values, and its NaN, +Inf and -Inf values.
  double sum_ = 0;
  std::int32_t lo_ = 1, hi_ = 0;
  std::int32_t nan_ = 0, up_ = 0, down_ = 0;
  // The widest the window has been since its sum was last taken from its points.
  std::int32_t widest_ = 0;
};

}  // namespace analysis
