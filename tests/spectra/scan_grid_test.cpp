// The scan grid, the slots a scan opens, where a stored spectrum meets a scan, and the values
// handed to the voltmeter.

#include "spectra/scan_grid.h"

#include <gtest/gtest.h>

#include "spectro/spectro_state.h"

namespace spectra {
namespace {

// The grid comes from process-wide settings, so the set-up fixes them and the tear-down resets
// them for the tests that follow. Monochromator 1 scans 300 to 700 nm; monochromator 0 has another
// range, 250 to 600, so reading the wrong index would give 351 points instead of 401.
class ScanGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spectro::gScanSettings.ScannigMonochromator = 1;
    spectro::gScanSettings.LowerEnd = {250, 300};
    spectro::gScanSettings.UpperEnd = {600, 700};
    spectro::gWavelengthStep = 1;
  }
  void TearDown() override { spectro::ResetSpectroState(); }
};

// The count is the range divided by the step, plus one for the end point: 400 / 0.5 + 1 = 801.
// Arrays count from 1, so they hold n + 1 elements and the last wavelength is X[n].
TEST_F(ScanGridTest, GridsFollowStepAndIgnoreTheCalibrationOffset) {
  struct Case {
    float step, offset;
    std::int32_t count;
    double x2, last;
  } cases[] = {
      {1.0f, 0.0f, 401, 301.0, 700.0},
      {0.5f, 0.0f, 801, 300.5, 700.0},
      {1.0f, 2.0f, 401, 301.0, 700.0},  // the offset moves the instrument, not the grid
  };
  for (const Case& c : cases) {
    spectro::gWavelengthStep = c.step;
    spectro::gCalibrationOffset[1] = c.offset;
    std::vector<double> X, Y;
    std::int32_t n = 0;
    data::DataSetHeader h;
    h.Comment = "kept";
    h.FileKind = data::kBinaryTraceFile;
    // The start is handed over with the offset already added, 302 in the third case, and X[1] must
    // still be 300.
    PrepareScanArrays(X, Y, n, h, 300.0f + c.offset);
    SCOPED_TRACE(c.step);
    ASSERT_EQ(n, c.count);
    ASSERT_EQ(X.size(), static_cast<std::size_t>(n) + 1);
    EXPECT_EQ(X[1], 300.0);
    EXPECT_EQ(X[2], c.x2);
    EXPECT_EQ(X[static_cast<std::size_t>(n)], c.last);
    EXPECT_EQ(Y[1], 0.0);
    // A fresh Y is not all zeros: the second point holds 1e-300, which an exact comparison tells
    // from 0.
    EXPECT_EQ(Y[2], 1e-300);
    EXPECT_EQ(h.PointCount, n);
    EXPECT_FLOAT_EQ(h.FirstX, 300.0f);
    EXPECT_FLOAT_EQ(h.LastX, 700.0f);
    EXPECT_EQ(h.XStep, c.step);
    EXPECT_EQ(h.FileKind, data::kInNoFile);  // never saved: closing asks about it
    EXPECT_EQ(h.XAscending, -1);
    EXPECT_EQ(h.Comment, "kept");
  }
}

