/*
 * Finds the ranges that scaling fits axes to, by going from legend positions to slot numbers to
 * the data in those slots. X ranges use only the headers and end in the display unit conversion; Y
 * ranges read the samples, and only as many as the arrays hold. The plot set is never changed, and
 * each range function returns false before it writes any output.
 */
#include "graph/autoscale.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "data/trace_arrays.h"
#include "graph/plot_slots.h"

namespace graph {

namespace {

int ShownCount(const data::PlotSet& set) {
  return std::clamp<int>(set.PlotCount, 0, data::kMaxSlots);
}

}  // namespace

std::int32_t HeldPointCount(const data::DataSet& d) {
  // Samples start at index 1, so arrays of 51 and 61 elements hold 50 points. Empty arrays give
  // -1, raised to 0 below because std::clamp needs an upper bound not under the lower.
  const auto held = static_cast<std::int32_t>(std::min(d.X.size(), d.Y.size())) - 1;
  return std::clamp(d.PointCount, 0, std::max(held, 0));
}

void AddAutoscaleMargin(double& min, double& max) {
  const double m = max != min ? 0.1 * std::fabs(max - min) : 0.1 * std::fabs(max);
  max += m;
  min -= m;
}

bool AllPlotsXRange(const data::PlotSet& set, double& xMin, double& xMax) {
  bool found = false;
  double lo = 0, hi = 0;
  for (int i = 1; i <= ShownCount(set); ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsSlotNumber(k)) continue;
    const data::DataSetHeader& h = set.Slot[static_cast<std::size_t>(k)].Header;
    // The first valid slot seeds both ends, so the starting zeros never enter the range.
    if (!found || h.FirstX < lo) lo = h.FirstX;
    if (!found || h.LastX > hi) hi = h.LastX;
    found = true;
  }
  if (!found) return false;
  data::RangeToDisplayUnits(lo, hi, xMin, xMax, set.XUnit, set.XMilli);
  return true;
}

bool ActivePlotXRange(const data::PlotSet& set, double& xMin, double& xMax) {
  if (!IsSlotNumber(set.ActiveSlot)) return false;
  const data::DataSetHeader& h = set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header;
  data::RangeToDisplayUnits(h.FirstX, h.LastX, xMin, xMax, set.XUnit, set.XMilli);
  return true;
}

bool AllPlotsYRange(const data::PlotSet& set, double xMin, double xMax, double& yMin,
                    double& yMax) {
  bool found = false;
  double lo = 0, hi = 0;
  for (int i = 1; i <= ShownCount(set); ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsSlotNumber(k)) continue;
    const data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
    const std::int32_t n = HeldPointCount(d);
    if (n < 1) continue;
    double min = 0, max = 0;
    data::YExtremesInXRange(d.X, d.Y, n, xMin, xMax, min, max);
    if (!found || min < lo) lo = min;
    if (!found || max > hi) hi = max;
    found = true;
  }
  if (!found) return false;
  // The margin is added once, to the combined extremes: traces spanning 0..1 and 2..4 give 0..4,
  // then -0.4..4.4.
  AddAutoscaleMargin(lo, hi);
  yMin = lo;
  yMax = hi;
  return true;
}

bool SlotYRange(const data::PlotSet& set, int k, double xMin, double xMax, double& yMin,
                double& yMax) {
  if (!IsSlotNumber(k)) return false;
  const data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
  const std::int32_t n = HeldPointCount(d);
  if (n < 1) return false;
  data::YRangeWithMargin(d.X, d.Y, n, xMin, xMax, yMin, yMax);
  return true;
}

bool WholeSlotYRange(const data::PlotSet& set, int k, double& yMin, double& yMax) {
  if (!IsSlotNumber(k)) return false;
  const data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
  const std::int32_t n = HeldPointCount(d);
  if (n < 1) return false;
  data::WholeYRangeWithMargin(d.Y, n, yMin, yMax);
  return true;
}

}  // namespace graph
