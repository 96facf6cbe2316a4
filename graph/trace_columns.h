#pragma once
// A long trace drawn column by column. Where samples crowd into pixel columns, a one-pixel line
// through them covers, in each column, the rows between the extremes of the column's samples and
// the heights at which the line enters and leaves the column: one run of rows per column, found
// from a table of block extremes at a cost that grows with the width of the plot rather than
// with the number of samples. Where samples lie columns apart, the line between them is left to
// an ordinary line drawing.

#include <cmath>
#include <cstddef>
#include <vector>

namespace graph {

// Samples read in place: X(i) = x[i * stride], Y(i) = y[i * stride], i < count.
struct SampleView {
  const double* x = nullptr;
  const double* y = nullptr;
  std::size_t count = 0;
  std::size_t stride = 1;
  double X(std::size_t i) const { return x[i * stride]; }
  double Y(std::size_t i) const { return y[i * stride]; }
};

// Data value to pixel along one axis: origin + scale * (v - value0), or on a logarithmic axis
// origin + scale * ln(v / value0), where a value of the other sign than value0 (or 0) lands on
// `outside`.
struct PixelScale {
  double value0 = 0;
  double origin = 0;
  double scale = 1;
  bool log = false;
  double outside = 0;
  double operator()(double v) const {
    if (!log) return origin + scale * (v - value0);
    const double ratio = v / value0;
    return ratio > 0 ? origin + scale * std::log(ratio) : outside;
  }
};

// Smallest and largest Y of aligned blocks of 2, 4, 8 ... samples, NaN ignored, so that the
// extremes of any range of samples cost a few look-ups.
class ValueExtremes {
 public:
  void build(const SampleView& samples);
  void clear() { levels_.clear(); }
  // Extremes of Y over samples first..last of the samples the table was built from; false when
  // they are all NaN.
  bool range(const SampleView& samples, std::size_t first, std::size_t last, double& lo,
             double& hi) const;

  struct Block {
    double lo, hi;
  };

 private:
  friend class GroupFinder;
  std::vector<std::vector<Block>> levels_;  // levels_[L]: blocks of 2^(L + 1) samples
};

// Samples first..last, all in one pixel column, and the extremes of their Y (lo > hi when every
// one is NaN).
struct ColumnGroup {
  long column;
  std::size_t first, last;
  double lo, hi;
};

// Rows top..bottom (inclusive, top <= bottom) of one pixel column.
struct ColumnRun {
  int column, top, bottom;
};

struct PixelPoint {
  double x, y;
};

// Pixels that may be drawn on, inclusive.
struct PixelClip {
  int left, right, top, bottom;
};

// What to draw for a trace: runs of rows where samples crowd, and polylines (points with a NaN
// point between two polylines) where they lie columns apart.
struct ColumnDrawing {
  std::vector<ColumnRun> runs;
  std::vector<PixelPoint> lines;
  void clear() {
    runs.clear();
    lines.clear();
  }
};

// Appends the drawing of the line through samples first..last, X ascending, clipped to `clip`
// (polylines are left to the painter's clipping). `key` must not decrease with X over these
// samples. A NaN Y breaks the line. Runs follow the rule of aliased one-pixel lines: a pixel is
// in the column and row holding its coordinates, and where the line passes from one column to
// the next, a row goes to the side that holds its centre.
void AppendColumnDrawing(const SampleView& samples, const ValueExtremes& extremes,
                         std::size_t first, std::size_t last, const PixelScale& key,
                         const PixelScale& value, const PixelClip& clip, ColumnDrawing& out);

// Appends the groups of samples first..last (X ascending) that share a pixel column, in order.
// Samples left of column `left` or right of column `right` count as in the column next to it.
void AppendColumnGroups(const SampleView& samples, const ValueExtremes& extremes, std::size_t first,
                        std::size_t last, const PixelScale& key, int left, int right,
                        std::vector<ColumnGroup>& out);

}  // namespace graph