// Slots 1 and 3 are taken, so the scan gets the lowest free one, 2, and its HV plot the next, 4.
// SlotOrder lists slots by legend position, counted from 1, so the new plots follow the two kept
// ones at positions 3 and 4.
TEST_F(ScanGridTest, ScanSlotsTakeFreeSlotsAndNameThem) {
  data::PlotSet set;
  for (int k : {1, 3}) {
    set.Slot[static_cast<std::size_t>(k)].FileName = "kept" + std::to_string(k);
    set.PlotCount = static_cast<std::int16_t>(set.PlotCount + 1);
    set.SlotOrder[static_cast<std::size_t>(set.PlotCount)] = static_cast<std::int16_t>(k);
  }
  ScanPlotRequest r;
  r.StartWavelength = 300;
  // The second trace per point is what asks for an HV plot beside the scan.
  r.TracesPerPoint = 2;
  r.SubtractBlank = true;
  r.XUnit = "nm";
  r.YUnit = "T(%)";
  std::vector<int> shown;
  ScanPlotSlots out;
  ASSERT_TRUE(AddScanSlots(set, r, out, [&](int k) { shown.push_back(k); }));
  EXPECT_EQ(out.Scan, 2);
  EXPECT_EQ(out.HV, 4);
  EXPECT_EQ(set.ActiveSlot, 2);
  // The callback hears of each opened slot, the scan's before the HV plot's.
  EXPECT_EQ(shown, (std::vector<int>{2, 4}));
  EXPECT_EQ(set.PlotCount, 4);
  EXPECT_EQ(set.SlotOrder[3], 2);
  EXPECT_EQ(set.SlotOrder[4], 4);
  EXPECT_EQ(set.Slot[2].FileName, "Scan2");
  EXPECT_EQ(set.Slot[4].FileName, "HV4");
  EXPECT_EQ(set.Slot[2].Header.Comment, " - Blank");
  EXPECT_EQ(set.Slot[4].Header.Comment, "");
  EXPECT_EQ(set.Slot[2].Header.YUnit, "T(%)");
  EXPECT_EQ(set.Slot[4].Header.YUnit, "Volt");
  EXPECT_EQ(set.Slot[4].Header.XUnit, "nm");
  EXPECT_EQ(set.Slot[2].PointCount, 401);

  // A base-line run never opens an HV plot.
  r.BaseLineRun = -1;
  // TracesPerPoint is still 2, so only the base-line flag holds the HV plot back; an HV of 0 means
  // no slot. An empty callback is accepted.
  ASSERT_TRUE(AddScanSlots(set, r, out, nullptr));
  EXPECT_EQ(out.Scan, 5);
  EXPECT_EQ(out.HV, 0);
}

