// The scan-kinetic run without a window: counts of a scan, the checks of Run, the sampling and
// time axis of a run, data events folded into the running average (a point split over two
// events included), the rows of the data set, a stopped run and the header comment.

#include "scankin/scan_run.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/daq_state.h"
#include "scankin/scankin_state.h"
#include "spectro/spectrometer_services.h"
#include "board_services.h"

namespace scankin {
namespace {

// Puts only the fields these tests need into the settings; the range and step are wavelengths, and
// averages is the number of shots taken at each one.
GlobalModeSettings Scan(float low, float high, float step, std::int16_t averages) {
  GlobalModeSettings g;
  g.LowScanWave = low;
  g.HighScanWave = high;
  g.StepScanWave = step;
  g.NbScanAverage = averages;
  g.FixedMono = 1;
  return g;
}

// One channel (slot 1) read on board input 1, fluorescence, with the given time bases.
spectro::ScopeSettings OneChannel(std::initializer_list<std::pair<float, std::int16_t>> bases) {
  spectro::ScopeSettings s;
  s.Channels[1] = 1;
  s.ChannelCount = 1;
  s.Ch[1] = 1;
  s.ChCount = 1;
  s.Chsetnb = 1;
  s.Mode1 = 0;
  s.Trigger = -1;
  std::int16_t b = 0;
  for (auto [period, points] : bases) {
    // Time bases are numbered from 1, so b is raised before it is used as an index and ends as the
    // count stored in TimeBasesNb. Element 0 stays at its default.
    ++b;
    s.Period[static_cast<std::size_t>(b)] = period;
    s.Points[static_cast<std::size_t>(b)] = points;
  }
  s.TimeBasesNb = b;
  return s;
}

// Makes a reference with one point per whole wavelength from first to last. The arrays count from
// 1, hence the extra element 0, and the levels climb by 0.01 per point. The header repeats the
// range, so it must agree with RefX.
ReferenceSpectrum Reference(int first, int last, double volts = 2.0) {
  ReferenceSpectrum r;
  r.RefPointCount = last - first + 1;
  r.RefX.assign(static_cast<std::size_t>(r.RefPointCount) + 1, 0);
  r.RefY.assign(static_cast<std::size_t>(r.RefPointCount) + 1, 0);
  for (int k = 1; k <= r.RefPointCount; ++k) {
    r.RefX[static_cast<std::size_t>(k)] = first + k - 1;
    r.RefY[static_cast<std::size_t>(k)] = volts + 0.01 * k;
  }
  r.RefHeader.FirstX = static_cast<float>(first);
  r.RefHeader.LastX = static_cast<float>(last);
  return r;
}

TEST(ScanCounts, WavelengthsAndShotsFollowTheSinglePrecisionFormula) {
  struct Case {
    float low, high, step;
    std::int16_t avg;
    std::int32_t w, shots;
  };
  // For 250 to 500 by 10 the count is 250 / 10 + 1 = 26, and three averages make 78 shots. A zero
  // or negative step gives 0 for both counts.
  for (const Case& c : {Case{250, 500, 10, 1, 26, 26}, Case{250, 500, 10, 3, 26, 78},
                        Case{250, 505, 10, 1, 26, 26},  // 26.5 rounds to even
                        Case{250, 505, 10, 2, 26, 53},  // the product is rounded, not W
                        Case{250, 500, 0, 1, 0, 0}, Case{250, 500, -5, 1, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.low << ".." << c.high << " by " << c.step);
    const GlobalModeSettings g = Scan(c.low, c.high, c.step, c.avg);
    EXPECT_EQ(WavelengthCount(g), c.w);
    EXPECT_EQ(TotalShotsOf(g), c.shots);
  }
}

TEST(ScanRunChecks, EachRefusalHasItsMessageInOrder) {
  const ReferenceSpectrum ref = Reference(250, 500);
  // Moves each point to 250.5, 251.5 and so on but leaves the header at 250 to 500. The range
  // alone would therefore pass, and only the search for a point at each wavelength can refuse it.
  const ReferenceSpectrum halfStep = [] {
    ReferenceSpectrum r = Reference(250, 500);
    for (std::size_t k = 1; k < r.RefX.size(); ++k) r.RefX[k] += 0.5;  // no whole-nm point
    return r;
  }();
  struct Case {
    const char* name;
    ControllerReadiness ucn;
    std::int16_t mode;
    bool available;
    const ReferenceSpectrum* ref;
    GlobalModeSettings scan;
    const char* message;  // null: accepted
  };
  const ControllerReadiness ready{-1, -1, 100};
  // Each refused row breaks one condition and keeps the others satisfied. The usual scan, 260 to
  // 480 by 10, needs 23 shots, well within the 100 of ready. The last row needs 26 * 3 = 78 shots
  // and has 77.
  const Case cases[] = {
      {"not ready", {0, -1, 100}, 0, true, &ref, Scan(260, 480, 10, 1), kUcnNotReadyMessage},
      {"no shot mode", {-1, 0, 100}, 0, true, &ref, Scan(260, 480, 10, 1), kUcnNotReadyMessage},
      {"fluorescence needs no reference", ready, 0, false, &ref, Scan(240, 480, 10, 1), nullptr},
      {"no reference", ready, 1, false, &ref, Scan(260, 480, 10, 1), kNoReferenceMessage},
      {"inside", ready, 2, true, &ref, Scan(260, 480, 10, 1), nullptr},
      {"below", ready, 2, true, &ref, Scan(240, 480, 10, 1), kReferenceMismatchMessage},
      {"above", ready, 1, true, &ref, Scan(260, 510, 10, 1), kReferenceMismatchMessage},
      {"no point at a wavelength", ready, 1, true, &halfStep, Scan(260, 480, 10, 1),
       kReferenceMismatchMessage},
      {"shots just enough", {-1, -1, 26}, 0, true, &ref, Scan(250, 500, 10, 1), nullptr},
      {"one shot short",
       {-1, -1, 77},
       0,
       true,
       &ref,
       Scan(250, 500, 10, 3),
       kNotEnoughShotsMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spectro::ScopeSettings s = OneChannel({{0.001f, 100}});
    s.Mode1 = c.mode;
    const auto refusal = RunRefusal(c.scan, s, c.ucn, c.available, *c.ref);
    if (c.message) {
      // The assertion leaves the test here when there is no refusal, so the next line never reads
      // an empty optional.
      ASSERT_TRUE(refusal.has_value());
      EXPECT_EQ(*refusal, c.message);
    } else {
      // The streamed text is evaluated only when the check fails, which is when refusal holds a
      // message.
      EXPECT_FALSE(refusal.has_value()) << *refusal;
    }
  }
}

class ScanRunTest : public ::testing::Test {
 protected:
  // Prepares the run, then replaces its block size with one chosen by the test. EventCount has to
  // follow, rounded up so that the tail of a shot gets an event: 140 scans in blocks of 50 make 3
  // events. TotalScans comes from PrepareScanRun, so the order matters.
  void start(const spectro::ScopeSettings& s, const GlobalModeSettings& g, std::int32_t perEvent) {
    PrepareScanRun(run, s, g, set);
    run.Kin.ScansPerEvent = perEvent;
    run.Kin.EventCount = static_cast<std::int32_t>((run.Kin.TotalScans + perEvent - 1) / perEvent);
  }

  // Feeds one shot whose sample t of input 1 is volts(t); returns the last outcome.
  ScanBlockOutcome shot(const std::function<double(std::int64_t)>& volts) {
    ScanBlockOutcome out;
    // t runs on across the events, so volts sees the sample's position in the whole shot, not in
    // its block.
    std::int64_t t = 0;
    for (int e = 1; e <= run.Kin.EventCount; ++e) {
      platform::VoltBlock b(1, run.Kin.ScansPerEvent);
      for (int i = 0; i < run.Kin.ScansPerEvent; ++i) b(0, i) = volts(t++);
      out = ProcessScanBlock(run, b, set, 0, installed, detectors);
    }
    return out;
  }

  // Googletest builds a new fixture for each test, so run and set start fresh. A test calls start
  // first, then shot for each shot, with EndScanShot after it when another shot or the stored rows
  // matter.
  core::Installation installed;
  fxtest::BoardServices detectors;
  ScanRun run;
  data::PlotSet set;
};

TEST_F(ScanRunTest, SamplingAndTimeAxisOfTwoTimeBases) {
  start(OneChannel({{0.001f, 100}, {0.01f, 50}}), Scan(250, 500, 10, 1), 600);
  // The 1 ms base sets the sampling, so a 10 ms point takes 10 samples. The total is 100 * 1 + 50
  // * 10 = 600 samples for 150 points.
  EXPECT_DOUBLE_EQ(run.Kin.SamplePeriod, 0.001);
  EXPECT_EQ(run.Kin.Oversampling[1], 1);
  EXPECT_EQ(run.Kin.Oversampling[2], 10);
  EXPECT_EQ(run.Kin.TotalScans, 600);
  EXPECT_EQ(run.TracePoints, 150);
  ASSERT_EQ(set.Slot[1].X.size(), 151u);
  // The first point lies at time 0 but is stored as a tiny positive number. Y holds the same
  // number before any data arrives.
  EXPECT_EQ(set.Slot[1].X[1], 1e-300);
  // Point 101 opens the second time base. It covers the samples from 0.100 to 0.109 s and is
  // placed at their mean time, 0.1045 s.
  EXPECT_NEAR(set.Slot[1].X[101], 0.1045, 1e-12);
  EXPECT_EQ(set.Slot[1].Y[75], 1e-300);
  EXPECT_EQ(run.ScanData.wavelengthCount(), 26u);
  EXPECT_EQ(run.ScanData.timeCount(), 150u);
}

TEST_F(ScanRunTest, SlowPeriodsShareTenMilliseconds) {
  start(OneChannel({{0.05f, 20}}), Scan(250, 500, 10, 1), 50);
  EXPECT_DOUBLE_EQ(run.Kin.SamplePeriod, 0.01);
  EXPECT_EQ(run.Kin.Oversampling[1], 5);
  // Preparing the same run again must replace the earlier set-up. 20 ms does not divide 50 ms, but
  // 10 ms divides both, giving 2 and 5 samples per point.
  start(OneChannel({{0.02f, 20}, {0.05f, 20}}), Scan(250, 500, 10, 1), 50);
  EXPECT_DOUBLE_EQ(run.Kin.SamplePeriod, 0.01);
  EXPECT_EQ(run.Kin.Oversampling[1], 2);
  EXPECT_EQ(run.Kin.Oversampling[2], 5);
}

TEST_F(ScanRunTest, APointSplitOverTwoEventsAveragesAllItsSamples) {
  // 40 ms points sampled every 10 ms: 4 samples per point, events of 6: point 2 takes samples 4..7
  // across the first two events.
  start(OneChannel({{0.04f, 3}}), Scan(250, 260, 10, 1), 6);
  ASSERT_EQ(run.Kin.Oversampling[1], 4);
  const auto out = shot([](std::int64_t t) { return static_cast<double>(t); });
  EXPECT_TRUE(out.ShotComplete);
  // Sample t reads t volts, so each mean shows which samples went in. Point 2 is (4 + 5 + 6 + 7) /
  // 4 = 5.5, with 4 and 5 from the first event and 6 and 7 from the second.
  EXPECT_DOUBLE_EQ(set.Slot[1].Y[1], 1.5);
  EXPECT_DOUBLE_EQ(set.Slot[1].Y[2], 5.5);
  EXPECT_DOUBLE_EQ(set.Slot[1].Y[3], 9.5);
}

TEST_F(ScanRunTest, RunningAverageRowsAndEnd) {
  // Three wavelengths, three shots each: the row is the mean of its three shots.
  start(OneChannel({{0.001f, 10}}), Scan(250, 270, 10, 3), 10);
  int shotNo = 0;
  ShotEndOutcome end;
  for (int w = 0; w < 3; ++w) {
    for (int a = 1; a <= 3; ++a) {
      const double level = 100.0 * w + a;  // shot a of wavelength w
      ++shotNo;
      EXPECT_TRUE(shot([&](std::int64_t) { return level / 100.0; }).ShotComplete);
      if (a == 2) {
        // The trace already shows the mean of the shots so far: for w = 1, shots of 1.01 and 1.02
        // V give 1.015.
        EXPECT_NEAR(set.Slot[1].Y[5], (100.0 * w + 1.5) / 100.0, 1e-12);
      }
      end = EndScanShot(run, set);
      EXPECT_EQ(end.WavelengthDone, a == 3);
      EXPECT_EQ(end.ScanComplete, w == 2 && a == 3);
    }
  }
  // Nine shots were taken, so ShotNumber stands one past the last.
  EXPECT_EQ(run.ShotNumber, 10);
  EXPECT_EQ(run.ScanRows, 3);
  data::Data3D d;
  CopyScanData(run, d);
  EXPECT_EQ(d.Wavelengths, (std::vector<double>{250, 260, 270}));
  EXPECT_EQ(d.Times[0], 1e-300);
  EXPECT_NEAR(d.Times[9], 0.009, 1e-12);
  // The data set counts from 0 where the trace counts from 1, so time 4 is trace point 5. The mean
  // of shots 1, 2 and 3 gives the 2.
  for (std::size_t w = 0; w < 3; ++w) EXPECT_NEAR(d.value(w, 4), (100.0 * w + 2) / 100.0, 1e-12);
}

TEST_F(ScanRunTest, OneAverageOverwritesEachShot) {
  start(OneChannel({{0.001f, 10}}), Scan(250, 300, 10, 1), 10);
  shot([](std::int64_t) { return 1.0; });
  EndScanShot(run, set);
  shot([](std::int64_t) { return 3.0; });
  // With one average the second shot belongs to the next wavelength and replaces the first; a mean
  // of both would read 2.0.
  EXPECT_DOUBLE_EQ(set.Slot[1].Y[1], 3.0);
}

TEST_F(ScanRunTest, AStoppedRunKeepsItsRowsAndLeavesTheRestZero) {
  start(OneChannel({{0.001f, 10}}), Scan(250, 500, 10, 1), 10);
  for (int w = 0; w < 2; ++w) {
    shot([&](std::int64_t) { return 1.0 + w; });
    EndScanShot(run, set);
  }
  data::Data3D d;
  CopyScanData(run, d);
  // The data set keeps the full planned size of 26 wavelengths although only two were measured;
  // the unmeasured rows have zero for both wavelength and values.
  ASSERT_EQ(d.wavelengthCount(), 26u);
  EXPECT_EQ(d.Wavelengths[1], 260);
  EXPECT_EQ(d.value(1, 3), 2.0);
  EXPECT_EQ(d.Wavelengths[2], 0);
  EXPECT_EQ(d.value(25, 9), 0.0);
}

TEST_F(ScanRunTest, SaturationAndTheLogarithmicAxisAreReported) {
  start(OneChannel({{0.001f, 10}}), Scan(250, 300, 10, 1), 10);
  platform::VoltBlock b(1, 10);
  for (int i = 0; i < 10; ++i) b(0, i) = i == 3 ? 10.0 : -1.0;
  // Called directly because shot passes 0 where this needs -1 for the logarithmic axis. The single
  // 10 V sample raises Saturated, and the negative ones raise LogAxisError and are stored as
  // 1e-300.
  const auto out = ProcessScanBlock(run, b, set, -1, installed, detectors);
  EXPECT_TRUE(out.Saturated);
  EXPECT_TRUE(out.LogAxisError);
  EXPECT_EQ(set.Slot[1].Y[10], 1e-300);
}

TEST_F(ScanRunTest, TransmittanceUsesTheReferenceLevel) {
  spectro::ScopeSettings s = OneChannel({{0.001f, 10}});
  s.Mode1 = 1;
  start(s, Scan(250, 300, 10, 1), 10);
  // The level lives in a global outside the fixture, so a test in this mode sets its own. A signal
  // of 1 V against 4 V gives 100 * 1 / 4 = 25.
  spectro::gChannelReferences.V0[1] = 4.0f;
  shot([](std::int64_t) { return 1.0; });
  EXPECT_NEAR(set.Slot[1].Y[1], 25.0, 1e-9);
}

TEST(ScanComment, TextsOfEachSignalType) {
  spectro::ScopeSettings s = OneChannel({{0.001f, 100}, {0.01f, 50}});
  data::DataSetHeader h;
  h.XUnit = "s";
  h.YUnit = "Volt";
  ScanCommentValues v;
  v.HighVoltage = 650.4;
  v.ReferenceLevel = 0.25f;
  // Mode1 is 0 here, so the text has no V0 line although a reference level is given. Numbers below
  // 1 are written without their leading zero.
  EXPECT_EQ(ScanHeaderComment(s, h, v),
            "Y Unit : Volt,  X Unit : s\r\nHV= 650 V\r\nTimebase  1 =  .001 s   100 pts\r\n"
            "Timebase  2 =  .01 s   50 pts");
  s.Mode1 = 2;
  v.TemperatureValid = true;
  v.Temperature = 21.5f;
  // The first line is 26 characters long, so the comparison starts at its line break. The literal
  // is split after \xB0 because C is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(ScanHeaderComment(s, h, v).substr(26, 27),
            "\r\nHV= 650 V  Temp=21.5 \xB0"
            "C\r\n");
  EXPECT_NE(ScanHeaderComment(s, h, v).find("\r\nV0 =  .25"), std::string::npos);
}

}  // namespace
}  // namespace scankin
