/*
 * Builds unit captions and switches traces and axis limits between file units and the milli
 * display. On the way to milli each array is copied before and after the conversion into the set's
 * UnitMemo; on the way back an array that still equals its second copy gets the first one back,
 * otherwise it is converted by arithmetic. Wavelengths become wavenumbers, which reverses X and Y
 * together, so the kept Y copies must be reversed along with them. The last two functions do the
 * way back on a copy and leave the window's traces alone.
 */
#include "graph/display_units.h"

#include <algorithm>
#include <array>

#include "core/numeric.h"
#include "data/trace_arrays.h"
#include "graph/plot_slots.h"

namespace graph {

namespace {

using Array = std::vector<double>;

constexpr double kMilli = 1000.0;
constexpr double kUnMilli = 0.001;
constexpr double kWavenumberScale = 1e7;

// Points of slot k that both arrays really hold.
std::int32_t HeldPoints(const data::DataSet& d) {
  // Element 0 is unused, so an array of size s holds s - 1 points; empty arrays give -1, which
  // becomes 0 below.
  const auto upper = static_cast<std::int32_t>(std::min(d.X.size(), d.Y.size())) - 1;
  return std::max<std::int32_t>(0, std::min(d.PointCount, upper));
}

// Keeps the unused element 0, so indices match those of the source; a must hold at least n + 1
// elements.
Array Head(const Array& a, std::int32_t n) {
  return Array(a.begin(), a.begin() + n + 1);
}

// The array still holds, bit for bit, what the conversion left in it.
bool Unchanged(const Array& a, const data::UnitMemo& memo, std::int32_t n) {
  // The sizes are compared first: an empty memo, or one made for another point count, counts as
  // changed and std::equal never runs past an end.
  return memo.ShownValues.size() == static_cast<std::size_t>(n) + 1 &&
         memo.FileValues.size() == memo.ShownValues.size() &&
         std::equal(memo.ShownValues.begin() + 1, memo.ShownValues.end(), a.begin() + 1);
}

// Call only after Unchanged has accepted the memo for this array's n, which guarantees that the
// sizes fit.
void Restore(Array& a, const data::UnitMemo& memo) {
  std::copy(memo.FileValues.begin() + 1, memo.FileValues.end(), a.begin() + 1);
}

// Turns points 1..n around and leaves element 0 in place: {0, a, b, c} becomes {0, c, b, a} for n
// = 3.
void Reverse(Array& a, std::int32_t n) {
  if (n > 1 && a.size() > static_cast<std::size_t>(n))
    std::reverse(a.begin() + 1, a.begin() + n + 1);
}

// The Y array of a slot was reversed end for end: its kept copies follow.
void ReverseMemo(data::UnitMemo& memo, std::int32_t n) {
  if (memo.ShownValues.size() != static_cast<std::size_t>(n) + 1 ||
      memo.FileValues.size() != memo.ShownValues.size()) {
    // Copies of another length cannot be matched to the reversed points, so they are dropped and
    // the way back goes by arithmetic.
    memo = data::UnitMemo{};
    return;
  }
  Reverse(memo.FileValues, n);
  Reverse(memo.ShownValues, n);
}

// Slots shown at legend positions 1..PlotCount, each once.
std::vector<int> ShownSlots(const data::PlotSet& set) {
  std::vector<int> slots;
  // A slot listed at two legend positions must be converted once only; twice would scale it by
  // 1000 * 1000 and overwrite its file copy with converted values.
  std::array<bool, data::kMaxSlots + 1> seen{};
  const int count = std::clamp<int>(set.PlotCount, 0, data::kMaxSlots);
  for (int i = 1; i <= count; ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (IsSlotNumber(k) && !seen[static_cast<std::size_t>(k)]) {
      seen[static_cast<std::size_t>(k)] = true;
      slots.push_back(k);
    }
  }
  return slots;
}

bool IsWavelength(std::string_view unit) {
  return unit == "nm";
}

void ConvertLimits(double& min, double& max, bool wavenumbers, double factor) {
  if (wavenumbers) {
    std::int16_t flag = 0;
    // 1e7 / x falls as x grows, so the limits change places: 400..500 nm becomes 20000..25000
    // cm-1. Both are computed before either is assigned, because each new limit needs the opposite
    // old one.
    const double newMin = core::SafeDivide(kWavenumberScale, max, flag);
    const double newMax = core::SafeDivide(kWavenumberScale, min, flag);
    min = newMin;
    max = newMax;
  } else {
    min *= factor;
    max *= factor;
  }
}

void ConvertRange(data::RangeMemo& memo, double& min, double& max, bool toMilli, bool wavenumbers) {
  if (toMilli) {
    // The file limits are saved before the conversion and the shown ones after it, so that the way
    // back can tell whether the range was changed in between.
    memo.FileMin = min;
    memo.FileMax = max;
    ConvertLimits(min, max, wavenumbers, kMilli);
    memo.ShownMin = min;
    memo.ShownMax = max;
    memo.Kept = true;
    return;
  }
  // Any zoom or edit in milli display makes the limits differ from the kept ones, and then the new
  // limits are converted instead of the old ones restored.
  if (memo.Kept && min == memo.ShownMin && max == memo.ShownMax) {
    min = memo.FileMin;
    max = memo.FileMax;
  } else {
    ConvertLimits(min, max, wavenumbers, kUnMilli);
  }
  // The memo is used up either way; left in place it could match a later range by chance.
  memo = data::RangeMemo{};
}

}  // namespace

std::string UnitAxisTitleText(std::string_view unit, std::int16_t milli) {
  const std::string u(unit);
  if (!milli) {
    if (unit == "s") return "Time (s)";
    if (unit == "nm") return "Wavelength (nm)";
    if (unit ==
        "\xB0"
        "C")
      return "Degree (\xB0"
             "C)";
    return u;  // empty: the caption stays
  }
  if (unit == "s") return "Time (ms)";
  if (unit == "nm") return "Wavenumber (cm-1)";
  if (unit ==
      "\xB0"
      "C")
    return "MilliDegree (\xB0"
           "C/1000)";
  if (unit == "UA" || unit == "Volt") return "m" + u;
  if (unit == "Fluorescence (Volt)") return "Fluorescence (mVolt)";
  if (unit == "Fluorescence (Ratio)") return "Fluorescence (Ratio/1000)";
  // Other units get the suffix, so "Anisotropy" gives "Anisotropy/1000" and an empty unit gives
  // "/1000".
  return u + "/1000";
}

std::string ShortYUnitLabel(std::string_view unit, std::int16_t milli) {
  struct Entry {
    std::string_view unit, label;
  };
  static constexpr Entry kLabels[] = {
      {"Volt", "Volt"},
      {"T(%)", "T(%)"},
      {"UA", "UA"},
      {"Fluorescence (Ratio)", "Ratio"},
      {"MilliDegree", "md\xB0"},
      {"Anisotropy", "Aniso"},
      {"Fluorescence (Volt)", "Fluo"},
      {"Anisotropy (Vh)", "Vh"},
      {"Anisotropy (Vv)", "Vv"},
      {"LD (delta A)", "LD(A)"},
      {"LD (Vh)", "Vh"},
      {"LD (Vv)", "Vv"},
  };
  std::string label;
  for (const Entry& e : kLabels) {
    if (e.unit == unit) {
      label = std::string(e.label);
      break;
    }
  }
  // Applied to the short label, not the unit: "Fluorescence (Volt)" gives "Fluo/1000", while
  // "Volt" gives "mVolt".
  if (!milli) return label;
  if (label == "Volt" || label == "UA") return "m" + label;
  return label + "/1000";
}

bool HasNoMilliDisplay(std::string_view unit) {
  for (std::string_view u :
       {"MilliDegree", "T(%)", "Ratio", "Fluorescence (Ratio)", "Polarization", "Anisotropy"}) {
    if (unit == u) return true;
  }
  return false;
}

bool FirstXPositiveInAllPlots(const data::PlotSet& set) {
  const int count = std::clamp<int>(set.PlotCount, 0, data::kMaxSlots);
  for (int i = 1; i <= count; ++i) {
    // Written as !(x > 0) so that a NaN fails as well. With no plot shown the answer is true.
    if (!(SlotPointX(set.SlotOrder[static_cast<std::size_t>(i)], 1, set) > 0)) return false;
  }
  return true;
}

void ConvertPlotsX(data::PlotSet& set, bool toMilli) {
  const bool wavenumbers = IsWavelength(set.XUnit);
  for (int k : ShownSlots(set)) {
    data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
    const std::int32_t n = HeldPoints(d);
    data::UnitMemo& memo = set.UnitMemo.X[static_cast<std::size_t>(k)];
    if (n < 1) {
      memo = data::UnitMemo{};
      continue;
    }
    if (toMilli) {
      // Must be copied before the conversion below overwrites X.
      memo.FileValues = Head(d.X, n);
      if (wavenumbers) {
        data::NmToWavenumber(d.X, d.Y, n);
        // The conversion has just reversed Y as well; unless its memo follows, a Y already in
        // milli display would no longer match its copy and would lose the exact way back.
        ReverseMemo(set.UnitMemo.Y[static_cast<std::size_t>(k)], n);
      } else {
        data::ScaleArray(d.X, kMilli, n);
      }
      // This second copy is what Unchanged later compares the array with.
      memo.ShownValues = Head(d.X, n);
      continue;
    }
    // Decided before X is touched, since each branch below overwrites it.
    const bool exact = Unchanged(d.X, memo, n);
    if (wavenumbers) {
      if (exact) {
        Restore(d.X, memo);
        // The restored X is already in file order, but Y still stands in wavenumber order and has
        // to be turned by itself. The other branch leaves both to NmToWavenumber, 1e7 / x being
        // its own inverse.
        Reverse(d.Y, n);
      } else {
        data::NmToWavenumber(d.X, d.Y, n);
      }
      // Y was reversed in both branches, so its memo follows in both.
      ReverseMemo(set.UnitMemo.Y[static_cast<std::size_t>(k)], n);
    } else if (exact) {
      Restore(d.X, memo);
    } else {
      data::ScaleArray(d.X, kUnMilli, n);
    }
    memo = data::UnitMemo{};
  }
}

void ConvertPlotsY(data::PlotSet& set, bool toMilli) {
  for (int k : ShownSlots(set)) {
    data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
    const std::int32_t n = HeldPoints(d);
    data::UnitMemo& memo = set.UnitMemo.Y[static_cast<std::size_t>(k)];
    if (n < 1) {
      memo = data::UnitMemo{};
      continue;
    }
    if (toMilli) {
      memo.FileValues = Head(d.Y, n);
      data::ScaleArray(d.Y, kMilli, n);
      memo.ShownValues = Head(d.Y, n);
      continue;
    }
    // Holds also when X was switched to or from wavenumbers in the meantime, because ConvertPlotsX
    // reverses these copies together with Y.
    if (Unchanged(d.Y, memo, n)) {
      Restore(d.Y, memo);
    } else {
      data::ScaleArray(d.Y, kUnMilli, n);
    }
    memo = data::UnitMemo{};
  }
}

void ConvertRangeX(data::PlotSet& set, data::AxisRange& range, bool toMilli) {
  ConvertRange(set.UnitMemo.XRange, range.XMin, range.XMax, toMilli, IsWavelength(set.XUnit));
}

// Y limits are only ever scaled, never inverted, whatever the X unit is.
void ConvertRangeY(data::PlotSet& set, data::AxisRange& range, bool toMilli) {
  ConvertRange(set.UnitMemo.YRange, range.YMin, range.YMax, toMilli, false);
}

void ToStandardUnits(std::vector<double>& targetX, std::vector<double>& targetY,
                     std::int32_t& targetCount, const std::vector<double>& sourceX,
                     const std::vector<double>& sourceY, std::int32_t sourceCount,
                     std::string_view XUnit, std::int16_t XMilli, std::int16_t YMilli) {
  // Everything after this works on the target arrays, so the source keeps its display units.
  data::CopyXYArrays(targetX, targetY, targetCount, sourceX, sourceY, sourceCount);
  // Back by the same rule that converted: only wavelengths were shown as wavenumbers.
  if (XMilli) {
    if (IsWavelength(XUnit)) {
      data::NmToWavenumber(targetX, targetY, targetCount);
    } else {
      data::ScaleArray(targetX, kUnMilli, targetCount);
    }
  }
  if (YMilli) data::ScaleArray(targetY, kUnMilli, targetCount);
}

void SlotToStandardUnits(const data::PlotSet& set, int k, std::vector<double>& targetX,
                         std::vector<double>& targetY, std::int32_t& targetCount) {
  if (!IsSlotNumber(k)) {
    // One unused element 0 keeps the 1-based layout even without points.
    targetX.assign(1, 0.0);
    targetY.assign(1, 0.0);
    targetCount = 0;
    return;
  }
  const data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
  const std::int32_t n = HeldPoints(d);
  data::CopyXYArrays(targetX, targetY, targetCount, d.X, d.Y, n);
  if (n < 1) return;
  // Y goes first: its memo is in the order now displayed, so it has to be put back before the X
  // step below reverses targetY into file order.
  if (set.YMilli) {
    const data::UnitMemo& memo = set.UnitMemo.Y[static_cast<std::size_t>(k)];
    if (Unchanged(d.Y, memo, n)) {
      Restore(targetY, memo);
    } else {
      data::ScaleArray(targetY, kUnMilli, n);
    }
  }
  if (set.XMilli) {
    const data::UnitMemo& memo = set.UnitMemo.X[static_cast<std::size_t>(k)];
    const bool wavenumbers = IsWavelength(set.XUnit);
    // The test is on the slot's own X, which targetX copies; the memo is only read here and stays
    // valid for the window's own way back.
    if (Unchanged(d.X, memo, n)) {
      Restore(targetX, memo);
      // As in ConvertPlotsX, the kept X is in file order already and only Y needs turning.
      if (wavenumbers) Reverse(targetY, n);
    } else if (wavenumbers) {
      data::NmToWavenumber(targetX, targetY, n);
    } else {
      data::ScaleArray(targetX, kUnMilli, n);
    }
  }
}

}  // namespace graph
