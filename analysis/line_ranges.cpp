/*
 * Turns the positions of the vertical lines into index ranges, fitted lines and screen
 * coordinates, as free functions that keep no state between calls. VertLineSet chooses the lines
 * and PlaceVertLines spreads them; RangeBetweenLines takes the active slot's trace and leaves the
 * search to FindIndexRange. The First and Last found there are the kind of bounds LinearRegression
 * takes, and its slope and offset have the form ClipBaselineSegment cuts to the displayed
 * rectangle. Samples are counted from 1 throughout.
 */
#include "analysis/line_ranges.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/trace_arrays.h"
#include "graph/plot_slots.h"

namespace analysis {

std::pair<int, int> VertLineSet(bool diffOpen, const std::string& xUnit) {
  if (diffOpen) return {0, 4};
  if (xUnit == "s" || xUnit == "ms") return {0, 2};
  return {1, 2};
}

void PlaceVertLines(std::array<VertLine, 5>& lines, int first, int last, double xMin, double xMax) {
  first = std::clamp(first, 0, 4);
  last = std::clamp(last, first, 4);
  const double w = (xMax - xMin) / 10;
  for (int i = first; i <= last; ++i) {
    VertLine& line = lines[static_cast<std::size_t>(i)];
    if (i == first) {
      line.X = xMin + w / 3;
      line.EdgeState = 1;
    } else if (i == last) {
      line.X = xMax - w / 3;
      line.EdgeState = 2;
    } else {
      // The line's own index sets its place, not its rank in the set: over 0..10 the set 0..4
      // lands at 0.33, 2, 3, 4 and 9.67.
      line.X = xMin + (i + 1) * w;
      line.EdgeState = 0;
    }
  }
}

std::int16_t EdgeStateAt(double x, const data::AxisRange& range) {
  if (x == range.XMin) return 1;
  if (x == range.XMax) return 2;
  return 0;
}

bool FindIndexRange(std::int32_t& FirstIndex, std::int32_t& LastIndex, float& Step,
                    const std::vector<double>& X, std::int32_t PointCount, const VertLine& LineA,
                    const VertLine& LineB, double& Origin, bool linesOn,
                    const data::AxisRange& range) {
  // Element 0 holds no sample, so the last usable index is one less than the vector's size.
  PointCount = std::min<std::int32_t>(PointCount, static_cast<std::int32_t>(X.size()) - 1);
  if (PointCount < 1) {
    // 1..0 is an empty range: a loop from first to last does nothing.
    FirstIndex = 1;
    LastIndex = 0;
    Step = 0;
    Origin = linesOn ? std::min(LineA.X, LineB.X) : 0;
    return false;
  }
  // The searches below take this step, so it must be found for the whole trace first.
  Step = core::FindConstantStep(X, 1, PointCount);
  double lower = range.XMin, upper = range.XMax;
  Origin = 0;
  if (linesOn) {
    lower = LineB.X < LineA.X ? LineB.X : LineA.X;
    upper = LineB.X < LineA.X ? LineA.X : LineB.X;
    Origin = lower;
  }
  data::NearestIndex(FirstIndex, Step, X, PointCount, lower, "Right");
  data::NearestIndex(LastIndex, Step, X, PointCount, upper, "Left");
  // A lower bound beyond the last sample or an upper one before the first leaves no sample.
  if (X[static_cast<std::size_t>(FirstIndex)] < lower) FirstIndex = PointCount + 1;
  if (X[static_cast<std::size_t>(LastIndex)] > upper) LastIndex = 0;
  // A part of an uneven trace can be even in itself, so its step is taken anew.
  if (!(FirstIndex <= 1 && LastIndex >= PointCount) && LastIndex > FirstIndex)
    Step = core::FindConstantStep(X, FirstIndex, LastIndex);
  return LastIndex > FirstIndex;
}

bool RangeBetweenLines(std::int32_t& FirstIndex, std::int32_t& LastIndex, float& Step,
                       const data::PlotSet& set, const VertLine& LineA, const VertLine& LineB,
                       double& Origin, bool linesOn, const data::AxisRange& range) {
  const int k = set.ActiveSlot;
  if (!graph::IsSlotNumber(k)) return false;
  const data::DataSet& slot = set.Slot[static_cast<std::size_t>(k)];
  return FindIndexRange(FirstIndex, LastIndex, Step, slot.X, slot.PointCount, LineA, LineB, Origin,
                        linesOn, range);
}

bool LinearRegression(const std::vector<double>& X, const std::vector<double>& Y,
                      std::int32_t First, std::int32_t Last, float& Slope, float& Offset) {
  Slope = 0;
  Offset = 0;
  const auto upper = static_cast<std::int32_t>(std::min(X.size(), Y.size())) - 1;
  First = std::max<std::int32_t>(First, 1);
  Last = std::min(Last, upper);
  if (First >= Last) return true;
  // The sums of X and Y divided by xs and ys (1, or their largest values where the plain sums
  // overflow).
  const auto line = [&](double xs, double ys, float& slope, float& offset) {
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (std::int32_t i = First; i <= Last; ++i) {
      const double x = X[static_cast<std::size_t>(i)] / xs, y = Y[static_cast<std::size_t>(i)] / ys;
      sx += x;
      sy += y;
      sxy += x * y;
      sxx += x * x;
    }
    // Widened before the subtraction, so the count cannot overflow an integer.
    const double n = static_cast<double>(Last) - First + 1;
    // Zero when all X are equal. For (1,2), (2,4), (3,6): d = 3 * 14 - 6 * 6 = 6, slope = (3 * 28
    // - 6 * 12) / 6 = 2, offset 0.
    const double d = n * sxx - sx * sx;
    bool ok = true;
    slope = 0;
    if (d != 0 && std::isfinite(d)) {
      slope = core::ToSingle((n * sxy - sx * sy) / d * (ys / xs));
    } else {
      ok = false;
    }
    // Uses the slope already rounded to single, so that the returned pair belongs together; xs /
    // ys takes it back to the divided units.
    offset = core::ToSingle((sy - sx * (static_cast<double>(slope) * (xs / ys))) / n * ys);
    return ok;
  };
  bool ok = line(1, 1, Slope, Offset);
  if (std::isfinite(Slope) && std::isfinite(Offset)) return ok;
  // Values near the largest double overflow the plain sums: the line of the values divided by
  // their largest, scaled back, where that is the line of finite values.
  double xs = 0, ys = 0;
  for (std::int32_t i = First; i <= Last; ++i) {
    xs = std::max(xs, std::fabs(X[static_cast<std::size_t>(i)]));
    ys = std::max(ys, std::fabs(Y[static_cast<std::size_t>(i)]));
  }
  // An infinite value cannot serve as a divisor here; the first result stands.
  if (!std::isfinite(xs) || !std::isfinite(ys)) return ok;
  return line(xs > 0 ? xs : 1, ys > 0 ? ys : 1, Slope, Offset);
}

// Each crossing is written at position c and kept only if c then advances, so a rejected one is
// overwritten by the next. The third element takes the writes made once two are kept. For y = x
// over X 0..10 and Y 2..5, left and right fail and (2,2) and (5,5) remain.
BaselineSegment ClipBaselineSegment(float a, float b, const data::AxisRange& r) {
  double px[3] = {0, 0, 0}, py[3] = {0, 0, 0};
  int c = 0;
  auto inY = [&r](double y) { return r.YMin <= y && y <= r.YMax; };
  auto inX = [&r](double x) { return r.XMin <= x && x <= r.XMax; };
  const double A = a, B = b;
  px[c] = r.XMin;
  py[c] = A * r.XMin + B;
  if (inY(py[c])) ++c;
  px[c] = r.XMax;
  py[c] = A * r.XMax + B;
  if (inY(py[c])) ++c;
  // A level line never crosses bottom or top, and its slope would divide by zero.
  if (a != 0) {
    py[c] = r.YMin;
    px[c] = (r.YMin - B) / A;
    if (inX(px[c]) && c < 2) ++c;
    if (c < 3) {
      py[c] = r.YMax;
      px[c] = (r.YMax - B) / A;
      if (inX(px[c]) && c < 2) ++c;
    }
  }
  BaselineSegment s;
  // Below 2, the points may hold a rejected crossing, so Count must be looked at first.
  s.Count = c;
  s.X1 = px[0];
  s.Y1 = py[0];
  s.X2 = px[1];
  s.Y2 = py[1];
  return s;
}

int VertPanelLeft(double x, double axisMin, double axisMax, int graphLeft, int graphWidth,
                  int panelWidth) {
  const int a = graphLeft + 65;
  const int b = graphLeft + graphWidth - 15;
  const double span = axisMax - axisMin;
  const double ratio = span != 0 ? (b - a) / span : 0;
  double left = (x - axisMin) * ratio + a - panelWidth / 2.0;
  // Written as a negation so that NaN also ends at the left limit.
  if (!(left >= graphLeft + 5)) left = graphLeft + 5;
  // Applied last, so in a very narrow graph this limit wins over the left one.
  if (left > b) left = b;
  return static_cast<int>(std::lround(left));
}

std::int16_t TypedMarkerNumber(double typed, std::int16_t count, bool& clamped) {
  clamped = true;
  if (!(typed >= 1)) return 1;
  if (typed > count) return count;
  clamped = false;
  // Both bounds are whole, so rounding cannot leave 1..count: 2.5 gives 2, 3.5 gives 4.
  return static_cast<std::int16_t>(core::RoundHalfEven(typed));
}

std::optional<std::int16_t> SteppedMarker(std::int16_t selected, std::int16_t count,
                                          int direction) {
  // From 0 the next marker is 1; a selection above count leads nowhere in either direction.
  if (direction == 1) {
    if (selected >= 0 && selected < count) return static_cast<std::int16_t>(selected + 1);
  } else if (selected >= 2 && selected <= count) {
    return static_cast<std::int16_t>(selected - 1);
  }
  return std::nullopt;
}

}  // namespace analysis
