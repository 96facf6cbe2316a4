#include "graph/trace_columns.h"

#include <algorithm>
#include <limits>

namespace graph {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// How far beyond the clip coordinates are followed: further away a line's course across the
// clip no longer changes by a visible amount, and pixel numbers stay well inside `long`.
constexpr double kFar = 1e7;

using Levels = std::vector<std::vector<ValueExtremes::Block>>;

// Vectorised code run before (the raster painter's fills, for one) may leave the upper halves of
// the AVX registers in use, and on some processors every SSE instruction then pays for merging
// with them: the walk below ran two to three times slower after a painter fill. Clearing them is a
// single instruction, and the ABI lets no caller keep values there across a call.
void ClearUpperVectorState() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool hasAvx = __builtin_cpu_supports("avx");
  if (hasAvx) asm volatile("vzeroupper");
#endif
}

// Rounding of values well inside the range of `long`, without a call into the maths library.
double Floor(double v) {
  const double t = static_cast<double>(static_cast<long>(v));
  return t > v ? t - 1 : t;
}
double Ceil(double v) {
  const double t = static_cast<double>(static_cast<long>(v));
  return t < v ? t + 1 : t;
}

// Written so that they compile to minimum and maximum instructions: on noisy data a branch here
// is mispredicted half the time. A NaN v leaves the value as it was.
void Lower(double& lo, double v) {
  lo = v < lo ? v : lo;
}
void Raise(double& hi, double v) {
  hi = v > hi ? v : hi;
}

// Extremes over samples [l, r): at each level the first and last element of what is left are
// taken whole, and the rest lies in the elements of the level above. Taking an element that a
// higher level would also cover changes nothing, so there are no tests on which to take.
// A group of up to this many samples is scanned whole: its samples lie side by side, which the
// processor reads ahead, while the levels lie apart and each one read waits on the memory.
constexpr std::size_t kScannedSamples = 512;

bool LevelsRange(const Levels& levels, const SampleView& samples, std::size_t first,
                 std::size_t last, double& lowest, double& highest) {
  double lo = kInf, hi = -kInf;  // locals, so that they stay in registers
  if (levels.empty() || last - first < kScannedSamples) {
    // Two of each, so that the next sample need not wait for the last one's comparison.
    double lo2 = kInf, hi2 = -kInf;
    std::size_t i = first;
    for (; i < last; i += 2) {
      Lower(lo, samples.Y(i));
      Raise(hi, samples.Y(i));
      Lower(lo2, samples.Y(i + 1));
      Raise(hi2, samples.Y(i + 1));
    }
    if (i == last) {
      Lower(lo, samples.Y(i));
      Raise(hi, samples.Y(i));
    }
    Lower(lo, lo2);
    Raise(hi, hi2);
  } else {
    std::size_t l = first, r = last + 1;
    for (const double v : {samples.Y(l), samples.Y(r - 1)}) {
      Lower(lo, v);
      Raise(hi, v);
    }
    l = (l + 1) >> 1;
    r >>= 1;
    for (const std::vector<ValueExtremes::Block>& blocks : levels) {
      if (l >= r) break;
      Lower(lo, blocks[l].lo);
      Raise(hi, blocks[l].hi);
      Lower(lo, blocks[r - 1].lo);
      Raise(hi, blocks[r - 1].hi);
      l = (l + 1) >> 1;
      r >>= 1;
    }
  }
  lowest = lo;
  highest = hi;
  return lo <= hi;
}

// The column being written: the highest and lowest heights of its samples, whose rows are
// drawn, and of the points where the line crosses into a neighbouring column, beyond which rows
// are drawn only when their centre lies on this column's side. A column of one sample is written
// only when the line reaches it from a neighbouring column in runs; otherwise the polylines
// draw it.
class RunWriter {
 public:
  RunWriter(const PixelClip& clip, std::vector<ColumnRun>& runs) : clip_(clip), runs_(runs) {}

  void start(long column, bool keep) {
    flush();
    column_ = column;
    keep_ = keep;
  }
  void keep() { keep_ = true; }

  void addSample(double y) {
    Lower(sampleTop_, y);
    Raise(sampleBottom_, y);
  }
  void addCrossing(double y) {
    Lower(crossTop_, y);
    Raise(crossBottom_, y);
  }

