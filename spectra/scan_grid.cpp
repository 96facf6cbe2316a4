/*
 * Builds the wavelength grid of a new scan, opens its plots in a plot set, and places the scan on
 * stored spectra. AddScanSlots checks for room, then OpenSlot has PrepareScanArrays size and fill
 * each new slot. The grid depends on the global scan settings, calibration offset and step, so
 * these must be set before slots are opened. Points are counted from 1 throughout, so arrays hold
 * one element more than the point count and element 0 is unused.
 */
#include "spectra/scan_grid.h"

#include <algorithm>

#include <cfenv>
#include <cmath>
#include <limits>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "spectro/spectro_state.h"

namespace spectra {

namespace {

std::int32_t RoundToInt32(double v) {
  // Clamping comes before the cast because converting an out-of-range double to an integer is
  // undefined. The negated comparison also catches NaN, which becomes the smallest integer.
  const double r = core::RoundHalfEven(v);
  if (!(r >= std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (r > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

bool FitsInt16(double v) {
  // NaN fails both comparisons and so does not fit.
  return v >= std::numeric_limits<std::int16_t>::min() &&
         v <= std::numeric_limits<std::int16_t>::max();
}

std::int16_t ScannedMonochromator() {
  const std::int16_t s = spectro::gScanSettings.ScannigMonochromator;
  // Every setting other than 1 selects index 0, which keeps the index into the per-monochromator
  // arrays at 0 or 1.
  return s == 1 ? 1 : 0;
}

}  // namespace

double DivProtect(double V1, double V2, std::int16_t& BadValue) {
  if (V2 == 0) {
    // The flag is only ever raised here, never cleared, so the caller must zero it before the
    // first of a series of divisions.
    BadValue = -1;
    return V1 == 0 ? 1.0 : 0.0;
  }
  const double r = V1 / V2;
  if (!std::isfinite(r) && std::isfinite(V1) && std::isfinite(V2)) {
    BadValue = -1;  // overflow
    return 0.0;
  }
  return r;
}

void ChartEzInit(std::vector<float>& Y, std::int32_t& numpts) {
  if (numpts < 0) numpts = 0;
  if (numpts > 32767) numpts = 32767;
  Y.assign(static_cast<std::size_t>(numpts) + 1, 0.0f);
}

std::int32_t ScanPointCount(float upperEnd, float startWavelength, float offset, float step) {
  const float span = upperEnd - startWavelength + 1.0f + offset;
  std::int32_t count = RoundToInt32(span);
  // Half steps put one extra point between each pair of whole ones: 400 to 700 without offset
  // gives 301 points at step 1 and 2 * 301 - 1 = 601 at step 0.5.
  if (step == 0.5f) count = 2 * count - 1;
  return count < 1 ? 1 : count;
}

bool ScanHoldsNoPoint(const std::vector<double>& Y, std::int32_t Count) {
  // The count is limited to what the array holds, so a negative count or an empty array leaves
  // nothing to check and yields true.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(Count, 0)),
                                              Y.empty() ? 0 : Y.size() - 1);
  if (n >= 1 && Y[1] != 0) return false;
  for (std::size_t i = 2; i <= n; ++i) {
    // The exact comparison works because PrepareScanArrays stores this same literal.
    if (Y[i] != 1E-300) return false;
  }
  return true;
}

void PrepareScanArrays(std::vector<double>& X, std::vector<double>& Y, std::int32_t& Count,
                       data::DataSetHeader& Header, float startWavelength) {
  const std::int16_t s = ScannedMonochromator();
  const auto si = static_cast<std::size_t>(s);
  const float offset = spectro::gCalibrationOffset[si];
  const float step = spectro::gWavelengthStep;
  Count = ScanPointCount(spectro::gScanSettings.UpperEnd[si], startWavelength, offset, step);
  const auto n = static_cast<std::size_t>(Count);
  X.assign(n + 1, 0.0);
  Y.assign(n + 1, 0.0);
  // ScanPointCount returns at least 1, so X[1] and X[n] exist even for a reversed range.
  X[1] = static_cast<double>(startWavelength - offset);
  for (std::size_t i = 2; i <= n; ++i) {
    X[i] = X[i - 1] + static_cast<double>(step);
    Y[i] = 1E-300;
  }
  Header.XStep = step;
  Header.FirstX = static_cast<float>(X[1]);
  Header.LastX = static_cast<float>(X[n]);
  Header.PointCount = Count;
  Header.Decimation = 0;
  Header.FileKind = data::kInNoFile;
  Header.FromMultiY = 0;
  Header.XAscending = -1;
}

int ScanSlotsNeeded(const ScanPlotRequest& request) {
  return request.TracesPerPoint == 2 && request.BaseLineRun == 0 ? 2 : 1;
}

int FreeSlotCount(const data::PlotSet& set) {
  int free = 0;
  for (int k = 1; k <= data::kMaxSlots; ++k) {
    if (set.Slot[static_cast<std::size_t>(k)].isFree()) ++free;
  }
  return free;
}

namespace {

int FirstFreeSlot(const data::PlotSet& set) {
  for (int k = 1; k <= data::kMaxSlots; ++k) {
    if (set.Slot[static_cast<std::size_t>(k)].isFree()) return k;
  }
  return 0;
}

// One new slot on the grid, at the end of the legend.
int OpenSlot(data::PlotSet& set, const ScanPlotRequest& request, const std::string& prefix,
             const std::string& yUnit, const std::function<void(int)>& shown) {
  // AddScanSlots has already made sure that a slot is free; the 0 for "none" must not reach the
  // indexing below.
  const int k = FirstFreeSlot(set);
  data::DataSet& slot = set.Slot[static_cast<std::size_t>(k)];
  PrepareScanArrays(slot.X, slot.Y, slot.PointCount, slot.Header, request.StartWavelength);
  // The count rises first because the legend order is indexed from 1 and the new entry goes at the
  // new count.
  set.PlotCount = static_cast<std::int16_t>(set.PlotCount + 1);
  set.SlotOrder[static_cast<std::size_t>(set.PlotCount)] = static_cast<std::int16_t>(k);
  slot.FileName = prefix + std::to_string(k);
  if (request.SubtractBlank && prefix == "Scan") slot.Header.Comment += " - Blank";
  slot.Header.XUnit = request.XUnit;
  slot.Header.YUnit = yUnit;
  if (shown) shown(k);
  return k;
}

}  // namespace

bool AddScanSlots(data::PlotSet& set, const ScanPlotRequest& request, ScanPlotSlots& out,
                  const std::function<void(int slot)>& shown) {
  const int needed = ScanSlotsNeeded(request);
  // Both limits are tested before anything is changed, so a refusal leaves the set and the output
  // as they were.
  if (FreeSlotCount(set) < needed || set.PlotCount + needed > data::kMaxSlots) return false;
  out = ScanPlotSlots{};
  // No callback is passed down, so that the scan slot is already active when it is called below.
  out.Scan = static_cast<std::int16_t>(OpenSlot(set, request, "Scan", request.YUnit, nullptr));
  set.ActiveSlot = out.Scan;
  if (shown) shown(out.Scan);
  if (needed == 2) {
    out.HV = static_cast<std::int16_t>(OpenSlot(set, request, "HV", "Volt", nullptr));
    // Makes the scan slot active again, whatever the first callback did, before the HV plot is
    // shown.
    set.ActiveSlot = out.Scan;
    if (shown) shown(out.HV);
  }
  return true;
}

bool LocateScanInSpectrum(const data::DataSetHeader& Header, float F, std::int32_t N, float S,
                          std::int16_t& Start, std::int16_t& StepRatio, std::int16_t Descending) {
  if (Header.PointCount < 2 || N < 1 || !(S > 0)) return false;
  const float last = F + S * static_cast<float>(N - 1);
  const float stored = (Header.LastX - Header.FirstX) / static_cast<float>(Header.PointCount - 1);
  // Rejects a descending or zero-width spectrum and NaN, and protects the divisions by the stored
  // step below.
  if (!(stored > 0)) return false;
  if (Header.FirstX > F || Header.LastX < last || stored > S) return false;
  const double ratio = core::RoundHalfEven(static_cast<double>(S / stored));
  double start;
  // With 601 points stored from 300 to 600 nm (step 0.5), a scan of 101 points from 400 nm in
  // steps of 1 has ratio 2. Ascending, it starts at 100 / 0.5 + 1 = 201; descending, at 601 - 100
  // / 0.5 = 401, the index of 500 nm.
  if (Descending == 0) {
    start = core::RoundHalfEven(static_cast<double>((F - Header.FirstX) / stored + 1.0f));
  } else {
    start = core::RoundHalfEven(static_cast<double>(static_cast<float>(Header.PointCount) -
                                                    (Header.LastX - last) / stored));
  }
  // The indexes walk a 16-bit counter: a stored spectrum too long for it is not usable.
  if (!FitsInt16(ratio) || !FitsInt16(start) || start < 1 || start > Header.PointCount) {
    return false;
  }
  StepRatio = static_cast<std::int16_t>(ratio);
  Start = static_cast<std::int16_t>(start);
  return true;
}

void BoundsOfSpectrum(const std::vector<double>& X, std::int32_t count, std::int32_t& first,
                      std::int32_t& last) {
  if (count < 1 || X.size() < 2) {
    first = 0;
    last = 0;
    return;
  }
  first = RoundToInt32(X[1]);
  last = RoundToInt32(X.back());
}

void ScanXRange(float lowerEnd, float upperEnd, std::int16_t xMilli, double& xMin, double& xMax) {
  if (xMilli != 0) {
    std::int16_t bad = 0;
    // Wavenumber falls as wavelength rises, so the ends swap: 400 to 500 nm becomes 20000 to
    // 25000. An end of 0 gives 0, and the flag is not passed on.
    xMin = DivProtect(1e7, upperEnd, bad);
    xMax = DivProtect(1e7, lowerEnd, bad);
  } else {
    xMin = lowerEnd;
    xMax = upperEnd;
  }
}

double StoredValueAt(const std::vector<double>& X, const std::vector<double>& Y, std::int32_t count,
                     double wavelength, std::int16_t xMilli, std::int16_t yMilli) {
  // Both arrays must reach index count, hence a size greater than count.
  if (count < 1 || X.size() <= static_cast<std::size_t>(count) ||
      Y.size() <= static_cast<std::size_t>(count)) {
    return 0;
  }
  double x = wavelength;
  if (xMilli != 0) {
    if (wavelength == 0) return 0;
    x = 1e7 / wavelength;
  }
  double y = core::YAtExactX(x, X, Y, count);
  if (yMilli != 0) y *= 0.001;
  return y;
}

}  // namespace spectra
