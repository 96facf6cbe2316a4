/*
 * Works out the analysis commands that need two traces, and the shift of one trace, on the plot
 * data. A two-trace command asks TracePair for its slots, tells the traces apart by their unit
 * strings and compares their ranges and point counts before it uses them. A refusal comes back as
 * message text and an empty optional means the command may go on or is done. The checks stand
 * before the first write, so a refused command leaves its data as they were. Points are counted
 * from 1, and element 0 of the arrays is left alone.
 */
#include "analysis/trace_specials.h"

#include <algorithm>
#include <cmath>

#include "analysis/trace_processing.h"
#include "core/numeric.h"
#include "data/binary_trace.h"

namespace analysis {

namespace {

bool IsSlot(int k) {
  return k >= 1 && k <= data::kMaxSlots;
}

// With element 0 unused, arrays of 101 elements hold points 1 to 100, so a PointCount of 500 over
// them gives 100. Empty arrays make size -1, and the inner max keeps the upper bound of the clamp
// from falling below its lower bound.
std::int32_t Held(const data::DataSet& d) {
  const auto size = static_cast<std::int32_t>(std::min(d.X.size(), d.Y.size())) - 1;
  return std::clamp(d.PointCount, 0, std::max(size, 0));
}

}  // namespace

std::optional<std::pair<int, int>> TracePair(const data::PlotSet& set) {
  // In a window of two plots the active and second slots are not consulted, and a bad slot number
  // in SlotOrder gives no pair instead of falling back on them.
  if (set.PlotCount == 2) {
    const int a = set.SlotOrder[1], b = set.SlotOrder[2];
    if (IsSlot(a) && IsSlot(b)) return std::make_pair(a, b);
    return std::nullopt;
  }
  if (IsSlot(set.ActiveSlot) && IsSlot(set.SecondSlot) && set.ActiveSlot != set.SecondSlot)
    return std::make_pair(static_cast<int>(set.ActiveSlot), static_cast<int>(set.SecondSlot));
  return std::nullopt;
}

std::optional<std::string> InvertAnisotropy(data::PlotSet& set, int mode) {
  const auto pair = TracePair(set);
  if (!pair) return std::string("You must select two files for anisotropy.");
  data::DataSet& A = set.Slot[static_cast<std::size_t>(pair->first)];
  data::DataSet& B = set.Slot[static_cast<std::size_t>(pair->second)];
  if (A.Header.XUnit != "s" || B.Header.XUnit != "s")
    return std::string("X Axis unit is not a time axis.");
  const std::string& ua = A.Header.YUnit;
  const std::string& ub = B.Header.YUnit;
  data::DataSet* r = nullptr;  // anisotropy or Vh
  data::DataSet* f = nullptr;  // fluorescence or Vv
  bool toPolarised = false;
  if (ua == "Anisotropy" && ub == "Fluorescence (Volt)") {
    // r and f follow the units, not the slot order, so the loop works the same whichever trace was
    // loaded first.
    r = &A, f = &B, toPolarised = true;
  } else if (ua == "Fluorescence (Volt)" && ub == "Anisotropy") {
    r = &B, f = &A, toPolarised = true;
  } else if (ua == "Anisotropy (Vh)" && ub == "Anisotropy (Vv)") {
    r = &A, f = &B;
  } else if (ua == "Anisotropy (Vv)" && ub == "Anisotropy (Vh)") {
    r = &B, f = &A;
  } else {
    return std::string("No anisotropy measurement available");
  }
  // The loop pairs the points by index, so both traces must span the same x range and have equal
  // counts.
  if (std::fabs(B.Header.FirstX - A.Header.FirstX) > 1e-6f ||
      std::fabs(B.Header.LastX - A.Header.LastX) > 1e-6f || A.PointCount != B.PointCount)
    return std::string("Impossible with different data sets.");
  const double g = mode == 2 ? 2.0 : 0.5;
  const double h = 1 + g;
  const std::int32_t n = std::min(Held(A), Held(B));
  for (std::int32_t i = 1; i <= n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    if (toPolarised) {
      // Both old values are read before either is overwritten, since each result needs both. With
      // g = 0.5, r = 0.4 and f = 3, Vv is 3 * 1.2 / 1.5 = 2.4 and Vh is 3 * 0.6 / 1.5 = 1.2. The
      // other branch leads back: 1.2 / 3 = 0.4 and 2.4 + 0.6 = 3.
      const double rv = r->Y[u], fv = f->Y[u];
      f->Y[u] = fv * (1 + g * rv) / h;  // Vv
      r->Y[u] = fv * (1 - rv) / h;      // Vh
    } else {
      const double vh = r->Y[u], vv = f->Y[u];
      std::int16_t flag = 0;
      r->Y[u] = core::SafeDivide(vv - vh, vv + g * vh, flag);
      f->Y[u] = vv + g * vh;
    }
  }
  // The new units make the next call go the other way. ua and ub refer to these same strings, so
  // they no longer tell the old units from here on.
  if (toPolarised) {
    r->Header.YUnit = "Anisotropy (Vh)";
    f->Header.YUnit = "Anisotropy (Vv)";
  } else {
    r->Header.YUnit = "Anisotropy";
    f->Header.YUnit = "Fluorescence (Volt)";
  }
  return std::nullopt;
}

std::optional<std::string> FindThermalPair(const data::PlotSet& set, ThermalPair& pair) {
  const auto p = TracePair(set);
  if (!p) return std::string("You must select two files for thermal analysis.");
  const data::DataSet& A = set.Slot[static_cast<std::size_t>(p->first)];
  const data::DataSet& B = set.Slot[static_cast<std::size_t>(p->second)];
  if (A.Header.XUnit != "s" || B.Header.XUnit != "s")
    return std::string("X Axis unit is not a time axis.");
  // The degree sign is the single byte B0. The literal is split because C is a hex digit and would
  // otherwise be read as part of the escape.
  const std::string degrees =
      "\xB0"
      "C";
  ThermalPair found;
  // When both traces are in degrees, the first of the pair is taken as the temperature.
  if (A.Header.YUnit == degrees) {
    found = {p->first, p->second};
  } else if (B.Header.YUnit == degrees) {
    found = {p->second, p->first};
  } else {
    return std::string("No thermal measure available");
  }
  const data::DataSet& T = set.Slot[static_cast<std::size_t>(found.Temperature)];
  const data::DataSet& S = set.Slot[static_cast<std::size_t>(found.Signal)];
  if (T.PointCount != S.PointCount || T.Header.FirstX != S.Header.FirstX ||
      T.Header.LastX != S.Header.LastX)
    return std::string("Impossible to do analysis with different data sets.");
  // The caller's pair is written once the checks have passed, so a refusal leaves it unchanged.
  pair = found;
  return std::nullopt;
}

std::optional<std::string> TranslateRefusal(const data::DataSet& d) {
  if (d.Header.FromMultiY != 0)
    return std::string("Can not translate a single trace within multi-Y data");
  if (d.Header.Decimation != 0) return std::string("Can not translate a huge file");
  return std::nullopt;
}

std::optional<std::string> TranslateTrace(data::DataSet& d, double dx, double dy, double perFileX,
                                          double perFileY) {
  if (MoveLeavesSinglePrecision(d, dx, dy, perFileX, perFileY, true))
    return std::string(
        "The translation puts the trace beyond the range of single-precision numbers.");
  const std::int32_t n = Held(d);
  for (std::int32_t i = 1; i <= n; ++i) {
    d.X[static_cast<std::size_t>(i)] += dx;
    d.Y[static_cast<std::size_t>(i)] += dy;
  }
  // Every value is held (above): the narrowing loses nothing here.
  data::SingleNarrowing held;
  // The arrays are in display units but the header and markers are in file units: with perFileX =
  // 1000, a dx of 50 moves them by 0.05.
  const double dxFile = dx / perFileX;
  const int markers = std::clamp<int>(d.Markers.Count, 0, static_cast<int>(d.Markers.X.size()) - 1);
  for (int i = 1; i <= markers; ++i)
    d.Markers.X[static_cast<std::size_t>(i)] =
        held(d.Markers.X[static_cast<std::size_t>(i)] + dxFile, i, true);
  d.Header.FirstX = held(d.Header.FirstX + dxFile, 1, true);
  d.Header.LastX = held(d.Header.LastX + dxFile, d.Header.PointCount, true);
  MarkChanged(d);
  return std::nullopt;
}

}  // namespace analysis
