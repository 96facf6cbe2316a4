/*
 * Looks for a value at or below zero in a 1-based array, stopping at the first; a NaN does not
 * count.
 */
#include "data/value_checks.h"

#include <algorithm>

namespace data {

bool HasNonPositiveValue(const std::vector<double>& values, std::int32_t n) {
  if (n <= 0 || values.size() < 2) return false;
  const std::size_t last = std::min<std::size_t>(static_cast<std::size_t>(n), values.size() - 1);
  for (std::size_t i = 1; i <= last; ++i) {
    if (values[i] <= 0) return true;
  }
  return false;
}

}  // namespace data
