/*
 * Cuts curves for a 2-D plot out of the spectra matrix and works out axis limits. In spectrum mode
 * a curve runs along the wavelengths and its band is a range of times; otherwise the two swap. A
 * typed position or a step first becomes a 0-based index on the band's axis, and the extraction
 * then averages the band into the caller's plot set, with a second curve while the average is
 * shown. The functions keep no state between calls.
 */
#include "diodearray/spectra_views.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "data/data3d.h"
#include "diodearray/diode_array_setup.h"
#include "diodearray/diodearray_state.h"

namespace diodearray {
namespace {

std::size_t idx(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// Mean over the band of the matrix values in row or column i.
double bandMean(const data::Data3D& d, std::int32_t first, std::int32_t last, std::int32_t i,
                bool spectrumMode) {
  double sum = 0;
  for (std::int32_t b = first; b <= last; ++b)
    sum += spectrumMode ? d.value(idx(i), idx(b)) : d.value(idx(b), idx(i));
  // Both ends belong to the band, so 3 to 5 divides by 3. Callers must pass last >= first, or the
  // divisor can reach zero.
  return sum / double(last - first + 1);
}

void fillSlot(data::DataSet& slot, const data::Data3D& d, std::int32_t first, std::int32_t last,
              bool spectrumMode) {
  const std::vector<double>& axis = spectrumMode ? d.Wavelengths : d.Times;
  const auto n = static_cast<std::int32_t>(axis.size());
  // Slots are 1-based: element 0 stays 0 and axis point i lands at i + 1.
  slot.X.assign(idx(n) + 1, 0.0);
  slot.Y.assign(idx(n) + 1, 0.0);
  slot.PointCount = n;
  for (std::int32_t i = 0; i < n; ++i) {
    slot.X[idx(i) + 1] = axis[idx(i)];
    slot.Y[idx(i) + 1] = bandMean(d, first, last, i, spectrumMode);
  }
}

void fillHeader(data::DataSet& slot, const std::string& xUnit, const std::string& yUnit,
                const std::string& comment) {
  data::DataSetHeader& h = slot.Header;
  h.XUnit = xUnit;
  h.YUnit = yUnit;
  h.Comment = comment;
  h.Decimation = 0;
  // Reads the points, so the slot must be filled before its header; an empty slot gets 0 for both
  // ends.
  h.FirstX = slot.PointCount > 0 ? static_cast<float>(slot.X[1]) : 0.0f;
  h.LastX = slot.PointCount > 0 ? static_cast<float>(slot.X[idx(slot.PointCount)]) : 0.0f;
  h.PointCount = slot.PointCount;
  h.FileKind = 0;
  h.FromMultiY = 0;
  h.XAscending = -1;
}

}  // namespace

// Returns -1 when the axis is empty or the number is refused.
std::int32_t SliceIndexForText(const std::string& text, bool spectrumMode, const data::Data3D& set,
                               float shown, core::TypedSingles& narrow) {
  const std::vector<double>& axis = spectrumMode ? set.Times : set.Wavelengths;
  if (axis.empty()) return -1;
  // Text that is only the rounded display of the shown position keeps the full value, so leaving
  // the field untouched does not shift the slice.
  const bool unchanged = text == core::FormatSignificant(shown, 4, false) ||
                         text == core::FormatSignificant(shown, 3, false);
  float v = unchanged ? shown : narrow(ReadTypedNumber(text), "the slice position", text);
  if (narrow.refused()) return -1;
  // Positions outside the axis go to its nearer end: 700 on an axis of 400 to 600 becomes 600.
  // This relies on an ascending axis.
  const float lo = static_cast<float>(axis.front());
  const float hi = static_cast<float>(axis.back());
  if (!(v >= lo)) v = lo;  // also text that reads as NaN
  if (hi < v) v = hi;
  const std::int32_t i = spectrumMode ? data::FindTimeIndex(axis, v, false)
                                      : data::FindWavelengthIndex(axis, v, false);
  return std::clamp<std::int32_t>(i, 0, static_cast<std::int32_t>(axis.size()) - 1);
}

// -1 means the slice is already at that end. A step that would overshoot stops at the end: k = 8,
// last = 10, step = 5 gives 10.
std::int32_t StepSliceIndex(std::int32_t k, std::int32_t last, int step) {
  if (step < 0) {
    if (k <= 0) return -1;
    return std::max(k + step, 0);
  }
  if (k >= last) return -1;
  return std::min(k + step, last);
}

bool ExtractSliceData(const DiodeArraySpectra& s, std::int32_t first, std::int32_t last,
                      bool spectrumMode, data::PlotSet& set) {
  const data::Data3D& d = s.Spectra;
  const auto bandSize =
      static_cast<std::int32_t>(spectrumMode ? d.timeCount() : d.wavelengthCount());
  // Checked before anything is written, so a refusal leaves the plot set as it was.
  if (!d.isConsistent() || first < 0 || last < first || last >= bandSize) return false;
  const std::string xUnit = spectrumMode ? "nm" : "s";
  set.XUnit = xUnit;
  data::DataSet& slot1 = set.Slot[1];
  fillSlot(slot1, d, first, last, spectrumMode);
  // The comment text names only the band's first position, even when several are averaged.
  const double at = spectrumMode ? d.Times[idx(first)] : d.Wavelengths[idx(first)];
  const std::string comment =
      spectrumMode
          ? "Diode array time slice : time = " + core::FormatSignificant(at, 4, false) + " s"
          : "Diode array wave slice : wavelength = " + core::FormatSignificant(at, 4, false) +
                " nm";
  slot1.FileName = spectrumMode ? "TimeSlice" : "Spectrum";
  fillHeader(slot1, xUnit, set.YUnit, comment);

  // Slot 5 is written only while the average is shown; otherwise it keeps what it held.
  if (s.AverageShown == -1) {
    data::DataSet& slot5 = set.Slot[5];
    const data::Data3D& a = s.Average;
    const auto avgBand =
        static_cast<std::int32_t>(spectrumMode ? a.timeCount() : a.wavelengthCount());
    if (a.isConsistent() && avgBand > 0) {
      // The average can have a shorter band axis than the spectra. With 10 entries, a band of 8 to
      // 12 becomes 8 to 9; limiting the first index beforehand keeps the clamp's bounds in order.
      const std::int32_t f = std::min(first, avgBand - 1);
      const std::int32_t l = std::clamp(last, f, avgBand - 1);
      fillSlot(slot5, a, f, l, spectrumMode);
    } else {
      slot5.X.assign(1, 0.0);
      slot5.Y.assign(1, 0.0);
      slot5.PointCount = 0;
    }
    slot5.FileName = spectrumMode ? "Timesliceavg" : "SpectrumAvg";
    fillHeader(slot5, xUnit, set.YUnit,
               comment + "\r\nAverage from " + std::to_string(s.AverageCount) + " Spectra");
  }
  return true;
}

AxisLimits InitialWavelengthAxis(bool connected, std::int32_t indexStart, std::int32_t pixelsRead) {
  if (!connected || gDad.PixelWavelengths.empty()) return {400, 600};
  // The first pixel after the last one read; the clamping accessor keeps it in the table.
  return {std::floor(PixelWavelength(indexStart)),
          std::floor(PixelWavelength(indexStart + pixelsRead))};
}

AxisLimits FittedTimeAxis(const data::Data3D& set) {
  if (set.Times.empty()) return {0, 1};
  return {set.Times.front(), set.Times.back()};
}

AxisLimits FittedWavelengthAxis(const data::Data3D& set) {
  if (set.Wavelengths.empty()) return {400, 600};
  // Rounds outwards so both end wavelengths lie inside: 350.6 to 799.4 gives 350 to 800.
  return {std::floor(set.Wavelengths.front()), std::floor(set.Wavelengths.back()) + 1};
}

}  // namespace diodearray
