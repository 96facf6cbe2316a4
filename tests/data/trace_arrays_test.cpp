/*
 * Checks the trace-array and plot-slot helpers against small hand-worked arrays. Vectors here
 * carry a filler 0 at index 0, so samples run from 1 up to the count passed in, and that filler
 * must neither be counted nor moved. Results come back mostly through reference arguments, so
 * several tests reuse the same variables and arrays from call to call, which makes the order of
 * calls inside a test matter.
 */
#include "data/trace_arrays.h"

#include <gtest/gtest.h>

#include "core/app_state.h"
#include "msgbox_answerer.h"

namespace {

using namespace data;

struct NearestCase {
  float step;
  double value;
  const char* side;
  std::int32_t expected;
};

class Nearest : public ::testing::TestWithParam<NearestCase> {};

// In this table sample i has the value i - 1 + 1, so an expected index reads like the value
// itself. Between samples, 2.5 gives 2 for "Left" and 3 for "Right"; values outside 1 to 4 clamp
// to the end samples. A step of 0 and a step of 1 must agree. The side is case-sensitive: "right"
// gives 2, as "Left" does.
TEST_P(Nearest, OnOneToFour) {
  const NearestCase& c = GetParam();
  std::vector<double> X = {0, 1, 2, 3, 4};
  // -7 is no expected result, so a call that leaves the index unwritten fails.
  std::int32_t index = -7;
  NearestIndex(index, c.step, X, 4, c.value, c.side);
  EXPECT_EQ(index, c.expected) << "step " << c.step << " value " << c.value << " " << c.side;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Nearest,
    ::testing::Values(NearestCase{0, 2.5, "Left", 2}, NearestCase{0, 2.5, "Right", 3},
                      NearestCase{0, 3, "Left", 3}, NearestCase{0, 3, "Right", 3},
                      NearestCase{0, 0, "Right", 1}, NearestCase{0, 9, "Left", 4},
                      NearestCase{0, 9, "Right", 4}, NearestCase{0, 2.5, "right", 2},
                      NearestCase{1, 2.5, "Left", 2}, NearestCase{1, 2.5, "Right", 3},
                      NearestCase{1, 3, "Right", 3}, NearestCase{1, 0, "Left", 1},
                      NearestCase{1, 9, "Right", 4}, NearestCase{1, 9, "Left", 4}));

TEST(NmToWavenumber, ReversesAndConverts) {
  std::vector<double> X = {0, 400, 500, 800}, Y = {0, 1, 2, 3};
  ASSERT_TRUE(NmToWavenumber(X, Y, 3));
  // Wavenumber is 1e7 / nm, so 800 nm gives 12500. The order is reversed to keep X ascending, and
  // Y is reversed with it.
  EXPECT_DOUBLE_EQ(X[1], 1.25e4);
  EXPECT_DOUBLE_EQ(X[2], 2e4);
  EXPECT_DOUBLE_EQ(X[3], 2.5e4);
  EXPECT_EQ(Y, (std::vector<double>{0, 3, 2, 1}));
}

TEST(NmToWavenumber, RefusesNonPositiveWavelengths) {
  fxtest::MsgBoxAnswerer answerer;
  std::vector<double> X = {0, 0, 500}, Y = {0, 1, 2};
  EXPECT_FALSE(NmToWavenumber(X, Y, 2));
  // A refusal must leave X as it was, not partly converted.
  EXPECT_EQ(X, (std::vector<double>{0, 0, 500}));
  // ASSERT stops the test here if nothing was shown, which keeps shown()[0] valid.
  ASSERT_EQ(answerer.shown().size(), 1u);
  EXPECT_EQ(answerer.shown()[0].text,
            "There are negative or null wavelength values, can not convert data into wavenumber "
            "values.");
}

TEST(PositiveTailStart, Table) {
  EXPECT_EQ(PositiveTailStart({0, -1, 2, 3}, 3), 2);
  // A last sample of 0 leaves no positive tail, and the result is then the last index, 3.
  EXPECT_EQ(PositiveTailStart({0, -1, 2, 0}, 3), 3);
  EXPECT_EQ(PositiveTailStart({0, 1, 2, 3}, 3), 1);
}

TEST(FindIndexRangeInView, OutOfViewKeepsIndexes) {
  std::vector<float> X = {0, 1, 2, 3};
  std::int32_t first = -1, last = -1;
  EXPECT_FALSE(FindIndexRangeInView(first, last, X, 3, {5, 9, 0, 1}, 0));
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
  EXPECT_FALSE(FindIndexRangeInView(first, last, X, 3, {-5, -1, 0, 1}, 0));
  // The two indexes are written independently: sample 1 is already above -5, so first is set, but
  // no sample lies at or below -1, so last keeps its value.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, -1);
  // With 1 as the last argument the view is in thousandths: 1500 to 2500 means 1.5 to 2.5, which
  // holds only sample 2.
  EXPECT_TRUE(FindIndexRangeInView(first, last, X, 3, {1500, 2500, 0, 1}, 1));
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 2);
}

