// The chart recorder's board timing, one data event turned into strip points, the end checks,
// the strip buffers, the file-size read-outs and the sample comment.

#include "chart/chart_run.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "chart/chart_comment.h"
#include "chart/chart_state.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "sim/sim_board.h"
#include "titrator/peltier.h"
#include "titrator/titrator_state.h"

namespace chart {
namespace {

// Each case fixes how a point period and a requested strip length become board settings. In the
// rows outside slow mode, SamplesPerPoint is the period over the hardware period (0.05 s / 0.01 s
// = 5). In the 2 s slow row a point averages 50 samples, half a second of signal, rather than the
// whole period.
TEST(ChartTimingTest, ModesBlocksAndAdjustedPoints) {
  // The last three fields hang together: adjusted = blocks * perBlock / samples. The request is
  // rounded up to whole blocks, so 1005 points at 5 samples need 5025 scans, which takes 101
  // blocks of 50 and gives 1010 points. A short strip gets smaller blocks instead: 10 points at 5
  // samples make two blocks of 25 scans.
  struct Case {
    float period;
    std::int16_t points;
    double hardware;
    std::int32_t samples;
    bool slow;
    std::int32_t perBlock;
    std::int32_t blocks;
    std::int16_t adjusted;
  } cases[] = {
      {0.01f, 101, 0.01, 1, false, 50, 3, 150},
      {0.02f, 100, 0.01, 2, false, 50, 4, 100},
      {0.001f, 1000, 0.001, 1, false, 500, 2, 1000},
      {0.001f, 1001, 0.001, 1, false, 500, 3, 1500},
      {0.05f, 1005, 0.01, 5, false, 50, 101, 1010},
      {0.00001f, 1000, 0.00001, 1, false, 500, 2, 1000},
      {0.05f, 10, 0.01, 5, false, 25, 2, 10},
      {1.0f, 100, 0.01, 100, false, 100, 100, 100},
      {2.0f, 101, 0.01, 50, true, 50, 101, 101},
  };
  sim::SimBoard board;
  for (const Case& c : cases) {
    ChartTiming t;
    // The board's own analog input takes part in the computation, so the expected hardware periods
    // hold for the simulated board.
    ASSERT_TRUE(ComputeChartTiming(board.analogInput(), c.period, c.points, 0, t)) << c.period;
    EXPECT_FLOAT_EQ(static_cast<float>(t.HardwarePeriod), static_cast<float>(c.hardware))
        << c.period;
    EXPECT_EQ(t.SamplesPerPoint, c.samples) << c.period;
    EXPECT_EQ(t.Slow, c.slow) << c.period;
    EXPECT_EQ(t.ScansPerBlock, c.perBlock) << c.period << " " << c.points;
    EXPECT_EQ(t.BlocksPerWindow, c.blocks) << c.period << " " << c.points;
    EXPECT_EQ(t.Points, c.adjusted) << c.period << " " << c.points;
  }
}

// In slow mode the countdown equals the period in whole seconds, up to 1200 here. The second
// argument changes the timer interval (1000 with 0, 750 with 1) but not the countdown. A 0.5 s
// period is not slow and leaves the interval at 0.
TEST(ChartTimingTest, SlowModeCountdownAndTimer) {
  const ChartTiming open = ChartModeOf(5.0f, 0);
  EXPECT_TRUE(open.Slow);
  EXPECT_EQ(open.Countdown, 5);
  EXPECT_EQ(open.TimerInterval, 1000);
  EXPECT_EQ(ChartModeOf(2.0f, 1).TimerInterval, 750);
  EXPECT_EQ(ChartModeOf(2.0f, 1).Countdown, 2);
  EXPECT_EQ(ChartModeOf(1200.0f, 0).Countdown, 1200);
  EXPECT_EQ(ChartModeOf(0.5f, 1).TimerInterval, 0);
}

TEST(ChartSettingsCheck, BadStoredValuesTakeDefaultsAndAreNamed) {
  ChartSettings s;
  s.Period = -1;
  s.Points = 5;
  // Element 0 is a filler, since the lists are read from index 1. ChannelsCount = 2 therefore
  // covers the entries 1 and 9, and the 9 is what gets Channels reported.
  s.Channels = {0, 1, 9, 0, 0, 0, 0, 0};
  s.ChannelsCount = 2;
  s.Ch = {0, 1, 0, 0, 0, 0, 0, 0, 0};
  s.ChCount = 1;
  s.Chsetnb = 1;
  const std::vector<std::string> bad = CheckChartSettings(s);
  EXPECT_EQ(bad, (std::vector<std::string>{"Period", "Points", "Channels"}));
  EXPECT_EQ(s.Period, 0.1f);
  EXPECT_EQ(s.Points, 101);
  EXPECT_EQ(s.ChannelsCount, 1);
  // The check repairs the settings in place, so a second pass over the repaired copy must find
  // nothing to report.
  ChartSettings good = s;
  EXPECT_TRUE(CheckChartSettings(good).empty());
}

// A run state and strip buffers for a set-up, as InitDMA and Run make them.
class ChartBlockTest : public ::testing::Test {
 protected:
  // The order matters: the timing is computed first because it may round the point count up, and
  // both s.Points and the strip buffers must use that rounded count. The settings and the named
  // slots start afresh at each call, so a test can call this again for its next case, but it must
  // set extra options such as UseRunTime afterwards.
  void prepare(float period, std::int16_t points, std::vector<std::int16_t> channels,
               std::vector<std::int16_t> inputs) {
    s = ChartSettings{};
    s.Period = period;
    s.ChannelsCount = static_cast<std::int16_t>(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) s.Channels[i + 1] = channels[i];
    s.ChCount = static_cast<std::int16_t>(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) s.Ch[i + 1] = inputs[i];
    s.Chsetnb = s.ChCount;
    ASSERT_TRUE(ComputeChartTiming(board.analogInput(), period, points, 0, st.Timing));
    s.Points = st.Timing.Points;
    st.startRun();
    for (std::int16_t k : channels) {
      data::DataSet& slot = plots.Slot[static_cast<std::size_t>(k)];
      CHRInit(slot.X, slot.Y, slot.PointCount, period, s.Points, false);
    }
    plots.ActiveSlot = channels.front();
  }
  // A block whose input j holds value(j, scan).
  template <typename F>
  daq::AcquiredBlock block(F value) const {
    // The block has at least two inputs even when one is sampled, so value() is also called with j
    // = 1 in a single-input set-up. Here j is the position in the sampled list, counted from 0,
    // not the board's input number.
    daq::AcquiredBlock b(s.ChCount < 2 ? 2 : s.ChCount, st.Timing.ScansPerBlock);
    for (int j = 0; j < b.inputCount(); ++j) {
      for (int n = 0; n < b.scanCount(); ++n) b(j, n) = value(j, n);
    }
    return b;
  }
  ChartBlockOutcome feed(const daq::AcquiredBlock& b, ChartBlockContext ctx = {}) {
    // The outcome is folded back into the run state after each block, so successive calls behave
    // as one continuous run.
    ChartBlockOutcome out = ProcessChartBlock(s, st, plots, b, ctx);
    KeepBlockMarks(st, out);
    return out;
  }
  const std::vector<double>& y(int k) const { return plots.Slot[static_cast<std::size_t>(k)].Y; }

