#pragma once
// What a smoothing over n points must give at point i of y[1..N]: the mean of the points of that
// point's own window (narrowed towards both ends), summed one by one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace analysis::testing {

template <class T>
double OwnWindowMean(const std::vector<T>& y, int N, int n, int i) {
  const int h = std::min({n / 2, i - 1, N - i});
  double s = 0;
  for (int j = i - h; j <= i + h; ++j) s += static_cast<double>(y[static_cast<std::size_t>(j)]);
  return s / (2 * h + 1);
}

// got is that mean: the same non-number, or within `relative` of it.
inline ::testing::AssertionResult IsOwnMean(double got, double own, double relative) {
  const bool same = std::isnan(own) ? std::isnan(got)
                    : std::isinf(own)
                        ? got == own
                        : std::fabs(got - own) <= relative * std::max(1.0, std::fabs(own));
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " for a mean of " << own;
}

}  // namespace analysis::testing
