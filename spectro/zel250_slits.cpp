/*
 * Turns a slit choice into text by table lookup.
 */
#include "spectro/zel250_slits.h"

#include <array>

namespace spectro {

namespace {

// Order matters: the choice is the index.
constexpr std::array<const char*, 4> kSlitBandwidths = {"0 nm", "5 nm", "10 nm", "20 nm"};

}  // namespace

// Bounds are checked before the cast, which would make -1 a huge index.
std::string SlitBandwidthText(std::int16_t choice) {
  if (choice < 0 || choice >= static_cast<std::int16_t>(kSlitBandwidths.size())) return {};
  return kSlitBandwidths[static_cast<std::size_t>(choice)];
}

}  // namespace spectro
