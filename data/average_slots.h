#pragma once
// Slot numbers of an averages view (slots 5..8 standing for channels 1..4) turned back into the
// channel numbers that the acquisition windows keep between commands.

#include <cstdint>

namespace data {

// 5..8 give 1..4; any other value gives 1 for the active slot and 0 for the second slot.
void MapAverageSlots(std::int16_t activeMapped, std::int16_t secondMapped, std::int16_t& ActiveSlot,
                     std::int16_t& SecondSlot);

}  // namespace data
