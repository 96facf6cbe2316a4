#pragma once
// The two views of the kinetics window and the slot sets its commands hand to the shared graph
// routines. Slots 1..4 hold the last shot of channels 1..4, slots 5..8 their averages; the
// window keeps channel numbers 1..4 in SlotOrder, ActiveSlot and SecondSlot in both views. The
// shots view shows slots 1..4, the averages view slots 5..8 in the same legend positions, each
// average on the time axis of its channel.

#include <array>
#include <cstdint>

#include "data/plot_set.h"

namespace daq {

// The averages view's slot numbers: the slot order, active and second slot of the window
// mapped onto slots 5..8, and the point count of each mapped slot (indexed by slot, 1..8).
struct AverageSlotMap {
  std::array<std::int16_t, 5> Order{};  // 1..PlotCount
  std::int16_t Active = 0;              // ActiveSlot + 4 for a channel 1..4, else 5
  std::int16_t Second = 0;              // SecondSlot + 4 for a channel 1..4, else unchanged
  std::array<std::int32_t, 9> PointCount{};
};
AverageSlotMap MapToAverageSlots(const data::PlotSet& set);

// The ten slots of the view as the routines that take a whole slot set receive them (print,
// save, send to analysis, legend selection, graph keys). Shots view: slots 1..4 as stored and
// empty arrays elsewhere, slot numbers as stored. Averages view: slots 5..8 hold the time axis
// X(c) of channel c with the average Y(c + 4), the other slots empty arrays, and the slot
// numbers go through MapToAverageSlots. Names, headers and units are those of the stored slots.
data::PlotSet ViewSlotSet(const data::PlotSet& stored, bool averagesView);

// The four channel curves of the view as the routines that take the active slot and the channel
// curves receive them (cursor placing, the Y and XY autoscales): places 1..4 hold the channels'
// time axes X(1..4) with Y(1..4) in the shots view or the averages Y(5..8) in the averages view,
// places 5..10 empty arrays; slot order, active and second slot, point counts, headers, names and
// units as stored.
data::PlotSet ChannelCurvesSet(const data::PlotSet& stored, bool averagesView);

}  // namespace daq
