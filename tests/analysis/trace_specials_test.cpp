// Anisotropy inversion in both formats and directions, the thermal pair, and translation.

#include "analysis/trace_specials.h"

#include <gtest/gtest.h>

namespace analysis {
namespace {

// Element 0 of X and Y is a placeholder: the points stand at 1 to PointCount, with X = 0, 1, 2 and
// so on. The header repeats the ends, so {1, 2, 3} gives FirstX 0 and LastX 2. At least one value
// is needed, as LastX comes from an unsigned size less 1.
data::DataSet Trace(const std::string& yUnit, std::vector<double> y,
                    const std::string& xUnit = "s") {
  data::DataSet d;
  d.FileName = yUnit;
  d.PointCount = static_cast<std::int32_t>(y.size());
  d.X.assign(1, 0.0);
  d.Y.assign(1, 0.0);
  for (std::size_t i = 0; i < y.size(); ++i) {
    d.X.push_back(double(i));
    d.Y.push_back(y[i]);
  }
  d.Header.XUnit = xUnit;
  d.Header.YUnit = yUnit;
  d.Header.FirstX = 0;
  d.Header.LastX = float(y.size() - 1);
  d.Header.PointCount = d.PointCount;
  return d;
}

// Slots 3 and 5 differ from the plot positions 1 and 2, so code that took a position for a slot
// number would read an empty slot.
data::PlotSet Pair(data::DataSet a, data::DataSet b) {
  data::PlotSet s;
  s.Slot[3] = std::move(a);
  s.Slot[5] = std::move(b);
  s.SlotOrder[1] = 3;
  s.SlotOrder[2] = 5;
  s.PlotCount = 2;
  s.ActiveSlot = 3;
  return s;
}

TEST(Anisotropy, BothFormatsThereAndBack) {
  // In both rows vv - vh = r * f: 0.6 = 0.2 * 3 and 0.3 = 0.1 * 3. The modes differ in the total:
  // mode 1 has f = vv + vh / 2 = 2.2 + 0.8, mode 2 has f = vv + 2 * vh = 1.2 + 1.8.
  struct Case {
    int mode;
    double r, f, vv, vh;
  } cases[] = {{1, 0.2, 3, 2.2, 1.6}, {2, 0.1, 3, 1.2, 0.9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    data::PlotSet s = Pair(Trace("Fluorescence (Volt)", {c.f, c.f}), Trace("Anisotropy", {c.r, 0}));
    ASSERT_EQ(InvertAnisotropy(s, c.mode), std::nullopt);
    EXPECT_NEAR(s.Slot[3].Y[1], c.vv, 1e-12);
    EXPECT_NEAR(s.Slot[5].Y[1], c.vh, 1e-12);
    EXPECT_EQ(s.Slot[3].Header.YUnit, "Anisotropy (Vv)");
    EXPECT_EQ(s.Slot[5].Header.YUnit, "Anisotropy (Vh)");
    // The same call now goes the other way: only the set's contents, with the units the first call
    // wrote, can tell it the direction.
    ASSERT_EQ(InvertAnisotropy(s, c.mode), std::nullopt);
    EXPECT_NEAR(s.Slot[5].Y[1], c.r, 1e-12);
    EXPECT_NEAR(s.Slot[3].Y[1], c.f, 1e-12);
    EXPECT_EQ(s.Slot[5].Header.YUnit, "Anisotropy");
    EXPECT_EQ(s.Slot[3].Header.YUnit, "Fluorescence (Volt)");
  }
}

TEST(Anisotropy, RefusalsChangeNothing) {
  // Both needed units are present, so the third plot alone causes the refusal.
  data::PlotSet three = Pair(Trace("Anisotropy", {1}), Trace("Fluorescence (Volt)", {1}));
  three.Slot[7] = Trace("x", {1});
  three.SlotOrder[3] = 7;
  three.PlotCount = 3;
  EXPECT_EQ(InvertAnisotropy(three, 1), "You must select two files for anisotropy.");
  ThermalPair tp;
  EXPECT_EQ(FindThermalPair(three, tp), "You must select two files for thermal analysis.");

  data::PlotSet nm = Pair(Trace("Anisotropy", {1}, "nm"), Trace("Fluorescence (Volt)", {1}));
  EXPECT_EQ(InvertAnisotropy(nm, 1), "X Axis unit is not a time axis.");
  data::PlotSet other = Pair(Trace("Anisotropy", {1}), Trace("Volts", {1}));
  EXPECT_EQ(InvertAnisotropy(other, 1), "No anisotropy measurement available");
  data::PlotSet shifted = Pair(Trace("Anisotropy", {1, 2}), Trace("Fluorescence (Volt)", {1, 2}));
  // The X values still agree; only the header's start differs, by 2e-6.
  shifted.Slot[5].Header.FirstX = 2e-6f;
  EXPECT_EQ(InvertAnisotropy(shifted, 1), "Impossible with different data sets.");
  EXPECT_EQ(shifted.Slot[3].Y[2], 2);
}

TEST(Thermal, PicksTheTemperatureAndRequiresTheSameSet) {
  // Split in two because C is a hexadecimal digit and would otherwise be read as part of the
  // escape.
  const std::string c =
      "\xB0"
      "C";
  ThermalPair tp;
  data::PlotSet s = Pair(Trace("Volts", {1, 2}), Trace(c, {20, 21}));
  ASSERT_EQ(FindThermalPair(s, tp), std::nullopt);
  EXPECT_EQ(tp.Temperature, 5);
  EXPECT_EQ(tp.Signal, 3);
  data::PlotSet both = Pair(Trace(c, {1, 2}), Trace(c, {20, 21}));
  ASSERT_EQ(FindThermalPair(both, tp), std::nullopt);
  // With two temperatures, the first in plot order is taken.
  EXPECT_EQ(tp.Temperature, 3);
  data::PlotSet none = Pair(Trace("Volts", {1}), Trace("Volts", {1}));
  EXPECT_EQ(FindThermalPair(none, tp), "No thermal measure available");
  // LastX is 1 here, where floats lie about 1.2e-7 apart, so the added 1e-6 is not lost in
  // rounding.
  s.Slot[5].Header.LastX += 1e-6f;
  EXPECT_EQ(FindThermalPair(s, tp), "Impossible to do analysis with different data sets.");
}

TEST(Translate, MovesPointsMarkersAndLimits) {
  data::DataSet d = Trace("Volts", {1, 2, 3});
  d.Markers.Count = 1;
  d.Markers.X[1] = 0.5f;
  // X shown in ms: markers and limits move in seconds.
  EXPECT_EQ(TranslateTrace(d, 1000, -1, 1000, 1), std::nullopt);
  // X moves in shown units, 2 + 1000, while the marker moves by 1000 / 1000 = 1 s, from 0.5 to
  // 1.5.
  EXPECT_EQ(d.X[3], 1002);
  EXPECT_EQ(d.Y[1], 0);
  EXPECT_FLOAT_EQ(d.Markers.X[1], 1.5f);
  EXPECT_FLOAT_EQ(d.Header.FirstX, 1);
  EXPECT_FLOAT_EQ(d.Header.LastX, 3);

  // A move that would take X, Y, a marker or the header's X beyond single precision moves
  // nothing.
  const struct {
    const char* what;
    double dx, dy, perFileX, perFileY;
  } beyond[] = {{"X", 4e38, 0, 1, 1},
                {"Y", 0, -4e38, 1, 1},
                {"X shown in ms", 4e41, 0, 1000, 1},
                {"Y not 0 and below the smallest", 0, 1e-50, 1, 1}};
  for (const auto& c : beyond) {
    SCOPED_TRACE(c.what);
    // Each case starts from the trace as moved above, whose Y[1] is 0. The last case needs that: 0
    // + 1e-50 is not 0, yet single precision would round it to 0, whereas 1 + 1e-50 is simply 1.
    data::DataSet moved = d;
    EXPECT_EQ(TranslateTrace(moved, c.dx, c.dy, c.perFileX, c.perFileY),
              "The translation puts the trace beyond the range of single-precision numbers.");
    EXPECT_EQ(moved.X, d.X);
    EXPECT_EQ(moved.Y, d.Y);
    EXPECT_EQ(moved.Header.FirstX, d.Header.FirstX);
    EXPECT_EQ(moved.Markers.X[1], d.Markers.X[1]);
  }

  data::DataSet multi = Trace("V", {1});
  multi.Header.FromMultiY = -1;
  EXPECT_EQ(TranslateRefusal(multi), "Can not translate a single trace within multi-Y data");
  data::DataSet huge = Trace("V", {1});
  huge.Header.Decimation = 3;
  EXPECT_EQ(TranslateRefusal(huge), "Can not translate a huge file");
}

}  // namespace
}  // namespace analysis
