// Slices of a 3-D data set, their choice and stepping, global base line, slice subtraction,
// extraction and the multi-plot selection rules.

#include "analysis/data3d_slices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace analysis {
namespace {

// Wavelengths 400, 405, 410, 415; times 0, 0.1, .. 0.9; value = 2 + 0.5 t + w.
data::Data3D MakeSet() {
  data::Data3D d;
  d.Wavelengths = {400, 405, 410, 415};
  for (int t = 0; t < 10; ++t) d.Times.push_back(0.1 * t);
  // value(w, t) refers into Values, so the block needs its full 4 x 10 size before the loops write
  // to it.
  d.Values.assign(d.Wavelengths.size() * d.Times.size(), 0.0);
  for (std::size_t w = 0; w < 4; ++w)
    for (std::size_t t = 0; t < 10; ++t) d.value(w, t) = 2 + 0.5 * d.Times[t] + double(w);
  d.Header.Comment = "run";
  d.Header.XUnit = "s";
  d.Header.YUnit = "mdeg";
  d.Header.SfTitle = "mixer";
  return d;
}

TEST(Data3DSlices, BuildsAveragedSpectrumAndKineticSlices) {
  const data::Data3D d = MakeSet();
  // The range 2 to 3 counts times from 0, while the points of the built trace count from 1: X[1]
  // is wavelength index 0.
  const data::DataSet spec = BuildSliceTrace(d, 2, 3, true, "mdeg");
  ASSERT_EQ(spec.PointCount, 4);
  EXPECT_EQ(spec.X[1], 400);
  EXPECT_EQ(spec.X[4], 415);
  EXPECT_NEAR(spec.Y[2], 2 + 0.5 * 0.25 + 1, 1e-12);  // mean over times 0.2 and 0.3
  EXPECT_EQ(spec.Header.XUnit, "nm");
  EXPECT_EQ(spec.FileName, "TimeSlice");
  // The comment names the first time of the averaged range, 0.2, not the mean time 0.25 that the
  // values correspond to.
  EXPECT_EQ(spec.Header.Comment, "run\r\nTime slice at 0.2 s");
  EXPECT_EQ(spec.Header.SfTitle, "mixer");

  const data::DataSet kin = BuildSliceTrace(d, 1, 1, false, "mdeg");
  ASSERT_EQ(kin.PointCount, 10);
  // Point 10 is time index 9, t = 0.9, at wavelength index 1: 2 + 0.45 + 1 = 3.45.
  EXPECT_NEAR(kin.Y[10], 2 + 0.45 + 1, 1e-12);
  EXPECT_EQ(kin.Header.XUnit, "s");
  EXPECT_EQ(kin.FileName, "Spectrum");
  EXPECT_EQ(kin.Header.Comment, "run\r\nWave slice at 405 nm");
  EXPECT_EQ(kin.Header.YUnit, "mdeg");
}

TEST(Data3DSlices, TypedValuesAreClampedAndSnapped) {
  const data::Data3D d = MakeSet();
  struct Case {
    float typed;
    bool kinetic;
    std::int32_t index;
  } cases[] = {{900, true, 3},    {405, true, 1}, {407, true, 1}, {-5, true, 0},
               {0.45f, false, 4}, {7, false, 9},  {-1, false, 0}};
  // The kinetic flag chooses the axis searched, true for wavelengths and false for times. 407
  // falls between 405 and 410 and goes to 405, index 1; 900 is past the end and goes to the last
  // index, 3.
  for (const Case& c : cases) EXPECT_EQ(SliceIndexAt(d, c.typed, c.kinetic), c.index) << c.typed;
}

TEST(Data3DSlices, SteppingStopsAtTheEnds) {
  // The arguments are the index, the count and the step. A step that overshoots lands on the end,
  // 6 + 10 giving 9, but one that cannot move at all gives nullopt instead of the same index.
  EXPECT_EQ(SteppedSliceIndex(6, 10, 10), 9);
  EXPECT_EQ(SteppedSliceIndex(9, 10, 10), std::nullopt);
  EXPECT_EQ(SteppedSliceIndex(9, 10, 1), std::nullopt);
  EXPECT_EQ(SteppedSliceIndex(0, 10, -1), std::nullopt);
  EXPECT_EQ(SteppedSliceIndex(3, 10, -10), 0);
  EXPECT_EQ(SteppedSliceIndex(3, 10, -1), 2);
}

TEST(Data3DSlices, GlobalBaselineRemovesEachLine) {
  data::Data3D d = MakeSet();
  // Each wavelength is a straight line in time with its own offset, so each needs its own base
  // line. The line found over part of the times also fits the rest, which is why the values
  // outside the range must vanish too.
  SubtractGlobalBaseline(d, 1, 5);
  for (double v : d.Values) EXPECT_NEAR(v, 0, 1e-5);

  // A range of one point subtracts nothing.
  data::Data3D e = MakeSet();
  SubtractGlobalBaseline(e, 3, 3);
  EXPECT_EQ(e.Values, MakeSet().Values);
}

TEST(Data3DSlices, SubtractsTheShownSliceOfEitherKind) {
  data::Data3D d = MakeSet();
  // The spike makes the slice differ from a plain line, so the checks below show that its own
  // values are subtracted, time by time.
  d.value(3, 4) = 100;
  SubtractSlice(d, true, 3);
  // The slice itself ends at zero, so its original values have to serve for the other wavelengths
  // as well. At time index 4, wavelength 1 held 3.2 and becomes 3.2 - 100 = -96.8.
  for (std::size_t t = 0; t < 10; ++t) EXPECT_EQ(d.value(3, t), 0);
  EXPECT_NEAR(d.value(0, 2), -3, 1e-12);
  EXPECT_NEAR(d.value(1, 4), -(100 - (2 + 0.2 + 1)), 1e-12);

  data::Data3D s = MakeSet();
  // With false the index names a time: the spectrum at t = 0 is taken from every time, which
  // leaves 0.5 t, or 0.45 at the last one.
  SubtractSlice(s, false, 0);
  for (std::size_t w = 0; w < 4; ++w) {
    EXPECT_EQ(s.value(w, 0), 0);
    EXPECT_NEAR(s.value(w, 9), 0.45, 1e-12);
  }
  // Off the axis: nothing.
  data::Data3D u = MakeSet();
  // Ten times have the indexes 0 to 9, so 10 is the first one past the axis.
  SubtractSlice(u, false, 10);
  EXPECT_EQ(u.Values, MakeSet().Values);
}

TEST(Data3DSlices, RoundedNamesTieToEven) {
  EXPECT_EQ(RoundedNumberText(0.0123456, 6), "0.012346");
  EXPECT_EQ(RoundedNumberText(0.0123456, 4), "0.0123");
  EXPECT_EQ(RoundedNumberText(500.5, 0), "500");
  EXPECT_EQ(RoundedNumberText(501.5, 0), "502");
  // Rounding -0.2 to no decimals gives a negative zero, whose sign must not reach the text.
  EXPECT_EQ(RoundedNumberText(-0.2, 0), "0");
}

TEST(Data3DSlices, ExtractsKineticsAndSpectraIntoSlots) {
  data::Data3D d = MakeSet();
  // The replacement keeps four wavelengths, so Values still matches the axes. The two middle ones
  // are ties that round to 500 and 502 in the names.
  d.Wavelengths = {400, 500.5, 501.5, 600};
  d.Times[3] = 0.0123456;
  // Element 0 of both selections is unused: entry k holds the 0-based axis index for slot k.
  std::array<std::int16_t, 11> w{}, t{};
  w[1] = 1;
  w[2] = 2;
  t[1] = 3;
  t[2] = 99;  // clamped to the last time
  data::PlotSet out;
  ExtractSlices(d, true, 2, w, t, out);
  ASSERT_EQ(out.PlotCount, 2);
  EXPECT_EQ(out.Slot[1].FileName, "kinetics 500");
  EXPECT_EQ(out.Slot[2].FileName, "kinetics 502");
  EXPECT_EQ(out.Slot[1].Header.Comment, "run\r\nKinetics at 500nm");
  EXPECT_EQ(out.Slot[1].Header.XUnit, "s");
  EXPECT_EQ(out.Slot[1].Header.YUnit, "mdeg");
  EXPECT_EQ(out.Slot[2].PointCount, 10);
  EXPECT_EQ(out.Slot[2].Y[10], d.value(2, 9));
  EXPECT_EQ(out.SlotOrder[2], 2);

  // The same output set is filled again, so the spectra must replace the kinetics in slots 1 and
  // 2.
  ExtractSlices(d, false, 2, w, t, out);
  EXPECT_EQ(out.Slot[1].FileName, "spectrum 0.012346");
  // The comment rounds the time to four decimals, while the file name above keeps six.
  EXPECT_EQ(out.Slot[1].Header.Comment, "run\r\nSpectrum at 0.0123s");
  EXPECT_EQ(out.Slot[1].Header.XUnit, "nm");
  EXPECT_EQ(out.Slot[2].Header.LastX, 600);
  EXPECT_EQ(out.Slot[2].Y[1], d.value(0, 9));
}

TEST(MultiPlotSelection, FirstOpeningAndKeptChoice) {
  ExtractChoice c;
  const std::vector<double> waves = {400, 405, 410}, times = {0.002, 0.5, 1};
  PrepareExtractChoice(c, waves, times);
  EXPECT_EQ(c.Count, 10);
  EXPECT_FLOAT_EQ(c.FromTime, 0.002f);
  EXPECT_FLOAT_EQ(c.ToTime, 1);
  EXPECT_FLOAT_EQ(c.FromWave, 400);
  EXPECT_FLOAT_EQ(c.ToWave, 410);
  c.Count = 4;
  c.WaveIndex[2] = 9;
  // A choice already made keeps its Count, but its indexes are checked against the axes again:
  // with three wavelengths, 9 becomes 2.
  PrepareExtractChoice(c, waves, times);
  EXPECT_EQ(c.Count, 4);
  EXPECT_EQ(c.WaveIndex[2], 2);  // beyond the axis: the last index
}

TEST(MultiPlotSelection, SpreadingAndItsRefusals) {
  // Four values from 400 to 700 are (700 - 400) / 3 = 100 apart, counted from element 1.
  const std::vector<float> lin = SpreadSelection(400, 700, 4, true);
  EXPECT_FLOAT_EQ(lin[2], 500);
  EXPECT_FLOAT_EQ(lin[3], 600);
  EXPECT_FLOAT_EQ(lin[4], 700);
  const std::vector<float> lg = SpreadSelection(0, 1, 3, false);
  // A lower limit of 0 has no logarithm. The middle value expected is the geometric mean of 0.1
  // and 1, about 0.3162, less 0.1, so 0.2162; the last is the upper limit itself.
  EXPECT_NEAR(lg[2], std::pow(10.0, 0.5) / 10 - 0.1, 1e-6);
  EXPECT_FLOAT_EQ(lg[3], 1);

  const std::vector<double> waves = {400, 500}, times = {0, 1};
  // Equal limits are refused first: 5 also lies below 400, yet the message is not the one about
  // bounds.
  EXPECT_EQ(CheckSelectionLimits(5, 5, true, waves, times), "Incorrect values.");
  EXPECT_EQ(CheckSelectionLimits(300, 450, true, waves, times), "Lower limit out of data bounds.");
  EXPECT_EQ(CheckSelectionLimits(420, 900, true, waves, times), std::nullopt);  // upper unchecked
  EXPECT_EQ(CheckSelectionLimits(0, 2, false, waves, times), "Upper limit out of data bounds.");
  // For times the check is the other way round from wavelengths: the upper limit is tested against
  // the data, while -5 passes although the times start at 0.
  EXPECT_EQ(CheckSelectionLimits(-5, 1, false, waves, times), std::nullopt);
}

TEST(MultiPlotSelection, SteppingAndOkClamping) {
  const std::vector<double> times = {0, 0.1, 0.2, 0.3};
  EXPECT_EQ(SteppedSelection(times, 0.2f, 1, false), 0.3);
  EXPECT_EQ(SteppedSelection(times, 0.3f, 1, false), std::nullopt);
  // The float 0.2 is slightly above the double 0.2, so the two must count as the same sample.
  // Compared exactly, the nearest value below would be 0.2 itself, not 0.1.
  EXPECT_EQ(SteppedSelection(times, 0.2f, -1, false), 0.1);
  EXPECT_EQ(SteppedSelection(times, 0.0f, -1, false), std::nullopt);
  EXPECT_EQ(SelectionIndex(times, 5, false), 3);
  EXPECT_EQ(SelectionIndex(times, -5, false), 0);
  EXPECT_EQ(SelectionIndex(times, 0.15f, false), 2);  // the first value at or above
}

}  // namespace
}  // namespace analysis
