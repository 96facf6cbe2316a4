/*
 * Works on traces held in 1-based vectors, where element 0 is a placeholder and point counts are
 * cut to what the vectors hold. The array routines take plain vectors and do the arithmetic; the
 * slot routines wrap them, pick a slot of the plot set, run the arithmetic on its Y and mark the
 * trace as changed. Smoothing copies the slot into an undo record before touching it, while a base
 * line is remembered per slot as the line itself and undone by adding it back. Log sampling feeds
 * a binner one point at a time, in the order start, add, finish.
 */
#include "analysis/trace_processing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/moving_mean.h"
#include "core/numeric.h"
#include "core/running_mean.h"
#include "data/binary_trace.h"
#include "graph/plot_slots.h"

namespace analysis {

namespace {

std::size_t at(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// Cuts a claimed count to the last index the vector has: a count of 12 on a vector of 11 elements
// gives 10, and a negative count gives 0. The vector must hold at least its element 0, because
// clamp needs an upper bound not below its lower one.
std::int32_t Held(const std::vector<double>& a, std::int32_t n) {
  return std::clamp<std::int32_t>(n, 0, static_cast<std::int32_t>(a.size()) - 1);
}

}  // namespace

void MarkChanged(data::DataSet& trace) {
  trace.Header.FileKind = data::kInNoFile;
}

bool MoveLeavesSinglePrecision(const data::DataSet& trace, double dx, double dy, double perFileX,
                               double perFileY, bool withMarkers) {
  using data::SingleNarrowing;
  // A value held before and lost after.
  auto lost = [](double before, double after) {
    // A value that was already beyond single precision before the move does not count, so the
    // answer concerns only what this move would newly lose.
    return !SingleNarrowing::Loses(before) && SingleNarrowing::Loses(after);
  };
  const data::DataSetHeader& h = trace.Header;
  // The header's X values and the markers are tested in file units, so the display shift is
  // converted once here; points in memory are in display units and are converted one by one below.
  // Neither factor may be zero.
  const double dxFile = dx / perFileX;
  if (lost(h.FirstX, h.FirstX + dxFile) || lost(h.LastX, h.LastX + dxFile)) return true;
  if (withMarkers) {
    const int markers =
        std::clamp<int>(trace.Markers.Count, 0, static_cast<int>(trace.Markers.X.size()) - 1);
    for (int i = 1; i <= markers; ++i) {
      const double m = trace.Markers.X[at(i)];
      if (lost(m, m + dxFile)) return true;
    }
  }
  const std::int32_t n = std::min(Held(trace.X, trace.PointCount), Held(trace.Y, trace.PointCount));
  for (std::int32_t i = 1; i <= n; ++i) {
    const double x = trace.X[at(i)], y = trace.Y[at(i)];
    if ((dx != 0 && lost(x / perFileX, (x + dx) / perFileX)) ||
        (dy != 0 && lost(y / perFileY, (y + dy) / perFileY)))
      return true;
  }
  return false;
}

std::optional<std::string> SmoothingRefusal(std::int32_t n) {
  // The smallest accepted width is 3: for 1 the half width is 0, and negative odd numbers give a
  // half width below 1.
  if (n % 2 == 0 || n / 2 < 1)
    return "Can not run average filter with " + std::to_string(n) + " average points.";
  return std::nullopt;
}

bool SmoothTrace(std::vector<double>& Y, std::int32_t N, std::int32_t n) {
  if (SmoothingRefusal(n)) return false;
  N = Held(Y, N);
  const std::int32_t h0 = n / 2;
  // The means go to a separate vector because later windows still need the original Y of earlier
  // points.
  std::vector<double> out(at(N) + 1, 0.0);
  if (h0 <= MovingMean::kDirectHalfWidth) {
    // Narrow windows are summed directly.
    for (std::int32_t i = 1; i <= N; ++i) {
      std::int32_t h = h0;
      if (i - h0 < 1) h = i - 1;
      // Tests the half width already cut at the left end, so the window stays symmetric even when
      // it is wider than the trace. With N = 10 and n = 5 the half widths run 0, 1, 2 and so on to
      // 2, 1, 0.
      if (i + h > N) h = N - i;
      out[at(i)] = DirectMean(Y.data(), i - h, i + h);
    }
  } else {
    MovingMean(N, h0).means(Y.data(), out.data(), 1, N);
  }
  for (std::int32_t i = 1; i <= N; ++i) Y[at(i)] = out[at(i)];
  return true;
}

void KeepSmoothingUndo(const data::PlotSet& set, int k, SmoothingUndo& undo) {
  if (!graph::IsSlotNumber(k)) return;
  const data::DataSet& s = set.Slot[at(k)];
  undo.Slot = static_cast<std::int16_t>(k);
  undo.PointCount = std::min(Held(s.Y, s.PointCount), Held(s.X, s.PointCount));
  // The extra 1 takes in element 0, so the copies keep the 1-based layout and can be put back
  // whole.
  undo.X.assign(s.X.begin(), s.X.begin() + undo.PointCount + 1);
  undo.Y.assign(s.Y.begin(), s.Y.begin() + undo.PointCount + 1);
  undo.FileName = s.FileName;
  undo.Header = s.Header;
}

bool SmoothSlot(data::PlotSet& set, int k, std::int32_t n, SmoothingUndo& undo) {
  // Both refusals come before the undo record is written, so a refused smoothing leaves the
  // previous undo usable.
  if (!graph::IsSlotNumber(k) || SmoothingRefusal(n)) return false;
  // Must precede MarkChanged as well as the smoothing, since the record also carries the header's
  // FileKind that the undo restores.
  KeepSmoothingUndo(set, k, undo);
  data::DataSet& s = set.Slot[at(k)];
  if (!SmoothTrace(s.Y, s.PointCount, n)) return false;
  MarkChanged(s);
  return true;
}

bool UndoSmoothing(data::PlotSet& set, SmoothingUndo& undo) {
  const int k = set.ActiveSlot;
  if (!graph::IsSlotNumber(k) || undo.Slot != k) return false;
  data::DataSet& s = set.Slot[at(k)];
  // A changed file name on a decimated trace shows that the smoothing went through another file.
  // The point count may then differ, so the check below applies only to traces smoothed in place.
  const bool fileReplaced = undo.Header.Decimation != 0 && s.FileName != undo.FileName;
  if (!fileReplaced &&
      (s.PointCount != undo.PointCount || Held(s.Y, s.PointCount) != undo.PointCount))
    return false;
  if (fileReplaced) {
    // A huge trace: the smoothed temporary file gives way to the file it was shown from.
    s.X = undo.X;
    s.Y = undo.Y;
    s.PointCount = undo.PointCount;
    s.FileName = undo.FileName;
    s.Header = undo.Header;
  } else {
    // Only Y and FileKind go back here, so other header values changed since the smoothing are
    // kept.
    for (std::int32_t i = 1; i <= undo.PointCount; ++i) s.Y[at(i)] = undo.Y[at(i)];
    s.Header.FileKind = undo.Header.FileKind;
  }
  // Clears the slot number, so the same undo cannot run twice.
  undo = SmoothingUndo{};
  return true;
}

std::int32_t LinearSample(const std::vector<double>& X, const std::vector<double>& Y,
                          std::int32_t N, std::int32_t f, std::vector<double>& outX,
                          std::vector<double>& outY) {
  N = std::min(Held(X, N), Held(Y, N));
  // The outputs are emptied before the inputs are read, so they must not be the same vectors as X
  // and Y.
  outX.assign(1, 0.0);
  outY.assign(1, 0.0);
  if (f < 1) return 0;
  // Starts a group only if its last point exists: with N = 10 and f = 3 the groups are 1..3, 4..6
  // and 7..9, and point 10 is left out.
  for (std::int32_t i = 1; i + f - 1 <= N; i += f) {
    core::RunningMean mx, my;
    for (std::int32_t j = i; j < i + f; ++j) {
      mx.add(X[at(j)]);
      my.add(Y[at(j)]);
    }
    outX.push_back(mx.mean());
    outY.push_back(my.mean());
  }
  return static_cast<std::int32_t>(outX.size()) - 1;
}

std::string LogSampleMessage(LogSampleError e) {
  switch (e) {
    case LogSampleError::PointsPerDecade:
      return "The number of point per decade must be at least 1";
    case LogSampleError::NotEnoughPoints:
      return "There are not enough points to proceed to log sampling";
    case LogSampleError::NegativeFirstX:
      return "Impossible to evaluate the Log sampling : First X in new scale has a negative "
             "value. Increase the dead time.";
    case LogSampleError::None:
      break;
  }
  return {};
}

double LogBinner::rebase(double x) const {
  return static_cast<double>(static_cast<float>(x - stop_ + dead_));
}

namespace {
// log10 of a re-based X; a value without a logarithm joins the bin being filled.
double LogOf(double x) {
  // Minus infinity is never above a bin edge, so the loop in add stops at once. An infinite X must
  // not yield plus infinity, as no edge would ever reach it and that loop would not end.
  return x > 0 && std::isfinite(x) ? std::log10(x) : -std::numeric_limits<double>::infinity();
}
}  // namespace

bool LogBinner::start(double x, double y) {
  const double r = rebase(x);
  if (!(r > 0) || !std::isfinite(r)) return false;
  // Filling begins at the first bin of the decade holding the first point; add then steps forward
  // to the right bin. For P = 2 and a re-based X of 50, log10 is about 1.7, so L_ is 1 and the
  // edge moves from 1.5 to 2.
  L_ = static_cast<std::int64_t>(std::floor(std::log10(r)));
  m_ = 1;
  add(x, y);
  return true;
}

// Bins only move forward, so a point lying below the current bin is averaged into it. With P = 2,
// a re-based 100 stays under the edge at 2, while 101 closes that bin and carries into the next
// decade, with its edge at 2.5.
void LogBinner::add(double x, double y) {
  const double r = rebase(x);
  const double v = LogOf(r);
  // Bins whose upper edge lies below the point end; a point on an edge stays below it.
  while (static_cast<double>(L_) + static_cast<double>(m_) / P_ < v) {
    close();
    if (++m_ > P_) {
      m_ = 1;
      ++L_;
    }
  }
  mx_.add(r);
  my_.add(y);
}

void LogBinner::close() {
  // Bins passed over without a point add nothing to the output, which also avoids a mean of no
  // values.
  if (my_.count() > 0) {
    X.push_back(mx_.mean());
    Y.push_back(my_.mean());
  }
  mx_.clear();
  my_.clear();
}

void LogBinner::finish() {
  close();
}

LogSampleError LogSample(const std::vector<double>& X, const std::vector<double>& Y, std::int32_t N,
                         std::int32_t P, double stopTime, double deadTime,
                         std::vector<double>& outX, std::vector<double>& outY,
                         std::int32_t& count) {
  outX.assign(1, 0.0);
  outY.assign(1, 0.0);
  count = 0;
  if (P < 1) return LogSampleError::PointsPerDecade;
  N = std::min(Held(X, N), Held(Y, N));
  if (N < 1) return LogSampleError::NotEnoughPoints;
  std::int32_t i0 = 1;
  while (i0 < N && X[at(i0)] < stopTime) ++i0;
  // Also catches a trace that never reaches stopTime, since the search stops at the last point.
  // With N = 12, a start at point 3 leaves 10 points and passes; a start at point 4 is refused.
  if (N - i0 + 1 < 10) return LogSampleError::NotEnoughPoints;
  LogBinner bins(P, stopTime, deadTime);
  if (!bins.start(X[at(i0)], Y[at(i0)])) return LogSampleError::NegativeFirstX;
  for (std::int32_t j = i0 + 1; j <= N; ++j) bins.add(X[at(j)], Y[at(j)]);
  bins.finish();
  outX = std::move(bins.X);
  outY = std::move(bins.Y);
  count = static_cast<std::int32_t>(outX.size()) - 1;
  return LogSampleError::None;
}

StraightLine LineThroughEnds(const std::vector<double>& X, const std::vector<double>& Y,
                             std::int32_t f, std::int32_t l) {
  StraightLine line;
  const double dx = X[at(l)] - X[at(f)];
  // Ends near the largest double: their difference and sum taken by halves.
  if (dx != 0) {
    double slope = (Y[at(l)] - Y[at(f)]) / dx;
    if (!std::isfinite(Y[at(l)] - Y[at(f)])) slope = (Y[at(l)] / 2 - Y[at(f)] / 2) / dx * 2;
    line.Slope = core::ToSingle(slope);
    // Uses the slope already narrowed to single precision, so the offset makes up for that
    // rounding at the first point. The ends (2, 5) and (4, 9) give slope 2 and offset 1.
    line.Offset = core::ToSingle(Y[at(f)] - static_cast<double>(line.Slope) * X[at(f)]);
  } else {
    double mean = (Y[at(f)] + Y[at(l)]) / 2;
    if (!std::isfinite(mean)) mean = Y[at(f)] / 2 + Y[at(l)] / 2;
    line.Offset = core::ToSingle(mean);
  }
  return line;
}

std::optional<std::string> BaselineRangeRefusal(const std::vector<double>& X,
                                                const std::vector<double>& Y, std::int32_t f,
                                                std::int32_t l, const StraightLine& line) {
  if (std::isfinite(line.Slope) && std::isfinite(line.Offset)) return std::nullopt;
  l = std::min(l, std::min(Held(X, l), Held(Y, l)));
  // A line that is not finite because its data are not is no matter of range, so this message is
  // withheld.
  for (std::int32_t i = std::max(f, 1); i <= l; ++i)
    if (!std::isfinite(X[at(i)]) || !std::isfinite(Y[at(i)])) return std::nullopt;
  return std::string("The base line lies beyond the range of single-precision numbers.");
}

double OffsetAtZero(float slope, float typedOffset, double origin) {
  // The typed line is typedOffset + slope (X - origin), so slope 2 and offset 5 typed at origin 3
  // give -1.
  return static_cast<double>(typedOffset) - static_cast<double>(slope) * origin;
}

float NormalizedSquareError(const std::vector<double>& X, const std::vector<double>& Y,
                            std::int32_t f, std::int32_t l, float slope, float offset) {
  l = std::min(l, std::min(Held(X, l), Held(Y, l)));
  if (f < 1 || l < 1 || l - f + 1 <= 0) return -1;
  double lo = Y[at(f)], hi = Y[at(f)], s = 0;
  for (std::int32_t i = f; i <= l; ++i) {
    lo = std::min(lo, Y[at(i)]);
    hi = std::max(hi, Y[at(i)]);
  }
  double spread = hi - lo;
  // Flat data would divide by zero; their residuals are then left unscaled.
  if (spread < 1e-300) spread = 1;
  // Residuals divided by the spread before they are squared: the squares of large data overflow
  // where their normalised error is a plain number. (A spread that itself overflows is split.)
  const double half = std::isfinite(spread) ? 1.0 : 0.5;
  // Each extreme is halved before subtracting, giving half the spread without overflow. The
  // residuals below carry the same factor, so the quotient is unchanged.
  if (half != 1.0) spread = hi * half - lo * half;
  for (std::int32_t i = f; i <= l; ++i) {
    const double r = (Y[at(i)] * half - static_cast<double>(slope) * X[at(i)] * half -
                      static_cast<double>(offset) * half) /
                     spread;
    s += r * r;
  }
  return static_cast<float>(s / (l - f + 1));
}

void ApplyLine(const std::vector<double>& X, std::vector<double>& Y, std::int32_t N,
               const StraightLine& line, int sign) {
  N = std::min(Held(X, N), Held(Y, N));
  for (std::int32_t i = 1; i <= N; ++i)
    Y[at(i)] += sign * (static_cast<double>(line.Slope) * X[at(i)] + line.Offset);
}

BaselineResult SubtractLine(data::PlotSet& set, SubtractedLines& lines, const StraightLine& line) {
  const int k = set.ActiveSlot;
  if (!graph::IsSlotNumber(k)) return BaselineResult::NoActiveSlot;
  // One line per slot at a time: a second would overwrite the stored line, and the undo could no
  // longer restore the first.
  if (lines.Subtracted[at(k)] != 0) return BaselineResult::AlreadySubtracted;
  data::DataSet& s = set.Slot[at(k)];
  ApplyLine(s.X, s.Y, s.PointCount, line, -1);
  MarkChanged(s);
  lines.Subtracted[at(k)] = -1;
  lines.Line[at(k)] = line;
  ++lines.Count;
  return BaselineResult::Done;
}

BaselineResult UndoSubtractLine(data::PlotSet& set, SubtractedLines& lines) {
  const int k = set.ActiveSlot;
  if (!graph::IsSlotNumber(k)) return BaselineResult::NoActiveSlot;
  if (lines.Subtracted[at(k)] == 0) return BaselineResult::NotSubtracted;
  data::DataSet& s = set.Slot[at(k)];
  // Adding back restores Y up to rounding. FileKind is not restored, so the trace still counts as
  // changed.
  ApplyLine(s.X, s.Y, s.PointCount, lines.Line[at(k)], +1);
  lines.Subtracted[at(k)] = 0;
  lines.Count = static_cast<std::int16_t>(std::max(0, lines.Count - 1));
  return BaselineResult::Done;
}

}  // namespace analysis
