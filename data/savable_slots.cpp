/*
 * Builds a 1-based slot list in one pass over the legend and one over slots 5..8, refilling the
 * caller's list and counts from scratch.
 */
#include "data/savable_slots.h"

#include <algorithm>

namespace data {

void ListSavableSlots(const data::PlotSet& set, std::vector<std::int16_t>& list,
                      std::int16_t& count,
                      std::array<std::int32_t, data::kMaxSlots + 1>& pointCounts) {
  list.assign(1, 0);
  pointCounts.fill(0);
  const int shown = std::clamp<int>(set.PlotCount, 0, data::kMaxSlots);
  for (int i = 1; i <= shown; ++i) {
    const std::int16_t k = set.SlotOrder[static_cast<std::size_t>(i)];
    list.push_back(k);
    // An entry outside 1..10 is still listed but gets no point count, since it cannot index the
    // array.
    if (k >= 1 && k <= data::kMaxSlots) {
      pointCounts[static_cast<std::size_t>(k)] = set.Slot[static_cast<std::size_t>(k)].PointCount;
    }
  }
  for (std::int16_t j = 5; j <= 8; ++j) {
    if (set.Slot[static_cast<std::size_t>(j)].FileName.empty()) continue;
    list.push_back(j);
    pointCounts[static_cast<std::size_t>(j)] = set.Slot[static_cast<std::size_t>(j - 4)].PointCount;
  }
  // Index 0 is a placeholder and is not counted.
  count = static_cast<std::int16_t>(list.size() - 1);
}

}  // namespace data
