// The diode-array run over a fake driver: conversions, time axes, the run's states, its
// refusals, its failures and deadlines, and the dark and reference recordings.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTimer>

#include <cmath>
#include <utility>

#include "core_app.h"
#include "daq/daq_state.h"
#include "data/data_state.h"
#include "diodearray/diodearray_state.h"
#include "diodearray/spectra_run.h"
#include "fake_orvex_driver.h"
#include "installed_shots.h"
#include "msgbox_answerer.h"
#include "nothing_installed.h"
#include "spectro/driver_wait.h"
#include "tests/diodearray/fake_diode_array_instruments.h"
#include "ucn/ucn_state.h"

namespace {

using diodearray::DiodeArraySpectra;
using diodearray::gDad;
using diodearray::SpectraRun;
using platform::MsgResult;

// The run's clock: every wait lets its milliseconds pass at once, after what the test does
// meanwhile (onEvents); timers never fire on their own (the test ticks).
class TestClock final : public platform::Clock {
 public:
  std::int64_t clock = 0;
  std::function<void()> onEvents;
  std::int64_t nowMs() override { return clock; }
  void callAfter(int, QObject*, std::function<void()>) override {}
  platform::WaitResult waitUntil(const std::function<bool()>& done, int ms, bool) override {
    clock += ms;
    if (onEvents) onEvents();
    return done() ? platform::WaitResult::Done : platform::WaitResult::TimedOut;
  }
  platform::WaitResult blockUntil(const std::function<bool()>& ready, int ms) override {
    return waitUntil(ready, ms, true);
  }
};

// What the window sees of the run: its signals, counted.
struct TestHost {
  explicit TestHost(SpectraRun& run) : run(run) {
    QObject::connect(&run, &SpectraRun::spectraProcessed, &peer, [this] { ++processed; });
    QObject::connect(&run, &SpectraRun::ended, &peer, [this] { ++ended; });
    QObject::connect(&run, &SpectraRun::triggered, &peer, [this] { ++triggers; });
    QObject::connect(&run, &SpectraRun::stateChanged, &peer,
                     [this](SpectraRun::State s) { states.push_back(s); });
    QObject::connect(&run, &SpectraRun::liveColumn, &peer, [this](std::int32_t, bool) {
      if (live) ++liveColumns;
    });
  }
  bool timerOn() { return run.timer().isActive(); }
  int timerInterval() { return run.timer().interval(); }

  SpectraRun& run;
  QObject peer;
  int processed = 0, ended = 0, triggers = 0, liveColumns = 0;
  std::vector<SpectraRun::State> states;
  bool live = false;  // the 2-D view shows the live trace
};

class SpectraRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    other.release();
    diodearray::gOrvexConnected = -1;
    gDad.HardwareInfo.PixelCount = 16;
    gDad.PixelWavelengths.resize(16);
    for (int p = 0; p < 16; ++p) gDad.PixelWavelengths[p] = 400.0f + 10.0f * p;
    gDad.SpecPara = {10.0f, 1, 0, 2, 4, 1};
    gDad.Measure = {0, 3, 2, 2};
    gDad.Average = {0, 1, 2, 4};
    gDad.NbBasetime = 3;
    gDad.PlannedSeconds = 1;
    gDad.ShutterMode = 0;
    run.setClock(&clock);
    driver.spectrumValue = [](std::int32_t index, std::int32_t pixel) {
      return float(1000 + 100 * index + pixel);
    };
    run.data.DarkSpectrum.Present = -1;
    run.data.DarkSpectrum.Y.assign(17, 0.0);
    for (int p = 0; p < 16; ++p) run.data.DarkSpectrum.Y[p + 1] = p;  // dark = pixel number
  }
  // Ticks until the run ends or the count runs out.
  void tickUntilIdle(int ticks = 20) {
    while (ticks-- > 0 && run.runActive()) run.tick();
  }

  fxtest::ScopedCoreApp app;
  fxtest::FakeOrvexDriver driver;
  fxtest::InstalledShots shots;
  fxtest::MsgBoxAnswerer boxes;
  TestClock clock;
  fxtest::FakeDiodeArrayInstruments instruments{driver};
  daq::AcquisitionHold other;  // another window's right to acquire
  SpectraRun run{instruments};
  TestHost host{run};
};

TEST(DiodeArrayConversion, UnitsAndClamps) {
  DiodeArraySpectra s;
  s.ReferenceSpectrum.Present = -1;
  s.ReferenceSpectrum.Y = {0, 1000, 0, 1000};
  s.DarkSpectrum.Y = {0, 100, 100, 0};
  struct Case {
    double raw;
    bool dark;
    std::int32_t pixel;
    std::int16_t mode;
    double expected;
  } cases[] = {
      {600, true, 0, 0, 500},   // counts minus dark
      {600, false, 0, 1, 60},   // transmittance
      {600, true, 0, 1, 50},    // transmittance after the dark
      {600, true, 1, 1, 500},   // reference 0: the guard value, clamped
      {10, false, 2, 2, 2},     // absorbance log10(1000 / 10)
      {0.001, false, 2, 2, 5},  // 6, clamped
      {1e7, false, 2, 2, -4},   // log10(1000 / 1e7)
      {5, false, 99, 0, 5},     // pixel outside the dark: nothing subtracted
  };
  for (const auto& c : cases) {
    s.DarkSpectrum.Present = c.dark ? -1 : 0;
    EXPECT_NEAR(diodearray::ConvertPixelValue(c.raw, s, c.pixel, c.mode), c.expected, 1e-9)
        << c.raw << " mode " << c.mode << " pixel " << c.pixel;
  }
  const char* units[] = {"Counts", "T(%)", "UA", ""};
  for (std::int16_t code = 0; code < 4; ++code)
    EXPECT_EQ(diodearray::GetDADUnitY(code), units[code]);
}

// The converter of whole spectra gives exactly what the value-by-value conversion gives, with or
// without the dark, in every mode, for values of either sign, zero and not numbers, against
// references of either sign, zero, and pixels beyond the reference.
TEST(DiodeArrayConversion, WholeSpectraConvertAsEachValueDoes) {
  DiodeArraySpectra s;
  const std::vector<double> references = {1000, -1000, 0, 1e-300, 1e300, 250.5, NAN};
  s.ReferenceSpectrum.Y = {0};
  s.DarkSpectrum.Y = {0};
  for (double r : references) {
    s.ReferenceSpectrum.Y.push_back(r);
    s.DarkSpectrum.Y.push_back(100);
  }
  s.ReferenceSpectrum.Present = -1;
  const std::vector<float> raws = {600, 100, 0, -0.0f, -50, 1e-30f, 3e38f, NAN, INFINITY, 100.5f};
  // The spectrum starts at pixel 1 and runs one pixel beyond the reference.
  const auto count = static_cast<std::int32_t>(references.size());
  for (std::int16_t mode : {0, 1, 2, 3}) {
    for (bool dark : {false, true}) {
      s.DarkSpectrum.Present = dark ? -1 : 0;
      diodearray::SpectrumConverter converter;
      converter.prepare(s, 1, count, mode);
      for (float raw : raws) {
        const std::vector<float> spectrum(static_cast<std::size_t>(count), raw);
        std::vector<double> out(static_cast<std::size_t>(count));
        converter.convert(spectrum.data(), out.data());
        for (std::int32_t i = 0; i < count; ++i) {
          const double want = diodearray::ConvertPixelValue(raw, s, 1 + i, mode);
          const double got = out[static_cast<std::size_t>(i)];
          EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want)))
              << "mode " << mode << (dark ? " dark" : "") << " raw " << raw << " pixel " << 1 + i
              << ": " << got << " for " << want;
        }
      }
    }
  }
}

