#pragma once
// The mean of values taken one at a time, without overflow: the plain sum divided by the count
// while that sum stays finite, so that ordinary data give the digits of a plain sum; once finite
// values near the largest double make the sum overflow, a running mean on from there, which
// stays within the range of the values. Values that are not finite make the mean not finite.

#include <cmath>
#include <cstdint>

namespace core {

class RunningMean {
 public:
  void add(double v) {
    ++count_;
    if (!running_) {
      const double s = sum_ + v;
      if (std::isfinite(s) || !std::isfinite(v) || !std::isfinite(sum_)) {
        sum_ = s;
        return;
      }
      running_ = true;
      mean_ = sum_ / static_cast<double>(count_ - 1);
    }
    const double n = static_cast<double>(count_);
    mean_ = mean_ * ((n - 1) / n) + v / n;
  }
  std::int64_t count() const { return count_; }
  // 0 before any value.
  double mean() const {
    if (count_ == 0) return 0;
    return running_ ? mean_ : sum_ / static_cast<double>(count_);
  }
  void clear() { *this = RunningMean{}; }

 private:
  double sum_ = 0;
  double mean_ = 0;
  std::int64_t count_ = 0;
  bool running_ = false;
};

}  // namespace core
