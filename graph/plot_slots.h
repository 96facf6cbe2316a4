#pragma once
// Moving arrays in and out of the ten trace slots of a PlotSet, and the mapping between slots,
// legend positions and graph plots. Plots 1 to 3 of every graph are fixed (baseline, blank or
// reference, markers); the trace at legend position i is graph plot i + 3.

#include <cstdint>
#include <vector>

#include "data/data_set_header.h"
#include "data/plot_set.h"

namespace graph {

// Graph plots with fixed roles.
inline constexpr int kBaseLinePlot = 1;
inline constexpr int kReferencePlot = 2;
inline constexpr int kMarkerPlot = 3;
inline constexpr int kFirstTracePlot = 4;

inline bool IsSlotNumber(int k) {
  return k >= 1 && k <= data::kMaxSlots;
}

// Legend position (1..PlotCount) at which slot k is shown, 0 when it is not shown. Entries of
// SlotOrder beyond PlotCount are stale and never count.
std::int16_t DisplayedPosition(const data::PlotSet& set, int k);
// Graph plot showing slot k (its legend position + 3), 0 when the slot is not shown.
int SlotPlotNumber(const data::PlotSet& set, int k);

// Copies of slot k's arrays (1-based, index 0 unused). k outside 1..10: nothing.
void GetSlotXY(int k, const data::PlotSet& set, std::vector<double>& X, std::vector<double>& Y);
void PutSlotXY(int k, data::PlotSet& set, const std::vector<double>& X,
               const std::vector<double>& Y);
void GetSlotYArray(int k, const data::PlotSet& set, std::vector<double>& out);
void PutSlotYArray(int k, data::PlotSet& set, const std::vector<double>& in);
void GetSlotMarkers(int k, const data::PlotSet& set, data::MarkerList& out);
void PutSlotMarkers(int k, data::PlotSet& set, const data::MarkerList& in);

// X(k)(n) and Y(k)(n); 0 for k outside 1..10 or n outside the array.
double SlotPointX(int k, std::int32_t n, const data::PlotSet& set);
double SlotPointY(int k, std::int32_t n, const data::PlotSet& set);

}  // namespace graph