TEST(DiodeArrayTimes, TimeBasesDelaysAndRemainingTime) {
  const auto t = diodearray::RunTimes(7, {0, 3, 2, 2}, {0, 1, 2, 4}, 10.0f);
  const double expected[] = {0.01, 0.02, 0.03, 0.05, 0.07, 0.11, 0.15};
  ASSERT_EQ(t.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(t[i], expected[i], 1e-12) << i;
  EXPECT_EQ(diodearray::DelayTicks(30, 2, 10.0f), 29);
  EXPECT_EQ(diodearray::DelayTicks(1, 2, 100.0f), 1);  // shorter than the accumulation
  EXPECT_EQ(diodearray::RemainingTimeText(125), "Measurement in progress  -  2 mn 5 s ");
  EXPECT_EQ(diodearray::RemainingTimeText(0), "Measurement in progress");
}

TEST_F(SpectraRunTest, NormalRunReadsConvertsAndEnds) {
  ASSERT_TRUE(run.run());
  EXPECT_EQ(run.state(), SpectraRun::State::Running);
  EXPECT_TRUE(instruments.right.held());
  EXPECT_TRUE(host.timerOn());
  EXPECT_EQ(host.timerInterval(), 100);
  EXPECT_EQ(gDad.TotalSpectra, 7);
  EXPECT_EQ(run.data.Spectra.Header.Comment, "Integration time=10 ms");

  run.tick();  // nothing taken yet
  EXPECT_TRUE(run.runActive());
  EXPECT_EQ(driver.specReads, 0);

  driver.spectraTaken = 7;
  driver.recInfo.Recorded = 9;  // the instrument reports more than were started
  run.tick();
  EXPECT_FALSE(run.runActive());
  EXPECT_FALSE(instruments.right.held());
  EXPECT_EQ(driver.specReads, 7);
  EXPECT_EQ(host.processed, 1);
  EXPECT_TRUE(boxes.shown().empty());
  const data::Data3D& d = run.data.Spectra;
  ASSERT_EQ(d.wavelengthCount(), 4u);
  ASSERT_EQ(d.timeCount(), 7u);
  EXPECT_DOUBLE_EQ(d.Wavelengths[0], 420.0);  // first pixel 2
  EXPECT_NEAR(d.Times[6], 0.15, 1e-12);
  // Spectrum 5, pixel 2 + 3: 1000 + 500 + 5 minus the dark 5.
  EXPECT_DOUBLE_EQ(d.value(3, 5), 1500.0);
  EXPECT_EQ(run.data.SpectraPresent, 1);
  EXPECT_EQ(run.data.DataName, "Spectrum");
  EXPECT_EQ(run.data.SpectraCount, 7);
}

TEST_F(SpectraRunTest, EachDataSetGoesIntoTheAverageAndIsAutosavedAtTheEndOfItsRun) {
  run.setAutoAdd(true);
  data::gSavePlus.AutoSaveAverages = -1;
  data::gSavePlus.AutoSaveTraces = -1;
  data::gSavePlus.ConfirmOverwrite = -1;
  std::vector<std::string> events;
  QObject::connect(&run, &SpectraRun::spectraProcessed, &host.peer,
                   [&] { events.push_back("drawn"); });
  QObject::connect(&run, &SpectraRun::averageAdded, &host.peer,
                   [&](std::int16_t n) { events.push_back("added " + std::to_string(n)); });
  QObject::connect(&run, &SpectraRun::autoSaveDue, &host.peer, [&](bool average) {
    EXPECT_EQ(data::gSavePlus.ConfirmOverwrite, 0);  // autosaves never ask
    events.push_back(average ? "save average" : "save spectra");
  });
  QObject::connect(&run, &SpectraRun::dataSetShown, &host.peer, [&] { events.push_back("shown"); });
  for (int n = 0; n < 2; ++n) {
    driver.spectrumValue = [n](std::int32_t index, std::int32_t pixel) {
      return float(1000 + 100 * index + pixel + 10 * n);
    };
    ASSERT_TRUE(run.run());
    driver.spectraTaken = 7;
    driver.recInfo.Recorded = 7;
    tickUntilIdle();
  }
  EXPECT_THAT(events,
              ::testing::ElementsAre("drawn", "added 1", "save average", "save spectra", "shown",
                                     "drawn", "added 2", "save average", "save spectra", "shown"));
  EXPECT_EQ(data::gSavePlus.ConfirmOverwrite, -1);
  EXPECT_EQ(run.data.AverageCount, 2);
  EXPECT_EQ(run.averageAutosaved(), 2);
  // Pixel 2 of spectrum 0, less the dark (2): the mean of 1000 and 1010.
  EXPECT_DOUBLE_EQ(run.data.Average.value(0, 0), 1005.0);

  // A data set of another shape is refused, and the average stays.
  int refused = 0;
  QObject::connect(&run, &SpectraRun::averageRefused, &host.peer, [&] { ++refused; });
  gDad.SpecPara.PixelCount = 3;
  ASSERT_TRUE(run.run());
  tickUntilIdle();
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(run.data.AverageCount, 2);

  // Clear: the next average is a new series, saved again at its first Add.
  data::gSavePlus.AverageNumber = 4;
  run.clearAverage();
  EXPECT_EQ(run.data.AverageCount, 0);
  EXPECT_EQ(run.averageAutosaved(), 0);
  EXPECT_EQ(data::gSavePlus.AverageNumber, -1);
  events.clear();
  EXPECT_TRUE(run.addToAverage());
  EXPECT_THAT(events, ::testing::ElementsAre("added 1", "save average"));
}

// A run built by another caller over a driver and no syringe controller, with none installed
// for the process: it records as any run, its header without the controller's shot texts.
TEST_F(SpectraRunTest, ARunWithoutAControllerRecordsWithoutShotTexts) {
  const fxtest::NothingInstalled nothingInstalled;
  instruments.devices.handsShots = true;  // and none handed
  ucn::gShotMixerText = "mixer";
  ASSERT_TRUE(run.run());
  driver.spectraTaken = 7;
  driver.recInfo.Recorded = 7;
  run.tick();
  EXPECT_FALSE(run.runActive());
  EXPECT_EQ(host.processed, 1);
  EXPECT_TRUE(run.data.Spectra.Header.SfTitle.empty());
  EXPECT_FALSE(instruments.right.held());
}

TEST_F(SpectraRunTest, RunRefusals) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::deque<MsgResult> answers;
    const char* message;
  } cases[] = {
      {"another window acquires", [this] { other = instruments.right.take(); }, {}, nullptr},
      {"not initialised", [] { diodearray::gOrvexConnected = 0; }, {}, nullptr},
      {"no dark in transmittance, answered No",
       [this] {
         gDad.Mode = 1;
         run.data.DarkSpectrum.Present = 0;
         run.data.ReferenceSpectrum.Present = -1;
       },
       {MsgResult::No},
       diodearray::kNoDarkQuestion},
      {"absorbance without reference",
       [this] {
         gDad.Mode = 2;
         run.data.ReferenceSpectrum.Present = 0;
       },
       {},
       diodearray::kNoReferenceMessage},
      // Nothing is asked whose Yes the missing reference would refuse.
      {"transmittance without dark or reference",
       [this] {
         gDad.Mode = 1;
         run.data.DarkSpectrum.Present = 0;
         run.data.ReferenceSpectrum.Present = 0;
       },
       {MsgResult::Yes},
       diodearray::kNoReferenceMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    fxtest::MsgBoxAnswerer local(c.answers);
    c.arrange();
    EXPECT_FALSE(run.run());
    EXPECT_FALSE(run.runActive());
    EXPECT_TRUE(driver.names().empty());
    if (c.message) {
      ASSERT_EQ(local.shown().size(), 1u);
      EXPECT_EQ(local.shown()[0].text, c.message);
    } else {
      EXPECT_TRUE(local.shown().empty());
    }
    other.release();
    // A refused run gives back the right it took before its questions.
    EXPECT_FALSE(instruments.right.held());
  }
}

