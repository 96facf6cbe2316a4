/*
 * Each slot is checked on its own and shifted down by 4, so 7 becomes 3, while 9 takes that
 * output's fallback.
 */
#include "data/average_slots.h"

namespace data {

namespace {

bool IsAverageSlot(std::int16_t k) {
  return k >= 5 && k <= 8;
}

}  // namespace

void MapAverageSlots(std::int16_t activeMapped, std::int16_t secondMapped, std::int16_t& ActiveSlot,
                     std::int16_t& SecondSlot) {
  // The inputs are copies, so a caller may pass the same variable as input and output.
  ActiveSlot = IsAverageSlot(activeMapped) ? static_cast<std::int16_t>(activeMapped - 4) : 1;
  SecondSlot = IsAverageSlot(secondMapped) ? static_cast<std::int16_t>(secondMapped - 4) : 0;
}

}  // namespace data
