// A kinetic shot's data events turned into curve points: oversampled points across events and
// time bases, the redraw clock, saturation, conversions and the logarithmic axis, titration
// points, and blocks that do not fit the set-up.

#include "daq/kinetics_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/signal_conversion.h"
#include "spectro/spectrometer_services.h"
#include "titrator/peltier.h"
#include "titrator/titrator_state.h"
#include "board_services.h"

namespace daq {
namespace {

// volts(position, scan of the shot) for a block's row and scan.
using Signal = std::function<double(int position, std::int64_t scan)>;

class KineticsBlocksTest : public ::testing::Test {
 protected:
  // A run of the given channels (channel n read on board input n) over the given time bases,
  // with events of perEvent scans, fluorescence (plain volts) on both sets.
  void start(std::initializer_list<std::int16_t> channels,
             std::initializer_list<std::pair<float, std::int16_t>> bases, std::int32_t perEvent) {
    ScopeSettings& s = k.ScopeCopy;
    for (std::int16_t c : channels) {
      s.Channels[static_cast<std::size_t>(++s.ChannelCount)] = c;
      s.Ch[static_cast<std::size_t>(++s.ChCount)] = c;
    }
    for (const auto& [period, points] : bases) {
      ++s.TimeBasesNb;
      s.Period[static_cast<std::size_t>(s.TimeBasesNb)] = period;
      s.Points[static_cast<std::size_t>(s.TimeBasesNb)] = points;
    }
    s.Displaymode = s.Displaymode2 = 1;
    k.TotalPoints = TotalTimeBasePoints(s.TimeBasesNb, s.Points);
    PrepareKineticsRun(k, set, false);
    k.ScansPerEvent = perEvent;
    k.EventCount = static_cast<std::int32_t>((k.TotalScans + perEvent - 1) / perEvent);
  }

  // The next event of `scans` scans, one row per input position (and the partner row the board
  // adds to a single input).
  BlockOutcome feed(std::int32_t scans, const Signal& volts, std::int16_t logAxis = 0) {
    const int rows = std::max<int>(k.ScopeCopy.ChCount, 2);
    AcquiredBlock block(rows, scans);
    for (int r = 0; r < rows; ++r) {
      for (int j = 0; j < scans; ++j) block(r, j) = volts(r + 1, scan_ + j);
    }
    scan_ += scans;
    return ProcessKineticsBlock(k, block, set, logAxis, installed, detectors);
  }

  const std::vector<double>& Y(int channel) const {
    return set.Slot[static_cast<std::size_t>(channel)].Y;
  }