// Run entered again from the dark question is refused, and the first Run keeps the right it took:
// no other window's run takes it meanwhile.
TEST_F(SpectraRunTest, RunFromInsideItsDarkQuestionLeavesTheRightWithTheFirst) {
  // In transmittance, where the dark is taken off and so asked for.
  gDad.Mode = 1;
  run.data.ReferenceSpectrum.Present = -1;
  run.data.ReferenceSpectrum.Y = {0, 1000, 1000, 1000};
  run.data.DarkSpectrum.Present = 0;
  bool inner = true, otherTook = true;
  const platform::MsgHandler previous =
      platform::SetMsgHandler([&](const platform::MsgRequest& box) {
        if (box.text == diodearray::kNoDarkQuestion) {
          inner = run.run();
          otherTook = static_cast<bool>(instruments.right.take());
          return MsgResult::Yes;
        }
        return MsgResult::Ok;
      });
  EXPECT_TRUE(run.run());
  platform::SetMsgHandler(previous);
  EXPECT_FALSE(inner);
  EXPECT_FALSE(otherTook);
  EXPECT_TRUE(run.runActive());
  EXPECT_TRUE(instruments.right.held());
  run.stopNow();
  tickUntilIdle();
  EXPECT_FALSE(run.runActive());
  EXPECT_FALSE(instruments.right.held());
}

TEST_F(SpectraRunTest, TriggeredRunRearmsUntilStopNow) {
  gDad.TriggerPara.TriggerMode = 1;
  ASSERT_TRUE(run.run());
  EXPECT_TRUE(run.IsAcqReady());
  run.tick();
  EXPECT_TRUE(run.IsAcqReady());  // waiting has no deadline
  driver.spectraTaken = 2;
  clock.clock += 1000000;
  run.tick();
  EXPECT_EQ(run.state(), SpectraRun::State::Running);
  EXPECT_FALSE(run.IsAcqReady());
  EXPECT_EQ(host.triggers, 1);

  driver.spectraTaken = 7;
  driver.recInfo.Recorded = 7;
  const auto before = driver.names();
  const auto startsBefore = std::count(before.begin(), before.end(), "StartFastScan");
  run.tick();
  const auto names = driver.names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "StartFastScan"), startsBefore + 1);
  EXPECT_EQ(host.processed, 1);
  EXPECT_TRUE(run.IsAcqReady());  // re-armed
  EXPECT_TRUE(host.timerOn());

  driver.spectraTaken = 0;
  run.stopNow();
  run.tick();
  EXPECT_FALSE(run.runActive());
  EXPECT_FALSE(run.IsAcqReady());
  EXPECT_EQ(run.state(), SpectraRun::State::Idle);
  EXPECT_FALSE(host.timerOn());
  EXPECT_EQ(host.processed, 1);  // a stop reads nothing
  using S = SpectraRun::State;
  EXPECT_EQ(host.states,
            (std::vector<S>{S::WaitingForTrigger, S::Running, S::WaitingForTrigger, S::Idle}));
  EXPECT_EQ(host.ended, 1);
}

// A triggered run reads "Waiting for Trigger" (the automatic shots fire on it) only once the
// spectrometer is armed: the shutter's settling wait before it lets events run, and a shot fired
// during it would trigger nothing, leaving the run waiting for a series that never comes.
TEST_F(SpectraRunTest, ATriggeredRunIsReadyForItsShotOnlyOnceArmed) {
  struct Case {
    const char* name;
    std::int16_t bases, delay;
  };
  for (const Case& c : {Case{"a recording", 3, 0}, Case{"a delayed series", 1, 30}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    host.states.clear();
    gDad.TriggerPara.TriggerMode = 1;
    gDad.ShutterMode = 1;
    gDad.NbBasetime = c.bases;
    gDad.Delaytime = c.delay;
    const auto armed = [this] {
      const auto names = driver.names();
      return std::count(names.begin(), names.end(), "StartFastScan") > 0;
    };
    driver.calls.clear();
    bool waited = false, readyDuringWait = false, armedDuringWait = false;
    clock.onEvents = [&] {
      waited = true;
      readyDuringWait = run.IsAcqReady();
      armedDuringWait = armed();
    };
    platform::Clock* before = spectro::SetDriverClock(&clock);
    ASSERT_TRUE(run.run());
    spectro::SetDriverClock(before);
    clock.onEvents = nullptr;
    ASSERT_TRUE(waited) << "no settling wait for the shutter";
    EXPECT_FALSE(armedDuringWait) << "the shutter's wait comes before the arming";
    EXPECT_FALSE(readyDuringWait) << "ready for a shot before the spectrometer is armed";
    EXPECT_TRUE(armed());
    EXPECT_TRUE(run.IsAcqReady());
    EXPECT_EQ(host.states, std::vector<SpectraRun::State>{SpectraRun::State::WaitingForTrigger});
    run.stopNow();
    run.tick();
    EXPECT_FALSE(run.runActive());
  }
}

// The matrix a run makes ready while the spectrometer records is a spare: the data set shown
// stays whole until the read, and a run stopped before it keeps that data set.
TEST_F(SpectraRunTest, TheDataSetShownStaysWholeUntilTheReadFillsTheNewMatrix) {
  for (bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped before the read" : "read");
    SetUp();
    data::Data3D& d = run.data.Spectra;
    d.resize(1, 2);
    d.Values = {7.0, 8.0};
    d.Values.shrink_to_fit();  // too small for the next series: a new matrix is made ready
    ASSERT_TRUE(run.run());
    EXPECT_EQ(d.Values, (data::Matrix{7.0, 8.0}));
    if (stopped) {
      run.stopNow();
      run.tick();
      EXPECT_EQ(d.Values, (data::Matrix{7.0, 8.0}));
      continue;
    }
    driver.spectraTaken = 7;
    driver.recInfo.Recorded = 7;
    run.tick();
    ASSERT_EQ(d.Values.size(), 28u);
    EXPECT_DOUBLE_EQ(d.value(3, 5), 1500.0);
  }
}

// Stop now while the shutter settles at Run: the spectrometer is never started, and the run ends
// at once as at any Stop (right free, shutter closed, no timer), for a recording and a series.
TEST_F(SpectraRunTest, StopNowWhileTheShutterSettlesAtRunStartsNothing) {
  for (const std::int16_t delay : {std::int16_t{0}, std::int16_t{30}}) {
    SCOPED_TRACE(delay ? "a delayed series" : "a recording");
    SetUp();
    gDad.ShutterMode = 1;
    gDad.Delaytime = delay;
    gDad.NbBasetime = delay ? 1 : 3;
    driver.calls.clear();
    bool stopped = false;
    clock.onEvents = [&] {
      if (stopped) return;
      stopped = true;
      run.stopNow();
    };
    platform::Clock* before = spectro::SetDriverClock(&clock);
    EXPECT_TRUE(run.run());
    spectro::SetDriverClock(before);
    clock.onEvents = nullptr;
    ASSERT_TRUE(stopped) << "no settling wait for the shutter";
    const auto names = driver.names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "StartFastScan"), 0);
    EXPECT_FALSE(run.runActive());
    EXPECT_FALSE(host.timerOn());
    EXPECT_EQ(driver.shutterOpen, 0);
    EXPECT_FALSE(instruments.right.held());
    EXPECT_TRUE(boxes.shown().empty());
  }
}

