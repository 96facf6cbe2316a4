#pragma once
// The points of a trace that lie in the X range a graph displays, for saving only that part:
// a range edge within 0.1 % of a point spacing from a point takes that point in, and a range
// that selects fewer than 10 points, or does not cut the trace at all, saves the whole trace.

#include <cstdint>
#include <string>
#include <vector>

#include "data/data_set_header.h"
#include "data/plot_set.h"

namespace data {

inline constexpr std::int32_t kMinZoomSavePoints = 10;
inline constexpr double kZoomEdgeTolerance = 0.001;  // of the spacing at an edge
inline constexpr const char* kZoomTooFewPointsText =
    "Less than 10 points selected, the whole plot will be saved.";

// Points first..last (1-based, inclusive) to save and the X of point first.
struct ZoomSaveRange {
  std::int32_t First = 1;
  std::int32_t Last = 0;
  double FirstX = 0;
};

// X and Y hold `count` points in file units (1-based); range is in file units and only its X
// limits count. A trace held whole first gets count as its header's PointCount; a huge trace
// (Decimation not 0) is searched through its file, beside the window's events, up to the range's
// end (its points' X computed where they lie a step apart: the file's key lines alone are read).
// When the whole trace is saved although the
// range cut or missed it, a warning says so (titled with the main window's caption).
ZoomSaveRange FindZoomSaveRange(const std::vector<double>& X, const std::vector<double>& Y,
                                std::int32_t count, const std::string& fileName,
                                DataSetHeader& header, const data::AxisRange& range);

}  // namespace data
