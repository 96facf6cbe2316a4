#pragma once
// What Erase and Undo do to a window's slots: the erased trace kept for one level of Undo, its
// slot freed and the legend order closed up; and the slot that Undo puts it back into.

#include <cstdint>

#include "data/plot_set.h"

namespace graph {

// Slot k (displayed at legend position q) into `removed` (arrays, count, name, header, markers,
// slot), then the slot freed: no name, no points, no markers, the header's comment and
// stopped-flow texts emptied (its other fields stay). SlotOrder closes the gap from q on and
// PlotCount goes down by one; SlotOrder(10) keeps its stale value. Returns q, 0 (nothing done)
// when slot k is not displayed.
std::int16_t TakeSlotForUndo(data::PlotSet& set, int k, data::RemovedPlot& removed);

// The slot Undo fills: the one the trace came from while it is still free, else the first free
// slot; 0 when every slot is taken or nothing was erased.
std::int16_t UndoTargetSlot(const data::PlotSet& set, const data::RemovedPlot& removed);

// The erased trace back into slot s (arrays, count, name, header, markers), and `removed`
// emptied: no points, header texts emptied, no slot (a second Undo restores nothing). The slot
// is not yet shown.
void RestoreSlotFromUndo(data::PlotSet& set, int s, data::RemovedPlot& removed);

}  // namespace graph