TEST_F(SpectraRunTest, StopNowEndsEveryStateWithoutReading) {
  struct Case {
    const char* name;
    std::int32_t trigger;
    std::int16_t delay;
    int ticksBefore;  // ticks with one spectrum taken before Stop now
  } cases[] = {
      {"armed", 1, 0, 0},
      {"running", 0, 0, 1},
      {"delayed, taking", 0, 30, 0},
      {"delayed, waiting", 0, 30, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    driver.calls.clear();
    gDad.ShutterMode = 1;
    gDad.TriggerPara.TriggerMode = c.trigger;
    gDad.Delaytime = c.delay;
    if (c.delay) gDad.NbBasetime = 1;
    ASSERT_TRUE(run.run());
    driver.recInfo.Recorded = 1;
    driver.spectraTaken = c.delay ? 1 : 0;
    for (int i = 0; i < c.ticksBefore; ++i) run.tick();
    const int readsBefore = driver.specReads;
    driver.spectraTaken = 0;
    run.stopNow();
    run.tick();
    EXPECT_FALSE(run.runActive());
    EXPECT_FALSE(host.timerOn());
    EXPECT_EQ(driver.specReads, readsBefore);
    EXPECT_EQ(driver.shutterOpen, 0);  // closed in "Open for scan" mode
    EXPECT_FALSE(instruments.right.held());
    EXPECT_TRUE(boxes.shown().empty());
  }
}

TEST_F(SpectraRunTest, LinkFailureWhileReadingKeepsTheSpectraRead) {
  ASSERT_TRUE(run.run());
  driver.spectraTaken = 7;
  driver.recInfo.Recorded = 7;
  driver.failCall = "GetRecSpec";
  driver.failAfter = 3;
  run.tick();
  EXPECT_FALSE(run.runActive());
  ASSERT_EQ(boxes.shown().size(), 1u);
  const std::string& text = boxes.shown()[0].text;
  EXPECT_EQ(text.rfind(diodearray::kLinkErrorMessage, 0), 0u) << text;
  EXPECT_NE(text.find("fake error"), std::string::npos) << text;
  EXPECT_NE(text.find("3 of 7 spectra"), std::string::npos) << text;
  EXPECT_EQ(host.processed, 1);
  EXPECT_DOUBLE_EQ(run.data.Spectra.value(0, 2), 1000 + 200 + 2 - 2);
  EXPECT_DOUBLE_EQ(run.data.Spectra.value(0, 3), 0.0);

  // A failure before the first spectrum leaves no data set to process.
  SetUp();
  fxtest::MsgBoxAnswerer local;
  host.processed = 0;
  ASSERT_TRUE(run.run());
  driver.spectraTaken = 7;
  driver.failCall = "GetRecInfo";
  driver.failAfter = 0;
  run.tick();
  EXPECT_FALSE(run.runActive());
  EXPECT_EQ(host.processed, 0);
  EXPECT_EQ(run.data.SpectraPresent, 0);
  ASSERT_EQ(local.shown().size(), 1u);
  EXPECT_NE(local.shown()[0].text.find("No spectrum could be read."), std::string::npos);
}

TEST_F(SpectraRunTest, PollingFailureAndDeadlineEndTheRun) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* messageStart;
  } cases[] = {
      {"unplugged", [this] { driver.failCall = "HandleFastScan"; }, diodearray::kLinkErrorMessage},
      {"no answer", [this] { clock.clock += 1000 + diodearray::kWaitMarginMs + 1; },
       diodearray::kNoAnswerMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    fxtest::MsgBoxAnswerer local;
    driver.failCall.clear();
    int over = 0;
    QObject listener;
    QObject::connect(&run, &SpectraRun::recordingOver, &listener, [&] { ++over; });
    ASSERT_TRUE(run.run());
    run.tick();
    EXPECT_TRUE(run.runActive());
    c.arrange();
    run.tick();
    EXPECT_FALSE(run.runActive());
    EXPECT_EQ(over, 1) << "the syringe controller hears that the recording is over";
    EXPECT_FALSE(host.timerOn());
    ASSERT_EQ(local.shown().size(), 1u);
    EXPECT_EQ(local.shown()[0].text.rfind(c.messageStart, 0), 0u) << local.shown()[0].text;
    EXPECT_FALSE(instruments.right.held());
  }
}

// A triggered run re-arms after each recording; a later recording given up (its link lost while
// armed or running, or no answer) is over too, and the controller hears it once per recording.
TEST_F(SpectraRunTest, ALaterRecordingOfATriggeredRunThatFailsIsOverToo) {
  struct Case {
    const char* name;
    bool triggered;  // the recording had its trigger before it failed
    std::function<void()> arrange;
  } cases[] = {
      {"unplugged while armed", false, [this] { driver.failCall = "HandleFastScan"; }},
      {"unplugged while running", true, [this] { driver.failCall = "HandleFastScan"; }},
      {"no answer", true, [this] { clock.clock += 1000 + diodearray::kWaitMarginMs + 1; }},
      {"unplugged while reading", true,
       [this] {
         driver.spectraTaken = 7;
         driver.recInfo.Recorded = 7;
         driver.failCall = "GetRecSpec";
       }},
  };
  for (const auto& c : cases) {
    for (int failing : {2, 3}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", recording " << failing);
      SetUp();
      fxtest::MsgBoxAnswerer local;
      driver.failCall.clear();
      gDad.TriggerPara.TriggerMode = 1;
      int over = 0;
      QObject listener;
      QObject::connect(&run, &SpectraRun::recordingOver, &listener, [&] { ++over; });
      ASSERT_TRUE(run.run());
      for (int recording = 1; recording < failing; ++recording) {
        driver.spectraTaken = 2;  // the trigger
        run.tick();
        ASSERT_EQ(run.state(), SpectraRun::State::Running);
        driver.spectraTaken = 7;
        driver.recInfo.Recorded = 7;
        run.tick();
        ASSERT_TRUE(run.IsAcqReady());  // re-armed
        ASSERT_EQ(over, recording);
        driver.spectraTaken = 0;
      }
      run.tick();
      ASSERT_TRUE(run.IsAcqReady());
      if (c.triggered) {
        driver.spectraTaken = 2;
        run.tick();
        ASSERT_EQ(run.state(), SpectraRun::State::Running);
      }
      c.arrange();
      run.tick();
      EXPECT_FALSE(run.runActive());
      EXPECT_EQ(over, failing) << "the syringe controller hears that the recording is over";
      EXPECT_FALSE(host.timerOn());
      EXPECT_EQ(local.shown().size(), 1u);
      EXPECT_FALSE(instruments.right.held());
    }
  }
}

TEST_F(SpectraRunTest, DelayedSeriesSpacesItsSpectra) {
  gDad.NbBasetime = 1;
  gDad.Measure[1] = 3;
  gDad.Average[1] = 2;
  gDad.Delaytime = 30;
  gDad.ShutterMode = 1;
  host.live = true;
  ASSERT_TRUE(run.run());
  EXPECT_TRUE(run.delayedSeries());
  int ticks = 0;
  int spectra = 0;
  while (run.runActive() && ticks < 200) {
    driver.spectraTaken = run.waitingForDelay() ? 0 : 1;
    driver.recInfo.Recorded = 1;
    const int before = driver.specReads;
    run.tick();
    ++ticks;
    if (driver.specReads > before) ++spectra;
  }
  EXPECT_EQ(spectra, 3);
  EXPECT_EQ(ticks, 3 + 2 * 29);  // one tick per spectrum, 29 ticks of wait between them
  const data::Data3D& d = run.data.Spectra;
  ASSERT_EQ(d.timeCount(), 3u);
  EXPECT_NEAR(d.Times[0], 0.02, 1e-12);
  EXPECT_NEAR(d.Times[2], 6.02, 1e-12);
  EXPECT_EQ(host.liveColumns, 2);
  EXPECT_EQ(host.processed, 1);
  EXPECT_EQ(driver.shutterOpen, 0);  // closed after the series in "Open for scan" mode
}

TEST_F(SpectraRunTest, WideDetectorRequestsAreReadWhole) {
  gDad.HardwareInfo.PixelCount = 2048;
  gDad.PixelWavelengths.assign(2048, 500.0f);
  gDad.SpecPara.FirstPixel = 0;
  gDad.SpecPara.PixelCount = 2048;
  gDad.NbBasetime = 1;
  gDad.Measure = {0, 2, 1, 1};
  ASSERT_TRUE(run.run());
  driver.spectraTaken = 2;
  driver.recInfo.Recorded = 2;
  run.tick();
  ASSERT_EQ(run.data.Spectra.wavelengthCount(), 2048u);
  EXPECT_DOUBLE_EQ(run.data.Spectra.value(2047, 1), 1000 + 100 + 2047);
}

