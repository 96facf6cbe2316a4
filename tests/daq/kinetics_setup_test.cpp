// Sampling period, oversampling and time axes of a kinetic acquisition.

#include "daq/kinetics_setup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace daq {
namespace {

// Period and Points are filled from entry 1, so time base n sits at index n and entry 0 stays
// unused. The list must fit the arrays; the tests here pass at most three.
ScopeSettings TimeBases(std::initializer_list<std::pair<float, std::int16_t>> bases) {
  ScopeSettings s;
  int i = 0;
  for (const auto& [period, points] : bases) {
    ++i;
    s.Period[static_cast<std::size_t>(i)] = period;
    s.Points[static_cast<std::size_t>(i)] = points;
  }
  s.TimeBasesNb = static_cast<std::int16_t>(i);
  return s;
}

// Periods in different decades give the one in the lower decade, so 50 us with 2000 us gives 50.
// Different periods in one decade give its power of ten: 20 and 50 give 10, which divides both.
// The edges matter: 1000 us counts as decade 2, so 500 with 1000 gives 100, while 10 s still ranks
// above 5 s and that pair gives 5000000.
TEST(CommonSamplePeriodTest, LowerDecadeWinsAndOneDecadeGivesItsPowerOfTen) {
  struct Case {
    std::int32_t a, b, expected;
  };
  const Case cases[] = {
      {100, 100, 100},            // equal periods: no decade rule
      {20, 50, 10},               // both in decade 1
      {50, 2000, 50},             // decades 1 and 3
      {2000, 50, 50},             // either order
      {500, 1000, 100},           // 1 ms falls in decade 2 with 500 us
      {1000, 2000, 1000},         // decades 2 and 3
      {10000, 50000, 10000},      // decade 4
      {500000, 1000000, 100000},  // 1 s falls in decade 5
      {2000000, 5000000, 1000000},
      {10000000, 5000000, 5000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommonSamplePeriod(c.a, c.b), c.expected) << c.a << " " << c.b;
  }
}

TEST(CommonSamplePeriodTest, PeriodsOfTheTimeBasesInSeconds) {
  const ScopeSettings s = TimeBases({{20e-6f, 10}, {50e-6f, 10}, {0.002f, 10}});
  EXPECT_EQ(CommonPeriodOfTimeBases(s.Period, 1), 20);
  EXPECT_EQ(CommonPeriodOfTimeBases(s.Period, 2), 10);
  EXPECT_EQ(CommonPeriodOfTimeBases(s.Period, 3), 10);
  // A count of 0, or one above the three time bases, gives 0 instead of a period.
  EXPECT_EQ(CommonPeriodOfTimeBases(s.Period, 0), 0);
  EXPECT_EQ(CommonPeriodOfTimeBases(s.Period, 4), 0);
  EXPECT_EQ(TotalTimeBasePoints(3, s.Points), 30);
}

// All time bases share one sampling period, and Oversampling is the number of scans behind each
// point. For 20 us and 50 us the period is 10 us and the factors are 2 and 5, so 100 points of
// each take 100 x 2 + 100 x 5 = 700 scans.
TEST(KineticsSamplingTest, OnePeriodForEveryTimeBase) {
  struct Case {
    const char* name;
    ScopeSettings setup;
    bool j810OnBoard;
    std::int32_t periodUs;
    std::array<std::int32_t, 4> oversampling;
    std::int64_t totalScans;
  };
  const Case cases[] = {
      {"20 us and 50 us", TimeBases({{20e-6f, 100}, {50e-6f, 100}}), false, 10, {0, 2, 5, 0}, 700},
      {"20 ms is sampled at 10 ms", TimeBases({{0.02f, 50}}), false, 10000, {0, 2, 0, 0}, 100},
      {"J-810 through the board", TimeBases({{500e-6f, 10}}), true, 100, {0, 5, 0, 0}, 50},
      {"J-810 keeps a faster period", TimeBases({{50e-6f, 10}}), true, 50, {0, 1, 0, 0}, 10},
      {"50 us and 2 ms", TimeBases({{50e-6f, 100}, {0.002f, 100}}), false, 50, {0, 1, 40, 0}, 4100},
      {"three time bases",
       TimeBases({{0.001f, 10}, {0.01f, 10}, {0.1f, 10}}),
       false,
       1000,
       {0, 1, 10, 100},
       1110},
  };
  for (const Case& c : cases) {
    const KineticsSampling s = ComputeKineticsSampling(c.setup, c.j810OnBoard);
    EXPECT_EQ(s.PeriodMicroseconds, c.periodUs) << c.name;
    EXPECT_DOUBLE_EQ(s.SamplePeriod, c.periodUs * 1e-6) << c.name;
    // The whole array is compared, so entry 0 and the entries past the last time base in use must
    // be 0.
    EXPECT_EQ(s.Oversampling, c.oversampling) << c.name;
    EXPECT_EQ(s.TotalScans, c.totalScans) << c.name;
  }
}

TEST(KineticsSamplingTest, GarbledSetUpStillGivesAUsableSampling) {
  // Values read back from a damaged profile: no period, negative points, too many time bases.
  ScopeSettings s = TimeBases({{0.0f, -5}, {-1.0f, 10}});
  s.TimeBasesNb = 7;
  const KineticsSampling sampling = ComputeKineticsSampling(s, false);
  EXPECT_GE(sampling.PeriodMicroseconds, 1);
  EXPECT_GE(sampling.Oversampling[1], 1);
  EXPECT_GE(sampling.Oversampling[2], 1);
  EXPECT_GE(sampling.TotalScans, 0);
  // The count of -5 adds nothing to the total, which leaves the 10 points the axis below is built
  // for.
  EXPECT_EQ(TotalTimeBasePoints(s.TimeBasesNb, s.Points), 10);

  std::vector<double> X, Y;
  data::DataSetHeader h;
  BuildChannelTimeAxis(X, Y, 10, s.Points, sampling.Oversampling, s.TimeBasesNb,
                       sampling.SamplePeriod, h);
  ASSERT_EQ(X.size(), 11u);
  // Entry 0 holds no point, so the first pair compared is points 1 and 2. Equal times pass; only a
  // step backwards fails.
  for (std::size_t i = 2; i < X.size(); ++i) EXPECT_GE(X[i], X[i - 1]) << i;
}

class TimeAxisTest : public ::testing::Test {
 protected:
  // The axis Run builds for the set-up.
  void build(const ScopeSettings& s) {
    const KineticsSampling sampling = ComputeKineticsSampling(s, false);
    n = TotalTimeBasePoints(s.TimeBasesNb, s.Points);
    // Set to another kind beforehand, so that a test can see the axis builder replace it.
    header.FileKind = data::kBinaryTraceFile;
    BuildChannelTimeAxis(X, Y, n, s.Points, sampling.Oversampling, s.TimeBasesNb,
                         sampling.SamplePeriod, header);
  }
  std::vector<double> X, Y;
  data::DataSetHeader header;
  std::int32_t n = 0;
};

TEST_F(TimeAxisTest, OneTimeBaseStartsAtTheFirstPointAndStepsByItsPeriod) {
  build(TimeBases({{0.001f, 100}}));
  ASSERT_EQ(n, 100);
  ASSERT_EQ(X.size(), 101u);
  // The first time is stored as kNoDataValue, not as a plain 0; the loop below shows that this
  // value lies within 1e-12 of 0.
  EXPECT_EQ(X[1], kNoDataValue);
  for (int i = 1; i <= n; ++i) EXPECT_NEAR(X[i], (i - 1) * 0.001, 1e-12) << i;
  EXPECT_NEAR(X[100], 0.099, 1e-12);
  EXPECT_NEAR(TotalAcquisitionTime(1, TimeBases({{0.001f, 100}})), 0.099, 1e-12);
}

TEST_F(TimeAxisTest, TwoTimeBasesPlacePointsInTheMiddleOfTheirScans) {
  build(TimeBases({{50e-6f, 100}, {0.002f, 100}}));
  ASSERT_EQ(n, 200);
  EXPECT_EQ(X[1], kNoDataValue);
  EXPECT_NEAR(X[2], 50e-6, 1e-15);
  EXPECT_NEAR(X[100], 4.95e-3, 1e-12);
  // Forty scans of 50 us make one 2 ms point. The middle of scans 101 to 140 is 120.5, which lies
  // 119.5 periods after scan 1: 119.5 x 50 us = 5.975 ms.
  EXPECT_NEAR(X[101], 5.975e-3, 1e-12);  // the middle of scans 101..140
  // Starts at 102 because the step across the change of time base, from 4.95 ms to 5.975 ms, is
  // not 2 ms.
  for (int i = 102; i <= 200; ++i) EXPECT_NEAR(X[i] - X[i - 1], 0.002, 1e-12) << i;
  EXPECT_NEAR(X[200], 0.203975, 1e-12);
  for (int i = 1; i <= n; ++i) ASSERT_EQ(Y[i], kNoDataValue) << i;

  EXPECT_EQ(header.PointCount, 200);
  EXPECT_EQ(header.FirstX, static_cast<float>(X[1]));
  EXPECT_EQ(header.LastX, static_cast<float>(X[200]));
  EXPECT_EQ(header.FileKind, data::kInNoFile);
  EXPECT_EQ(header.Decimation, 0);
  EXPECT_NE(header.XAscending, 0);
}

// Both modes give a rising axis. With an initial concentration of 10 and five steps of 1, mode 1
// runs from 5 up to 10, and mode 2 runs from 10 up to 15, whatever the final concentration of 5
// says.
TEST(TitrationAxisTest, ModeOneEndsAtTheInitialConcentrationModeTwoStartsThere) {
  titrator::AutoTitration t;
  t.InitialConcentration = 10;
  t.FinalConcentration = 5;
  t.ConcentrationStep = 1;
  t.StepNumber = 5;
  std::vector<double> X, Y;
  data::DataSetHeader h;

  t.Mode = 1;
  BuildTitrationAxis(X, Y, t.StepNumber + 1, t, h);
  EXPECT_EQ(X, (std::vector<double>{0, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(h.FirstX, 5.0f);
  EXPECT_EQ(h.LastX, 10.0f);
  EXPECT_EQ(Y[6], kNoDataValue);

  t.Mode = 2;
  // The same vectors are passed again, so the builder has to replace their contents, not append to
  // them.
  BuildTitrationAxis(X, Y, t.StepNumber + 1, t, h);
  EXPECT_EQ(X, (std::vector<double>{0, 10, 11, 12, 13, 14, 15}));
}

TEST(ChannelNamesTest, ChannelSlotsAreNamedAndMarkedUnsaved) {
  data::PlotSet set;
  set.Slot[3].FileName = "/data/shot.fxw";
  set.Slot[3].Header.FileKind = data::kBinaryTraceFile;
  set.Slot[5].FileName = "Average1";
  const std::array<std::int16_t, 5> channels{0, 3, 1, 9, 0};  // 9: out of range
  // The count of 3 covers entries 1 to 3, which are channels 3, 1 and 9. Slot 5 holds an average
  // and must keep its name.
  ResetChannelFileNames(channels, 3, set);
  EXPECT_EQ(set.Slot[3].FileName, "Channel3");
  EXPECT_EQ(set.Slot[3].Header.FileKind, data::kInNoFile);
  EXPECT_EQ(set.Slot[1].FileName, "Channel1");
  EXPECT_EQ(set.Slot[5].FileName, "Average1");
}

TEST(RefuseCloseTest, OnlyWhileAcquiring) {
  EXPECT_FALSE(StillAcquiringRefusal(false, "Acquire Kinetics 1"));
  const struct {
    bool windowOnly;
    const char* text;
  } cases[] = {
      {false, "Acquisition is still running,\n\ryou must stop acquisition\n\rbefore exiting."},
      {true,
       "Acquisition is still running,\n\ryou must stop acquisition\n\rbefore closing window."},
  };
  for (const auto& c : cases) {
    // The flag changes just the last line of the text. The first call above leaves it out and,
    // with no acquisition running, gets an empty optional.
    const std::optional<platform::MsgRequest> why =
        StillAcquiringRefusal(true, "Acquire Kinetics 1", c.windowOnly);
    ASSERT_TRUE(why);
    EXPECT_EQ(why->text, c.text);
    EXPECT_EQ(why->title, "Acquire Kinetics 1");
  }
}

}  // namespace
}  // namespace daq
