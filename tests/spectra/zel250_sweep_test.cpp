// A ZEL-250 sweep from synthetic board blocks: pulse edges, point assignment with the table
// weights and the start shift, conversion into the mode's unit, and the block accounting.

#include "spectra/zel250_sweep.h"

#include <gtest/gtest.h>

#include <cmath>

#include "spectro/spectro_state.h"
#include "spectro/wave_pulse_table.h"

namespace spectra {
namespace {

constexpr int kPerInterval = 3;  // samples per pulse interval: high, high, low

// Samples of a pulse train: interval k starts with a rising edge and holds signal[k] and
// reference[k] throughout.
struct Train {
  std::vector<double> signal, reference, pulses;
  static Train of(const std::vector<double>& values, const std::vector<double>& refs = {}) {
    Train t;
    for (std::size_t k = 0; k < values.size(); ++k) {
      for (int i = 0; i < kPerInterval; ++i) {
        t.signal.push_back(values[k]);
        t.reference.push_back(refs.empty() ? 1.0 : refs[k]);
        t.pulses.push_back(i < 2 ? 3.0 : 0.0);
      }
    }
    return t;
  }
  // Scans first .. first + n - 1 as one data event.
  daq::AcquiredBlock block(std::size_t first, std::size_t n) const {
    daq::AcquiredBlock b(3, static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) {
      b(0, static_cast<int>(i)) = signal[first + i];
      b(1, static_cast<int>(i)) = reference[first + i];
      b(2, static_cast<int>(i)) = pulses[first + i];
    }
    return b;
  }
};

class SweepTest : public ::testing::Test {
 protected:
  void SetUp() override { saved = spectro::gWavePulseTable; }
  void TearDown() override { spectro::gWavePulseTable = saved; }

  // Runs the train through the sweep in blocks of `blockSize` scans into a plot of nump points.
  std::vector<double> sweep(const Train& train, float start, std::int32_t nump,
                            std::size_t blockSize, bool reference = false) {
    s = SweepState{};
    s.BlockSamples = static_cast<std::int32_t>(blockSize);
    s.ExpectedSamples = static_cast<std::int32_t>(train.pulses.size());
    s.BlockCount = static_cast<std::int16_t>((train.pulses.size() + blockSize - 1) / blockSize);
    s.BlockCounter = 1;
    SizeSweepBuffers(s, s.BlockSamples, nump);
    InitPulsesCounter(s, start);
    ClearIntervalSums(s);
    std::vector<double> Y(static_cast<std::size_t>(nump) + 1, 1e-300);
    std::int16_t done = 0;
    for (std::size_t first = 0; first < train.pulses.size(); first += blockSize) {
      const SweepEvent e = CountSweepEvent(s, false, done);
      EXPECT_NE(e, SweepEvent::Drop);
      const std::size_t n = std::min(blockSize, train.pulses.size() - first);
      ProcessZel250Block(s, train.block(first, n), Y, nump, reference, PointConversion{}, done != 0,
                         bad, [](std::int32_t) {});
    }
    return Y;
  }