// A run deleted while it waits (its window closed meanwhile): for a spectrum (the dark, the
// reference, a monitoring reading), for its shutter to settle (each of those, and a recording's
// start), while a recording serves events between its polls, in a recording's autosaves, in the
// boxes and the question before Run, and in the handlers of the run's signals. Each ends without
// touching the run again, the right it held is given back and the overwrite question is on again.
TEST_F(SpectraRunTest, ARunDeletedWhileItWaitsForASpectrumIsNotTouchedAgain) {
  enum class In {
    SpectrumWait,
    Shutter,
    ServedEvents,
    ReadingServesEvents,
    AverageAutosave,
    SpectraAutosave,
    Box,  // a message box or question of Run
    UnsavedQuestion,
    LeaveAverageView,
    Started,
    Triggered,
    RecordingOver,
    SpectraProcessed,
    AverageRefused,
    AverageAdded,
    DataSetShown,
    Ended,
    MonitoringDue,
    StateChanged,
    IdleState,
    AverageControls,
    SaveCommands,
    LiveColumn,
  };
  struct Case {
    const char* name;
    In in;
    std::int16_t shutterMode;
    std::function<void(SpectraRun&)> wait;
    int shutterCall = 1;  // the shutter's command whose settling wait is the one (In::Shutter)
  };
  std::vector<double> X(1), Y(1);
  const auto dark = [](SpectraRun& r) {
    EXPECT_EQ(r.recordReference(true, "nm", "Counts"), diodearray::WaitResult::Gone);
  };
  // A recording of one spectrum that is taken: its shutter goes back after it.
  const auto taken = [this](SpectraRun& r, bool dark) {
    driver.spectraTaken = 1;
    driver.recInfo.Recorded = 1;
    EXPECT_EQ(r.recordReference(dark, "nm", "Counts"), diodearray::WaitResult::Gone);
  };
  const auto reference = [](SpectraRun& r) {
    EXPECT_EQ(r.recordReference(false, "nm", "Counts"), diodearray::WaitResult::Gone);
  };
  const auto recorded = [this](SpectraRun& r) {
    ASSERT_TRUE(r.run());
    driver.spectraTaken = 7;
    driver.recInfo.Recorded = 7;
    r.tick();
  };
  const auto refused = [](SpectraRun& r) { EXPECT_FALSE(r.run()); };
  const Case cases[] = {
      {"dark", In::SpectrumWait, 0, dark},
      {"reference", In::SpectrumWait, 0, reference},
      {"monitoring", In::SpectrumWait, 0,
       [&](SpectraRun& r) {
         ASSERT_TRUE(r.startMonitoring());
         EXPECT_EQ(r.monitoringTick(X, Y), SpectraRun::MonitorTick::Gone);
       }},
      {"the box of a missing reference", In::Box, 0,
       [&](SpectraRun& r) {
         gDad.Mode = 1;
         refused(r);
       }},
      {"the question of a missing dark", In::Box, 0,
       [&](SpectraRun& r) {
         gDad.Mode = 1;
         r.data.ReferenceSpectrum.Present = -1;
         r.data.DarkSpectrum.Present = 0;
         refused(r);
       }},
      {"the unsaved data set's question", In::UnsavedQuestion, 0, refused},
      {"the handler leaving the average's view", In::LeaveAverageView, 0,
       [&](SpectraRun& r) {
         r.data.AverageShown = -1;
         refused(r);
       }},
      {"the handler of the start", In::Started, 0, [](SpectraRun& r) { r.run(); }},
      {"the handler of the trigger", In::Triggered, 0,
       [this](SpectraRun& r) {
         gDad.TriggerPara.TriggerMode = 1;
         ASSERT_TRUE(r.run());
         driver.spectraTaken = 1;
         r.tick();
       }},
      {"the handler of a recording's end", In::RecordingOver, 0, recorded},
      {"the handler of a failed recording's end", In::RecordingOver, 0,
       [this](SpectraRun& r) {
         ASSERT_TRUE(r.run());
         driver.failCall = "HandleFastScan";
         r.tick();
       }},
      {"the handler of the processed spectra", In::SpectraProcessed, 0, recorded},
      {"the handler of a data set the average refuses", In::AverageRefused, 0,
       [&](SpectraRun& r) {
         r.data.Average.resize(1, 1);
         r.data.AverageCount = 1;
         recorded(r);
       }},
      {"the handler of the average's new count", In::AverageAdded, 0, recorded},
      {"the handler of the data set shown", In::DataSetShown, 0, recorded},
      {"the handler of the acquisition's end", In::Ended, 0, recorded},
      {"the handler of a monitoring tick", In::MonitoringDue, 0,
       [](SpectraRun& r) {
         ASSERT_TRUE(r.startMonitoring());
         r.timerTick();
       }},
      {"the handler of the state's change", In::StateChanged, 0, [](SpectraRun& r) { r.run(); }},
      {"the handler of the state's change at the end", In::IdleState, 0, recorded},
      {"the handler of the average's controls", In::AverageControls, 0,
       [](SpectraRun& r) { r.run(); }},
      {"the handler of the save commands", In::SaveCommands, 0, recorded},
      {"the handler of a delayed series' column", In::LiveColumn, 0,
       [this](SpectraRun& r) {
         gDad.NbBasetime = 1;
         gDad.Delaytime = 30;
         ASSERT_TRUE(r.run());
         driver.spectraTaken = 1;
         driver.recInfo.Recorded = 1;
         r.tick();
       }},
      {"the dark's shutter", In::Shutter, 0, dark},
      {"the reference's shutter", In::Shutter, 1, reference},
      {"monitoring's shutter", In::Shutter, 1,
       [](SpectraRun& r) { EXPECT_FALSE(r.startMonitoring()); }},
      {"a recording's shutter", In::Shutter, 1, [](SpectraRun& r) { EXPECT_FALSE(r.run()); }},
      {"the dark's shutter opened again", In::Shutter, 0, [&](SpectraRun& r) { taken(r, true); },
       2},
      {"the reference's shutter closed again", In::Shutter, 1,
       [&](SpectraRun& r) { taken(r, false); }, 2},
      {"a delayed series' shutter after its delay", In::Shutter, 1,
       [this](SpectraRun& r) {
         gDad.NbBasetime = 1;
         gDad.Delaytime = 1;
         ASSERT_TRUE(r.run());  // the shutter opens
         driver.spectraTaken = 1;
         driver.recInfo.Recorded = 1;
         r.tick();  // the first spectrum: the shutter closes for the delay
         driver.spectraTaken = 0;
         r.tick();  // the delay is over: the shutter opens again
       },
       3},
      {"a recording serving events", In::ServedEvents, 0,
       [](SpectraRun& r) {
         ASSERT_TRUE(r.run());
         r.tick();
       }},
      {"a recording's read serving events", In::ReadingServesEvents, 0, recorded},
      {"the average's autosave", In::AverageAutosave, 0, recorded},
      {"the spectra's autosave", In::SpectraAutosave, 0, recorded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    gDad.ShutterMode = c.shutterMode;
    gDad.Mode = 0;
    gDad.TriggerPara.TriggerMode = 0;
    gDad.Delaytime = 0;
    driver.failCall.clear();
    driver.spectraTaken = 0;  // the spectrum still being taken: the run waits
    auto* doomed = new SpectraRun(instruments);
    doomed->data.DarkSpectrum.Present = -1;
    doomed->setClock(&clock);
    bool gone = false;
    const auto close = [&] {
      if (gone) return;
      gone = true;
      delete doomed;
    };
    if (c.in == In::SpectrumWait) clock.onEvents = close;
    int shutterCalls = 0;
    if (c.in == In::Shutter) {
      driver.onCall = [&](const std::string& call) {
        if (call == "Shutter" && ++shutterCalls == c.shutterCall) close();
      };
    }
    QObject peer;
    if (c.in == In::ServedEvents) QTimer::singleShot(0, &peer, close);
    data::gSavePlus.AutoSaveAverages = -1;
    data::gSavePlus.AutoSaveTraces = -1;
    data::gSavePlus.ConfirmOverwrite = -1;
    doomed->setAutoAdd(true);
    QObject::connect(doomed, &SpectraRun::autoSaveDue, &peer, [&](bool average) {
      if (c.in == (average ? In::AverageAutosave : In::SpectraAutosave)) close();
    });
    const auto closeIn = [&](In in) {
      if (c.in == in) close();
    };
    const platform::MsgHandler previous =
        c.in != In::Box ? platform::MsgHandler()
                        : platform::SetMsgHandler([&](const platform::MsgRequest&) {
                            closeIn(In::Box);
                            return MsgResult::Yes;
                          });
    doomed->confirmDiscardUnsaved = [&](int) {
      closeIn(In::UnsavedQuestion);
      return true;
    };
    const std::pair<void (SpectraRun::*)(const platform::RunLife<SpectraRun>::Emit&), In>
        handlers[] = {
            {&SpectraRun::leaveAverageView, In::LeaveAverageView},
            {&SpectraRun::started, In::Started},
            {&SpectraRun::triggered, In::Triggered},
            {&SpectraRun::recordingOver, In::RecordingOver},
            {&SpectraRun::spectraProcessed, In::SpectraProcessed},
            {&SpectraRun::averageRefused, In::AverageRefused},
            {&SpectraRun::dataSetShown, In::DataSetShown},
            {&SpectraRun::ended, In::Ended},
            {&SpectraRun::monitoringDue, In::MonitoringDue},
        };
    for (const auto& [signal, in] : handlers)
      QObject::connect(doomed, signal, &peer, [&closeIn, in = in] { closeIn(in); });
    // Closed in the first events the read of the recording serves.
    if (c.in == In::ReadingServesEvents) {
      QObject::connect(doomed, &SpectraRun::recordingOver, &peer,
                       [&] { QTimer::singleShot(0, &peer, close); });
    }
    QObject::connect(doomed, &SpectraRun::averageAdded, &peer, [&] { closeIn(In::AverageAdded); });
    QObject::connect(doomed, &SpectraRun::stateChanged, &peer, [&](SpectraRun::State s) {
      closeIn(s == SpectraRun::State::Idle ? In::IdleState : In::StateChanged);
    });
    QObject::connect(doomed, &SpectraRun::averageControlsEnabled, &peer,
                     [&] { closeIn(In::AverageControls); });
    QObject::connect(doomed, &SpectraRun::saveCommandsEnabled, &peer,
                     [&] { closeIn(In::SaveCommands); });
    QObject::connect(doomed, &SpectraRun::liveColumn, &peer, [&] { closeIn(In::LiveColumn); });
    c.wait(*doomed);
    if (c.in == In::Box) platform::SetMsgHandler(previous);
    EXPECT_TRUE(gone) << "the run never waited";
    EXPECT_FALSE(instruments.right.held());
    EXPECT_EQ(data::gSavePlus.ConfirmOverwrite, -1);
    clock.onEvents = nullptr;
    driver.onCall = nullptr;
  }
}

// Stop, alone or followed at once by Run, in any of the waits of the table above and in the
// handler of each of the run's signals (monitoring's Stop ends monitoring, a recording's asks it
// to stop): every run started ends once; a run stopped reads and processes nothing after the
// Stop, also when the Stop came while it started; what the stopped road does when it comes back
// touches nothing of a new run and shows none of its messages; a Run refused because the stopped
// run has not ended yet leaves nothing running once it has; a Run taken is its own and records
// its data set.
TEST_F(SpectraRunTest, StopAndStopThenRunInAnyOfItsWaitsLeaveTheNewRunItsOwn) {
  enum class In {
    SpectrumWait,
    Shutter,
    ServedEvents,
    AverageAutosave,
    SpectraAutosave,
    StateChanged,
    Started,
    LeaveAverageView,
    Triggered,
    Ended,
    AverageControls,
    SaveCommands,
    SpectraProcessed,
    DataSetShown,
    AverageAdded,
    AverageRefused,
    LiveColumn,
    RecordingOver,
    MonitoringDue,
  };
  struct Case {
    const char* name;
    In in;
    std::int16_t shutterMode;
    std::function<void(SpectraRun&)> wait;
    int nth = 1;         // the signal's first emission, or a later one
    bool fails = false;  // the stopped acquisition fails and says so
  };
  std::vector<double> X(1), Y(1);
  const auto dark = [](SpectraRun& r) { r.recordReference(true, "nm", "Counts"); };
  const auto reference = [](SpectraRun& r) { r.recordReference(false, "nm", "Counts"); };
  const auto started = [](SpectraRun& r) { r.run(); };
  const auto recorded = [this](SpectraRun& r) {
    ASSERT_TRUE(r.run());
    driver.spectraTaken = 7;
    driver.recInfo.Recorded = 7;
    r.tick();
  };
  const auto monitored = [&](SpectraRun& r) {
    if (r.startMonitoring() && r.monitoring()) r.monitoringTick(X, Y);
  };
  const auto triggered = [this](SpectraRun& r) {
    gDad.TriggerPara.TriggerMode = 1;
    ASSERT_TRUE(r.run());
    driver.spectraTaken = 2;  // the trigger
    r.tick();
  };
  const auto delayed = [this](SpectraRun& r) {
    gDad.NbBasetime = 1;
    gDad.Delaytime = 30;
    ASSERT_TRUE(r.run());
    driver.spectraTaken = 1;
    driver.recInfo.Recorded = 1;
    r.tick();  // the first spectrum of the series
  };
  const auto failed = [this](SpectraRun& r) {
    ASSERT_TRUE(r.run());
    driver.failCall = "HandleFastScan";
    r.tick();
  };
  const Case cases[] = {
      {"dark", In::SpectrumWait, 0, dark},
      {"reference", In::SpectrumWait, 0, reference},
      {"monitoring", In::SpectrumWait, 0, monitored},
      {"the dark's shutter", In::Shutter, 0, dark},
      {"the reference's shutter", In::Shutter, 1, reference},
      {"monitoring's shutter", In::Shutter, 1, monitored},
      {"a recording's shutter", In::Shutter, 1, started},
      {"a recording serving events", In::ServedEvents, 0,
       [](SpectraRun& r) {
         ASSERT_TRUE(r.run());
         r.tick();
       }},
      {"the average's autosave", In::AverageAutosave, 0, recorded},
      {"the spectra's autosave", In::SpectraAutosave, 0, recorded},
      {"the state's change at the start", In::StateChanged, 0, started},
      {"the state's change at the trigger", In::StateChanged, 0, triggered, 2},
      {"the state's change at the end", In::StateChanged, 0, recorded, 2},
      {"the start", In::Started, 1, started},
      {"the average's view left", In::LeaveAverageView, 0,
       [](SpectraRun& r) {
         r.data.AverageShown = -1;
         r.run();
       }},
      {"the trigger", In::Triggered, 0, triggered},
      {"the acquisition's end", In::Ended, 0, recorded},
      {"the average's controls at the start", In::AverageControls, 0, started},
      {"the average's controls of the data set", In::AverageControls, 0, recorded, 2},
      {"the average's controls after a failure", In::AverageControls, 0, failed, 2, true},
      {"the save commands", In::SaveCommands, 0, recorded},
      {"the processed spectra", In::SpectraProcessed, 0, recorded},
      {"the data set shown", In::DataSetShown, 0, recorded},
      {"the average's new count", In::AverageAdded, 0, recorded},
      {"a data set the average refuses", In::AverageRefused, 0,
       [&](SpectraRun& r) {
         r.data.Average.resize(1, 1);
         r.data.AverageCount = 1;
         recorded(r);
       }},
      {"a delayed series' column", In::LiveColumn, 1, delayed},
      {"a recording's end", In::RecordingOver, 0, recorded},
      {"a monitoring tick", In::MonitoringDue, 0,
       [](SpectraRun& r) {
         ASSERT_TRUE(r.startMonitoring());
         r.timerTick();
       }},
  };
  data::gSavePlus.AutoSaveAverages = -1;
  data::gSavePlus.AutoSaveTraces = -1;
  run.setAutoAdd(true);
  for (const Case& c : cases) {
    for (const bool thenRun : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (thenRun ? ": Stop then Run" : ": Stop"));
      SetUp();
      gDad.ShutterMode = c.shutterMode;
      gDad.TriggerPara.TriggerMode = 0;
      gDad.Delaytime = 0;
      driver.failCall.clear();
      driver.spectraTaken = 0;  // the spectrum still being taken: the run waits
      driver.calls.clear();
      run.data.Average = {};
      run.clearAverage();
      bool pressed = false, again = false;
      std::size_t callsAtReturn = 0, boxesAtPress = 0;
      int processedAtPress = 0, starts = 0, seen = 0;
      const int endedBefore = host.ended;
      const auto press = [&] {
        if (std::exchange(pressed, true)) return;
        boxesAtPress = boxes.shown().size();
        processedAtPress = host.processed;
        if (run.monitoring()) {
          run.stopMonitoring();
        } else {
          run.stopNow();
        }
        driver.failCall.clear();
        if (thenRun) {
          driver.spectraTaken = 0;
          gDad.TriggerPara.TriggerMode = 0;
          again = run.run(false);
        }
        // The new run's own calls end here.
        callsAtReturn = driver.calls.size();
      };
      const auto pressIn = [&](In in) {
        if (in == c.in && ++seen == c.nth) press();
      };
      QObject peer;
      if (c.in == In::SpectrumWait) clock.onEvents = press;
      // In the shutter's settling wait, once its command has gone.
      platform::Clock* driverClock = spectro::SetDriverClock(&clock);
      if (c.in == In::Shutter) {
        driver.onCall = [&](const std::string& call) {
          if (call == "Shutter" && !pressed) clock.onEvents = press;
        };
      }
      if (c.in == In::ServedEvents) QTimer::singleShot(0, &peer, press);
      QObject::connect(&run, &SpectraRun::autoSaveDue, &peer, [&](bool average) {
        pressIn(average ? In::AverageAutosave : In::SpectraAutosave);
      });
      QObject::connect(&run, &SpectraRun::started, &peer, [&] {
        ++starts;
        pressIn(In::Started);
      });
      QObject::connect(&run, &SpectraRun::stateChanged, &peer, [&] { pressIn(In::StateChanged); });
      QObject::connect(&run, &SpectraRun::leaveAverageView, &peer,
                       [&] { pressIn(In::LeaveAverageView); });
      QObject::connect(&run, &SpectraRun::triggered, &peer, [&] { pressIn(In::Triggered); });
      QObject::connect(&run, &SpectraRun::ended, &peer, [&] { pressIn(In::Ended); });
      QObject::connect(&run, &SpectraRun::averageControlsEnabled, &peer,
                       [&] { pressIn(In::AverageControls); });
      QObject::connect(&run, &SpectraRun::saveCommandsEnabled, &peer,
                       [&] { pressIn(In::SaveCommands); });
      QObject::connect(&run, &SpectraRun::spectraProcessed, &peer,
                       [&] { pressIn(In::SpectraProcessed); });
      QObject::connect(&run, &SpectraRun::dataSetShown, &peer, [&] { pressIn(In::DataSetShown); });
      QObject::connect(&run, &SpectraRun::averageAdded, &peer, [&] { pressIn(In::AverageAdded); });
      QObject::connect(&run, &SpectraRun::averageRefused, &peer,
                       [&] { pressIn(In::AverageRefused); });
      QObject::connect(&run, &SpectraRun::liveColumn, &peer, [&] { pressIn(In::LiveColumn); });
      QObject::connect(&run, &SpectraRun::recordingOver, &peer,
                       [&] { pressIn(In::RecordingOver); });
      QObject::connect(&run, &SpectraRun::monitoringDue, &peer,
                       [&] { pressIn(In::MonitoringDue); });
      c.wait(run);
      clock.onEvents = nullptr;
      driver.onCall = nullptr;
      spectro::SetDriverClock(driverClock);
      ASSERT_TRUE(pressed) << "the run never waited";
      EXPECT_FALSE(run.monitoring()) << "the stopped monitoring went on";
      if (again) {
        EXPECT_EQ(driver.calls.size(), callsAtReturn) << "the stopped wait touched the instrument";
        EXPECT_TRUE(run.runActive());
        EXPECT_FALSE(run.stopRequested()) << "the new run is stopped";
        EXPECT_TRUE(instruments.right.held());
        EXPECT_TRUE(host.timerOn());
        driver.spectraTaken = gDad.TotalSpectra;
        driver.recInfo.Recorded = gDad.TotalSpectra;
      }
      if (again || !c.fails) {
        EXPECT_EQ(boxes.shown().size(), boxesAtPress) << "a message after the press";
      }
      // A recording stopped by the Stop ends at its next tick, the new run once all is taken.
      tickUntilIdle();
      EXPECT_EQ(host.processed - processedAtPress, again ? 1 : 0)
          << (again ? "the new run was not its own" : "a data set processed after the Stop");
      EXPECT_EQ(host.ended - endedBefore, starts) << "a run started does not end once";
      EXPECT_FALSE(run.runActive());
      EXPECT_FALSE(instruments.right.held());
      EXPECT_FALSE(host.timerOn());
      if (c.shutterMode == 1) {
        EXPECT_EQ(driver.shutterOpen, 0) << "the shutter left open";
      }
    }
  }
  data::gSavePlus.AutoSaveAverages = 0;
  data::gSavePlus.AutoSaveTraces = 0;
}

