#pragma once
// The integral and the average value of the active trace between vertical lines 1 and 2, and the
// change of time origin of traces held in memory and of the files of huge traces. A file is
// rewritten into a complete new file that then replaces it; only the X values change.

#include <cstdint>
#include <string>

#include "analysis/analysis_fields.h"
#include "data/plot_set.h"

namespace analysis {

// Trapezoid integral of the active trace between the lines (or the displayed range with the lines
// off); with subtractBaseline the exact integral of slope X + offset over the span is taken off;
// with asAverage (and no base line) it is divided by the span. noRange: fewer than two points.
double ValueBetweenLines(const data::PlotSet& set, bool subtractBaseline, bool asAverage,
                         float slope, float offset, const VertLine& line1, const VertLine& line2,
                         bool linesOn, const data::AxisRange& range, bool& noRange);

// "Integral (1-2)", "Average", ...
std::string ValueCaption(bool asAverage, bool linesOn);

// The typed time origin as the traces take it: in the unit the X axis shows, in single
// precision (the X held in memory are lowered by it), and in the unit of the headers and of the
// files of huge traces (s where the axis shows ms).
struct TimeOrigin {
  float shown = 0;
  double file = 0;
};

// Why the traces of the window cannot have their time origin moved to `typed` (the Math
// dialog's b), said before anything moves: a t0 that single precision cannot hold, or an X it
// would give (a header's first or last X, a point held in memory, a point of a huge trace's file)
// that single precision cannot hold where it held the X before; or the X per point of a huge
// trace's file, read through as RewriteTimeOrigin would rewrite them, that the file would no
// longer hold apart or would hold shifted against their spacing. Empty when every value is held;
// `t0` is then the origin to apply.
std::string TimeOriginRefusal(const data::PlotSet& set, double typed, TimeOrigin& t0);

struct RewriteResult {
  bool ok = false;
  std::string message;
};

// The file of a huge trace with its X lowered by t0 (file units): a binary file with a constant
// step gets only its first X; with an X per point every X; an ASCII file with a step gets its
// "_FIRSTX" line replaced (inserted after the step line when missing, removed for a new first X
// of 0); with an X per point every X field. Nothing else changes, and the old file stays as it
// was when the new one cannot be completed, would hold an X beyond single precision, or would
// hold two X per point it held apart as one, or one further than a tenth of its distance to its
// neighbour from where t0 puts it (in single precision, in which its readers take the X of
// either kind of file).
//
// With `source`, the file is rewritten only while it is still the file the trace was loaded from
// (when `source` knows it), as it was, from the first byte read to the last; once rewritten,
// `source` becomes the new file's identity, so that the trace goes on being read from what the
// program itself wrote.
RewriteResult RewriteTimeOrigin(const std::string& path, std::int16_t fileKind,
                                std::int32_t pointCount, double newFirstX, double t0,
                                data::FileIdentity* source = nullptr);

}  // namespace analysis