  std::array<spectro::WavePulseRow, spectro::kWavePulseRows> saved;
  SweepState s;
  std::int16_t bad = 0;
};

// Rows 570.. with a skipped pulse index at 572; start 570 has no shift. Hand-computed from the
// interval means s1..s6 = 2..7: point 1 = .25 s1 + .75 s2, point 2 = .5 s2 + .5 s3, the edge of
// pulse 12 gives no point, point 3 = .75 s4 + .25 s5, point 4 = s6.
TEST_F(SweepTest, PointsInterpolateAtTheirPulsesAcrossBlocks) {
  spectro::SetWavePulseRow(570, 10, 0.25f);
  spectro::SetWavePulseRow(571, 11, 0.5f);
  spectro::SetWavePulseRow(572, 13, 0.75f);
  spectro::SetWavePulseRow(573, 14, 0.0f);
  const Train train = Train::of({1, 2, 3, 4, 5, 6, 7, 8, 9});
  const std::vector<double> expected{0, 2.75, 3.5, 5.25, 7};
  // One block; blocks that split a high pulse (7 and 13 scans); a block of one scan.
  for (std::size_t size : {train.pulses.size(), std::size_t{7}, std::size_t{13}, std::size_t{1}}) {
    SCOPED_TRACE(size);
    const std::vector<double> Y = sweep(train, 570, 4, size);
    for (int t = 1; t <= 4; ++t) EXPECT_NEAR(Y[static_cast<std::size_t>(t)], expected[t], 1e-6);
    EXPECT_EQ(s.PulseCount, 9);  // an edge split across two blocks counts once
    EXPECT_EQ(s.PointsAssigned, 4);
    EXPECT_EQ(s.SamplesDone, static_cast<std::int32_t>(train.pulses.size()));
  }
}

TEST_F(SweepTest, ReferenceRatioAndItsBadValues) {
  for (int w = 570; w <= 572; ++w)
    spectro::SetWavePulseRow(static_cast<std::int16_t>(w), static_cast<std::int16_t>(w - 560),
                             0.0f);
  // Point k takes the interval mean that ends at its edge: signal / reference of that interval.
  const Train train = Train::of({0, 0, 1, 0, 0.5, 3}, {1, 1, 2, 0, 0, 1});
  const std::vector<double> Y = sweep(train, 570, 3, 5, true);
  EXPECT_NEAR(Y[1], 0.5, 1e-7);  // 1 / 2
  EXPECT_EQ(Y[2], 1.0);          // 0 / 0
  EXPECT_EQ(Y[3], 0.0);          // 0.5 / 0
  EXPECT_NE(bad, 0);
}

// Point k of a sweep takes the mean of the interval that ends at its edge (weights 0): with the
// start 300 nm shifted by -1, the value measured at 300 nm (10 is 301 nm's) is dropped and 301 nm
// lands on point 1. A sweep reaching past 1010 nm gives its last point the value before it and
// reads no row outside the table.
TEST_F(SweepTest, ShiftsAndTheEndOfTheTable) {
  for (int w = 300; w <= 303; ++w)
    spectro::SetWavePulseRow(static_cast<std::int16_t>(w), static_cast<std::int16_t>(w - 300),
                             0.0f);
  std::vector<double> values{0, 0, 0};
  for (int k = 0; k < 5; ++k) values.push_back(10 + k);
  std::vector<double> Y = sweep(Train::of(values), 300, 3, 4);
  EXPECT_EQ(s.WavelengthShift, -1);
  EXPECT_EQ((std::vector<double>{Y[1], Y[2], Y[3]}), (std::vector<double>{10, 11, 12}));

  for (int w = 700; w <= 1010; ++w)
    spectro::SetWavePulseRow(static_cast<std::int16_t>(w), static_cast<std::int16_t>(w - 700),
                             0.0f);
  values.assign(3, 0);
  for (int k = 0; k < 320; ++k) values.push_back(k);
  Y = sweep(Train::of(values), 700, 311, 100);
  EXPECT_EQ(s.PointsAssigned, 312);
  EXPECT_EQ(Y[310], 309);  // measured at 1010 nm
  EXPECT_EQ(Y[311], 309);  // 1011 nm has no row: the point before it
}

TEST_F(SweepTest, EndOfSweepFillsTheRestFromTheLastPointReached) {
  for (int w = 570; w <= 580; ++w)
    spectro::SetWavePulseRow(static_cast<std::int16_t>(w), static_cast<std::int16_t>(w - 560),
                             0.0f);
  const std::vector<double> Y = sweep(Train::of({0, 0, 0, 4, 5}), 570, 6, 4);
  EXPECT_EQ((std::vector<double>(Y.begin() + 1, Y.end())), (std::vector<double>{0, 4, 4, 4, 4, 4}));
}

TEST(SweepPieces, PulseCounterAndShiftTable) {
  SweepState s;
  std::vector<float> block{0, 0, 3, 3, 2.5f, 0, 3};
  PulsesCounter(s, block, 6);
  EXPECT_EQ(s.PulseCount, 2);
  std::vector<float> next{0, 3, 0};
  PulsesCounter(s, next, 2);  // ends high, the next block starts high
  EXPECT_EQ(s.PulseCount, 2);

  struct Shift {
    std::int16_t w, shift;
  } shifts[] = {{200, -3}, {230, -3}, {260, -3}, {290, -3}, {265, -1}, {300, -1},
                {310, -2}, {410, -2}, {420, -1}, {430, -2}, {570, 0},  {620, 0},
                {750, 0},  {1010, 0}, {740, 1},  {700, -1}, {199, -1}, {0, 0}};
  for (const Shift& c : shifts) EXPECT_EQ(SpectreDecal(c.w), c.shift) << c.w;

  EXPECT_EQ(CorrectedWaveLength(0, 0), 0.0f);
  EXPECT_NEAR(CorrectedWaveLength(1000, 0), 1591.05 * std::sin(0.6276344), 1e-3);
  EXPECT_EQ(AddClamped(2147483647, 1), 2147483647);
  EXPECT_EQ(AddClamped(5, 7), 12);
}

TEST(SweepPieces, ConversionByMode) {
  struct Case {
    const char* what;
    double y;
    std::int16_t mode;
    double base;
    bool milli, subtract;
    double blank, result;
    bool bad;
  } cases[] = {
      {"transmittance", 0.5, 1, 1.0, false, false, 0, 50, false},
      {"x/0", 0.5, 1, 0.0, false, false, 0, 0, true},
      {"0/0", 0.0, 1, 0.0, false, false, 0, 1, true},
      {"absorbance", 1e-4, 2, 5.0, false, false, 0, std::log10(5e4), false},
      {"absorbance clamp", 1e-5, 2, 5.0, false, false, 0, 5, false},
      {"milli before blank", 0.002, 0, 1.0, true, true, 0.5, 1.5, false},
      {"volts", 0.25, 3, 1.0, false, false, 0, 0.25, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::int16_t bad = 0;
    EXPECT_NEAR(ConvertSweepValue(c.y, c.mode, c.base, c.milli, c.subtract, c.blank, bad), c.result,
                1e-9);
    EXPECT_EQ(bad != 0, c.bad);
  }

  // Average at the third repeat: a point holding 2.0 receiving 5.0 becomes 3.0; the base-line
  // and blank indexes advance by their steps per point.
  SweepState s;
  s.Average = true;
  s.RepeatIndex = 3;
  s.PointsAssigned = 2;
  s.EarlierValues = {0, 2.0, 2.0};
  std::vector<double> Y{0, 5.0, 8.0};
  std::vector<double> base{0, 1, 1, 1, 1, 1};
  std::int16_t baseIndex = 1, bad = 0;
  PointConversion c;
  c.Mode = 1;
  c.BaseLineY = &base;
  c.BaseLineCount = 5;
  c.BaseLineIndex = &baseIndex;
  c.BaseLineStep = 2;
  const BlockOutcome out = ConvertNewPoints(s, Y, 2, c, bad, nullptr);
  EXPECT_EQ(out.FirstNew, 1);
  EXPECT_EQ(out.LastNew, 2);
  EXPECT_DOUBLE_EQ(Y[1], (2 * 2.0 + 500) / 3);
  EXPECT_EQ(baseIndex, 5);
}

TEST(SweepPieces, BlockAccountingFollowsBlockCount) {
  SweepState s;
  s.BlockCount = 3;
  s.BlockCounter = 1;
  s.ExpectedSamples = 1000;
  s.BlockSamples = 400;
  std::int16_t done = 0;
  EXPECT_EQ(CountSweepEvent(s, false, done), SweepEvent::Process);
  EXPECT_EQ(s.BlockCounter, 2);
  EXPECT_EQ(CountSweepEvent(s, false, done), SweepEvent::Process);
  EXPECT_EQ(s.BlockCounter, 3);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(CountSweepEvent(s, false, done), SweepEvent::Last);
  EXPECT_EQ(s.BlockSamples, 200);
  EXPECT_NE(done, 0);
  s.SamplesDone = 1000;
  EXPECT_EQ(CountSweepEvent(s, false, done), SweepEvent::Drop);

  SweepState one;
  one.BlockCount = 1;
  one.BlockCounter = 1;
  one.ExpectedSamples = 300;
  one.BlockSamples = 300;
  done = 0;
  EXPECT_EQ(CountSweepEvent(one, false, done), SweepEvent::Last);
  EXPECT_EQ(one.BlockSamples, 300);
  one.SamplesDone = 0;
  EXPECT_EQ(CountSweepEvent(one, true, done), SweepEvent::Drop);  // a stop drops the block
}

// A stopped sweep leaves no placeholder in the points it did not reach; averaged repeats after
// the first keep the earlier mean there.
TEST(FillStoppedSweep, PointsNotReachedTakeTheLastPointReached) {
  struct Case {
    const char* what;
    std::int16_t shown;
    bool average;
    std::int16_t repeat;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"two of five reached", 2, false, 1, {0, 7, 8, 8, 8, 8}},
      {"first averaged sweep", 2, true, 1, {0, 7, 8, 8, 8, 8}},
      {"later averaged sweep keeps the mean", 2, true, 2, {0, 7, 8, 1e-300, 5, 5}},
      {"none reached", 0, false, 1, {0, 7, 8, 1e-300, 5, 5}},
      {"all reached", 5, false, 1, {0, 7, 8, 1e-300, 5, 5}},
  };
  for (const Case& c : cases) {
    SweepState s;
    s.PointsShown = c.shown;
    s.Average = c.average;
    s.RepeatIndex = c.repeat;
    std::vector<double> y{0, 7, 8, 1e-300, 5, 5};
    FillStoppedSweep(s, y, 5);
    EXPECT_EQ(y, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace spectra