TEST_F(SpectraRunTest, RecordingsAndTheirShutter) {
  struct Case {
    const char* name;
    bool dark;
    std::int16_t shutterMode;
    bool stop;
    std::vector<std::int16_t> shutterMoves;
    std::int16_t present;
  } cases[] = {
      {"dark, always open", true, 0, false, {0, 1}, -1},
      {"dark, open for scan", true, 1, false, {0}, -1},
      {"reference, open for scan", false, 1, false, {1, 0}, -1},
      {"reference, always open", false, 0, false, {}, -1},
      {"dark stopped, always open", true, 0, true, {0, 1}, 0},
      {"reference stopped, open for scan", false, 1, true, {1, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    driver.calls.clear();
    gDad.ShutterMode = c.shutterMode;
    run.data.ReferenceSpectrum.Present = -1;  // an older reference
    driver.recInfo.Recorded = 1;
    driver.spectraTaken = c.stop ? 0 : 1;
    if (c.stop) clock.onEvents = [this] { run.stopNow(); };
    const auto result = run.recordReference(c.dark, "nm", "Counts");
    clock.onEvents = nullptr;
    EXPECT_EQ(result, c.stop ? diodearray::WaitResult::Stopped : diodearray::WaitResult::Done);
    std::vector<std::int16_t> moves;
    for (const auto& call : driver.calls)
      if (call.name == "Shutter") moves.push_back(call.state);
    EXPECT_EQ(moves, c.shutterMoves);
    const auto& r = c.dark ? run.data.DarkSpectrum : run.data.ReferenceSpectrum;
    EXPECT_EQ(r.Present, c.present);
    EXPECT_EQ(r.N, 16);
    EXPECT_FALSE(run.runActive());
    EXPECT_FALSE(instruments.right.held());
    EXPECT_EQ(driver.last("SetSpecPara")->spec.PixelCount, 16);  // the whole detector
    if (!c.stop) {
      // The reference has the dark subtracted; the dark is raw.
      EXPECT_DOUBLE_EQ(r.Y[6], c.dark ? 1005.0 : 1005.0 - 5.0);
      EXPECT_DOUBLE_EQ(r.X[6], 450.0);
      EXPECT_EQ(r.Header.Comment, "Counts - nm");
    }
  }
}

TEST_F(SpectraRunTest, RecordingWithoutAnswerEndsAtItsDeadline) {
  driver.spectraTaken = 0;
  const auto result = run.recordReference(true, "nm", "Counts");
  EXPECT_EQ(result, diodearray::WaitResult::TimedOut);
  EXPECT_LE(clock.clock, 10 + diodearray::kWaitMarginMs + 20);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, diodearray::kNoAnswerMessage);
  EXPECT_EQ(run.data.DarkSpectrum.Present, 0);
}

TEST_F(SpectraRunTest, MonitoringShowsCountsMinusDarkUntilStopped) {
  gDad.Mode = 2;
  gDad.ShutterMode = 1;
  run.startMonitoring();
  // Monitoring holds the board's spectrometer as a run does: other windows see it busy.
  EXPECT_TRUE(instruments.right.held());
  EXPECT_EQ(host.timerInterval(), 1000);
  driver.spectraTaken = 1;
  driver.recInfo.Recorded = 1;
  std::vector<double> X(1), Y(1);
  EXPECT_EQ(run.monitoringTick(X, Y), SpectraRun::MonitorTick::Shown);
  ASSERT_EQ(Y.size(), 5u);
  EXPECT_DOUBLE_EQ(Y[1], 1000 + 2 - 2);  // counts, not absorbance
  EXPECT_DOUBLE_EQ(X[4], 450.0);
  EXPECT_EQ(driver.last("SetSpecPara")->spec.PixelCount, 4);
  EXPECT_TRUE(instruments.right.held());
  // Stop while a reading is in hand: monitoring is over at once, the right given back.
  bool heldAfterStop = true, stopped = false;
  driver.spectraTaken = 0;  // the reading still being taken
  clock.onEvents = [&] {
    if (std::exchange(stopped, true)) return;
    run.stopMonitoring();
    heldAfterStop = instruments.right.held();
  };
  EXPECT_EQ(run.monitoringTick(X, Y), SpectraRun::MonitorTick::Ended);
  clock.onEvents = nullptr;
  EXPECT_FALSE(heldAfterStop);
  EXPECT_FALSE(instruments.right.held());
  EXPECT_FALSE(run.monitoring());
  EXPECT_FALSE(host.timerOn());
  EXPECT_EQ(driver.shutterOpen, 0);
  // Stop between two readings ends monitoring at once: the instrument left, and Run, Monitoring
  // and a dark recording start without waiting for a tick.
  ASSERT_TRUE(run.startMonitoring());
  run.stopMonitoring();
  EXPECT_FALSE(instruments.right.held());
  EXPECT_EQ(driver.shutterOpen, 0);
  EXPECT_FALSE(run.monitoring());
  EXPECT_FALSE(host.timerOn());
  EXPECT_EQ(run.monitoringTick(X, Y), SpectraRun::MonitorTick::Ended);
  EXPECT_FALSE(instruments.right.held());
  EXPECT_FALSE(run.monitoring());
  EXPECT_FALSE(host.timerOn());
  EXPECT_EQ(driver.shutterOpen, 0);
}

// Stop monitoring inside a reading's wait, alone or followed at once by another start: the
// reading's recording is ended there, the right given back, and the reading, back from its wait,
// shows nothing and touches the instrument no more; the new start is its own and goes on.
TEST_F(SpectraRunTest, StopMonitoringInsideAReadingEndsItAndLeavesTheNextStartItsOwn) {
  gDad.ShutterMode = 1;
  driver.recInfo.Recorded = 1;
  struct Case {
    const char* name;
    std::function<void(SpectraRun&)> then;  // right after the Stop, inside the wait
    bool monitoringAfter, runAfter;
  };
  const Case cases[] = {
      {"Stop", [](SpectraRun&) {}, false, false},
      {"Stop then Monitoring", [](SpectraRun& r) { EXPECT_TRUE(r.startMonitoring()); }, true,
       false},
      {"Stop then Run", [](SpectraRun& r) { EXPECT_TRUE(r.run(false)); }, false, true},
      {"Stop then a dark recording",
       [](SpectraRun& r) {
         EXPECT_EQ(r.recordReference(true, "nm", "counts"), diodearray::WaitResult::Done);
       },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(run.startMonitoring());
    driver.spectraTaken = 0;  // the reading still being taken
    bool heldAtStop = true, monitoringAtStop = true;
    std::size_t callsAtReturn = 0;
    bool stopped = false;
    clock.onEvents = [&] {
      if (std::exchange(stopped, true)) return;
      run.stopMonitoring();
      heldAtStop = instruments.right.held();
      monitoringAtStop = run.monitoring();
      driver.spectraTaken = 1;  // what the next start records
      c.then(run);
      // The next start's own calls end here: none may follow from the stopped reading.
      callsAtReturn = driver.calls.size();
    };
    driver.calls.clear();
    std::vector<double> X(1), Y(5, -1.0);
    EXPECT_EQ(run.monitoringTick(X, Y), SpectraRun::MonitorTick::Ended);
    clock.onEvents = nullptr;
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(heldAtStop) << "the right stayed with the stopped monitoring";
    EXPECT_FALSE(monitoringAtStop);
    EXPECT_EQ(driver.calls.size(), callsAtReturn) << "the stopped reading touched the instrument";
    EXPECT_EQ(Y[1], -1.0) << "the stopped reading was shown";
    // The stopped reading's recording was ended on the instrument.
    int ends = 0;
    for (const auto& call : driver.calls) ends += call.name == "HandleFastScan" && call.state == 1;
    EXPECT_GE(ends, 1);
    EXPECT_EQ(run.monitoring(), c.monitoringAfter);
    EXPECT_EQ(run.runActive(), c.runAfter);
    EXPECT_EQ(host.timerOn(), c.monitoringAfter || c.runAfter);
    EXPECT_EQ(instruments.right.held(), c.monitoringAfter || c.runAfter);
    if (c.monitoringAfter) {
      EXPECT_EQ(run.monitoringTick(X, Y), SpectraRun::MonitorTick::Shown);
      EXPECT_DOUBLE_EQ(Y[1], 1000 + 2 - 2);
      run.stopMonitoring();
    }
    if (c.runAfter) {
      EXPECT_FALSE(run.stopRequested());
      const int processed = host.processed;
      driver.spectraTaken = gDad.TotalSpectra;
      tickUntilIdle();
      EXPECT_EQ(host.processed, processed + 1) << "the new run was not its own";
    }
    EXPECT_FALSE(instruments.right.held());
    EXPECT_EQ(driver.shutterOpen, 0);
  }
}

TEST_F(SpectraRunTest, RunMonitoringAndADarkRecordingStartRightAfterStopMonitoring) {
  const std::pair<const char*, std::function<bool(SpectraRun&)>> next[] = {
      {"Run", [](SpectraRun& r) { return r.run(false); }},
      {"Monitoring", [](SpectraRun& r) { return r.startMonitoring(); }},
      {"a dark recording",
       [](SpectraRun& r) {
         return r.recordReference(true, "nm", "counts") != diodearray::WaitResult::Busy;
       }},
  };
  for (const auto& [name, start] : next) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(run.startMonitoring());
    run.stopMonitoring();
    EXPECT_TRUE(start(run));
    if (run.monitoring()) run.stopMonitoring();
    run.stopNow();
    tickUntilIdle();
    EXPECT_FALSE(instruments.right.held());
  }
}

}  // namespace