TEST(YExtremesInXRange, EveryPointOfTheRangeCountsTheLastIncluded) {
  double mn = 0, mx = 0;
  YExtremesInXRange({0, 1, 2, 3}, {0, 5, 6, 100}, 3, 0, 10, mn, mx);
  // The filler pair (0, 0) lies inside the X limits, yet the minimum is 5 because index 0 is
  // skipped.
  EXPECT_EQ(mn, 5);
  EXPECT_EQ(mx, 100);
  YExtremesInXRange({0, 1, 2, 3}, {0, 5, 6, 100}, 3, 0, 2.5, mn, mx);
  EXPECT_EQ(mx, 6);
  // No sample at or above the lower limit: the last one stands alone.
  YExtremesInXRange({0, 1, 2, 3}, {0, 5, 6, 100}, 3, 9, 10, mn, mx);
  EXPECT_EQ(mn, 100);
  EXPECT_EQ(mx, 100);
}

TEST(SlotRoutines, CopiesAndPoints) {
  data::PlotSet set;
  PutSlotPoints(3, set, false, {0, 1, 2, 3}, 3);
  PutSlotPoints(3, set, true, {0, 10, 20, 30}, 3);
  EXPECT_EQ(set.Slot[3].PointCount, 3);
  std::vector<double> out;
  GetSlotPoints(3, out, set, true, 2, 3);
  EXPECT_EQ(out, (std::vector<double>{0, 20, 30}));
  std::int32_t index = 99;
  double x = 0, y = 0;
  GetSlotPointXY(index, 3, x, y, set);
  // The requested index 99 is clamped to the last point and written back.
  EXPECT_EQ(index, 3);
  EXPECT_EQ(y, 30);
  GetSlotPoints(11, out, set, true, 1, 2);  // no effect
  EXPECT_EQ(out.size(), 3u);

  set.SlotOrder = {0, 3, 1, 7};
  EXPECT_EQ(FindSlotPosition(7, set.SlotOrder), 3);
  // 0 means not found, which is unambiguous because positions start at 1.
  EXPECT_EQ(FindSlotPosition(5, set.SlotOrder), 0);
}

TEST(CropTrace, MovesTheRangeDown) {
  data::DataSet slot;
  slot.X = {0, 1, 2, 3, 4};
  slot.Y = {0, 10, 20, 30, 40};
  slot.PointCount = 4;
  // Samples 2 to 3 move down to 1 to 2, and the header's X limits follow the kept samples.
  CropTrace(slot, 2, 3);
  EXPECT_EQ(slot.PointCount, 2);
  EXPECT_EQ(slot.X[1], 2);
  EXPECT_EQ(slot.Y[2], 30);
  EXPECT_FLOAT_EQ(slot.Header.FirstX, 2);
  EXPECT_FLOAT_EQ(slot.Header.LastX, 3);
}

TEST(ArrayHelpers, MinMaxScaleTail) {
  double mn = 0, mx = 0;
  ArrayMinMax({0, 3, -1, 7, 2}, 4, mn, mx);
  EXPECT_EQ(mn, -1);
  EXPECT_EQ(mx, 7);
  std::vector<double> a = {0, 1, 2, 3};
  ScaleArray(a, 2, 2);
  EXPECT_EQ(a, (std::vector<double>{0, 2, 4, 3}));
  // Elements after index 1 take its value, 2; starting at the last index changes nothing.
  FillArrayTail(a, 1);
  EXPECT_EQ(a, (std::vector<double>{0, 2, 2, 2}));
  std::vector<double> b = {0, 1, 2, 3};
  FillArrayTail(b, 3);
  EXPECT_EQ(b, (std::vector<double>{0, 1, 2, 3}));
}

