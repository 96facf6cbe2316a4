/*
 * Searches, crops, copies, scales and converts the samples of traces, and works out axis ranges
 * from them. The arrays are 1-based: samples start at element 1 and the last index is the size
 * minus one, so most loops first cut their count to that bound. Searches and range scans stop at
 * the first X past their limit and therefore need X in ascending order, which the conversion
 * between nm and wavenumbers keeps by reversing the samples.
 */
#include "data/trace_arrays.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/app_state.h"
#include "core/program_name.h"
#include "core/numeric.h"
#include "core/vb_text.h"
#include "platform/msgbox.h"

namespace data {
namespace {
// Adds a tenth of the span at both ends, so 2 to 12 becomes 1 to 13. A flat trace has no span and
// takes a tenth of its value instead: 5 becomes 4.5 to 5.5.
void widen(double& min, double& max) {
  double margin = max != min ? 0.1 * (max - min) : 0.1 * std::fabs(max);
  max += margin;
  min -= margin;
}
}  // namespace
namespace {

std::size_t at(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// The upper bound of a 1-based array.
std::int32_t upperBound(const std::vector<double>& a) {
  // An empty array gives -1 and one with element 0 alone gives 0, so a test for less than 1
  // catches both.
  return static_cast<std::int32_t>(a.size()) - 1;
}

std::vector<double>& slotArray(data::PlotSet& set, int k, bool yArray) {
  return yArray ? set.Slot[static_cast<std::size_t>(k)].Y : set.Slot[static_cast<std::size_t>(k)].X;
}

}  // namespace

// Picks by side, not by distance: "Right" gives a sample at or above the value, any other text one
// at or below it, held within 1 to n. With X of 10, 20, 30 and the value 24, "Right" gives 3 and
// otherwise the index is 2.
void NearestIndex(std::int32_t& index, float step, const std::vector<double>& X, std::int32_t n,
                  double value, std::string_view side) {
  if (n > upperBound(X)) n = upperBound(X);
  if (n < 1) {
    index = 1;
    return;
  }
  const bool right = side == "Right";
  if (step != 0) {
    // The step is single precision: its guess can miss by a sample either way (a value lying
    // exactly on a sample would lose it), so the guess is checked against the X values.
    double raw = std::floor((value - X[1]) / step) + 1;
    // The limits are applied while the guess is still a double, since converting one too large for
    // the integer type is undefined.
    std::int32_t i = raw < 1 ? 1 : raw > n ? n : static_cast<std::int32_t>(raw);
    if (right) {
      while (i > 1 && X[at(i - 1)] >= value) --i;
      while (i < n && X[at(i)] < value) ++i;
    } else {
      while (i < n && X[at(i + 1)] <= value) ++i;
      while (i > 1 && X[at(i)] > value) --i;
    }
    index = i;
    return;
  }
  // With values outside the samples settled here, the bisection can rely on the value lying
  // between X[lo] and X[hi].
  if (value < X[1]) {
    index = 1;
    return;
  }
  if (value > X[at(n)]) {
    index = n;
    return;
  }
  std::int32_t lo = 1, hi = n;
  while (hi - lo > 1) {
    // The ends are at least 2 apart, so the middle falls strictly between them however a half is
    // rounded (1 and 4 give 2 or 3), and the loop always advances.
    auto mid = static_cast<std::int32_t>(core::RoundHalfEven((lo + hi) / 2.0));
    if (X[at(mid)] < value)
      lo = mid;
    else if (X[at(mid)] > value)
      hi = mid;
    else
      lo = hi = mid;
  }
  if (X[at(lo)] == value)
    index = lo;
  else if (X[at(hi)] == value)
    index = hi;
  else
    index = right ? hi : lo;
}

void CropTrace(data::DataSet& slot, std::int32_t first, std::int32_t last) {
  const std::int32_t upper = std::min(upperBound(slot.X), upperBound(slot.Y));
  if (first < 1 || last < first || last > upper) return;
  // Read before the samples move, because the shift may overwrite both places.
  slot.Header.FirstX = static_cast<float>(slot.X[at(first)]);
  slot.Header.LastX = static_cast<float>(slot.X[at(last)]);
  // Moving forward is right for overlapping ranges, as no target lies behind its source. Samples 3
  // to 5 go to 1 to 3; the arrays keep their size, and only PointCount tells where the trace now
  // ends.
  for (std::int32_t i = first; i <= last; ++i) {
    slot.X[at(i - first + 1)] = slot.X[at(i)];
    slot.Y[at(i - first + 1)] = slot.Y[at(i)];
  }
  slot.PointCount = last - first + 1;
}

bool NmToWavenumber(std::vector<double>& X, std::vector<double>& Y, std::int32_t n) {
  n = std::min({n, upperBound(X), upperBound(Y)});
  // Testing the first value is enough when X ascends. Written as a negation, the test turns away
  // NaN too.
  if (n < 1 || !(X[1] > 0)) {
    platform::MsgBox(
        "There are negative or null wavelength values, can not convert data into wavenumber "
        "values.",
        platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, core::ProgramCaption());
    return false;
  }
  // The reciprocal reverses the order, so pairs are exchanged from both ends: 400, 500, 800 nm
  // become 12500, 20000, 25000, each Y moving with its X. The same call converts wavenumbers back.
  for (std::int32_t i = 1; i <= n / 2; ++i) {
    std::int32_t j = n - i + 1;
    double xi = X[at(i)];
    X[at(i)] = 1e7 / X[at(j)];
    X[at(j)] = 1e7 / xi;
    std::swap(Y[at(i)], Y[at(j)]);
  }
  // With an odd count the middle sample has no partner; its Y stays in place.
  if (n % 2 == 1) {
    std::int32_t mid = n / 2 + 1;
    X[at(mid)] = 1e7 / X[at(mid)];
  }
  return true;
}

void CopyArrayRange(std::vector<double>& target, const std::vector<double>& source,
                    std::int32_t first, std::int32_t last) {
  const std::int32_t count = std::max<std::int32_t>(0, last - first + 1);
  // The target is wiped before the source is read, so they must be different vectors. Indices
  // outside the source stay 0: samples 2 to 5 of a source of three give two values and two zeros.
  target.assign(at(count) + 1, 0.0);
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t s = first + i;
    if (s >= 1 && s <= upperBound(source)) target[at(i + 1)] = source[at(s)];
  }
}

void CopyXYArrays(std::vector<double>& targetX, std::vector<double>& targetY,
                  std::int32_t& outCount, const std::vector<double>& sourceX,
                  const std::vector<double>& sourceY, std::int32_t n) {
  outCount = n;
  CopyArrayRange(targetX, sourceX, 1, n);
  CopyArrayRange(targetY, sourceY, 1, n);
}

void GetSlotPoints(int k, std::vector<double>& target, const data::PlotSet& set, bool yArray,
                   std::int32_t first, std::int32_t last) {
  if (k < 1 || k > data::kMaxSlots) return;
  const data::DataSet& s = set.Slot[static_cast<std::size_t>(k)];
  CopyArrayRange(target, yArray ? s.Y : s.X, first, last);
}

void PutSlotPoints(int k, data::PlotSet& set, bool yArray, const std::vector<double>& source,
                   std::int32_t n) {
  if (k < 1 || k > data::kMaxSlots) return;
  // The count is set whichever array is written, so X and Y must both be put with the same n.
  set.Slot[static_cast<std::size_t>(k)].PointCount = n;
  CopyArrayRange(slotArray(set, k, yArray), source, 1, n);
}

void GetSlotPointXY(std::int32_t& index, int k, double& x, double& y, const data::PlotSet& set) {
  if (k < 1 || k > data::kMaxSlots) return;
  const data::DataSet& s = set.Slot[static_cast<std::size_t>(k)];
  const std::int32_t count = std::min({s.PointCount, upperBound(s.X), upperBound(s.Y)});
  if (count <= 0) return;
  // The caller's index is corrected as well: 12 in a trace of 10 samples becomes 10. An empty slot
  // returns earlier and changes nothing.
  if (index > count) index = count;
  if (index <= 0) index = 1;
  x = s.X[at(index)];
  y = s.Y[at(index)];
}

std::int16_t FindSlotPosition(int k, const std::array<std::int16_t, data::kMaxSlots + 1>& order) {
  for (std::int16_t i = 1; i <= data::kMaxSlots; ++i) {
    if (order[static_cast<std::size_t>(i)] == k) return i;
  }
  return 0;
}

// Walks down from p to the start of the run of positive values that ends there: -1, 0, 2, 3 with p
// = 4 gives 3. When X[p] is not positive itself, p comes back.
std::int32_t PositiveTailStart(const std::vector<double>& X, std::int32_t p) {
  if (p < 1 || p > upperBound(X)) return p;
  std::int32_t b = p;
  while (X[at(b)] > 0 && b > 1) --b;
  if (!(X[at(b)] > 0) && b != p) return b + 1;
  return b;
}

void ArrayMinMax(const std::vector<double>& a, std::int32_t n, double& min, double& max) {
  if (a.size() < 2) return;
  min = max = a[1];
  n = std::min(n, upperBound(a));
  for (std::int32_t i = 2; i <= n; ++i) {
    if (a[at(i)] < min)
      min = a[at(i)];
    else if (a[at(i)] > max)
      max = a[at(i)];
  }
}

bool FindIndexRangeInView(std::int32_t& first, std::int32_t& last, const std::vector<float>& X,
                          std::int32_t count, const data::AxisRange& limits, std::int16_t milli) {
  count = std::min(count, static_cast<std::int32_t>(X.size()) - 1);
  if (count < 1) return false;
  const double f = milli ? 1000.0 : 1.0;
  std::int32_t i = 1;
  while (i < count && X[at(i)] * f < limits.XMin) ++i;
  if (X[at(i)] * f < limits.XMin) return false;
  // Already written if the upper limit then fails, so use the results only on true. A view between
  // two neighbouring samples returns true with last one below first.
  first = i;
  std::int32_t j = count;
  while (X[at(j)] * f > limits.XMax && j > 1) --j;
  if (X[at(j)] * f > limits.XMax) return false;
  last = j;
  return true;
}

void YExtremesInXRange(const std::vector<double>& X, const std::vector<double>& Y,
                       std::int32_t count, double xMin, double xMax, double& min, double& max) {
  count = std::min({count, upperBound(X), upperBound(Y)});
  if (count < 1) return;
  // The starting sample always counts: the first one at or above xMin, or the last sample when
  // there is none.
  std::int32_t i = 1;
  while (i < count && X[at(i)] < xMin) ++i;
  min = max = Y[at(i)];
  // The last sample counts like any other: an autoscale must show every point in the range.
  for (++i; i <= count && !(X[at(i)] > xMax); ++i) {
    if (Y[at(i)] < min)
      min = Y[at(i)];
    else if (Y[at(i)] > max)
      max = Y[at(i)];
  }
}

void ScaleArray(std::vector<double>& a, double factor, std::int32_t n) {
  if (factor == 1) return;
  n = std::min(n, upperBound(a));
  for (std::int32_t i = 1; i <= n; ++i) a[at(i)] *= factor;
}

void ScaleSlotArray(int k, double factor, data::PlotSet& set, bool yArray) {
  if (k < 1 || k > data::kMaxSlots) return;
  ScaleArray(slotArray(set, k, yArray), factor, set.Slot[static_cast<std::size_t>(k)].PointCount);
}

void FillArrayTail(std::vector<double>& a, std::int32_t k) {
  // A k of 0 or less spreads element 0 over the whole array; otherwise sample k is repeated to the
  // end.
  std::int32_t i = std::max<std::int32_t>(k, 0);
  if (i >= upperBound(a)) return;
  for (std::int32_t j = i + 1; j <= upperBound(a); ++j) a[at(j)] = a[at(i)];
}

void RangeToStandardUnits(data::AxisRange& range, std::string_view unitX, std::int16_t milliX,
                          std::int16_t milliY) {
  if (milliX) {
    if (unitX != "nm") {
      range.XMin *= 0.001;
      range.XMax *= 0.001;
    } else {
      std::int16_t flag = 0;
      // Both ends are worked out before either is stored, and they change places: 10000 to 25000
      // becomes 400 to 1000.
      double newMin = core::SafeDivide(1e7, range.XMax, flag);
      double newMax = core::SafeDivide(1e7, range.XMin, flag);
      range.XMin = newMin;
      range.XMax = newMax;
    }
  }
  if (milliY) {
    range.YMin *= 0.001;
    range.YMax *= 0.001;
  }
}

bool ConvertTraceUnits(std::vector<double>& X, std::vector<double>& Y, std::int32_t n,
                       std::string_view unitX, std::int16_t convertX, std::int16_t convertY,
                       std::string_view direction) {
  const double factor = direction == "Graph Units" ? 1000.0 : 0.001;
  bool ok = true;
  if (convertX) {
    if (unitX != "nm")
      ScaleArray(X, factor, n);
    else
      ok = NmToWavenumber(X, Y, n);
  }
  if (convertY) ScaleArray(Y, factor, n);
  return ok;
}

void YRangeWithMargin(const std::vector<double>& X, const std::vector<double>& Y, std::int32_t n,
                      double xMin, double xMax, double& min, double& max) {
  // Without samples min and max keep the caller's values and are still widened, so set them
  // beforehand.
  YExtremesInXRange(X, Y, n, xMin, xMax, min, max);
  widen(min, max);
}

void WholeYRangeWithMargin(const std::vector<double>& Y, std::int32_t n, double& min, double& max) {
  ArrayMinMax(Y, n, min, max);
  widen(min, max);
}

void RangeToDisplayUnits(double min, double max, double& outMin, double& outMax,
                         std::string_view unitX, std::int16_t display) {
  outMin = min;
  outMax = max;
  if (!display) return;
  // For "s" and "nm" this undoes the X part of RangeToStandardUnits(). The inputs are copies, so
  // the outputs may be the very variables passed in.
  if (unitX == "s") {
    outMin = min * 1000;
    outMax = max * 1000;
  } else {
    std::int16_t flag = 0;
    outMin = core::SafeDivide(1e7, max, flag);
    outMax = core::SafeDivide(1e7, min, flag);
  }
}

}  // namespace data
