/*
 * Cuts spectra and kinetic traces out of a wavelength-by-time matrix, finds and steps the position
 * of a cut, and subtracts a base line or one slice from the matrix in place. The matrix and its
 * axes count from 0 while the traces built from them count from 1, so the loops shift by one
 * between the two. Typed values pass through clampToAxis and axisIndex, and clampIndex bounds the
 * index before it is used. For the multi-plot selection, PrepareExtractChoice fits the kept choice
 * to the axes, and ExtractSlices takes indexes of the kind SelectionIndex returns.
 */
#include "analysis/data3d_slices.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "analysis/line_ranges.h"
#include "core/numeric.h"

namespace analysis {

namespace {

// An empty axis also gives 0, which is no valid element there, so callers must rule that case out
// before reading.
std::int32_t clampIndex(std::int32_t i, std::size_t count) {
  if (count == 0) return 0;
  return std::clamp<std::int32_t>(i, 0, static_cast<std::int32_t>(count) - 1);
}

// The first value is taken as the smallest and the last as the largest, so the axis has to ascend.
float clampToAxis(const std::vector<double>& axis, float v) {
  if (axis.empty()) return v;
  if (v < static_cast<float>(axis.front())) return static_cast<float>(axis.front());
  if (v > static_cast<float>(axis.back())) return static_cast<float>(axis.back());
  return v;
}

// exact picks the side for a value between two points: callers count on false for the point at or
// below v and true for the one at or above it.
std::int32_t axisIndex(const std::vector<double>& axis, float v, bool kinetic, bool exact) {
  return kinetic ? data::FindWavelengthIndex(axis, v, exact) : data::FindTimeIndex(axis, v, exact);
}

const char* const kCrLf = "\r\n";

}  // namespace

data::DataSet BuildSliceTrace(const data::Data3D& set, std::int32_t first, std::int32_t last,
                              bool spectrum, const std::string& yUnit) {
  data::DataSet d;
  const std::size_t nW = set.wavelengthCount(), nT = set.timeCount();
  if (!set.isConsistent()) return d;
  const std::size_t along = spectrum ? nT : nW;
  first = clampIndex(first, along);
  // last is never below first, so width is at least 1 and the mean has no division by zero. On an
  // axis of 5, the range 3..9 becomes 3..4 with width 2.
  last = std::max(first, clampIndex(last, along));
  const double width = last - first + 1;
  const std::size_t n = spectrum ? nW : nT;
  d.X.assign(n + 1, 0.0);
  d.Y.assign(n + 1, 0.0);
  for (std::size_t i = 1; i <= n; ++i) {
    double sum = 0;
    for (std::int32_t a = first; a <= last; ++a) {
      sum += spectrum ? set.value(i - 1, static_cast<std::size_t>(a))
                      : set.value(static_cast<std::size_t>(a), i - 1);
    }
    d.X[i] = spectrum ? set.Wavelengths[i - 1] : set.Times[i - 1];
    d.Y[i] = sum / width;
  }
  d.PointCount = static_cast<std::int32_t>(n);
  data::DataSetHeader& h = d.Header;
  if (spectrum) {
    // The text names the first slice of the range, also when several are averaged.
    h.Comment = set.Header.Comment + kCrLf + "Time slice at " +
                core::FormatSignificant(set.Times[static_cast<std::size_t>(first)], 4, false) +
                " s";
    h.XUnit = "nm";
    d.FileName = "TimeSlice";
  } else {
    h.Comment =
        set.Header.Comment + kCrLf + "Wave slice at " +
        core::FormatSignificant(set.Wavelengths[static_cast<std::size_t>(first)], 4, false) + " nm";
    h.XUnit = "s";
    d.FileName = "Spectrum";
  }
  h.YUnit = yUnit;
  h.FromMultiY = 0;
  h.Decimation = 0;
  h.FirstX = static_cast<float>(d.X[1]);
  h.LastX = static_cast<float>(d.X[n]);
  h.FileKind = data::kInNoFile;
  h.PointCount = d.PointCount;
  h.XAscending = -1;
  h.SfTitle = set.Header.SfTitle;
  h.SfSequence = set.Header.SfSequence;
  h.SfConfig = set.Header.SfConfig;
  return d;
}

std::int32_t SliceIndexAt(const data::Data3D& set, float typed, bool kinetic) {
  const std::vector<double>& axis = kinetic ? set.Wavelengths : set.Times;
  if (axis.empty()) return 0;
  return clampIndex(axisIndex(axis, clampToAxis(axis, typed), kinetic, false), axis.size());
}

std::string SlicePositionText(float position, int digits) {
  return core::FormatSignificant(position, digits, true);
}

// The comparison is made on text, so an untouched box gives back the full value: a slice at
// 123.456 shown as 123.5 returns 123.456. Four and three digits are both tried because the window
// writes the position either way.
float SlicePositionOfText(std::string_view text, float kept, core::TypedSingles& narrow) {
  for (const int digits : {4, 3})
    if (text == SlicePositionText(kept, digits)) return kept;
  return narrow(core::TextToNumber(text), kSlicePositionBox, text);
}

// On an axis of 10 values, index 7 with step 10 lands on 9, while a further step up from 9 gives
// none. An empty axis makes last -1, and from index 0 both directions are then turned away before
// the clamp.
std::optional<std::int32_t> SteppedSliceIndex(std::int32_t index, std::int32_t count, int step) {
  const std::int32_t last = count - 1;
  if (step < 0 && index <= 0) return std::nullopt;
  if (step > 0 && index >= last) return std::nullopt;
  if (step == 0) return std::nullopt;
  return std::clamp(index + step, 0, last);
}

void SubtractGlobalBaseline(data::Data3D& set, std::int32_t first, std::int32_t last) {
  if (!set.isConsistent()) return;
  const std::size_t nT = set.timeCount();
  // Both arrays follow the 1-based layout of traces, which is also how first and last count. T
  // serves all wavelengths; K is refilled for each.
  std::vector<double> T(nT + 1, 0.0), K(nT + 1, 0.0);
  for (std::size_t t = 0; t < nT; ++t) T[t + 1] = set.Times[t];
  first = std::max<std::int32_t>(first, 1);
  last = std::min<std::int32_t>(last, static_cast<std::int32_t>(nT));
  for (std::size_t w = 0; w < set.wavelengthCount(); ++w) {
    for (std::size_t t = 0; t < nT; ++t) K[t + 1] = set.value(w, t);
    float slope = 0, offset = 0;
    // When the range is too short, slope and offset stay 0 and the loop below writes the values
    // back unchanged.
    if (last > first) LinearRegression(T, K, first, last, slope, offset);
    for (std::size_t t = 0; t < nT; ++t) {
      set.value(w, t) =
          K[t + 1] - (static_cast<double>(slope) * set.Times[t] + static_cast<double>(offset));
    }
  }
}

void SubtractSlice(data::Data3D& set, bool kinetic, std::int32_t r) {
  if (!set.isConsistent() || r < 0) return;
  const std::size_t nW = set.wavelengthCount(), nT = set.timeCount();
  const auto ru = static_cast<std::size_t>(r);
  if (kinetic) {
    if (ru >= nW) return;
    for (std::size_t w = 0; w < nW; ++w) {
      // The reference row must stay intact until the others are done: zeroed early, it would
      // subtract nothing. Rows holding 5 and 7 with the first as reference end as 0 and 2.
      if (w == ru) continue;
      for (std::size_t t = 0; t < nT; ++t) set.value(w, t) -= set.value(ru, t);
    }
    for (std::size_t t = 0; t < nT; ++t) set.value(ru, t) = 0;
  } else {
    if (ru >= nT) return;
    for (std::size_t t = 0; t < nT; ++t) {
      if (t == ru) continue;
      for (std::size_t w = 0; w < nW; ++w) set.value(w, t) -= set.value(w, ru);
    }
    for (std::size_t w = 0; w < nW; ++w) set.value(w, ru) = 0;
  }
}

// Ties go to the even digit: with 0 decimals, 2.5 gives "2" and 3.5 gives "4".
std::string RoundedNumberText(double x, int decimals) {
  const double scale = std::pow(10.0, decimals);
  double r = std::nearbyint(x * scale) / scale;  // the default rounding mode: ties to even
  if (r == 0) r = 0;                             // no "-0"
  // The largest double has 309 digits before the point, so 400 characters leave room for it with
  // its sign.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

void ExtractSlices(const data::Data3D& set, bool kinetics, int count,
                   const std::array<std::int16_t, 11>& waveIndex,
                   const std::array<std::int16_t, 11>& timeIndex, data::PlotSet& out) {
  out = data::PlotSet{};
  if (!set.isConsistent()) return;
  count = std::clamp(count, 0, data::kMaxSlots);
  const std::size_t nW = set.wavelengthCount(), nT = set.timeCount();
  for (int i = 1; i <= count; ++i) {
    data::DataSet& d = out.Slot[static_cast<std::size_t>(i)];
    const std::size_t n = kinetics ? nT : nW;
    d.X.assign(n + 1, 0.0);
    d.Y.assign(n + 1, 0.0);
    // The whole header is copied first, and the fields that differ for a slice are overwritten
    // below; the order matters.
    d.Header = set.Header;
    if (kinetics) {
      const auto a =
          static_cast<std::size_t>(clampIndex(waveIndex[static_cast<std::size_t>(i)], nW));
      for (std::size_t j = 1; j <= n; ++j) {
        d.X[j] = set.Times[j - 1];
        d.Y[j] = set.value(a, j - 1);
      }
      const std::string at = RoundedNumberText(set.Wavelengths[a], 0);
      d.FileName = "kinetics " + at;
      d.Header.Comment = set.Header.Comment + kCrLf + "Kinetics at " + at + "nm";
    } else {
      const auto b =
          static_cast<std::size_t>(clampIndex(timeIndex[static_cast<std::size_t>(i)], nT));
      for (std::size_t j = 1; j <= n; ++j) {
        d.X[j] = set.Wavelengths[j - 1];
        d.Y[j] = set.value(j - 1, b);
      }
      // The name keeps six decimals and the comment four: a time of 0.1234567 gives "spectrum
      // 0.123457" and "Spectrum at 0.1235s".
      d.FileName = "spectrum " + RoundedNumberText(set.Times[b], 6);
      d.Header.Comment =
          set.Header.Comment + kCrLf + "Spectrum at " + RoundedNumberText(set.Times[b], 4) + "s";
      // A kinetic trace keeps the X unit copied from the data set, but a spectrum runs along
      // wavelengths and needs its own.
      d.Header.XUnit = "nm";
    }
    d.PointCount = static_cast<std::int32_t>(n);
    d.Header.FirstX = static_cast<float>(d.X[1]);
    d.Header.LastX = static_cast<float>(d.X[n]);
    d.Header.PointCount = d.PointCount;
    d.Header.FileKind = data::kInNoFile;
    d.Header.XAscending = -1;
    d.Header.Decimation = 0;
    out.SlotOrder[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
  }
  out.PlotCount = static_cast<std::int16_t>(count);
}

void PrepareExtractChoice(ExtractChoice& c, const std::vector<double>& waves,
                          const std::vector<double>& times) {
  if (c.Count < 1) c.Count = 10;
  // Both wavelength limits are replaced together, and only if the axis starts above the kept lower
  // one. With limits at 0, an axis of 300..700 sets 300 and 700; a later axis of 250..800 leaves
  // them as they are.
  if (!waves.empty() && static_cast<float>(waves.front()) > c.FromWave) {
    c.FromWave = static_cast<float>(waves.front());
    c.ToWave = static_cast<float>(waves.back());
  }
  if (!times.empty() && static_cast<float>(times.front()) > c.FromTime)
    c.FromTime = static_cast<float>(times.front());
  // A ToTime of 0 counts as not yet chosen; another value is kept for the next data set.
  if (!times.empty() && c.ToTime == 0) c.ToTime = static_cast<float>(times.back());
  // The sizes are unsigned, so the minimum of 1 keeps an empty axis from wrapping round and gives
  // a last index of 0.
  const auto lastW = static_cast<std::int16_t>(std::max<std::size_t>(waves.size(), 1) - 1);
  const auto lastT = static_cast<std::int16_t>(std::max<std::size_t>(times.size(), 1) - 1);
  for (int i = 1; i <= 10; ++i) {
    c.WaveIndex[static_cast<std::size_t>(i)] =
        std::clamp<std::int16_t>(c.WaveIndex[static_cast<std::size_t>(i)], 0, lastW);
    c.TimeIndex[static_cast<std::size_t>(i)] =
        std::clamp<std::int16_t>(c.TimeIndex[static_cast<std::size_t>(i)], 0, lastT);
  }
}

std::vector<float> SpreadSelection(float from, float to, int n, bool linear) {
  std::vector<float> v(static_cast<std::size_t>(std::max(n, 0)) + 1, 0.0f);
  if (n < 1) return v;
  v[1] = from;
  // Written after v[1], so a single box holds `to`.
  v[static_cast<std::size_t>(n)] = to;
  for (int k = 1; k <= n - 2; ++k) {
    const float r = static_cast<float>(k) / static_cast<float>(n - 1);
    // The logarithmic factor starts at 0 and would reach only 0.9 at r = 1, which is why the last
    // box is set directly. From 0 to 100 in three boxes, the middle one is 50 when linear and
    // about 21.6 when logarithmic.
    const double factor = linear ? r : std::pow(10.0, r) / 10.0 - 0.1;
    v[static_cast<std::size_t>(k + 1)] = static_cast<float>(from + (to - from) * factor);
  }
  return v;
}

std::optional<std::string> CheckSelectionLimits(float from, float to, bool kinetics,
                                                const std::vector<double>& waves,
                                                const std::vector<double>& times) {
  // Written as a negation so that a limit that is not a number is refused too.
  if (!(to > from)) return std::string("Incorrect values.");
  // One limit is tested for each kind, the lower for kinetic traces and the upper for spectra. An
  // empty axis is refused with the same message.
  if (kinetics) {
    if (waves.empty() || from < static_cast<float>(waves.front()) ||
        from > static_cast<float>(waves.back()))
      return std::string("Lower limit out of data bounds.");
  } else {
    if (times.empty() || to < static_cast<float>(times.front()) ||
        to > static_cast<float>(times.back()))
      return std::string("Upper limit out of data bounds.");
  }
  return std::nullopt;
}

// On an axis of 10, 20, 30, the value 20 steps down to 10 and up to 30; stepping down from 10 or
// up from 30 gives none, so the caller can leave the box alone.
std::optional<double> SteppedSelection(const std::vector<double>& axis, float value, int direction,
                                       bool kinetics) {
  if (axis.empty()) return std::nullopt;
  if (direction < 0) {
    const std::int32_t c = axisIndex(axis, value, kinetics, false);
    if (c <= 0) return std::nullopt;
    return axis[static_cast<std::size_t>(c - 1)];
  }
  const std::int32_t c = axisIndex(axis, value, kinetics, true);
  if (c >= static_cast<std::int32_t>(axis.size()) - 1) return std::nullopt;
  return axis[static_cast<std::size_t>(c + 1)];
}

std::int16_t SelectionIndex(const std::vector<double>& axis, float value, bool kinetics) {
  if (axis.empty()) return 0;
  // The value is clamped before the lookup and the index after it: the last axis value rounded to
  // single precision can lie slightly above the double, leaving no point at or above it.
  return static_cast<std::int16_t>(
      clampIndex(axisIndex(axis, clampToAxis(axis, value), kinetics, true), axis.size()));
}

}  // namespace analysis