// With every slot taken, or one short of the HV plot, a scan opens nothing and overwrites
// nothing.
TEST_F(ScanGridTest, FullSlotsRefuseWithoutTouchingAnyPlot) {
  data::PlotSet set;
  for (int k = 1; k <= 9; ++k) {
    set.Slot[static_cast<std::size_t>(k)].FileName = "f" + std::to_string(k);
    set.SlotOrder[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
  }
  set.PlotCount = 9;
  set.ActiveSlot = 3;
  ScanPlotRequest r;
  r.StartWavelength = 300;
  r.TracesPerPoint = 2;
  ScanPlotSlots out;
  // Two plots are wanted and only slot 10 is free. The refusal must come before the scan takes
  // that slot, or a scan would be left without its HV plot.
  EXPECT_FALSE(AddScanSlots(set, r, out, nullptr));
  EXPECT_EQ(set.PlotCount, 9);
  EXPECT_TRUE(set.Slot[10].isFree());
  r.TracesPerPoint = 1;
  ASSERT_TRUE(AddScanSlots(set, r, out, nullptr));
  EXPECT_EQ(out.Scan, 10);
  // All ten slots are taken now, so even a single plot is refused, and the names in slots 10 and 1
  // show that neither was reused.
  EXPECT_FALSE(AddScanSlots(set, r, out, nullptr));
  EXPECT_EQ(set.Slot[10].FileName, "Scan10");
  EXPECT_EQ(set.Slot[1].FileName, "f1");
  EXPECT_EQ(set.PlotCount, 10);
}

// The start is the 1-based stored point where the scan begins, and the ratio is the number of
// stored points per scan step. With 601 points over 200 to 800 nm the spacing is 1 nm, so 300 nm
// is point 101; a descending scan begins at its upper end, 400 nm, point 201. With 2401 points the
// spacing is 0.25 nm, giving ratio 4 and start 100 * 4 + 1 = 401. A scan step finer than the store
// has no stored point for each of its own.
TEST(LocateScanInSpectrum, PlacesScansOnStoredGrids) {
  auto header = [](float first, float last, std::int32_t n) {
    data::DataSetHeader h;
    h.FirstX = first;
    h.LastX = last;
    h.PointCount = n;
    return h;
  };
  struct Case {
    const char* what;
    data::DataSetHeader stored;
    float F;
    std::int32_t N;
    float S;
    std::int16_t descending;
    bool ok;
    std::int16_t start, ratio;
  } cases[] = {
      {"inside, ascending", header(200, 800, 601), 300, 101, 1, 0, true, 101, 1},
      {"inside, descending", header(200, 800, 601), 300, 101, 1, -1, true, 201, 1},
      {"finer scan step", header(200, 800, 601), 300, 201, 0.5f, 0, false, 0, 0},
      {"starts below", header(200, 800, 601), 150, 251, 1, 0, false, 0, 0},
      {"ends above", header(200, 800, 601), 700, 201, 1, 0, false, 0, 0},
      {"quarter-nm store", header(200, 800, 2401), 300, 101, 1, 0, true, 401, 4},
      {"whole store", header(200, 800, 601), 200, 601, 1, -1, true, 601, 1},
      {"empty header", header(0, 0, 0), 300, 101, 1, 0, false, 0, 0},
      {"one point", header(300, 300, 1), 300, 1, 1, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::int16_t start = 0, ratio = 0;
    EXPECT_EQ(LocateScanInSpectrum(c.stored, c.F, c.N, c.S, start, ratio, c.descending), c.ok);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(ratio, c.ratio);
  }
}

TEST(SpectraHelpers, RangesBoundsTextsAndGuardedDivision) {
  double lo = 0, hi = 0;
  // With the flag at -1 the range is in wavenumbers, 1e7 / nm, which reverses the order: 800 nm
  // gives the low end 12500 and 200 nm the high end 50000.
  ScanXRange(200, 800, -1, lo, hi);
  EXPECT_DOUBLE_EQ(lo, 12500);
  EXPECT_DOUBLE_EQ(hi, 50000);
  ScanXRange(200, 800, 0, lo, hi);
  EXPECT_EQ(lo, 200);
  EXPECT_EQ(hi, 800);

  std::vector<double> X{0, 299.5, 300, 700.5};
  std::int32_t first = 0, last = 0;
  BoundsOfSpectrum(X, 3, first, last);
  EXPECT_EQ(first, 300);  // 299.5 to the even neighbour
  EXPECT_EQ(last, 700);
  // A count of 0 leaves only the unused element 0, and the bound reads 0.
  BoundsOfSpectrum(std::vector<double>(1, 0.0), 0, first, last);
  EXPECT_EQ(first, 0);

  std::vector<float> y{1, 2};
  std::int32_t n = 5;
  // The vector is resized to n + 1 and its old values are cleared too.
  ChartEzInit(y, n);
  EXPECT_EQ(y, std::vector<float>(6, 0.0f));

  // 0 / 0 counts as 1, while 5 / 0 and a quotient beyond the range of a double, here 1e600, give
  // 0. Each of these raises the flag, so a caller can tell them from a true 1 or 0.
  struct Div {
    double a, b, result;
    bool bad;
  } divs[] = {{6, 3, 2, false}, {0, 0, 1, true}, {5, 0, 0, true}, {1e300, 1e-300, 0, true}};
  for (const Div& d : divs) {
    std::int16_t bad = 0;
    EXPECT_EQ(DivProtect(d.a, d.b, bad), d.result);
    EXPECT_EQ(bad != 0, d.bad);
  }
}

TEST(SpectraHelpers, StoredValueAtTheCurrentWavelength) {
  std::vector<double> X{0, 400, 500, 600};
  std::vector<double> Y{0, 1, 2, 3};
  EXPECT_EQ(StoredValueAt(X, Y, 3, 500, 0, 0), 2);
  // The last flag divides the stored value by 1000.
  EXPECT_EQ(StoredValueAt(X, Y, 3, 500, 0, -1), 0.002);
  // A wavelength between two stored points gives 0; nothing is interpolated.
  EXPECT_EQ(StoredValueAt(X, Y, 3, 450, 0, 0), 0);
  // The same wavelengths as wavenumbers, in rising order: the -1 flag makes 500 nm match 1e7 /
  // 500.
  std::vector<double> W{0, 1e7 / 600, 1e7 / 500, 1e7 / 400};
  EXPECT_EQ(StoredValueAt(W, Y, 3, 500, -1, 0), 2);
  EXPECT_EQ(StoredValueAt(X, Y, 0, 500, 0, 0), 0);
}

}  // namespace
}  // namespace spectra