  core::Installation installed;
  fxtest::BoardServices detectors;
  KineticsAcquisition k;
  data::PlotSet set;
  std::int64_t scan_ = 0;
};

// A ramp: the mean of scans a..b is (a + b) / 2 mV.
double Ramp(int, std::int64_t scan) {
  return 1e-3 * static_cast<double>(scan);
}

TEST_F(KineticsBlocksTest, SlowPointsAverageAThousandScansOverTwentyEvents) {
  // 10 s per point: sampled every 10 ms, 1000 scans a point, events of 0.5 s.
  start({1}, {{10.0f, 2}}, 50);
  ASSERT_EQ(k.Oversampling[1], 1000);
  ASSERT_EQ(k.EventCount, 40);
  for (int event = 1; event <= 40; ++event) {
    const BlockOutcome o = feed(50, Ramp);
    const std::int32_t points = event / 20;
    EXPECT_EQ(o.NewestPoint, points) << event;
    EXPECT_EQ(o.ShotComplete, event == 40) << event;
    if (event == 19) {
      EXPECT_EQ(k.CarriedScans, 950);  // the 19 events before the point only add up
      EXPECT_EQ(Y(1)[1], kNoDataValue);
    }
  }
  EXPECT_NEAR(Y(1)[1], 0.4995, 1e-12);  // scans 0..999
  EXPECT_NEAR(Y(1)[2], 1.4995, 1e-12);  // scans 1000..1999
  // The next shot starts from scratch.
  EXPECT_EQ(k.NextPoint, 1);
  EXPECT_EQ(k.EventIndex, 1);
  EXPECT_EQ(k.CarriedScans, 0);
  EXPECT_TRUE(k.RunHasData);
}

TEST_F(KineticsBlocksTest, TimeBasesOversampleOnTheirOwnAndExtraScansAreDropped) {
  // 20 us and 50 us: sampled every 10 us, 2 and 5 scans a point, 16 scans in all. Events of 7
  // scans cut points and the change of time base; the third event has 5 scans too many.
  start({1}, {{20e-6f, 3}, {50e-6f, 2}}, 7);
  ASSERT_EQ(k.Oversampling[1], 2);
  ASSERT_EQ(k.Oversampling[2], 5);
  ASSERT_EQ(k.EventCount, 3);
  feed(7, Ramp);
  feed(7, Ramp);
  const BlockOutcome last =
      feed(7, [](int p, std::int64_t s) { return s < 16 ? Ramp(p, s) : 5.0; });
  EXPECT_TRUE(last.ShotComplete);
  EXPECT_TRUE(last.Redraw);
  EXPECT_EQ(last.DrawEnd, 6);  // points 1..5
  const double mv = 1e-3;
  const std::vector<double> expected = {0.5 * mv, 2.5 * mv, 4.5 * mv, 8 * mv, 13 * mv};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(Y(1)[i + 1], expected[i], 1e-15);
  EXPECT_FALSE(last.Overrange);  // the dropped scans read 5 V, and saturated none
}

TEST_F(KineticsBlocksTest, RedrawClockCountsEachAcquiredScanOnce) {
  // 1 s points of 100 scans at 10 ms, events of 50 ms: after the first point's redraw, seven
  // events bring 0.35 s, not yet time to redraw although 105 scans are carried meanwhile.
  start({1}, {{1.0f, 3}}, 5);
  for (int event = 1; event <= 20; ++event) {
    const BlockOutcome o = feed(5, Ramp);
    EXPECT_EQ(o.Redraw, event == 20) << event;
  }
  for (int event = 21; event <= 27; ++event) {
    const BlockOutcome o = feed(5, Ramp);
    EXPECT_FALSE(o.Redraw) << event;
  }
  EXPECT_NEAR(k.RedrawTime, 0.35, 1e-6);
  const BlockOutcome at40 = feed(5, Ramp);
  const BlockOutcome at45 = feed(5, Ramp);
  EXPECT_NE(at40.Redraw, at45.Redraw);  // 0.4 s reached by one of them
  EXPECT_EQ((at40.Redraw ? at40 : at45).DrawEnd, 2);
}

TEST_F(KineticsBlocksTest, ASampleAtEitherLimitMarksTheEventAsOverrange) {
  struct Case {
    double volts;
    std::int64_t scan;  // the sample's scan; point 1 is scans 0..3, scans 4..5 start point 2
    bool overrange;
  };
  const Case cases[] = {
      {10.0, 1, true},   {-10.0, 3, true},      {10.0, 5, true},  // also in the part carried on
      {9.999, 1, false}, {-9.999999, 5, false},
  };
  for (const Case& c : cases) {
    k = KineticsAcquisition{};
    scan_ = 0;
    start({1}, {{40e-6f, 3}, {10e-6f, 1}}, 6);  // sampled every 10 us
    ASSERT_EQ(k.Oversampling[1], 4);
    const BlockOutcome o =
        feed(6, [&](int p, std::int64_t s) { return p == 1 && s == c.scan ? c.volts : 1.0; });
    EXPECT_EQ(o.Overrange, c.overrange) << c.volts << " at " << c.scan;
  }
}

TEST_F(KineticsBlocksTest, EachChannelConvertsWithItsSet) {
  // Set 1 absorbance against V0 = 2 V, set 2 transmittance against 4 V, the 10 V offset on.
  spectro::gChannelReferences.V0 = {0, 2.0f, 4.0f};
  gOffset10V = -1;
  start({1, 3}, {{1e-3f, 2}}, 2);
  k.ScopeCopy.Mode1 = kSignalAbsorbance;
  k.ScopeCopy.Mode2 = kSignalTransmittance;
  feed(2, [](int p, std::int64_t) { return p == 1 ? -9.8 : -8.0; });  // 0.2 V and 2 V
  EXPECT_NEAR(Y(1)[1], 1.0, 1e-9);                                    // log10(2 / 0.2)
  EXPECT_NEAR(Y(3)[1], 50.0, 1e-9);                                   // 100 x 2 / 4 %
}

TEST_F(KineticsBlocksTest, ValueNotAboveZeroOnALogAxisStaysFlagged) {
  // Channel 1 cannot be shown on a logarithmic axis; channel 2, converted after it, can.
  start({1, 2}, {{1e-3f, 4}}, 2);
  const BlockOutcome o = feed(
      2, [](int p, std::int64_t) { return p == 1 ? -0.5 : 0.5; }, -1);
  EXPECT_EQ(o.NewestPoint, 2);
  EXPECT_TRUE(k.LogError);
  EXPECT_EQ(Y(1)[1], kNoDataValue);
  EXPECT_DOUBLE_EQ(Y(2)[1], 0.5);
  feed(
      2, [](int, std::int64_t) { return 0.5; }, -1);
  EXPECT_TRUE(k.LogError);  // until the next run
  PrepareKineticsRun(k, set, false);
  EXPECT_FALSE(k.LogError);
}

TEST_F(KineticsBlocksTest, TitrationMakesOnePointPerMeasurement) {
  struct Case {
    std::int16_t mode;
    std::vector<std::int32_t> indexes;  // where points 1, 2, 3 go
    std::vector<std::pair<std::int32_t, std::int32_t>> drawn;
  };
  const Case cases[] = {
      {1, {3, 2, 1}, {{3, 4}, {2, 4}, {1, 4}}},  // from the end of the axis
      {2, {1, 2, 3}, {{1, 2}, {1, 3}, {1, 4}}},
  };
  for (const Case& c : cases) {
    k = KineticsAcquisition{};
    set = data::PlotSet{};
    scan_ = 0;
    titrator::gAutoTitration = {c.mode, 10, 8, 1, 2, -1};
    k.ScopeCopy.TitrationMode = -1;
    start({1}, {{0.01f, 6}}, 3);  // 6 scans a point, two events of 3
    k.TotalPoints = 3;
    PrepareKineticsRun(k, set, false);
    ASSERT_EQ(set.Slot[1].PointCount, 3);
    for (int point = 1; point <= 3; ++point) {
      const BlockOutcome first =
          feed(3, [&](int, std::int64_t s) { return point + 0.1 * (s % 6); });
      EXPECT_FALSE(first.ShotComplete);
      const BlockOutcome o = feed(3, [&](int, std::int64_t s) { return point + 0.1 * (s % 6); });
      const auto i = static_cast<std::size_t>(point - 1);
      ASSERT_TRUE(o.ShotComplete);
      EXPECT_EQ(o.TitrationIndex, c.indexes[i]);
      EXPECT_NEAR(Y(1)[static_cast<std::size_t>(c.indexes[i])], point + 0.25, 1e-12);
      EXPECT_EQ(o.DrawFirst, c.drawn[i].first);
      EXPECT_EQ(o.DrawEnd, c.drawn[i].second);
      EXPECT_EQ(o.TriggerNow, point == 1);
      EXPECT_EQ(o.LastTitrationPoint, point == 3);
    }
    EXPECT_TRUE(k.ScopeCopy.Trigger);  // every point after the first waits for its shot
  }
}

TEST_F(KineticsBlocksTest, AnInputListedTwiceCountsOnce) {
  // Board input 1 at positions 1 and 2, reading 2 V; one shown channel.
  struct Case {
    const char* mode;
    bool titration;
  };
  for (const Case& c : {Case{"normal", false}, Case{"titration", true}}) {
    SCOPED_TRACE(c.mode);
    k = KineticsAcquisition{};
    set = data::PlotSet{};
    scan_ = 0;
    titrator::gAutoTitration = {2, 10, 8, 1, 2, -1};
    k.ScopeCopy.TitrationMode = c.titration ? -1 : 0;
    // Points of 6 scans in events of 4: each normal point is partly carried to the next event.
    start({1}, {{0.06f, 2}}, 4);
    k.ScopeCopy.Ch[2] = 1;
    k.ScopeCopy.ChCount = 2;
    if (c.titration) {
      k.TotalPoints = 2;
      k.EventCount = 2;
      PrepareKineticsRun(k, set, false);
    }
    if (!c.titration) {
      ASSERT_EQ(k.Oversampling[1], 6);  // a point ends inside an event
    }
    bool done = false;
    for (int event = 0; event < 100 && !done; ++event) {
      done = feed(4, [](int, std::int64_t) { return 2.0; }).ShotComplete;
    }
    ASSERT_TRUE(done);
    EXPECT_DOUBLE_EQ(Y(1)[1], 2.0);
    if (!c.titration) {
      EXPECT_DOUBLE_EQ(Y(1)[2], 2.0);
    }
  }
}

TEST_F(KineticsBlocksTest, BlocksThatDoNotFitTheSetUpCompleteNothing) {
  start({1, 2}, {{1e-3f, 4}}, 2);
  for (const AcquiredBlock& block : {AcquiredBlock(), AcquiredBlock(2, 0), AcquiredBlock(0, 5)}) {
    const BlockOutcome o = ProcessKineticsBlock(k, block, set, 0, installed, detectors);
    EXPECT_EQ(o.NewestPoint, 0);
    EXPECT_FALSE(o.Overrange);
  }
  // A board input outside 1..8 in the set-up reads nothing.
  k.ScopeCopy.Ch[2] = 9;
  feed(2, [](int, std::int64_t) { return 1.0; });
  EXPECT_DOUBLE_EQ(Y(1)[1], 1.0);
  EXPECT_DOUBLE_EQ(Y(2)[1], 0.0);
}

// The Peltier temperature is read from its input only when the shot samples that input; an
// input left out (0 V) is no reading, and the last one stays.
TEST_F(KineticsBlocksTest, PeltierTemperatureOnlyFromASampledTemperatureInput) {
  struct Case {
    bool sampled;  // input 4 sampled besides the two channels
    float celsius;
  };
  for (const Case c : {Case{false, 21.0f}, Case{true, 25.0f}}) {
    SCOPED_TRACE(c.sampled);
    k = KineticsAcquisition{};
    scan_ = 0;
    installed.peltier = true;
    // The profile's ZEL-450 alone would put the temperature on input 8.
    core::SetInstalledDevices(core::kZel450Device | core::kPeltierDevice);
    titrator::gPeltierSlope = 0.1f;  // 2.5 V is 25 degrees
    titrator::gPeltierOffset = 0;
    titrator::gPeltierTemperature = 21.0f;
    ASSERT_EQ(TemperatureInputChannel(installed), 4);
    start({1, 2}, {{1e-3f, 2}}, 4);
    if (c.sampled) {
      ScopeSettings& s = k.ScopeCopy;
      s.Ch[static_cast<std::size_t>(++s.ChCount)] = 4;
    }
    feed(4, [](int position, std::int64_t) { return position == 3 ? 2.5 : 0.1; });
    EXPECT_FLOAT_EQ(titrator::gPeltierTemperature, c.celsius);
  }
}

}  // namespace
}  // namespace daq
