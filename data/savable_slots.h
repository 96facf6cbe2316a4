#pragma once
// The slots of an acquisition window that may hold data not yet saved: the traces shown, then
// the average slots 5..8 that carry a name.

#include <array>
#include <cstdint>
#include <vector>

#include "data/plot_set.h"

namespace data {

// list[1..count] (index 0 unused): SlotOrder(1..PlotCount), then each average slot 5..8 whose
// file name is not empty. pointCounts is indexed by slot; an average slot j takes the point
// count of slot j - 4.
void ListSavableSlots(const data::PlotSet& set, std::vector<std::int16_t>& list,
                      std::int16_t& count,
                      std::array<std::int32_t, data::kMaxSlots + 1>& pointCounts);

}  // namespace data
