/*
 * Keeps the marker table in step with a moving strip. Recording appends a time and a plot
 * position; FollowStrip later recomputes X from the stored times, and UpdateMarkerValues looks up
 * Y from that X, so X must be current first. The arrays run parallel, with element 0 unused and
 * Count as the last valid index.
 */
#include "chart/chart_markers.h"

#include <algorithm>

namespace chart {

void ChartMarkers::clear() {
  Count = 0;
  Times.assign(1, 0.0f);
  X.assign(1, 0.0);
  Y.assign(1, 0.0);
  Sample.assign(1, 0);
  Selected = 0;
}

MarkerRecordResult RecordChartMarker(ChartMarkers& m, std::int32_t recordedPoints,
                                     double lastPointTime, double x, double y) {
  if (recordedPoints <= 0) return MarkerRecordResult::NothingRecorded;
  if (m.Count >= kChartMaxMarkers) return MarkerRecordResult::Full;
  // The pushes land at index Count only while every array holds Count + 1 elements.
  ++m.Count;
  m.Times.push_back(static_cast<float>(lastPointTime));
  m.X.push_back(x);
  m.Y.push_back(y);
  m.Sample.push_back(0);
  m.Selected = m.Count;
  return MarkerRecordResult::Added;
}

bool SelectPreviousMarker(ChartMarkers& m) {
  if (m.Selected >= 2 && m.Selected <= m.Count) {
    --m.Selected;
    return true;
  }
  return false;
}

bool SelectNextMarker(ChartMarkers& m) {
  // With nothing selected (0), this moves to marker 1.
  if (m.Selected >= 0 && m.Selected < m.Count) {
    ++m.Selected;
    return true;
  }
  return false;
}

bool SelectTypedMarker(ChartMarkers& m, long long typed) {
  if (m.Count <= 0) return false;
  // Both bounds are checked before the narrowing cast, so a typed 70000 cannot wrap into a valid
  // index.
  if (typed > m.Count) {
    m.Selected = m.Count;
    return false;
  }
  if (typed < 1) {
    m.Selected = 1;
    return false;
  }
  m.Selected = static_cast<std::int16_t>(typed);
  return true;
}

void FollowStrip(ChartMarkers& m, double lastPointTime, double newestX, bool milliX) {
  const double f = milliX ? 1000.0 : 1.0;
  // Offset between run time and strip axis: last point at 12 s drawn at 10 gives d = 2, so a
  // marker at 5 s moves to 3.
  const double d = f * lastPointTime - newestX;
  for (int j = 1; j <= m.Count; ++j) {
    m.X[static_cast<std::size_t>(j)] = m.Times[static_cast<std::size_t>(j)] * f - d;
  }
}

void UpdateMarkerValues(ChartMarkers& m, const std::vector<double>& X, const std::vector<double>& Y,
                        std::int32_t n) {
  if (m.Count <= 0 || n <= 0) return;
  if (X.size() <= static_cast<std::size_t>(n) || Y.size() <= static_cast<std::size_t>(n)) return;
  // j carries over from marker to marker, which relies on their X values ascending.
  std::int32_t j = 1;
  for (int i = 1; i <= m.Count; ++i) {
    const double mx = m.X[static_cast<std::size_t>(i)];
    // A marker outside the curve keeps its former Y.
    if (X[1] > mx || mx > X[static_cast<std::size_t>(n)]) continue;
    while (X[static_cast<std::size_t>(j)] < mx && j < n) ++j;
    // Steps back when the earlier sample is nearer: for samples at 1 and 2, a marker at 1.4 takes
    // the first.
    if (j > 1 && X[static_cast<std::size_t>(j)] - mx > mx - X[static_cast<std::size_t>(j - 1)]) {
      --j;
    }
    m.Y[static_cast<std::size_t>(i)] = Y[static_cast<std::size_t>(j)];
  }
}

data::MarkerList ChartMarkerList(const ChartMarkers& m) {
  data::MarkerList list;
  list.Count = std::clamp<std::int16_t>(m.Count, 0, kChartMaxMarkers);
  for (int i = 1; i <= list.Count; ++i) {
    list.X[static_cast<std::size_t>(i)] = m.Times[static_cast<std::size_t>(i)];
  }
  return list;
}

}  // namespace chart