  sim::SimBoard board;
  ChartSettings s;
  ChartRunState st;
  data::PlotSet plots;
};

TEST_F(ChartBlockTest, AveragingTakesConsecutiveSamplesAndNoPointMixesBlocks) {
  prepare(0.05f, 100, {1}, {1});
  ASSERT_EQ(st.Timing.SamplesPerPoint, 5);
  ASSERT_EQ(st.Timing.ScansPerBlock, 50);
  const ChartBlockOutcome out = feed(block([](int, int n) { return n * 0.01; }));
  // 50 scans at 5 per point give 10 points.
  EXPECT_EQ(out.NewPoints, 10);
  // Point e is the mean of scans 5(e-1) .. 5e-1: 0.02, 0.07, ... at the strip's end.
  const std::int32_t n = s.Points;
  for (int e = 1; e <= 10; ++e) {
    EXPECT_NEAR(y(1)[static_cast<std::size_t>(n - 10 + e)], (5 * (e - 1) + 2) * 0.01, 1e-12);
  }
  // 1e-300 marks a strip position that has not been measured yet. With 100 positions and 10 new
  // points, 91 to 100 are filled and 90 is still unmeasured.
  EXPECT_EQ(y(1)[static_cast<std::size_t>(n - 10)], 1e-300);
  // The next block scrolls the first ten points left.
  feed(block([](int, int n) { return 1 + n * 0.0; }));
  // After the second block the first ten points occupy 81 to 90, so the oldest, 0.02, is now at
  // 100 - 19 = 81.
  EXPECT_NEAR(y(1)[static_cast<std::size_t>(n - 19)], 0.02, 1e-12);
  EXPECT_EQ(y(1)[static_cast<std::size_t>(n)], 1.0);
  EXPECT_EQ(st.Acquired, 20);
  // The first point is stamped 0 s, so the twentieth is at 19 periods, 0.95 s.
  EXPECT_NEAR(st.LastTime, 0.05f * 19.0, 1e-9);
}

TEST_F(ChartBlockTest, SaturationOnlyAtExactlyTenVoltsAlsoWithTheOffset) {
  // Saturation is judged on the voltage read, before the 10 V offset is added: with the offset on,
  // 10 V is stored as 20 V and still counts as saturated. 9.999 V does not.
  struct Case {
    double volts;
    std::int16_t offset;
    bool saturated;
    double stored;
  } cases[] = {{10.0, 0, true, 10.0},
               {-10.0, 0, true, -10.0},
               {9.999, 0, false, 9.999},
               {10.0, core::kTrue, true, 20.0}};
  for (const Case& c : cases) {
    prepare(0.05f, 100, {1}, {1});
    daq::gOffset10V = c.offset;
    const ChartBlockOutcome out = feed(block([&](int, int) { return c.volts; }));
    EXPECT_EQ(out.BlockSaturation, c.saturated) << c.volts;
    EXPECT_EQ(out.Beep, c.saturated) << c.volts;
    EXPECT_EQ(st.Saturation != 0, c.saturated) << c.volts;
    EXPECT_NEAR(y(1)[static_cast<std::size_t>(s.Points)], c.stored, 1e-12) << c.volts;
  }
}

TEST_F(ChartBlockTest, RedrawPacingAndStripTimes) {
  // 10 us and 1000 points: two blocks of 5 ms, redrawn when the counter comes back to 1.
  prepare(0.00001f, 1000, {1}, {1});
  EXPECT_FALSE(feed(block([](int, int) { return 0.0; })).Redraw);
  EXPECT_TRUE(feed(block([](int, int) { return 0.0; })).Redraw);
  EXPECT_FALSE(feed(block([](int, int) { return 0.0; })).Redraw);

  // 1 s and 100 points: one point per block, every block redrawn; after 10 points the boxes
  // read -89 and 10 and the first 90 positions still hold 1e-300.
  prepare(1.0f, 100, {1}, {1});
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(feed(block([](int, int) { return 2.0; })).Redraw);
  // The last box reads acquired * period = 10 s, and the first lies 99 periods earlier, 10 - 99 =
  // -89.
  EXPECT_EQ(ChartStripStartText(s, st, s.Points, false), "-89");
  EXPECT_EQ(ChartStripEndText(s, st, false), "10");
  EXPECT_EQ(y(1)[90], 1e-300);
  EXPECT_EQ(y(1)[91], 2.0);
}

TEST_F(ChartBlockTest, RunTimeAndBadLogarithmEndTheRun) {
  prepare(1.0f, 100, {1}, {1});
  // These are set after prepare(), which replaces the settings with defaults.
  s.UseRunTime = core::kTrue;
  s.RunTime = 10;
  int points = 0;
  for (; points < 20; ++points) {
    if (feed(block([](int, int) { return 1.0; })).EndLimit) break;
  }
  // The point stamped exactly 10 s does not end the run; the next one, stamped 11 s and the
  // twelfth fed, does.
  EXPECT_EQ(points + 1, 12);  // stamped 0 .. 11 s

  prepare(0.05f, 100, {1}, {1});
  ChartBlockContext ctx;
  ctx.LogY = true;
  const ChartBlockOutcome out = feed(block([](int, int) { return -1.0; }), ctx);
  EXPECT_TRUE(out.EndBadLog);
  EXPECT_TRUE(out.Beep);
  // A value without a logarithm is stored as the unmeasured mark, not as -1.
  EXPECT_EQ(y(1)[static_cast<std::size_t>(s.Points)], 1e-300);
}

TEST_F(ChartBlockTest, RecordedPointsGoToTheSinkOnlyWhileRecording) {
  struct Sink : ChartRecordSink {
    std::map<int, std::vector<float>> values;
    void append(int signal, float value) override { values[signal].push_back(value); }
  } sink;
  prepare(0.05f, 100, {1, 3, 6}, {1, 3});
  ChartBlockContext ctx;
  ctx.Recorder = &sink;
  // Having a sink is not enough: with Recording still false, this block is acquired but neither
  // stored nor counted in Recorded.
  feed(block([](int j, int) { return j + 1.0; }), ctx);
  EXPECT_TRUE(sink.values.empty());
  EXPECT_EQ(st.Recorded, 0);
  ctx.Recording = true;
  feed(block([](int j, int) { return j + 1.0; }), ctx);
  ASSERT_EQ(sink.values.size(), 2u);  // Excit2 records nothing
  EXPECT_EQ(sink.values[1], std::vector<float>(10, 1.0f));
  EXPECT_EQ(sink.values[3], std::vector<float>(10, 2.0f));
  // Recorded counts points, not values: two signals of ten values each make 10. Acquired also
  // includes the block fed before recording began.
  EXPECT_EQ(st.Recorded, 10);
  EXPECT_EQ(st.Acquired, 20);
}

// The Peltier temperature comes from its input only when a Peltier controller is installed and
// the recording samples its input; the default set-up leaves it out, and its 0 V is no reading.
TEST_F(ChartBlockTest, PeltierTemperatureOnlyFromASampledTemperatureInput) {
  titrator::gPeltierSlope = 0.1f;  // 2.5 V is 25 degrees
  titrator::gPeltierOffset = 0;
  // The profile's ZEL-450 alone would put the temperature on input 8; the devices handed (none
  // but the Peltier controller) put it on input 4.
  core::SetInstalledDevices(core::kZel450Device | core::kPeltierDevice);
  ASSERT_EQ(daq::TemperatureInputChannel(ChartBlockContext{}.Installed), 4);
  struct Case {
    bool installed;
    // Input 4 is third in the longer list, so it is j = 2 in the block and carries the 2.5 V.
    std::vector<std::int16_t> inputs;
    float celsius;
  };
  for (const Case& c :
       {Case{true, {1, 2}, 21.0f}, Case{true, {1, 2, 4}, 25.0f}, Case{false, {1, 2, 4}, 21.0f}}) {
    SCOPED_TRACE(testing::Message() << c.installed << " " << c.inputs.size());
    // The temperature is a global that the second case moves to 25, so it is put back before each
    // case; a result of 21 then means that it was left alone.
    titrator::gPeltierTemperature = 21.0f;
    prepare(0.05f, 100, {1, 2}, c.inputs);
    ChartBlockContext ctx;
    ctx.Installed.peltier = c.installed;
    feed(block([](int j, int) { return j == 2 ? 2.5 : 0.1; }), ctx);
    EXPECT_FLOAT_EQ(titrator::gPeltierTemperature, c.celsius);
  }
}

TEST(ChartCounters, SaturatingAddStopsAtTheLargestCount) {
  EXPECT_EQ(SaturatingAdd(5, 7), 12);
  // 2147483640 + 7 reaches the 32-bit maximum exactly; one more would overflow, so the sum is held
  // there.
  EXPECT_EQ(SaturatingAdd(2147483640, 7), 2147483647);
  EXPECT_EQ(SaturatingAdd(2147483641, 7), 2147483647);
}

TEST(ChartStrip, TrimKeepsTheNewestPointsOrMovesTheStripToTheLastTime) {
  data::DataSet slot;
  CHRInit(slot.X, slot.Y, slot.PointCount, 0.1f, 101, false);
  for (int i = 1; i <= 101; ++i) slot.Y[static_cast<std::size_t>(i)] = i;
  data::DataSet part = slot;
  // With 30 points acquired, the newest 30 of 101 are kept: old positions 72 to 101 move to 1 to
  // 30, and their times run from 0 to 2.9 s.
  TrimChartSlot(part, 30, 2.9);
  ASSERT_EQ(part.PointCount, 30);
  EXPECT_EQ(part.X.size(), 31u);
  EXPECT_DOUBLE_EQ(part.X[1], 0.0);
  EXPECT_NEAR(part.X[30], 2.9, 1e-6);
  EXPECT_EQ(part.Y[1], 72.0);
  EXPECT_EQ(part.Y[30], 101.0);

  data::DataSet whole = slot;
  // More points were acquired than the strip holds, so all 101 stay and only the times move: the
  // last becomes 49.9 s and the first 49.9 - 100 * 0.1 = 39.9 s.
  TrimChartSlot(whole, 500, 49.9);
  ASSERT_EQ(whole.PointCount, 101);
  EXPECT_NEAR(whole.X[101], 49.9, 1e-6);
  EXPECT_NEAR(whole.X[1], 39.9, 1e-6);
}

// What a run shows of its strip is what its end keeps: the measured points at their times, and
// an axis from the first box's time to the last box's.
TEST(ChartStrip, ARunShowsTheMeasuredPointsWhereTheEndPutsThem) {
  ChartSettings s;
  s.Period = 0.1f;
  data::DataSet strip;
  CHRInit(strip.X, strip.Y, strip.PointCount, s.Period, 101, false);
  for (int i = 1; i <= 101; ++i) strip.Y[static_cast<std::size_t>(i)] = i;
  // The counts cover an empty strip, a single point, a part-filled strip, one point short of full,
  // exactly full, and a strip that has scrolled.
  for (const std::int32_t acquired : {0, 1, 30, 100, 101, 500}) {
    ChartRunState st;
    st.Acquired = acquired;
    st.LastTime = static_cast<double>(s.Period) * (acquired - 1);
    const ChartStripView view = ChartStripShown(s, st, strip.PointCount, false);
    EXPECT_NEAR(view.XMin, s.Period * (acquired - 100.0), 1e-9) << acquired;
    EXPECT_NEAR(view.XMax, s.Period * double(acquired), 1e-9) << acquired;
    std::vector<double> X, Y;
    std::int32_t n = -1;
    ChartShownPoints(strip, view, X, Y, n);
    data::DataSet kept = strip;
    TrimChartSlot(kept, acquired, st.LastTime);
    // With nothing acquired no point may be shown, so the trimmed slot's count is not used for
    // comparison.
    ASSERT_EQ(n, acquired == 0 ? 0 : kept.PointCount) << acquired;
    for (int i = 1; i <= n; ++i) {
      EXPECT_NEAR(X[std::size_t(i)], kept.X[std::size_t(i)], 1e-9) << acquired << ", " << i;
      EXPECT_EQ(Y[std::size_t(i)], kept.Y[std::size_t(i)]) << acquired << ", " << i;
    }
  }
  // Milliseconds on the axis.
  ChartRunState st;
  st.Acquired = 10;
  const ChartStripView ms = ChartStripShown(s, st, 101, true);
  EXPECT_NEAR(ms.XMin, -9000, 1e-3);  // a single-precision period
  EXPECT_NEAR(ms.XMax, 1000, 1e-3);
  // The shift moves strip times to run times. The last position is at 10000 ms in the strip, while
  // the tenth point was taken at 900 ms, hence -9100. First is 101 - 10 + 1 = 92, the oldest
  // measured position.
  EXPECT_NEAR(ms.Shift, -9100, 1e-3);
  EXPECT_EQ(ms.First, 92);
}

TEST(ChartFileInfoTest, PercentageWidthAndLabel) {
  data::DataSet slot;
  CHRInit(slot.X, slot.Y, slot.PointCount, 1.0f, 101, false);
  ChartFileInfoInput in;
  in.First = &slot;
  in.PanelWidthTwips = 3000;
  in.MinX = 0;
  in.MaxX = 100;
  ChartFileInfo none = ComputeChartFileInfo(in);
  EXPECT_EQ(none.Label, "Display 100% of Active File");
  EXPECT_EQ(none.Width, 3000);
  EXPECT_EQ(none.Left, 0);
  EXPECT_EQ(none.FilePts, "0 Points");

  in.Recording = true;
  in.Recorded = 5;
  in.Time = 1e7;
  ChartFileInfo tiny = ComputeChartFileInfo(in);
  // The size is the 1039-byte header plus 4 bytes for each recorded point: 1039 + 5 * 4 = 1059.
  EXPECT_EQ(tiny.FileBytes, "1059 Bytes");
  EXPECT_EQ(tiny.FilePts, "5 Points");
  // The strip shows 100 s of 1e7 s, or 0.001 %, which prints as 0.00. The bar would be 0.03 twips
  // wide, so it is held at 10, and it stays against the right edge: 3000 - 10 = 2990.
  EXPECT_EQ(tiny.Label, "Display 0.00% of Active File");
  EXPECT_EQ(tiny.Width, 10);
  EXPECT_EQ(tiny.Left, 2990);

  // 100 s shown out of 400 s is 25 %.
  in.Time = 400;
  EXPECT_EQ(ComputeChartFileInfo(in).Label, "Display 25% of Active File");
}

TEST(SampleComment, ByInstalledSpectrometer) {
  SampleCommentInput in;
  EXPECT_EQ(BuildSampleComment(in), "");
  in.Zel250 = true;
  in.ExcitationSlit = 2;
  in.EmissionSlit = 7;
  in.ExcitationWave = "350";
  in.HighVoltage = 612.5;
  in.Reference1 = true;
  in.DiodeGainIndex = 3;
  in.Period = 0.5f;
  in.Points = 101;
  in.Mode1 = 2;
  in.V0Set1 = 0.25f;
  // No emission line appears while EmissionWave is unset, although EmissionSlit has a value.
  // Positive numbers keep a blank in place of the sign and drop a leading zero, so 0.25 becomes "
  // .25", while -1.5 has no such blank.
  EXPECT_EQ(BuildSampleComment(in),
            "ZEL-250 Spectrometer\r\n"
            "Ex Bandwidth = 10 nm  Ex wavelength = 350 nm\r\n"
            "HV(ZEL) =  612  Diode gain = 10\r\n"
            "Timebase =  .5 s   101 pts\r\n"
            "V0 =  .25");
  in.EmissionWave = "420";
  in.Mode1 = 0;
  in.Mode2 = 1;
  in.V0Set2 = -1.5f;
  in.Period = 0.00001f;
  // Without the reference the diode gain drops out of the high-voltage line, even though
  // DiodeGainIndex is still 3.
  in.Reference1 = false;
  EXPECT_EQ(BuildSampleComment(in),
            "ZEL-250 Spectrometer\r\n"
            "Ex Bandwidth = 10 nm  Ex wavelength = 350 nm\r\n"
            "Em Bandwidth =   Em wavelength : 420 nm\r\n"
            "HV(ZEL) =  612\r\n"
            "Timebase =  1E-05 s   101 pts\r\n"
            "Channel 3/4 : V0 = -1.5");
  // Zel250 is still set here, so the ZEL-450 text takes precedence and replaces the whole comment,
  // time base and V0 included. The high voltage is taken from HighVoltageLocale as given, decimal
  // comma and all.
  in.Zel450 = true;
  in.ExcitationNm = 350.5;
  in.EmissionNm = 420;
  in.EmissionMono = true;
  in.HighVoltageLocale = "600,5";
  EXPECT_EQ(BuildSampleComment(in),
            "ZEL-450 Spectrometer\r\nExcitation at 350.5 nm, Emission at 420 nm\r\nHV = 600,5 V");
}

}  // namespace
}  // namespace chart
