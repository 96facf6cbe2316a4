#pragma once
// The marker table of the chart window: times on the run's time axis (seconds since the first
// point) and the plot positions of each marker. Arrays are 1-based and sized with the count.

#include <cstdint>
#include <vector>

#include "data/data_set_header.h"

namespace chart {

inline constexpr std::int16_t kChartMaxMarkers = 50;

struct ChartMarkers {
  std::int16_t Count = 0;
  std::vector<float> Times = std::vector<float>(1, 0.0f);
  std::vector<double> X = std::vector<double>(1, 0.0);
  std::vector<double> Y = std::vector<double>(1, 0.0);
  std::vector<std::int16_t> Sample = std::vector<std::int16_t>(1, 0);
  std::int16_t Selected = 0;  // 0: none

  // Count 0, every array back to its unused element 0, nothing selected.
  void clear();
};

// The markers' times as a trace file keeps them (at most kChartMaxMarkers).
data::MarkerList ChartMarkerList(const ChartMarkers& m);

// What pressing the Record marker button did.
enum class MarkerRecordResult { NothingRecorded, Full, Added };

// Adds a marker at the time of the last point with plot position (x, y); nothing before the
// first recorded point; at 50 markers nothing more (Full, the button is then disabled).
MarkerRecordResult RecordChartMarker(ChartMarkers& m, std::int32_t recordedPoints,
                                     double lastPointTime, double x, double y);

// "-" and "+": the previous or next marker becomes the selected one. False (a beep) when there
// is none in that direction.
bool SelectPreviousMarker(ChartMarkers& m);
bool SelectNextMarker(ChartMarkers& m);
// A number typed in the marker box and Enter: 1..count selects it; above the count the last,
// below 1 the first (both false: a beep). Nothing without markers (false).
bool SelectTypedMarker(ChartMarkers& m, long long typed);

// Moves the marker plot positions with the strip: X(j) = time(j) x F - (F x lastPointTime -
// newestX), F = 1000 with milli X units.
void FollowStrip(ChartMarkers& m, double lastPointTime, double newestX, bool milliX);

// The marker Y values from a slot's curve (1-based X, Y of n points, increasing X): each marker
// inside X(1)..X(n) takes the Y of its nearest sample (a tie takes the later one); one pass.
void UpdateMarkerValues(ChartMarkers& m, const std::vector<double>& X, const std::vector<double>& Y,
                        std::int32_t n);

}  // namespace chart