  void flush() {
    const double sTop = sampleTop_, sBottom = sampleBottom_;
    const double cTop = crossTop_, cBottom = crossBottom_;
    sampleTop_ = crossTop_ = kInf;
    sampleBottom_ = crossBottom_ = -kInf;
    if ((sTop > sBottom && cTop > cBottom) || !keep_ || column_ < clip_.left ||
        column_ > clip_.right) {
      return;
    }
    // The rows of the samples, and those the crossings add on this column's side.
    double top = kInf, bottom = -kInf;
    if (sTop <= sBottom) {
      top = Floor(sTop);
      bottom = Floor(sBottom);
    }
    if (cTop <= cBottom) {
      top = std::min(top, Ceil(cTop - 0.5));
      bottom = std::max(bottom, Ceil(cBottom - 0.5) - 1);
    }
    if (top > bottom) top = bottom = Floor((cTop + cBottom) / 2);  // passes within a row
    top = std::max(top, static_cast<double>(clip_.top));
    bottom = std::min(bottom, static_cast<double>(clip_.bottom));
    if (top > bottom) return;
    runs_.push_back({static_cast<int>(column_), static_cast<int>(top), static_cast<int>(bottom)});
  }

 private:
  const PixelClip& clip_;
  std::vector<ColumnRun>& runs_;
  long column_ = 0;
  bool keep_ = false;
  double sampleTop_ = kInf, sampleBottom_ = -kInf;
  double crossTop_ = kInf, crossBottom_ = -kInf;
};

}  // namespace

// Splits samples first..last into groups that share a pixel column.
class GroupFinder {
 public:
  GroupFinder(const SampleView& samples, const ValueExtremes& extremes, const PixelScale& key,
              int left, int right, std::size_t last)
      : s_(samples),
        levels_(extremes.levels_),
        key_(key),
        left_(left),
        right_(right),
        last_(last) {}

  // Samples beyond columns left..right share the column next to them, so that they make one
  // group. The pixel is held within kFar of the columns, which leaves a line's course across
  // them unchanged to the eye (an infinite X on an axis not laid out gives NaN: left).
  double xPixel(std::size_t i) const {
    const double x = key_(s_.X(i));
    return x >= left_ - kFar ? (x <= right_ + kFar ? x : right_ + kFar) : left_ - kFar;
  }
  long columnOf(double x) const {
    return static_cast<long>(Floor(std::clamp(x, left_ - 1.0, right_ + 1.0)));
  }

  // The group from sample i; `guess` is its likely size (samples keep much the same spacing, so
  // the previous group's size serves).
  ColumnGroup group(std::size_t i, std::size_t guess) const {
    ColumnGroup g;
    g.column = columnOf(xPixel(i));
    g.first = i;
    g.last = groupEnd(i, g.column, guess);
    LevelsRange(levels_, s_, g.first, g.last, g.lo, g.hi);
    return g;
  }

 private:
  bool inColumn(std::size_t i, long c) const { return columnOf(xPixel(i)) == c; }

  // Last sample of the group from i in column c, searched from the guessed last sample: first
  // the guess and its neighbour, then by doubling steps and halving.
  std::size_t groupEnd(std::size_t i, long c, std::size_t guess) const {
    const std::size_t p = guess > last_ - i ? last_ : i + guess - 1;
    std::size_t lo, hi;  // inColumn(lo, c); hi is past the group, or last_ + 1
    if (inColumn(p, c)) {
      if (p == last_ || !inColumn(p + 1, c)) return p;
      lo = p + 1;
      for (std::size_t step = 1;; step *= 2) {
        hi = lo + step;
        if (hi > last_) {
          hi = last_ + 1;
          break;
        }
        if (!inColumn(hi, c)) break;
        lo = hi;
      }
    } else {
      if (p - 1 == i || inColumn(p - 1, c)) return p - 1;
      hi = p - 1;
      for (std::size_t step = 1;; step *= 2) {
        if (hi - i <= step) {
          lo = i;
          break;
        }
        const std::size_t q = hi - step;
        if (inColumn(q, c)) {
          lo = q;
          break;
        }
        hi = q;
      }
    }
    while (hi - lo > 1) {
      const std::size_t mid = lo + (hi - lo) / 2;
      (inColumn(mid, c) ? lo : hi) = mid;
    }
    return lo;
  }

  const SampleView& s_;
  const Levels& levels_;
  const PixelScale& key_;
  const int left_, right_;
  const std::size_t last_;
};

namespace {

// Draws the groups in turn: each is joined to the previous one by a crossing of the column
// boundary (neighbouring columns, one of them crowded) or by a polyline segment.
class ColumnPainter {
 public:
  ColumnPainter(const SampleView& samples, const PixelScale& value, const PixelClip& clip,
                ColumnDrawing& out)
      : s_(samples), value_(value), clip_(clip), out_(out), runs_(clip, out.runs) {}

