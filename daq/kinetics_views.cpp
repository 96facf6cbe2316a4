/*
 * Builds the slot sets that the kinetics window passes to shared graph routines, working on copies
 * so that the stored set stays as it is. MapToAverageSlots shifts channel numbers 1..4 onto slots
 * 5..8, and ViewSlotSet relies on that map to lay out an averages view there. ChannelCurvesSet
 * keeps the numbers and instead puts the averages' Y values into places 1..4. Arrays carry an
 * unused element at index 0, so a curve holds one point fewer than its array size.
 */
#include "daq/kinetics_views.h"

#include <algorithm>

namespace daq {

namespace {

constexpr int kChannels = 4;

bool IsChannel(int k) {
  return k >= 1 && k <= kChannels;
}

// A slot place that a view does not fill: a curve of no points.
void EmptyArrays(data::DataSet& d) {
  // One element stands for the unused index 0, so that size minus one gives 0 points.
  d.X.assign(1, 0.0);
  d.Y.assign(1, 0.0);
  d.PointCount = 0;
}

}  // namespace

AverageSlotMap MapToAverageSlots(const data::PlotSet& set) {
  AverageSlotMap m;
  // Channel 3 becomes slot 7. An active slot outside 1..4 falls back to 5, whereas a second slot
  // outside it passes through, so 0 stays 0.
  m.Active = IsChannel(set.ActiveSlot) ? static_cast<std::int16_t>(set.ActiveSlot + 4) : 5;
  m.Second =
      IsChannel(set.SecondSlot) ? static_cast<std::int16_t>(set.SecondSlot + 4) : set.SecondSlot;
  for (int i = 1; i <= std::clamp<int>(set.PlotCount, 0, kChannels); ++i) {
    const int c = set.SlotOrder[static_cast<std::size_t>(i)];
    // A skipped entry leaves 0 at its position, so the entries after it keep their legend places.
    if (!IsChannel(c)) continue;
    m.Order[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(c + 4);
    m.PointCount[static_cast<std::size_t>(c + 4)] =
        set.Slot[static_cast<std::size_t>(c)].PointCount;
  }
  return m;
}

data::PlotSet ViewSlotSet(const data::PlotSet& stored, bool averagesView) {
  data::PlotSet view = stored;
  // Memos are cleared first, so that a slot the view leaves empty carries none over from the
  // stored set.
  for (auto& memo : view.UnitMemo.X) memo = data::UnitMemo{};
  for (auto& memo : view.UnitMemo.Y) memo = data::UnitMemo{};

  if (!averagesView) {
    for (int k = kChannels + 1; k <= data::kMaxSlots; ++k) {
      EmptyArrays(view.Slot[static_cast<std::size_t>(k)]);
    }
    for (int k = 1; k <= kChannels; ++k) {
      view.UnitMemo.X[static_cast<std::size_t>(k)] = stored.UnitMemo.X[static_cast<std::size_t>(k)];
      view.UnitMemo.Y[static_cast<std::size_t>(k)] = stored.UnitMemo.Y[static_cast<std::size_t>(k)];
    }
    return view;
  }

  const AverageSlotMap m = MapToAverageSlots(stored);
  for (int k = 1; k <= data::kMaxSlots; ++k) {
    EmptyArrays(view.Slot[static_cast<std::size_t>(k)]);
  }
  for (int c = 1; c <= kChannels; ++c) {
    const auto shot = static_cast<std::size_t>(c);
    const auto avg = static_cast<std::size_t>(c + 4);
    data::DataSet& d = view.Slot[avg];
    d.X = stored.Slot[shot].X;
    d.Y = stored.Slot[avg].Y;
    // The average is drawn on its channel's time axis: never more points than both arrays hold.
    const auto held = static_cast<std::int32_t>(std::min(d.X.size(), d.Y.size())) - 1;
    // The count comes from the shot through the map, so a channel outside the slot order gets 0
    // points.
    d.PointCount = std::clamp(m.PointCount[avg], 0, std::max(held, 0));
    view.UnitMemo.X[avg] = stored.UnitMemo.X[shot];
    view.UnitMemo.Y[avg] = stored.UnitMemo.Y[avg];
  }
  // Positions beyond PlotCount would otherwise still hold channel numbers.
  view.SlotOrder.fill(0);
  for (int i = 1; i <= std::clamp<int>(stored.PlotCount, 0, kChannels); ++i) {
    view.SlotOrder[static_cast<std::size_t>(i)] = m.Order[static_cast<std::size_t>(i)];
  }
  view.ActiveSlot = m.Active;
  view.SecondSlot = m.Second;
  return view;
}

data::PlotSet ChannelCurvesSet(const data::PlotSet& stored, bool averagesView) {
  data::PlotSet set;
  set.SlotOrder = stored.SlotOrder;
  set.PlotCount = stored.PlotCount;
  set.ActiveSlot = stored.ActiveSlot;
  set.SecondSlot = stored.SecondSlot;
  set.ActivePosition = stored.ActivePosition;
  set.XUnit = stored.XUnit;
  set.XMilli = stored.XMilli;
  set.YMilli = stored.YMilli;
  set.YUnit = stored.YUnit;
  for (int k = 1; k <= data::kMaxSlots; ++k) {
    const data::DataSet& from = stored.Slot[static_cast<std::size_t>(k)];
    data::DataSet& to = set.Slot[static_cast<std::size_t>(k)];
    to.Header = from.Header;
    to.FileName = from.FileName;
    if (!IsChannel(k)) continue;  // the empty arrays of a new DataSet, no points
    to.X = from.X;
    to.Y = stored.Slot[static_cast<std::size_t>(averagesView ? k + 4 : k)].Y;
    // An average drawn on its channel's time axis: never more points than both arrays hold.
    const auto held = static_cast<std::int32_t>(std::min(to.X.size(), to.Y.size())) - 1;
    to.PointCount = std::clamp(from.PointCount, 0, std::max(held, 0));
  }
  return set;
}

}  // namespace daq