TEST(UnitConversion, Ranges) {
  double lo = 0, hi = 0;
  RangeToDisplayUnits(400, 800, lo, hi, "nm", core::kTrue);
  // The reciprocal swaps the limits: 800 nm becomes the lower one, 12500.
  EXPECT_DOUBLE_EQ(lo, 1.25e4);
  EXPECT_DOUBLE_EQ(hi, 2.5e4);
  RangeToDisplayUnits(0.1, 0.2, lo, hi, "s", core::kTrue);
  EXPECT_DOUBLE_EQ(lo, 100);
  EXPECT_DOUBLE_EQ(hi, 200);
  RangeToDisplayUnits(0.1, 0.2, lo, hi, "s", core::kFalse);
  EXPECT_DOUBLE_EQ(hi, 0.2);

  data::AxisRange r{1.25e4, 2.5e4, 100, 300};
  RangeToStandardUnits(r, "nm", core::kTrue, core::kTrue);
  EXPECT_DOUBLE_EQ(r.XMin, 400);
  EXPECT_DOUBLE_EQ(r.XMax, 800);
  EXPECT_DOUBLE_EQ(r.YMin, 0.1);
  EXPECT_DOUBLE_EQ(r.YMax, 0.3);
}

TEST(UnitConversion, TracesGoThereAndBack) {
  std::vector<double> X = {0, 0.001, 0.002, 0.003}, Y = {0, 1, 2, 3};
  // The final text selects the direction, and the second call must undo the first. Seconds are
  // scaled by 1000, as is Y when its flag is set.
  ASSERT_TRUE(ConvertTraceUnits(X, Y, 3, "s", core::kTrue, core::kTrue, "Graph Units"));
  EXPECT_DOUBLE_EQ(X[3], 3);
  EXPECT_DOUBLE_EQ(Y[2], 2000);
  ASSERT_TRUE(ConvertTraceUnits(X, Y, 3, "s", core::kTrue, core::kTrue, "Standart Units"));
  EXPECT_DOUBLE_EQ(X[3], 0.003);
  EXPECT_DOUBLE_EQ(Y[2], 2);

  std::vector<double> nm = {0, 400, 500, 800}, v = {0, 1, 2, 3};
  ASSERT_TRUE(ConvertTraceUnits(nm, v, 3, "nm", core::kTrue, core::kFalse, "Graph Units"));
  EXPECT_DOUBLE_EQ(nm[1], 1.25e4);
  // Y scaling is off here, so the 3 comes from the reversal alone.
  EXPECT_DOUBLE_EQ(v[1], 3);
  ASSERT_TRUE(ConvertTraceUnits(nm, v, 3, "nm", core::kTrue, core::kFalse, "Standart Units"));
  EXPECT_DOUBLE_EQ(nm[1], 400);
  EXPECT_DOUBLE_EQ(v[1], 1);
}

TEST(YMargins, FlatAndZeroTraces) {
  double mn = 0, mx = 0;
  WholeYRangeWithMargin({0, 5, 5, 5}, 3, mn, mx);
  // A flat trace has no span, so the margin is a tenth of the value: 5 gives 4.5 to 5.5. An
  // all-zero trace stays at 0 to 0.
  EXPECT_DOUBLE_EQ(mn, 4.5);
  EXPECT_DOUBLE_EQ(mx, 5.5);
  WholeYRangeWithMargin({0, 0, 0}, 2, mn, mx);
  EXPECT_DOUBLE_EQ(mn, 0);
  EXPECT_DOUBLE_EQ(mx, 0);
  YRangeWithMargin({0, 1, 2, 3, 4}, {0, 10, 0, 20, 50}, 4, 1.5, 3.5, mn, mx);
  // Only samples 2 and 3 lie in 1.5 to 3.5, with Y of 0 and 20; a tenth of that span, 2, is added
  // at each end.
  EXPECT_DOUBLE_EQ(mn, -2);
  EXPECT_DOUBLE_EQ(mx, 22);
}

}  // namespace

TEST(NearestIndex, SingleStepGuessCheckedAgainstTheSamples) {
  // With X = 0, 0.1, 0.2, ... a single-precision step puts the arithmetic guess one sample off.
  std::vector<double> X(1, 0.0);
  for (int i = 0; i < 200; ++i) X.push_back(i * 0.1);
  const float step = 0.1f;
  for (std::int32_t i = 1; i <= 200; ++i) {
    std::int32_t left = 0, right = 0;
    NearestIndex(left, step, X, 200, X[static_cast<std::size_t>(i)], "Left");
    NearestIndex(right, step, X, 200, X[static_cast<std::size_t>(i)], "Right");
    // A value equal to a sample must return that sample for both sides. 0.1f is slightly above
    // 0.1, so 19.9 / step falls just under 199.
    EXPECT_EQ(left, i);
    EXPECT_EQ(right, i);
  }
}
