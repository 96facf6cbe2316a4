/*
 * Moves one trace between a window's slots and a one-place undo buffer. TakeSlotForUndo copies the
 * slot out before emptying it, then closes the legend gap; UndoTargetSlot picks a destination, and
 * RestoreSlotFromUndo copies the trace back and empties the buffer. Restoring touches neither
 * SlotOrder nor PlotCount, so the trace has to be entered there separately.
 */
#include "graph/plot_removal.h"

#include <string>
#include <vector>

#include "core/numeric.h"
#include "data/trace_arrays.h"
#include "graph/plot_slots.h"

namespace graph {

std::int16_t TakeSlotForUndo(data::PlotSet& set, int k, data::RemovedPlot& removed) {
  const std::int16_t q = DisplayedPosition(set, k);
  if (q == 0) return 0;
  data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
  data::CopyXYArrays(removed.X, removed.Y, removed.PointCount, d.X, d.Y, d.PointCount);
  removed.FileName = d.FileName;
  removed.Header = d.Header;
  removed.Markers = d.Markers;
  removed.Slot = static_cast<std::int16_t>(k);

  d.FileName.clear();
  d.PointCount = 0;
  // Index 0 is unused, so one element is an array without points.
  d.X.assign(1, 0.0);
  d.Y.assign(1, 0.0);
  d.Markers = data::MarkerList{};
  d.Header.Comment.clear();
  d.Header.SfTitle.clear();
  d.Header.SfSequence.clear();
  d.Header.SfConfig.clear();
  set.UnitMemo.X[static_cast<std::size_t>(k)] = data::UnitMemo{};
  set.UnitMemo.Y[static_cast<std::size_t>(k)] = data::UnitMemo{};

  // With PlotCount 3, order 4, 7, 2 and q = 2, the entries in use become 4, 2 and the count 2. i +
  // 1 reaches kMaxSlots at most.
  for (int i = q; i < data::kMaxSlots; ++i) {
    set.SlotOrder[static_cast<std::size_t>(i)] = set.SlotOrder[static_cast<std::size_t>(i + 1)];
  }
  --set.PlotCount;
  return q;
}

std::int16_t UndoTargetSlot(const data::PlotSet& set, const data::RemovedPlot& removed) {
  if (!IsSlotNumber(removed.Slot)) return 0;
  if (set.Slot[static_cast<std::size_t>(removed.Slot)].isFree()) return removed.Slot;
  std::vector<std::string> names(data::kMaxSlots + 1);
  for (int k = 1; k <= data::kMaxSlots; ++k)
    names[static_cast<std::size_t>(k)] = set.Slot[k].FileName;
  std::int16_t free = 0;
  return core::FindFreeSlot(names, free) ? free : std::int16_t{0};
}

void RestoreSlotFromUndo(data::PlotSet& set, int s, data::RemovedPlot& removed) {
  if (!IsSlotNumber(s)) return;
  data::DataSet& d = set.Slot[static_cast<std::size_t>(s)];
  data::CopyXYArrays(d.X, d.Y, d.PointCount, removed.X, removed.Y, removed.PointCount);
  d.FileName = removed.FileName;
  d.Header = removed.Header;
  d.Markers = removed.Markers;

  removed.PointCount = 0;
  removed.X.assign(1, 0.0);
  removed.Y.assign(1, 0.0);
  removed.Markers = data::MarkerList{};
  for (std::string* text :
       {&removed.Header.Comment, &removed.Header.XUnit, &removed.Header.YUnit,
        &removed.Header.SfTitle, &removed.Header.SfSequence, &removed.Header.SfConfig}) {
    text->clear();
  }
  // Slot 0 fails IsSlotNumber, so UndoTargetSlot returns 0 from here on.
  removed.Slot = 0;
}

}  // namespace graph
