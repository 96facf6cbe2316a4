/*
 * Checks slot numbers, translates them into legend positions and plot numbers, and copies whole
 * arrays or single points in and out of slots. A k outside the slot range leaves output arguments
 * as they were, changes nothing in the set, and makes the functions that return a number give 0.
 */
#include "graph/plot_slots.h"

#include "data/trace_arrays.h"

namespace graph {

namespace {

double PointAt(const std::vector<double>& a, std::int32_t n) {
  // A result of 0 can be a real value or a missing point; index 0 counts as outside because points
  // start at 1.
  if (n < 1 || static_cast<std::size_t>(n) >= a.size()) return 0;
  return a[static_cast<std::size_t>(n)];
}

}  // namespace

std::int16_t DisplayedPosition(const data::PlotSet& set, int k) {
  if (!IsSlotNumber(k)) return 0;
  const std::int16_t position = data::FindSlotPosition(k, set.SlotOrder);
  return (position >= 1 && position <= set.PlotCount) ? position : std::int16_t{0};
}

int SlotPlotNumber(const data::PlotSet& set, int k) {
  const int position = DisplayedPosition(set, k);
  // Legend position 2 is plot 5. Position 0 must not be shifted, or a hidden slot would read as
  // the marker plot.
  return position > 0 ? position + kMarkerPlot : 0;
}

void GetSlotXY(int k, const data::PlotSet& set, std::vector<double>& X, std::vector<double>& Y) {
  if (!IsSlotNumber(k)) return;
  X = set.Slot[k].X;
  Y = set.Slot[k].Y;
}

void PutSlotXY(int k, data::PlotSet& set, const std::vector<double>& X,
               const std::vector<double>& Y) {
  if (!IsSlotNumber(k)) return;
  set.Slot[k].X = X;
  set.Slot[k].Y = Y;
}

void GetSlotYArray(int k, const data::PlotSet& set, std::vector<double>& out) {
  if (IsSlotNumber(k)) out = set.Slot[k].Y;
}

void PutSlotYArray(int k, data::PlotSet& set, const std::vector<double>& in) {
  if (IsSlotNumber(k)) set.Slot[k].Y = in;
}

void GetSlotMarkers(int k, const data::PlotSet& set, data::MarkerList& out) {
  if (IsSlotNumber(k)) out = set.Slot[k].Markers;
}

void PutSlotMarkers(int k, data::PlotSet& set, const data::MarkerList& in) {
  if (IsSlotNumber(k)) set.Slot[k].Markers = in;
}

double SlotPointX(int k, std::int32_t n, const data::PlotSet& set) {
  return IsSlotNumber(k) ? PointAt(set.Slot[k].X, n) : 0;
}

double SlotPointY(int k, std::int32_t n, const data::PlotSet& set) {
  return IsSlotNumber(k) ? PointAt(set.Slot[k].Y, n) : 0;
}

}  // namespace graph
