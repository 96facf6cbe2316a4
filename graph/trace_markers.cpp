/*
 * Turns a trace's marker positions into drawable points held in a MarkerPoints. Placement picks a
 * nearest sample for each marker and stores its index, X and Y. A later view change on an
 * undecimated trace only re-reads Y through those stored indexes, so placement has to come first.
 * A decimated trace ignores the indexes and interpolates afresh between the samples held, for the
 * markers in view. Arrays are 1-based throughout, with element 0 as padding.
 */
#include "graph/trace_markers.h"

#include <algorithm>

#include "data/trace_arrays.h"
#include "graph/plot_slots.h"

namespace graph {

namespace {

double MarkerScale(std::int16_t xMilli) {
  return xMilli ? 1000.0 : 1.0;
}

}  // namespace

void MarkerPoints::resize(std::int32_t n) {
  const auto size = static_cast<std::size_t>(std::max(n, 0)) + 1;
  MarkerIndex.resize(size, 0);
  MarkerX.resize(size, 0.0);
  MarkerY.resize(size, 0.0);
}

std::int32_t UsableMarkerCount(const data::MarkerList& markers) {
  // An empty X gives -1 here, so the upper bound is raised to 0 to keep the clamp's limits in
  // order.
  const auto held = static_cast<std::int32_t>(markers.X.size()) - 1;
  return std::clamp<std::int32_t>(markers.Count, 0, std::max(held, 0));
}

void FindMarkerIndexes(const std::vector<double>& X, std::int32_t n, const std::vector<float>& M,
                       std::int32_t count, std::vector<std::int32_t>& Idx, double scale) {
  count = std::clamp<std::int32_t>(
      count, 0, std::max<std::int32_t>(0, static_cast<std::int32_t>(M.size()) - 1));
  n = std::clamp<std::int32_t>(n, 0,
                               std::max<std::int32_t>(0, static_cast<std::int32_t>(X.size()) - 1));
  Idx.assign(static_cast<std::size_t>(count) + 1, 0);
  // Positions outside 1..n read as 0.0; with no samples the walk stays at 1, so every marker gets
  // index 1.
  auto x = [&X, n](std::int32_t j) {
    return j >= 1 && j <= n ? X[static_cast<std::size_t>(j)] : 0.0;
  };
  std::int32_t j = 1;
  for (std::int32_t i = 1; i <= count; ++i) {
    const double m = scale * static_cast<double>(M[static_cast<std::size_t>(i)]);
    // Both sides are rounded to float: a double sample of 0.1 is slightly below 0.1f and would
    // otherwise be passed by a marker meant to sit on it.
    const float mf = static_cast<float>(m);
    while (static_cast<float>(x(j)) < mf && j < n) ++j;
    // With samples at 1 and 2, a marker at 1.25 stops at 2, then steps back since 0.75 > 0.25; at
    // 1.5 the distances tie and 2 stays.
    if (static_cast<float>(x(j)) > mf && j > 1 && x(j) - m > m - x(j - 1)) --j;
    Idx[static_cast<std::size_t>(i)] = j;
  }
}

void PlaceMarkersOnSamples(MarkerPoints& points, const data::MarkerList& markers, int k,
                           const data::PlotSet& set, std::int16_t xMilli) {
  const std::int32_t count = UsableMarkerCount(markers);
  const double f = MarkerScale(xMilli);
  // Shrinking to nothing first makes the second resize zero every entry, as resize alone keeps old
  // values.
  points.resize(0);
  points.resize(count);
  static const std::vector<double> kNone(1, 0.0);
  const std::vector<double>& X = IsSlotNumber(k) ? set.Slot[k].X : kNone;
  const std::int32_t samples = IsSlotNumber(k) ? set.Slot[k].PointCount : 0;
  FindMarkerIndexes(X, samples, markers.X, count, points.MarkerIndex, f);
  for (std::int32_t i = 1; i <= count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    points.MarkerX[at] = f * static_cast<double>(markers.X[at]);
    points.MarkerY[at] = SlotPointY(k, points.MarkerIndex[at], set);
  }
}

MarkerPlotChange UpdateMarkersInView(MarkerPoints& points, bool recompute, int k,
                                     const data::PlotSet& set, const data::MarkerList& markers,
                                     const data::AxisRange& view, std::int16_t xMilli) {
  const std::int32_t count = UsableMarkerCount(markers);
  if (count <= 0 || !IsSlotNumber(k)) return MarkerPlotChange::None;
  std::int32_t first = 0, last = 0;
  // A view between two markers finds a first marker above it and a last one below it: none of
  // them is in view.
  if (!data::FindIndexRangeInView(first, last, markers.X, count, view, xMilli) || first > last) {
    return MarkerPlotChange::Hide;
  }
  // Only grows, so points already placed outside the view survive.
  if (points.count() < count) points.resize(count);

  if (set.Slot[k].Header.Decimation == 0) {
    if (!recompute) return MarkerPlotChange::None;
    for (std::int32_t i = 1; i <= count; ++i) {
      const auto at = static_cast<std::size_t>(i);
      points.MarkerY[at] = SlotPointY(k, points.MarkerIndex[at], set);
    }
    return MarkerPlotChange::Redraw;
  }

  const std::int32_t samples = set.Slot[k].PointCount;
  const double f = MarkerScale(xMilli);
  // Carried from marker to marker, so the walk relies on ascending positions.
  std::int32_t n = 1;
  for (std::int32_t j = first; j <= last; ++j) {
    const auto at = static_cast<std::size_t>(j);
    const double m = f * static_cast<double>(markers.X[at]);
    while (SlotPointX(k, n, set) < m && n < samples) ++n;
    const double xn = SlotPointX(k, n, set);
    const double yn = SlotPointY(k, n, set);
    // The walk ran out of samples, so the marker's X moves to the last sample too.
    if (xn < m) {
      points.MarkerX[at] = xn;
      points.MarkerY[at] = yn;
      continue;
    }
    points.MarkerX[at] = m;
    const double xp = SlotPointX(k, n - 1, set);
    if (n == 1 || xn == xp) {
      // Two samples at one X (or a marker below the first sample) give no slope to follow.
      points.MarkerY[at] = yn;
    } else {
      const double yp = SlotPointY(k, n - 1, set);
      // Between samples (10, 2) and (20, 6), a marker at 15 gets 2 + 4 * 5 / 10 = 4.
      points.MarkerY[at] = yp + (yn - yp) * (m - xp) / (xn - xp);
    }
  }
  return MarkerPlotChange::Redraw;
}

}  // namespace graph
