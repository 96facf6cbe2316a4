#pragma once
// Trace markers drawn on the samples of their trace. A marker is an X position in the file's X
// unit; it is shown as a point of graph plot 3 standing on the trace sample nearest to it (in
// memory) or, on a decimated huge trace, on the trace interpolated between the samples held.

#include <cstdint>
#include <vector>

#include "data/data_set_header.h"
#include "data/plot_set.h"

namespace graph {

// Where the markers of one trace are drawn, 1-based (index 0 unused), in display units.
// MarkerIndex is the sample each marker sits on; sample numbers are 32-bit, as the traces'.
struct MarkerPoints {
  std::vector<std::int32_t> MarkerIndex = std::vector<std::int32_t>(1, 0);
  std::vector<double> MarkerX = std::vector<double>(1, 0.0);
  std::vector<double> MarkerY = std::vector<double>(1, 0.0);

  std::int32_t count() const { return static_cast<std::int32_t>(MarkerX.size()) - 1; }
  // Sizes the three arrays to 1..n, keeping what they held.
  void resize(std::int32_t n);
};

// Markers taken from the list: its count limited to the positions it holds, 0 when negative.
std::int32_t UsableMarkerCount(const data::MarkerList& markers);

// The sample each marker sits on, in one forward walk over X[1..n] (ascending): markers are taken
// in order and each search starts at the sample of the previous one. A sample is passed while its
// X, as a single-precision value, lies below the marker (times `scale`); then the nearer of it and
// the one before is kept, a tie keeping the later one. Idx is sized 1..count; a marker before the
// first sample gets 1, one after the last gets n.
void FindMarkerIndexes(const std::vector<double>& X, std::int32_t n, const std::vector<float>& M,
                       std::int32_t count, std::vector<std::int32_t>& Idx, double scale = 1.0);

// Each marker of slot k placed on its nearest sample (FindMarkerIndexes). Markers are taken in
// order and each search starts at the sample of the previous one, so a marker lower than its
// predecessor lands on the predecessor's sample or the one before it. Equal distances keep the
// later sample. xMilli set: markers (in seconds) are shown in ms.
void PlaceMarkersOnSamples(MarkerPoints& points, const data::MarkerList& markers, int k,
                           const data::PlotSet& set, std::int16_t xMilli);

// What the markers plot needs after the displayed range or the trace's values changed.
enum class MarkerPlotChange {
  None,    // leave plot 3 alone
  Hide,    // no marker in the view: hide plot 3, keep its data
  Redraw,  // redraw plot 3 with every point of `points`
};

// The markers of slot k for the view's X limits (display units). A trace in memory keeps its
// sample indexes: with `recompute` its Y values are read again, else nothing changes. On a
// decimated trace the markers in view are placed on the trace interpolated between the samples
// held (a marker beyond the last sample sits on it); those outside the view keep their points.
MarkerPlotChange UpdateMarkersInView(MarkerPoints& points, bool recompute, int k,
                                     const data::PlotSet& set, const data::MarkerList& markers,
                                     const data::AxisRange& view, std::int16_t xMilli);

}  // namespace graph