  void draw(const GroupFinder& groups, std::size_t first, std::size_t last) {
    bool joined = false;  // the previous group's last sample continues the line
    double prevX = 0, prevY = 0;
    long prevColumn = 0;
    std::size_t prevCount = 0;
    for (std::size_t i = first; i <= last;) {
      const ColumnGroup g = groups.group(i, prevCount > 0 ? prevCount : 1);
      const long c = g.column;
      const std::size_t count = g.last - g.first + 1;
      const double x = groups.xPixel(i);
      const double y = yPixel(s_.Y(i));
      if (joined && !std::isnan(y) && c > prevColumn) {
        if (c == prevColumn + 1 && (prevCount > 1 || count > 1)) {
          const double cross =
              prevY + (y - prevY) * ((static_cast<double>(c) - prevX) / (x - prevX));
          runs_.keep();
          runs_.addCrossing(cross);
          runs_.start(c, true);
          runs_.addCrossing(cross);
        } else {
          runs_.start(c, count > 1);
          line(prevX, prevY, i - 1, x, y, i);
        }
      } else {
        runs_.start(c, count > 1);
      }
      if (g.lo <= g.hi) {
        runs_.addSample(yPixel(g.lo));
        runs_.addSample(yPixel(g.hi));
      }
      prevY = yPixel(s_.Y(g.last));
      prevX = count > 1 ? groups.xPixel(g.last) : x;
      prevColumn = c;
      prevCount = count;
      joined = !std::isnan(prevY);
      i = g.last + 1;
    }
    runs_.flush();
  }

 private:
  double yPixel(double v) const {
    const double y = value_(v);
    return std::isnan(y) ? y : std::clamp(y, clip_.top - kFar, clip_.bottom + kFar);
  }

  // A polyline segment from sample `from` to sample `to`, continuing the last polyline when it
  // ended on `from`.
  void line(double x0, double y0, std::size_t from, double x1, double y1, std::size_t to) {
    std::vector<PixelPoint>& points = out_.lines;
    if (!(lineOpen_ && lineEnd_ == from)) {
      if (!points.empty()) points.push_back({kNaN, kNaN});
      points.push_back({x0, y0});
    }
    points.push_back({x1, y1});
    lineOpen_ = true;
    lineEnd_ = to;
  }

  const SampleView& s_;
  const PixelScale& value_;
  const PixelClip& clip_;
  ColumnDrawing& out_;
  RunWriter runs_;
  bool lineOpen_ = false;
  std::size_t lineEnd_ = 0;
};

}  // namespace

void ValueExtremes::build(const SampleView& samples) {
  levels_.clear();
  const std::size_t n = samples.count;
  if (n < 2) return;
  std::vector<Block> blocks((n + 1) / 2, Block{kInf, -kInf});
  for (std::size_t i = 0; i < n; ++i) {
    Block& b = blocks[i / 2];
    Lower(b.lo, samples.Y(i));
    Raise(b.hi, samples.Y(i));
  }
  levels_.push_back(std::move(blocks));
  while (levels_.back().size() > 1) {
    const std::vector<Block>& below = levels_.back();
    std::vector<Block> above((below.size() + 1) / 2, Block{kInf, -kInf});
    for (std::size_t i = 0; i < below.size(); ++i) {
      Block& b = above[i / 2];
      b.lo = std::min(b.lo, below[i].lo);
      b.hi = std::max(b.hi, below[i].hi);
    }
    levels_.push_back(std::move(above));
  }
}

bool ValueExtremes::range(const SampleView& samples, std::size_t first, std::size_t last,
                          double& lo, double& hi) const {
  return LevelsRange(levels_, samples, first, last, lo, hi);
}

void AppendColumnDrawing(const SampleView& samples, const ValueExtremes& extremes,
                         std::size_t first, std::size_t last, const PixelScale& key,
                         const PixelScale& value, const PixelClip& clip, ColumnDrawing& out) {
  if (samples.count == 0) return;
  last = std::min(last, samples.count - 1);
  if (first > last) return;
  ClearUpperVectorState();
  const GroupFinder groups(samples, extremes, key, clip.left, clip.right, last);
  ColumnPainter(samples, value, clip, out).draw(groups, first, last);
}

void AppendColumnGroups(const SampleView& samples, const ValueExtremes& extremes, std::size_t first,
                        std::size_t last, const PixelScale& key, int left, int right,
                        std::vector<ColumnGroup>& out) {
  if (samples.count == 0) return;
  last = std::min(last, samples.count - 1);
  if (first > last) return;
  ClearUpperVectorState();
  const GroupFinder groups(samples, extremes, key, left, right, last);
  std::size_t guess = 1;
  for (std::size_t i = first; i <= last;) {
    out.push_back(groups.group(i, guess));
    guess = out.back().last - i + 1;
    i = out.back().last + 1;
  }
}

}  // namespace graph
