// Axis titles and read-out labels from unit texts, and the milli display of a window's traces:
// the way there and back must give the very values the traces started from.

#include "graph/display_units.h"

#include <gtest/gtest.h>

#include <random>

namespace graph {
namespace {

TEST(UnitTexts, TitlesAndShortLabels) {
  struct Case {
    const char* unit;
    std::int16_t milli;
    const char* title;  // "" leaves the caption
    const char* label;
  };
  const Case cases[] = {
      {"s", 0, "Time (s)", ""},
      {"s", -1, "Time (ms)", "/1000"},
      {"nm", 0, "Wavelength (nm)", ""},
      {"nm", -1, "Wavenumber (cm-1)", "/1000"},
      {"\xB0"
       "C",
       0,
       "Degree (\xB0"
       "C)",
       ""},
      {"\xB0"
       "C",
       -1,
       "MilliDegree (\xB0"
       "C/1000)",
       "/1000"},
      {"UA", -1, "mUA", "mUA"},
      {"Volt", -1, "mVolt", "mVolt"},
      {"Volt", 0, "Volt", "Volt"},
      {"Fluorescence (Volt)", -1, "Fluorescence (mVolt)", "Fluo/1000"},
      {"Fluorescence (Ratio)", -1, "Fluorescence (Ratio/1000)", "Ratio/1000"},
      {"Absorbance", -1, "Absorbance/1000", "/1000"},
      {"Absorbance", 0, "Absorbance", ""},
      {"MilliDegree", -1, "MilliDegree/1000", "md\xB0/1000"},
      {"LD (Vv)", 0, "LD (Vv)", "Vv"},
      {"LD (delta A)", 0, "LD (delta A)", "LD(A)"},
      {"", 0, "", ""},
      {"", -1, "/1000", "/1000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnitAxisTitleText(c.unit, c.milli), c.title) << c.unit << " " << c.milli;
    EXPECT_EQ(ShortYUnitLabel(c.unit, c.milli), c.label) << c.unit << " " << c.milli;
  }
  EXPECT_TRUE(HasNoMilliDisplay("T(%)"));
  EXPECT_TRUE(HasNoMilliDisplay("Polarization"));
  EXPECT_FALSE(HasNoMilliDisplay("Volt"));
}

// Two traces shown at legend positions 1 and 2 from slots 4 and 2, with values that x 1000 and
// x 0.001 (or 1e7 / x twice) do not all give back.
class MilliDisplayTest : public ::testing::Test {
 protected:
  void fill(const char* unit, double lo, double hi, int n = 500) {
    set.XUnit = unit;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(lo, hi);
    for (int k : {4, 2}) {
      data::DataSet& d = set.Slot[k];
      d.X.assign(n + 1, 0.0);
      d.Y.assign(n + 1, 0.0);
      for (int i = 1; i <= n; ++i) {
        d.X[i] = lo + (hi - lo) * i / n + value(random) * 1e-6;
        d.Y[i] = value(random) - (lo + hi) / 2;
      }
      d.PointCount = n;
      d.FileName = "trace";
    }
    set.SlotOrder[1] = 4;
    set.SlotOrder[2] = 2;
    set.PlotCount = 2;
    original = set;
  }

  void expectOriginalValues() {
    for (int k : {4, 2}) {
      EXPECT_EQ(set.Slot[k].X, original.Slot[k].X) << "slot " << k;
      EXPECT_EQ(set.Slot[k].Y, original.Slot[k].Y) << "slot " << k;
    }
  }

  data::PlotSet set, original;
};

TEST_F(MilliDisplayTest, SecondsToMillisecondsAndBackAreExact) {
  fill("s", 0.0001, 3.7);
  ConvertPlotsX(set, true);
  EXPECT_DOUBLE_EQ(set.Slot[4].X[7], original.Slot[4].X[7] * 1000);
  EXPECT_EQ(set.Slot[4].Y, original.Slot[4].Y);
  // Arithmetic alone would not come back: the test values are chosen so that it does not.
  std::vector<double> plain = set.Slot[4].X;
  for (double& x : plain) x *= 0.001;
  ASSERT_NE(plain, original.Slot[4].X);

  ConvertPlotsX(set, false);
  expectOriginalValues();
}

TEST_F(MilliDisplayTest, WavelengthsToWavenumbersAndBackAreExact) {
  fill("nm", 400, 800, 401);
  ConvertPlotsX(set, true);
  const data::DataSet& d = set.Slot[4];
  // Ascending wavenumbers, the Y values travelling with their X.
  EXPECT_DOUBLE_EQ(d.X[1], 1e7 / original.Slot[4].X[401]);
  EXPECT_DOUBLE_EQ(d.X[401], 1e7 / original.Slot[4].X[1]);
  EXPECT_EQ(d.Y[1], original.Slot[4].Y[401]);
  EXPECT_DOUBLE_EQ(d.X[201], 1e7 / original.Slot[4].X[201]);
  for (int i = 2; i <= 401; ++i) ASSERT_LT(d.X[i - 1], d.X[i]) << i;

  ConvertPlotsX(set, false);
  expectOriginalValues();
}

TEST_F(MilliDisplayTest, XAndYSwitchedInAnyOrderComeBackExact) {
  fill("nm", 250, 900);
  ConvertPlotsX(set, true);
  ConvertPlotsY(set, true);
  ConvertPlotsX(set, false);  // reverses Y while it is still in milli units
  ConvertPlotsY(set, false);
  expectOriginalValues();
}

TEST_F(MilliDisplayTest, ATraceChangedMeanwhileIsConvertedBackByArithmetic) {
  fill("s", 0.001, 2);
  ConvertPlotsX(set, true);
  set.Slot[2].X[3] = 5000;  // a processing step in display units
  ConvertPlotsX(set, false);
  EXPECT_DOUBLE_EQ(set.Slot[2].X[3], 5);
  EXPECT_DOUBLE_EQ(set.Slot[2].X[10], original.Slot[2].X[10]);
  EXPECT_EQ(set.Slot[4].X, original.Slot[4].X);  // the untouched trace is still exact
}

TEST_F(MilliDisplayTest, RangesComeBackExactUnlessChanged) {
  fill("nm", 400, 800);
  data::AxisRange range{400.3, 799.7, -0.3, 0.7};
  const data::AxisRange start = range;
  ConvertRangeX(set, range, true);
  ConvertRangeY(set, range, true);
  EXPECT_DOUBLE_EQ(range.XMin, 1e7 / 799.7);
  EXPECT_DOUBLE_EQ(range.XMax, 1e7 / 400.3);
  EXPECT_DOUBLE_EQ(range.YMin, -300);
  ConvertRangeX(set, range, false);
  ConvertRangeY(set, range, false);
  EXPECT_EQ(range.XMin, start.XMin);
  EXPECT_EQ(range.XMax, start.XMax);
  EXPECT_EQ(range.YMin, start.YMin);
  EXPECT_EQ(range.YMax, start.YMax);

  set.XUnit = "s";
  ConvertRangeX(set, range, true);
  range.XMax = 2000;  // zoomed meanwhile
  ConvertRangeX(set, range, false);
  EXPECT_EQ(range.XMax, 2);
}

TEST_F(MilliDisplayTest, CopiesInFileUnits) {
  fill("nm", 400, 800, 5);
  ConvertPlotsX(set, true);
  ConvertPlotsY(set, true);
  set.XMilli = set.YMilli = -1;

  std::vector<double> x, y;
  std::int32_t n = 0;
  SlotToStandardUnits(set, 2, x, y, n);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(x, original.Slot[2].X);
  EXPECT_EQ(y, original.Slot[2].Y);
  EXPECT_EQ(set.Slot[2].X[1], 1e7 / original.Slot[2].X[5]);  // the window keeps its display

  ToStandardUnits(x, y, n, set.Slot[2].X, set.Slot[2].Y, 5, "nm", -1, -1);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_DOUBLE_EQ(x[i], original.Slot[2].X[i]);
    EXPECT_DOUBLE_EQ(y[i], original.Slot[2].Y[i]);
  }
  // A temperature shown in milli units goes back by 0.001, never through wavenumbers.
  const std::vector<double> mdeg = {0, 25000, 37500};
  ToStandardUnits(x, y, n, mdeg, mdeg, 2,
                  "\xB0"
                  "C",
                  -1, 0);
  EXPECT_DOUBLE_EQ(x[1], 25);
  EXPECT_DOUBLE_EQ(x[2], 37.5);

  SlotToStandardUnits(set, 11, x, y, n);
  EXPECT_EQ(n, 0);
}

}  // namespace
}  // namespace graph
