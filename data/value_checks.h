#pragma once
// Checks on trace values shared by the log axes and the fits.

#include <cstdint>
#include <vector>

namespace data {

// Whether one of values(1..n) (1-based, index 0 unused) is 0 or negative; false for n <= 0.
// Indexes beyond the array are not read.
bool HasNonPositiveValue(const std::vector<double>& values, std::int32_t n);

}  // namespace data
