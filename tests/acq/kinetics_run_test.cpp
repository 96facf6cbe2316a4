// A kinetics run without a window, on the simulated board and a scripted clock: its states,
// Stop Now and Stop at End in each, the board's errors and failed calls, the end of each shot,
// titrations, averaging and autosave, and the description of each channel's header comment.

#include "acq/kinetics_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/installed_devices.h"
#include "core/numeric.h"
#include "core_app.h"
#include "daq/daq_state.h"
#include "daq/kinetics_blocks.h"
#include "daq/signal_conversion.h"
#include "data/data_state.h"
#include "scripted_clock.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "tests/acq/run_signals.h"
#include "tests/acq/scripted_source.h"
#include "tests/daq/board_fixture.h"
#include "tests/support/fake_instruments.h"
#include "titrator/run_events.h"
#include "titrator/titrator_state.h"
#include "ucn/ucn_state.h"

namespace acq {
namespace {

void ResetAll() {
  ResetDaqState();
  core::ResetInstalledDevices();
  spectro::ResetSpectroState();
  ucn::ResetUcnState();
}

TEST(KineticsHeaderCommentTest, DescribesInstrumentTimeBasesAndReferenceOfTheChannelsSet) {
  struct Case {
    const char* name;
    int channel;
    std::function<void(ScopeSettings&, core::Installation&)> setUp;
    const char* expected;
    double highVoltage = 0;
  };
  const Case cases[] = {
      {"plain volts", 1, [](ScopeSettings&, core::Installation&) {},
       "Y Unit : Volts,  X Unit : s\r\n"
       "Timebase  1 =  .01 s   101 pts\r\n"
       "Timebase  2 =  .5 s   20 pts"},
      {"ZEL-250, absorbance against the photodiode", 2,
       [](ScopeSettings& s, core::Installation& installed) {
         installed.zel250 = true;
         s.Mode1 = kSignalAbsorbance;
         s.Reference1 = -1;
         spectro::gChannelReferences.V0[1] = 2.5f;
         gZel250Settings.PhotodiodeGain = 2;
         spectro::gScanSettings.SlitState = {1, 2};  // emission 5 nm, excitation 10 nm
         ucn::gUcnTemperature = {21.5f, -1};
       },
       "ZEL-250 Spectrometer\r\n"
       "Y Unit : Volts,  X Unit : s\r\n"
       "Excitation wavelength : 350 nm , Bandwidth : 10 nm\r\n"
       "Emission wavelength : 450 nm , Bandwidth : 5 nm\r\n"
       "HV= 500V  Temp=21.5 \xB0"
       "C , Diode gain = 5\r\n"
       "Timebase  1 =  .01 s   101 pts\r\n"
       "Timebase  2 =  .5 s   20 pts\r\n"
       "V0 =  2.5",
       499.6},
      {"set 2: anisotropy on channel 3, transmittance reference of set 2", 3,
       [](ScopeSettings& s, core::Installation&) {
         s.Mode2 = kSignalAnisotropy;
         spectro::gChannelReferences.V0[2] = 4;
       },
       "Anisotropy (T-format)\r\n"
       "Y Unit : Volts,  X Unit : s\r\n"
       "Timebase  1 =  .01 s   101 pts\r\n"
       "Timebase  2 =  .5 s   20 pts"},
      {"set 2 transmittance", 4,
       [](ScopeSettings& s, core::Installation&) {
         s.Mode2 = kSignalTransmittance;
         spectro::gChannelReferences.V0[2] = 4;
       },
       "Y Unit : Volts,  X Unit : s\r\n"
       "Timebase  1 =  .01 s   101 pts\r\n"
       "Timebase  2 =  .5 s   20 pts\r\n"
       "Channel 3/4 : V0 =  4"},
      {"CD range and calibration", 1,
       [](ScopeSettings& s, core::Installation&) {
         s.Mode1 = kSignalCD;
         gCdCalibration.GainIndex = 3;
         gCdCalibration.Etalonnage = 1.5;
       },
       "Y Unit : Volts,  X Unit : s\r\n"
       "Timebase  1 =  .01 s   101 pts\r\n"
       "Timebase  2 =  .5 s   20 pts\r\n"
       "CD range (+/- mD ) = 100  CD Calibration =1.5"},
  };
  for (const Case& c : cases) {
    ResetAll();
    ScopeSettings s;
    core::Installation installed;
    s.TimeBasesNb = 2;
    s.Period = {0, 0.01f, 0.5f, 1};
    s.Points = {0, 101, 20, 90};
    c.setUp(s, installed);
    data::DataSetHeader h;
    h.YUnit = "Volts";
    h.XUnit = "s";
    EXPECT_EQ(KineticsHeaderComment(c.channel, s, h, installed, {}, c.highVoltage, "350", "450"),
              c.expected)
        << c.name;
  }
  ResetAll();
}

}  // namespace
}  // namespace acq

namespace acq {
namespace {

using State = KineticsRun::State;
using Kind = KineticsRun::MessageKind;
using Result = KineticsRun::StartResult;
using BoardState = platform::AnalogInput::State;
using ::testing::ElementsAre;

constexpr double kRate = 6.0;  // 1/s, the simulated first-order kinetic

// y = 1 + 2 (1 - exp(-k t)) on input 1, without noise.
double Kinetic(double t) {
  return 1.0 + 2.0 * (1 - std::exp(-kRate * t));
}

struct Shown {
  std::string text;
  Kind kind;
};

// A run on the simulated board, handed as its source (no installed-device flag says it is there),
// with what the window would see of it.
class KineticsRunTest : public fxtest::BoardFixture {
 protected:
  KineticsRunTest() {
    instruments.handedSource = &source;
    board.setSignal(0, sim::SimSignal::FirstOrder(1.0, 2.0, kRate, 0));
    run.setClock(&clock);
    QObject::connect(&run, &KineticsRun::stateChanged, &peer,
                     [this](State s) { states.push_back(s); });
    QObject::connect(&run, &KineticsRun::message, &peer,
                     [this](const std::string& text, Kind kind) {
                       shown.push_back({text, kind});
                     });
    QObject::connect(&run, &KineticsRun::started, &peer, [this] { ++started; });
    QObject::connect(&run, &KineticsRun::ended, &peer, [this] { ++ended; });
    QObject::connect(&run, &KineticsRun::interrupted, &peer, [this] { ++interrupted; });
    QObject::connect(&run, &KineticsRun::shotEnded, &peer, [this](bool) { ++kept; });
    QObject::connect(&run, &KineticsRun::controllerStopDue, &peer, [this] { ++controllerStops; });
    QObject::connect(&run, &KineticsRun::pointsReady, &peer,
                     [this](std::int32_t, std::int32_t end) { drawnTo = end; });
    QObject::connect(&run, &KineticsRun::readouts, &peer,
                     [this](const graph::ChannelReadoutTexts& t) { readout = t.Measure[1]; });
  }
  ~KineticsRunTest() override {
    if (run.active()) run.stopNow();
  }

  // Channel n on board input n, on the time bases.
  void setUp(std::initializer_list<std::int16_t> channels,
             std::initializer_list<std::pair<float, std::int16_t>> bases, bool trigger) {
    ScopeSettings& s = k.ScopeCopy;
    s.ChannelCount = s.ChCount = 0;
    data::PlotSet& set = window.Plots;
    set.PlotCount = 0;
    for (std::int16_t c : channels) {
      s.Channels[static_cast<std::size_t>(++s.ChannelCount)] = c;
      s.Ch[static_cast<std::size_t>(++s.ChCount)] = c;
      set.SlotOrder[static_cast<std::size_t>(++set.PlotCount)] = c;
    }
    s.Chsetnb = s.ChCount;
    s.TimeBasesNb = 0;
    for (const auto& [period, points] : bases) {
      ++s.TimeBasesNb;
      s.Period[static_cast<std::size_t>(s.TimeBasesNb)] = period;
      s.Points[static_cast<std::size_t>(s.TimeBasesNb)] = points;
    }
    s.Trigger = trigger ? core::kTrue : core::kFalse;
    k.TotalPoints = TotalTimeBasePoints(s.TimeBasesNb, s.Points);
    window.DataSaved = core::kTrue;
  }
  Result start() { return run.start({"400", ""}); }
  // Lets the board's clock run, taking each block as it comes.
  void pass(double seconds) {
    const int steps = static_cast<int>(std::lround(seconds / 0.05));
    for (int i = 0; i < steps; ++i) board.advance(0.05);
  }
  // One triggered shot of 200 points every 1 ms (one event), to its end.
  void shot() {
    ASSERT_TRUE(board.trigger());
    pass(0.6);
  }
  int count(const std::string& entry) {
    int n = 0;
    for (const std::string& e : board.log()) n += e == entry;
    return n;
  }
  bool atRest() {
    return run.state() == State::Idle && !run.active() && !instruments.right.held() &&
           !run.hearsBoard() && board.analogInput().state() == BoardState::Idle;
  }
  const std::vector<double>& Y(int slot) const {
    return window.Plots.Slot[static_cast<std::size_t>(slot)].Y;
  }

  fxtest::ScopedCoreApp app;
  fxtest::ScriptedClock clock;
  KineticsAcquisition k;
  graph::GraphWindowState window;
  fxtest::ScriptedInstruments instruments;
  BoardKineticsSource source{board, instruments};
  KineticsRun run{instruments, k, window};
  QObject peer;  // what the window would be
  std::vector<State> states;
  std::vector<Shown> shown;
  int started = 0, ended = 0, interrupted = 0, kept = 0, controllerStops = 0;
  std::int32_t drawnTo = 0;
  std::string readout;
};

// Channel 1 on board input 1, 20 points every 1 ms, nothing unsaved.
void SetUpTwentyPoints(KineticsAcquisition& k, graph::GraphWindowState& window) {
  ScopeSettings& s = k.ScopeCopy;
  s.ChannelCount = s.ChCount = 1;
  s.Channels[1] = s.Ch[1] = 1;
  window.Plots.PlotCount = 1;
  window.Plots.SlotOrder[1] = 1;
  s.TimeBasesNb = 1;
  s.Period[1] = 1e-3f;
  s.Points[1] = 20;
  k.TotalPoints = 20;
  window.DataSaved = core::kTrue;
}

// The run is handed its source: it acquires from what it was given, whatever is installed.
TEST(KineticsRunSourceTest, TheRunAcquiresFromTheSourceItIsHanded) {
  fxtest::ScopedCoreApp app;
  struct Case {
    const char* name;
    bool prepares;
    KineticsRun::StartResult result;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"a shot delivered",
       true,
       KineticsRun::StartResult::Started,
       {"prepare", "arm", "hold", "release"}},
      {"a source that refuses", false, KineticsRun::StartResult::SourceFailed, {"prepare"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fxtest::ScriptedSource source;
    source.prepareSucceeds = c.prepares;
    KineticsAcquisition k;
    graph::GraphWindowState window;
    SetUpTwentyPoints(k, window);
    fxtest::ScriptedInstruments instruments{source};
    KineticsRun run{instruments, k, window};
    run.setSingleShot(true);
    std::vector<std::string> shown;
    int kept = 0;
    QObject::connect(
        &run, &KineticsRun::message, &run,
        [&](const std::string& text, KineticsRun::MessageKind) { shown.push_back(text); });
    QObject::connect(&run, &KineticsRun::shotEnded, &run, [&](bool) { ++kept; });
    ASSERT_EQ(run.start({"", ""}), c.result);
    if (c.prepares) {
      EXPECT_EQ(run.state(), KineticsRun::State::Running);
      EXPECT_TRUE(run.hearsBoard());
      source.deliver(k.TotalScans, 1.5);
      EXPECT_EQ(kept, 1);
      const std::vector<double>& Y = window.Plots.Slot[1].Y;
      ASSERT_GE(Y.size(), 21u);
      for (std::size_t j = 1; j <= 20; ++j) EXPECT_NEAR(Y[j], 1.5, 1e-9) << j;
      EXPECT_EQ(window.DataSaved, core::kFalse);
    } else {
      EXPECT_EQ(shown, std::vector<std::string>{"refused"});
    }
    EXPECT_EQ(run.state(), KineticsRun::State::Idle);
    EXPECT_FALSE(run.hearsBoard());
    EXPECT_FALSE(instruments.right.held());
    EXPECT_EQ(source.calls, c.calls);
  }
}

// Two runs over the same instruments, the second started from an event that runs while the
// first prepares its source (as the J-810's parameter exchange lets events run): exactly one
// acquires, whether the first's source then takes the set-up or refuses it, and the right to
// acquire is free again once the run that holds it has ended or gone.
TEST(KineticsRunRightTest, ARunStartedDuringAnothersPreparationIsRefusedAsBusy) {
  fxtest::ScopedCoreApp app;
  // A source whose preparation lets events run, in which the second run is started.
  struct EventfulSource : fxtest::ScriptedSource {
    std::function<void()> duringPreparation;  // once
    bool prepare(KineticsAcquisition& k) override {
      if (const auto once = std::exchange(duringPreparation, nullptr)) once();
      return ScriptedSource::prepare(k);
    }
  };
  for (const bool firstPrepares : {true, false}) {
    SCOPED_TRACE(firstPrepares ? "the first source takes the set-up" : "the first source refuses");
    EventfulSource source;
    source.prepareSucceeds = firstPrepares;
    fxtest::ScriptedInstruments instruments{source};
    KineticsAcquisition k1, k2;
    graph::GraphWindowState w1, w2;
    SetUpTwentyPoints(k1, w1);
    SetUpTwentyPoints(k2, w2);
    auto first = std::make_unique<KineticsRun>(instruments, k1, w1);
    auto second = std::make_unique<KineticsRun>(instruments, k2, w2);
    Result secondResult = Result::Started;
    bool secondActiveDuring = true;
    source.duringPreparation = [&] {
      secondResult = second->start({"", ""});
      secondActiveDuring = second->active();
    };
    const Result firstResult = first->start({"", ""});
    EXPECT_EQ(secondResult, Result::Busy);
    EXPECT_FALSE(secondActiveDuring);
    EXPECT_FALSE(second->active());
    EXPECT_FALSE(second->hearsBoard());
    EXPECT_EQ(firstResult, firstPrepares ? Result::Started : Result::SourceFailed);
    EXPECT_EQ(first->active(), firstPrepares);
    EXPECT_EQ(instruments.right.held(), firstPrepares);
    // One preparation only: the refused run touched no source.
    EXPECT_EQ(std::count(source.calls.begin(), source.calls.end(), "prepare"), 1);
    // The right goes with the run that holds it.
    first.reset();
    EXPECT_FALSE(instruments.right.held());
    ASSERT_EQ(second->start({"", ""}), firstPrepares ? Result::Started : Result::SourceFailed);
    second->stopNow();
    EXPECT_FALSE(instruments.right.held());
  }
}

TEST_F(KineticsRunTest, ATriggeredRunFillsEachShotWithTheKineticAndReArms) {
  // 105 points every 1 ms, then 150 every 10 ms: sampled every 1 ms, 1605 scans in four events
  // of 500, the second time base's points straddling the events.
  setUp({1, 2}, {{1e-3f, 105}, {1e-2f, 150}}, true);
  ASSERT_EQ(start(), Result::Started);
  EXPECT_THAT(states, ElementsAre(State::Pending, State::WaitingForTrigger));
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(run.IsAcqReady());
  EXPECT_TRUE(run.hearsBoard());
  EXPECT_TRUE(instruments.right.held());
  EXPECT_TRUE(run.active());
  EXPECT_EQ(board.analogInput().state(), BoardState::Armed);
  EXPECT_EQ(board.analogInput().scansPerEvent(), 500);
  EXPECT_NE(window.Plots.Slot[1].Header.Comment.find("Timebase  2 =  .01 s   150 pts"),
            std::string::npos);

  pass(1.0);  // no trigger yet: nothing comes
  EXPECT_EQ(Y(1)[1], kNoDataValue);

  ASSERT_TRUE(board.trigger());
  pass(0.6);  // one event
  EXPECT_EQ(run.state(), State::Running);
  EXPECT_FALSE(run.IsAcqReady());
  EXPECT_EQ(drawnTo, 105 + 39 + 1);  // the points complete after 0.5 s are drawn
  EXPECT_EQ(readout, core::FormatSignificant(Y(1)[144], 3, true));
  EXPECT_EQ(controllerStops, 0);

  pass(1.5);                                         // the rest of the shot
  EXPECT_EQ(run.state(), State::WaitingForTrigger);  // re-armed for the next shot
  EXPECT_EQ(board.analogInput().state(), BoardState::Armed);
  EXPECT_EQ(drawnTo, 256);
  EXPECT_EQ(kept, 1);
  EXPECT_FALSE(window.DataSaved);
  EXPECT_EQ(controllerStops, 1);  // the controller's Stop at the end of the shot
  const data::DataSet& d = window.Plots.Slot[1];
  for (int i : {1, 50, 105, 106, 200, 255})
    EXPECT_NEAR(d.Y[static_cast<std::size_t>(i)], Kinetic(d.X[static_cast<std::size_t>(i)]), 2e-3)
        << i;

  // Stop at End: the next shot completes, then the run is at rest.
  run.stopAtEnd();
  ASSERT_TRUE(board.trigger());
  pass(0.6);
  EXPECT_TRUE(run.active());
  pass(1.5);
  EXPECT_TRUE(atRest());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(kept, 2);
  EXPECT_EQ(interrupted, 0);
  EXPECT_EQ(controllerStops, 2);
  EXPECT_FALSE(window.DataSaved);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(states.back(), State::Idle);
}

TEST_F(KineticsRunTest, SingleShotRunsOnceAndUntriggeredShotsFollowEachOther) {
  setUp({1}, {{1e-3f, 1200}}, false);  // three events a shot
  run.setSingleShot(true);
  ASSERT_EQ(start(), Result::Started);
  EXPECT_EQ(run.state(), State::Running);
  EXPECT_TRUE(run.stopsAtEnd());
  pass(5.0);
  EXPECT_TRUE(atRest());
  EXPECT_EQ(count("ai.start"), 1);
  EXPECT_NEAR(Y(1)[1200], Kinetic(1.199), 0.01);
  EXPECT_EQ(kept, 1);

  // Without Single Shot the shots follow one another, with neither Add nor saving.
  run.setSingleShot(false);
  board.clearLog();
  kept = 0;
  ASSERT_EQ(start(), Result::Started);
  pass(3.2);  // two shots and a part of the third
  EXPECT_EQ(count("ai.start"), 3);
  EXPECT_EQ(run.state(), State::Running);
  EXPECT_EQ(kept, 0);
  run.stopNow();
  EXPECT_TRUE(atRest());
  EXPECT_FALSE(window.DataSaved);
}

TEST_F(KineticsRunTest, StopNowAndStopAtEndInEachState) {
  struct Case {
    const char* name;
    bool trigger;
    double before;  // seconds of the shot acquired (after the trigger) before the stop
    bool atEnd;     // Stop at End, else Stop Now
    bool dataSaved;
    int kept;
  };
  const Case cases[] = {
      {"armed, now", true, -1, false, true, 0},
      {"running, now", true, 0.6, false, false, 0},
      {"untriggered running, now", false, 0.6, false, false, 0},
      {"armed, at end", true, -1, true, false, 1},
      {"running, at end", true, 0.6, true, false, 1},
      {"untriggered running, at end", false, 0.6, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUp({1}, {{1e-3f, 1200}}, c.trigger);
    kept = ended = interrupted = beeps = 0;
    ASSERT_EQ(start(), Result::Started);
    if (c.trigger && c.before >= 0) {
      ASSERT_TRUE(board.trigger());
    }
    if (c.before >= 0) pass(c.before);
    EXPECT_EQ(run.state(), c.before >= 0 ? State::Running : State::WaitingForTrigger);
    if (c.atEnd) {
      run.stopAtEnd();
      EXPECT_TRUE(run.active());
      if (c.trigger && c.before < 0) {
        ASSERT_TRUE(board.trigger());
      }
      pass(2.0);
    } else {
      run.stopNow();
    }
    EXPECT_TRUE(atRest());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(interrupted, c.atEnd ? 0 : 1);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(window.DataSaved != 0, c.dataSaved);  // nothing to save before the first point
    if (c.dataSaved) {
      for (std::size_t i = 1; i <= 1200; ++i) ASSERT_EQ(Y(1)[i], kNoDataValue) << i;
    }
    // A board error after the end changes nothing more.
    run.boardError();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(ended, 1);
  }
}

// Stop Now (or a board error) in the middle of a later shot: the points that shot never reached
// hold no data, not the earlier shot's values, so the curve is never a splice of two shots.
TEST_F(KineticsRunTest, AShotCutShortKeepsNoPointOfAnEarlierShot) {
  struct Case {
    const char* name;
    bool boardError;  // else Stop Now
  };
  for (const Case c : {Case{"stop now", false}, Case{"board error", true}}) {
    SCOPED_TRACE(c.name);
    setUp({1}, {{1e-3f, 1200}}, true);  // three events a shot
    board.setSignal(0, sim::SimSignal::FirstOrder(1.0, 2.0, kRate, 0));
    window.DataSaved = core::kTrue;
    ASSERT_EQ(start(), Result::Started);
    shot();
    pass(1.5);
    ASSERT_EQ(run.state(), State::WaitingForTrigger);
    ASSERT_NEAR(Y(1)[1200], Kinetic(1.199), 0.01);
    // The second shot is another kinetic; one event of it comes.
    board.setSignal(0, sim::SimSignal::FirstOrder(5.0, 1.0, kRate, 0));
    ASSERT_TRUE(board.trigger());
    pass(0.6);
    ASSERT_EQ(run.state(), State::Running);
    const std::int32_t reached = k.NextPoint;
    ASSERT_GT(reached, 1);
    ASSERT_LT(reached, 1200);
    if (c.boardError) {
      run.boardError();
    } else {
      run.stopNow();
    }
    EXPECT_TRUE(atRest());
    EXPECT_FALSE(window.DataSaved);
    for (std::int32_t i = 1; i < reached; ++i)
      ASSERT_GE(Y(1)[static_cast<std::size_t>(i)], 5.0) << i;
    for (std::int32_t i = reached; i <= 1200; ++i)
      ASSERT_EQ(Y(1)[static_cast<std::size_t>(i)], kNoDataValue) << i;
    // Drawn again to the last point reached: the earlier shot's points beyond it go, and no
    // point without data shows.
    EXPECT_EQ(drawnTo, reached);
  }
}

TEST_F(KineticsRunTest, BoardErrorsAndWarningsEndTheRunWithTheirMessage) {
  setUp({1}, {{1e-3f, 1200}}, true);
  for (bool warning : {false, true}) {
    SCOPED_TRACE(warning);
    shown.clear();
    ASSERT_EQ(start(), Result::Started);
    ASSERT_TRUE(board.trigger());
    pass(0.6);
    ASSERT_TRUE(run.active());
    if (warning) {
      board.injectWarning(platform::kBoardDataLate, "Analog input acquisition");
    } else {
      board.injectError(platform::kBoardOverrun, "Analog input acquisition");
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, Kind::Notice);
    EXPECT_EQ(shown[0].text.rfind(warning ? "Acquisition warning : " : "Overrun error : ", 0), 0u);
    EXPECT_TRUE(atRest());  // a warning leaves the input running: it is stopped
    pass(2.0);
    EXPECT_TRUE(atRest());
  }
  ASSERT_EQ(start(), Result::Started);
  EXPECT_EQ(run.state(), State::WaitingForTrigger);
}

// The waits of a run on the board: its questions, and the handler of each of its signals, from
// the start (the set-up taken again, starting, started) through a shot (its data event, the
// state, the curves renamed, the first points, the read-outs, the points to draw, the shot's end,
// the average added, the autosaves, the controller's stop) to a board error's message, the end
// (ended, the controller's stop there, the titrator told of a cut titration) and a Stop's news
// (interrupted).
enum class At {
  Question,
  Starting,
  Started,
  DataEvent,
  StateRunning,
  ChannelsRenamed,
  ShotInProgress,
  Readouts,
  PointsReady,
  ShotEnded,
  AverageAdded,
  AveragesAutosave,
  ShotsAutosave,
  ControllerStop,
  BoardMessage,
  Ended,
  EndsControllerStop,
  Interrupted,
  RunAfterCut,
  SetUpAgain,
  TitrationCut
};
// Where the run stands in a wait, which says what Stop and Run do there.
enum class Phase {
  Asking,     // before the start begins: Stop finds nothing to stop, Run is refused as busy
              // with the start under way, and that start goes on
  Starting,   // the start under way: a Stop is kept and ends it stopped; Run is refused as busy
  Acquiring,  // Stop ends the run at once, and Run starts another
  Ending,     // the end, which holds the right to its last step: Stop finds nothing to stop, and
              // Run is refused
  Ended,      // the run at rest: Stop finds nothing to stop, and Run starts another
};
struct RunWait {
  const char* name;
  At at;
  Phase phase;
};
const RunWait kRunWaits[] = {
    {"the unsaved-curves question", At::Question, Phase::Asking},
    {"the start's first handler (starting)", At::Starting, Phase::Starting},
    {"the started handler", At::Started, Phase::Acquiring},
    {"the handler of a data event (dataEvent)", At::DataEvent, Phase::Acquiring},
    {"the handler of the state Running (stateChanged)", At::StateRunning, Phase::Acquiring},
    {"the handler of the curves renamed (channelsRenamed)", At::ChannelsRenamed, Phase::Acquiring},
    {"the handler of a shot's first points (shotInProgress)", At::ShotInProgress,
     Phase::Acquiring},
    {"the handler of the read-outs (readouts)", At::Readouts, Phase::Acquiring},
    {"the handler of points to draw (pointsReady)", At::PointsReady, Phase::Acquiring},
    {"the handler of a shot's end (shotEnded)", At::ShotEnded, Phase::Acquiring},
    {"the handler of an average added (averageAdded)", At::AverageAdded, Phase::Acquiring},
    {"the autosave of the averages (autoSaveDue)", At::AveragesAutosave, Phase::Acquiring},
    {"the autosave of a kept shot (autoSaveDue)", At::ShotsAutosave, Phase::Acquiring},
    {"the controller's stop at the end of a shot (controllerStopDue)", At::ControllerStop,
     Phase::Acquiring},
    {"a board error's message (message)", At::BoardMessage, Phase::Acquiring},
    {"the handler of the end (ended)", At::Ended, Phase::Ending},
    {"the controller's stop at the end of the run (controllerStopDue)", At::EndsControllerStop,
     Phase::Ending},
    {"the handler of a run stopped (interrupted)", At::Interrupted, Phase::Ended}};
// A titration's own: the question of a cut titration run again, the set-up taken again before
// the start, and the titrator told that the recording was cut (its window shows a box).
const RunWait kTitrationWaits[] = {
    {"the question of a cut titration", At::RunAfterCut, Phase::Asking},
    {"the titration's set-up taken again (setUpAgain)", At::SetUpAgain, Phase::Asking},
    {"the titrator told of the cut", At::TitrationCut, Phase::Ended}};
bool OfATitration(At at) {
  return std::any_of(std::begin(kTitrationWaits), std::end(kTitrationWaits),
                     [at](const RunWait& wait) { return wait.at == at; });
}
std::vector<RunWait> EveryRunWait() {
  std::vector<RunWait> waits(std::begin(kRunWaits), std::end(kRunWaits));
  waits.insert(waits.end(), std::begin(kTitrationWaits), std::end(kTitrationWaits));
  return waits;
}

// Calls reached(where) in each of the run's waits: its questions, the handlers of its signals and
// the titrator's handler of a cut, for as long as `line` lives.
void OnEachWait(KineticsRun& run, QObject& line, const std::function<void(At)>& reached) {
  run.confirmDiscardUnsaved = [reached] {
    reached(At::Question);
    return true;
  };
  run.confirmRunAfterCut = [reached] {
    reached(At::RunAfterCut);
    return true;
  };
  const auto on = [&](auto signal, At at) {
    QObject::connect(&run, signal, &line, [reached, at] { reached(at); });
  };
  on(&KineticsRun::setUpAgain, At::SetUpAgain);
  on(&KineticsRun::starting, At::Starting);
  on(&KineticsRun::started, At::Started);
  on(&KineticsRun::dataEvent, At::DataEvent);
  on(&KineticsRun::channelsRenamed, At::ChannelsRenamed);
  on(&KineticsRun::shotInProgress, At::ShotInProgress);
  on(&KineticsRun::readouts, At::Readouts);
  on(&KineticsRun::pointsReady, At::PointsReady);
  on(&KineticsRun::shotEnded, At::ShotEnded);
  on(&KineticsRun::averageAdded, At::AverageAdded);
  on(&KineticsRun::message, At::BoardMessage);
  on(&KineticsRun::ended, At::Ended);
  on(&KineticsRun::interrupted, At::Interrupted);
  QObject::connect(&run, &KineticsRun::stateChanged, &line, [reached](State s) {
    if (s == State::Running) reached(At::StateRunning);
  });
  QObject::connect(&run, &KineticsRun::autoSaveDue, &line, [reached](bool averages) {
    reached(averages ? At::AveragesAutosave : At::ShotsAutosave);
  });
  // The shot's end asks for the stop while the run goes on; the run's end once it is at rest.
  QObject::connect(&run, &KineticsRun::controllerStopDue, &line, [reached, r = &run] {
    reached(r->active() ? At::ControllerStop : At::EndsControllerStop);
  });
  QObject::connect(&titrator::RunSignals(), &titrator::RunEvents::recordingCut, &line,
                   [reached] { reached(At::TitrationCut); });
}

// A run deleted (its window closed) in any of its waits returns without touching itself again
// and gives the right back.
TEST_F(KineticsRunTest, ARunDeletedInAnyOfItsWaitsIsNotTouchedAgain) {
  setUp({1}, {{1e-3f, 200}}, true);
  data::gSavePlus.AutoSaveAverages = core::kTrue;
  data::gSavePlus.AutoSaveTraces = core::kTrue;
  data::gSavePlus.ConfirmOverwrite = core::kTrue;
  titrator::gAutoTitration.Defined = core::kTrue;
  titrator::gTitratorRunOpen = core::kTrue;
  for (const RunWait& wait : EveryRunWait()) {
    SCOPED_TRACE(wait.name);
    QObject window;
    k.AverageCount = 0;
    k.AveragesAutosaved = 0;
    const bool titration = OfATitration(wait.at);
    k.ScopeCopy.TitrationMode = titration ? core::kTrue : core::kFalse;
    titrator::gTitrationCut = wait.at == At::RunAfterCut;
    auto* doomed = new KineticsRun{instruments, k, this->window};
    doomed->setClock(&clock);
    doomed->setAutoAdd(true);
    OnEachWait(*doomed, window, [&, at = wait.at](At where) {
      if (where == at && doomed) delete std::exchange(doomed, nullptr);
    });
    doomed->start({"400", ""});
    // A titration measures its first point at once, untriggered: its Stop ends it.
    if (doomed && !titration) {
      ASSERT_TRUE(board.trigger());
      pass(0.6);
    }
    if (doomed && wait.at == At::BoardMessage) {
      board.injectError(platform::kBoardOverrun, "Analog input acquisition");
    } else if (doomed) {
      doomed->stopNow();
    }
    EXPECT_EQ(doomed, nullptr);
    // The autosave of a run that went keeps the question on for the rest of the program.
    EXPECT_TRUE(data::gSavePlus.ConfirmOverwrite);
    EXPECT_FALSE(instruments.right.held());
    // A run that went leaves the board at rest, and no longer heard.
    EXPECT_EQ(board.analogInput().state(), BoardState::Idle);
    pass(1.0);
    delete doomed;
  }
  k.ScopeCopy.TitrationMode = core::kFalse;
  titrator::gTitrationCut = false;
  data::gSavePlus.AutoSaveAverages = core::kFalse;
  data::gSavePlus.AutoSaveTraces = core::kFalse;
  k.AverageCount = 0;
  ASSERT_EQ(start(), Result::Started);
}

// Stop Now, and Stop Now then Run at once, in any of the run's waits. Stop ends the run once, at
// rest with the board stopped and no message, and the stopped turn sends nothing more; where the
// start has not begun (a question, the set-up taken again) there is nothing to stop yet, and the
// start goes on. Then Run: what the stopped turn does after the wait touches nothing of the new
// run (its board, its right, its end, the controller, its curves), says nothing as the new run's,
// and the new run takes its own shot and averages its own curves. Where the start is under way
// Run is refused as busy with it; in the handlers of the end the end still holds the right: Run
// is refused, and starts once the end is over.
TEST_F(KineticsRunTest, StopAndStopThenRunInAnyOfItsWaits) {
  setUp({1}, {{1e-3f, 200}}, true);
  data::gSavePlus.AutoSaveAverages = core::kTrue;
  data::gSavePlus.AutoSaveTraces = core::kTrue;
  data::gSavePlus.ConfirmOverwrite = core::kTrue;
  titrator::gAutoTitration.Defined = core::kTrue;
  titrator::gTitratorRunOpen = core::kTrue;
  run.setAutoAdd(true);
  for (const RunWait& wait : EveryRunWait()) {
    for (const bool thenRun : {false, true}) {
      SCOPED_TRACE(std::string(wait.name) + (thenRun ? ": Stop then Run" : ": Stop"));
      if (run.active()) run.stopNow();  // left by a row that failed
      const bool titration = OfATitration(wait.at);
      k.ScopeCopy.TitrationMode = titration ? core::kTrue : core::kFalse;
      titrator::gTitrationCut = wait.at == At::RunAfterCut;
      k.AverageCount = 0;
      k.AveragesAutosaved = 0;
      ended = controllerStops = kept = 0;
      shown.clear();
      QObject line;
      std::vector<std::string> heard;
      fxtest::HearEverySignal(run, line, [&](const char* name) { heard.emplace_back(name); });
      // An average made of curves that hold no data (a run's, emptied by the next start).
      int emptyAverages = 0;
      QObject::connect(&run, &KineticsRun::averageAdded, &line, [&] {
        for (std::size_t p = 1; p <= 200 && p < Y(1).size(); ++p) {
          if (Y(1)[p] != kNoDataValue) continue;
          ++emptyAverages;
          break;
        }
      });
      bool pressed = false;
      std::optional<Result> again;
      std::size_t heardAtPress = 0, shownAtPress = 0, logAtPress = 0;
      int endedAtPress = 0, stopsAtPress = 0, keptAtPress = 0;
      const auto mark = [&] {
        heardAtPress = heard.size();
        shownAtPress = shown.size();
        logAtPress = board.log().size();
        endedAtPress = ended;
        stopsAtPress = controllerStops;
        keptAtPress = kept;
      };
      OnEachWait(run, line, [&, at = wait.at](At where) {
        if (where != at || std::exchange(pressed, true)) return;
        run.stopNow();
        if (thenRun) again = start();
        mark();
      });
      const Result first = start();
      if (!pressed && !titration) shot();
      if (!pressed && wait.at == At::BoardMessage) {
        board.injectError(platform::kBoardOverrun, "Analog input acquisition");
      } else if (!pressed) {
        run.stopNow();
      }
      ASSERT_TRUE(pressed);
      // Nothing is triggered: the new run waits, and nothing of the stopped one comes.
      if (!titration) pass(1.0);
      const std::string heardAfter = fxtest::HeardSince(heard, heardAtPress);
      const auto startings = std::count(heard.begin(), heard.end(), "starting");
      for (std::size_t i = shownAtPress; i < shown.size(); ++i)
        ADD_FAILURE() << "said after the press: " << shown[i].text;
      if (!thenRun) {
        if (wait.phase == Phase::Asking) {
          EXPECT_EQ(first, Result::Started) << "a Stop before the start began stopped it";
          run.stopNow();
        }
        if (wait.phase == Phase::Acquiring) {
          EXPECT_EQ(heardAfter, "") << "the stopped turn went on";
        }
        if (wait.phase == Phase::Starting) {
          EXPECT_EQ(first, Result::SourceFailed) << "the stopped start went on";
          EXPECT_EQ(heardAfter, "ended");
        }
        EXPECT_TRUE(atRest());
        EXPECT_EQ(ended, startings) << "a run that said it started ends once";
        EXPECT_EQ(emptyAverages, 0);
        EXPECT_TRUE(data::gSavePlus.ConfirmOverwrite);
        continue;
      }
      ASSERT_TRUE(again.has_value());
      if (wait.phase == Phase::Asking || wait.phase == Phase::Starting) {
        EXPECT_EQ(*again, Result::Busy);
        EXPECT_EQ(first, wait.phase == Phase::Asking ? Result::Started : Result::SourceFailed);
        if (wait.phase == Phase::Starting) {
          EXPECT_TRUE(atRest());
          if (!run.active()) {
            EXPECT_EQ(start(), Result::Started);
          }
        }
        mark();
      } else if (wait.phase == Phase::Ending) {
        // The end holds the right until its last step: Run is refused, and then starts.
        EXPECT_EQ(*again, Result::Busy);
        EXPECT_TRUE(atRest());
        EXPECT_EQ(start(), Result::Started);
        mark();
      } else {
        EXPECT_EQ(*again, Result::Started);
        EXPECT_EQ(heardAfter, "") << "the stopped turn went on inside the new run";
      }
      EXPECT_TRUE(run.active()) << "the stopped turn ended the new run";
      EXPECT_EQ(run.state(), titration ? State::Running : State::WaitingForTrigger);
      EXPECT_TRUE(instruments.right.held()) << "the stopped turn gave the new run's right back";
      EXPECT_TRUE(run.hearsBoard());
      EXPECT_EQ(ended, endedAtPress);
      EXPECT_EQ(controllerStops, stopsAtPress) << "the stopped turn told the controller to stop";
      EXPECT_EQ(kept, keptAtPress) << "the stopped turn kept a shot in the new run";
      for (std::size_t i = logAtPress; i < board.log().size(); ++i)
        ADD_FAILURE() << "the stopped turn called the new run's board: " << board.log()[i];
      // The new run's own shot, averaged from its own curves, and its end at the end of it.
      if (!titration) {
        run.stopAtEnd();
        shot();
        EXPECT_EQ(kept, keptAtPress + 1);
        EXPECT_EQ(ended, endedAtPress + 1) << "the new run did not end with its shot";
      } else {
        run.stopNow();
      }
      EXPECT_EQ(emptyAverages, 0) << "an average was made of the new run's emptied curves";
      for (std::size_t i = shownAtPress; i < shown.size(); ++i)
        ADD_FAILURE() << "said in the new run: " << shown[i].text;
      EXPECT_TRUE(atRest());
      EXPECT_TRUE(data::gSavePlus.ConfirmOverwrite);
    }
  }
  run.confirmDiscardUnsaved = nullptr;
  run.confirmRunAfterCut = nullptr;
  k.ScopeCopy.TitrationMode = core::kFalse;
  titrator::gTitrationCut = false;
  data::gSavePlus.AutoSaveAverages = core::kFalse;
  data::gSavePlus.AutoSaveTraces = core::kFalse;
  k.AverageCount = 0;
}

// Stop Now, then Run at once, while the detectors are prepared for a start (the ZEL-250
// adaptor's exchange lets events run): the start under way refuses Run as busy and ends stopped,
// at rest; Run then starts and fills its shot.
TEST_F(KineticsRunTest, StopThenRunWhileTheDetectorsArePreparedEndsTheStartStopped) {
  setUp({1}, {{1e-3f, 1200}}, true);
  std::optional<Result> again;
  run.prepareDetectors = [&](double) {
    if (again) return;
    run.stopNow();
    again = start();
  };
  EXPECT_EQ(start(), Result::SourceFailed);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, Result::Busy);
  EXPECT_TRUE(atRest());
  EXPECT_EQ(ended, 1);
  ASSERT_EQ(start(), Result::Started);
  shot();
  pass(1.5);
  EXPECT_EQ(kept, 1);
  run.prepareDetectors = nullptr;
}

// A run deleted while it starts or measures (while the detectors are prepared for it, armed for
// its trigger, or in the middle of a shot) leaves the board at rest and no longer heard, and the
// right free: the next Run starts and fills its shot.
TEST_F(KineticsRunTest, ARunDeletedWhileItMeasuresStopsTheBoardAndGivesTheRightBack) {
  enum class At { DetectorsPrepared, Armed, MidShot };
  const std::pair<const char*, At> cases[] = {
      {"while the detectors are prepared", At::DetectorsPrepared},
      {"armed for its trigger", At::Armed},
      {"in the middle of a shot", At::MidShot}};
  setUp({1}, {{1e-3f, 1200}}, true);
  for (const auto& [name, at] : cases) {
    SCOPED_TRACE(name);
    auto* doomed = new KineticsRun{instruments, k, window};
    doomed->setClock(&clock);
    if (at == At::DetectorsPrepared) {
      // The ZEL-250 adaptor's exchange lets events run: the window may close in it.
      doomed->prepareDetectors = [&](double) { delete std::exchange(doomed, nullptr); };
      (void)doomed->start({"400", ""});
      ASSERT_EQ(doomed, nullptr);
    } else {
      ASSERT_EQ(doomed->start({"400", ""}), Result::Started);
      if (at == At::MidShot) {
        ASSERT_TRUE(board.trigger());
        pass(0.6);
        ASSERT_EQ(doomed->state(), State::Running);
      }
      delete doomed;
    }
    EXPECT_EQ(board.analogInput().state(), BoardState::Idle);
    EXPECT_FALSE(instruments.right.held());
    EXPECT_FALSE(source.heard());
    pass(1.0);
  }
  ASSERT_EQ(start(), Result::Started);
  ASSERT_TRUE(board.trigger());
  pass(1.5);
  EXPECT_EQ(kept, 1);
  EXPECT_NEAR(Y(1)[1200], Kinetic(1.199), 0.01);
}

TEST_F(KineticsRunTest, AWindowThatEndsTheRunWhileTheBoardsMessageIsShownIsNotEndedTwice) {
  setUp({1}, {{1e-3f, 1200}}, true);
  QObject::connect(&run, &KineticsRun::message, &peer, [this] { run.stopNow(); });
  ASSERT_EQ(start(), Result::Started);
  board.injectError(platform::kBoardOverrun, "Analog input acquisition");
  EXPECT_TRUE(atRest());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(beeps, 1);
}

TEST_F(KineticsRunTest, FailedBoardCallsAreReportedAndTheNextRunWorks) {
  struct Case {
    const char* operation;  // failing board operation, or none: a set-up without inputs
    platform::BoardStatus status;
    Result result;
  };
  const Case cases[] = {
      {"ai.configure", platform::kBoardBadRate, Result::SourceFailed},
      {"ai.start", platform::kBoardBusy, Result::SourceFailed},
      {nullptr, platform::kBoardBadChannel, Result::SourceFailed},
  };
  setUp({1}, {{1e-3f, 200}}, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    shown.clear();
    ScopeSettings& s = k.ScopeCopy;
    const ScopeSettings kept = s;
    if (c.operation) {
      board.failOn(c.operation, c.status);
    } else {
      s.ChCount = 0;
    }
    EXPECT_EQ(start(), c.result);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, Kind::BoardFailure);
    EXPECT_EQ(shown[0].text.rfind("Acquisition error : " + std::to_string(c.status), 0), 0u)
        << shown[0].text;
    EXPECT_TRUE(atRest());
    EXPECT_TRUE(window.DataSaved);
    s = kept;
    ASSERT_EQ(start(), Result::Started);
    EXPECT_EQ(run.state(), State::WaitingForTrigger);
    EXPECT_EQ(board.analogInput().state(), BoardState::Armed);
    run.stopNow();
  }
}

TEST_F(KineticsRunTest, SaturatedInputBeepsOncePerEventAndALogAxisValueEndsTheRun) {
  board.setSignal(0, sim::SimSignal::Constant(12.0));  // clipped to exactly 10 V
  setUp({1}, {{1e-3f, 1200}}, false);
  run.setSingleShot(true);
  ASSERT_EQ(start(), Result::Started);
  pass(0.6);
  EXPECT_EQ(beeps, 1);
  pass(1.0);
  EXPECT_TRUE(atRest());
  EXPECT_EQ(beeps, 3 + 1);          // three events, then the end of the acquisition
  EXPECT_DOUBLE_EQ(Y(1)[1], 10.0);  // the points stay

  beeps = 0;
  board.setSignal(0, sim::SimSignal::Constant(-0.5));
  run.setSingleShot(false);
  k.ScopeCopy.Trigger = core::kTrue;
  run.setLogY(true);
  ASSERT_EQ(start(), Result::Started);
  board.trigger();
  pass(0.6);
  EXPECT_TRUE(atRest());
  EXPECT_EQ(beeps, 2);  // the value, then the end
  EXPECT_EQ(Y(1)[1], kNoDataValue);
  EXPECT_FALSE(window.DataSaved);  // the points acquired are kept
}

TEST_F(KineticsRunTest, ARunStartsNothingWhileBusyOrWhenTheCurvesAreKept) {
  setUp({1}, {{1e-3f, 200}}, true);
  daq::AcquisitionHold other = instruments.right.take();  // another window acquires
  EXPECT_EQ(start(), Result::Busy);
  EXPECT_TRUE(board.log().empty());
  other.release();

  int asked = 0;
  run.confirmDiscardUnsaved = [&asked] {
    ++asked;
    return false;
  };
  EXPECT_EQ(start(), Result::Refused);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(board.log().empty());
  EXPECT_TRUE(states.empty());

  run.confirmDiscardUnsaved = nullptr;
  ASSERT_EQ(start(), Result::Started);
  board.clearLog();
  EXPECT_EQ(start(), Result::Busy);  // this run acquires
  EXPECT_TRUE(board.log().empty());
  EXPECT_EQ(run.state(), State::WaitingForTrigger);
}

// Every way Run refuses gives the right back, whatever it asked before refusing.
TEST_F(KineticsRunTest, EveryRefusalGivesTheRightBack) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    Result result;
  };
  const Case cases[] = {
      {"the curves kept", [this] { run.confirmDiscardUnsaved = [] { return false; }; },
       Result::Refused},
      {"no titration sequence",
       [this] {
         k.ScopeCopy.TitrationMode = core::kTrue;
         titrator::gAutoTitration.Defined = 0;
       },
       Result::Refused},
      {"the titrator not ready",
       [this] {
         k.ScopeCopy.TitrationMode = core::kTrue;
         titrator::gAutoTitration.Defined = core::kTrue;
         titrator::gTitratorRunOpen = core::kFalse;
       },
       Result::Refused},
      {"a cut titration not run again",
       [this] {
         k.ScopeCopy.TitrationMode = core::kTrue;
         titrator::gAutoTitration.Defined = core::kTrue;
         titrator::gTitratorRunOpen = core::kTrue;
         titrator::gTitrationCut = true;
         run.confirmRunAfterCut = [] { return false; };
       },
       Result::Refused},
      {"a board that refuses to start", [this] { board.failOn("ai.start", platform::kBoardBusy); },
       Result::SourceFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUp({1}, {{1e-3f, 200}}, true);
    k.ScopeCopy.TitrationMode = core::kFalse;
    run.confirmDiscardUnsaved = nullptr;
    run.confirmRunAfterCut = nullptr;
    c.arrange();
    EXPECT_EQ(start(), c.result);
    EXPECT_TRUE(atRest());
    EXPECT_FALSE(instruments.right.held());
    titrator::gTitrationCut = false;
  }
}

// Run entered again from its own question (its window's Run clicked while the question waits) is
// refused as Busy; the first Run keeps the right it took and acquires, and no other mode's Run
// takes the right meanwhile.
TEST_F(KineticsRunTest, RunFromInsideItsOwnQuestionLeavesTheRightWithTheFirst) {
  setUp({1}, {{1e-3f, 200}}, true);
  Result inner = Result::Started;
  bool otherTook = true;
  run.confirmDiscardUnsaved = [&] {
    inner = start();
    otherTook = static_cast<bool>(instruments.right.take());
    return true;
  };
  ASSERT_EQ(start(), Result::Started);
  EXPECT_EQ(inner, Result::Busy);
  EXPECT_FALSE(otherTook);
  EXPECT_EQ(run.state(), State::WaitingForTrigger);
  EXPECT_TRUE(instruments.right.held());
  EXPECT_TRUE(run.hearsBoard());
  run.stopNow();
  EXPECT_TRUE(atRest());
}

// A run that will be refused says so before it asks whether the unsaved curves may go: a Yes
// there would lead to nothing else. Nothing is touched.
TEST_F(KineticsRunTest, WhatRefusesTheRunIsSaidBeforeTheUnsavedCurvesQuestion) {
  fxtest::BoardServices driver;
  J810KineticsSource notConnected{driver, [] { return false; }};
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* text;
    Kind kind;
  } cases[] = {
      {"without board or connected J-810", [&] { instruments.handedSource = &notConnected; },
       kNoAcquisitionSourceMessage, Kind::NoSource},
      {"a titration without its sequence",
       [&] {
         k.ScopeCopy.TitrationMode = core::kTrue;
         titrator::gAutoTitration.Defined = 0;
       },
       "Titration sequence is not defined. Impossible to run !", Kind::Refusal},
      {"a titration without the titrator's run window",
       [&] {
         k.ScopeCopy.TitrationMode = core::kTrue;
         titrator::gAutoTitration.Defined = -1;
         titrator::gTitratorRunOpen = core::kFalse;
       },
       "Titrator must be ready for shots", Kind::Refusal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUp({1}, {{1e-3f, 200}}, true);
    k.ScopeCopy.TitrationMode = core::kFalse;
    instruments.handedSource = &source;
    shown.clear();
    window.DataSaved = core::kFalse;
    int asked = 0;
    run.confirmDiscardUnsaved = [&] {
      ++asked;
      return true;
    };
    c.arrange();
    EXPECT_EQ(start(), Result::Refused);
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, c.text);
    EXPECT_EQ(shown[0].kind, c.kind);
    EXPECT_TRUE(atRest());
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(board.log().empty());
  }
}

TEST_F(KineticsRunTest, TitrationMakesOnePointPerShotAndAsksTheTitratorForTheNext) {
  // Refused while the sequence or the titrator's run window is missing.
  setUp({1}, {{1e-3f, 10}}, false);
  k.ScopeCopy.TitrationMode = core::kTrue;
  int setUpsAgain = 0;
  QObject::connect(&run, &KineticsRun::setUpAgain, &peer, [&] {
    ++setUpsAgain;
    // The window's InitDMA(1): 10 ms scans for the titrator's measuring time (10 s here).
    ScopeSettings& s = k.ScopeCopy;
    s.TimeBasesNb = 1;
    s.Period[1] = 0.01f;
    s.Points[1] = 1000;
    k.TotalPoints = 3;
  });
  for (bool defined : {false, true}) {
    titrator::gAutoTitration = {1, 10, 8, 1, 2, defined ? std::int16_t{-1} : std::int16_t{0}};
    titrator::gTitratorRunOpen = core::kFalse;
    shown.clear();
    EXPECT_EQ(start(), Result::Refused);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, Kind::Refusal);
    EXPECT_EQ(shown[0].text, defined ? "Titrator must be ready for shots"
                                     : "Titration sequence is not defined. Impossible to run !");
  }
  EXPECT_EQ(setUpsAgain, 0);
  EXPECT_TRUE(board.log().empty());

  // 10, 9, 8 mM, filled from the end.
  titrator::gTitratorRunOpen = core::kTrue;
  int titratorRuns = 0;
  QObject::connect(&titrator::RunSignals(), &titrator::RunEvents::runPressed, &peer,
                   [&] { ++titratorRuns; });
  board.setSignal(0, sim::SimSignal::Constant(2.5));
  ASSERT_EQ(start(), Result::Started);
  EXPECT_EQ(setUpsAgain, 1);
  EXPECT_EQ(run.state(), State::Running);  // the first point at once
  pass(10.0);
  EXPECT_NEAR(Y(1)[3], 2.5, 1e-9);
  EXPECT_EQ(Y(1)[2], kNoDataValue);
  EXPECT_EQ(run.state(), State::WaitingForTrigger);
  EXPECT_EQ(titratorRuns, 1);
  for (std::size_t point = 2; point <= 3; ++point) {
    pass(20.0);  // nothing without the titrator's shot
    EXPECT_EQ(Y(1)[4 - point], kNoDataValue);
    ASSERT_TRUE(board.trigger());
    pass(10.0);
    EXPECT_NEAR(Y(1)[4 - point], 2.5, 1e-9);
  }
  EXPECT_TRUE(atRest());
  EXPECT_EQ(titratorRuns, 1);
}

// Stop Now, then Run at once, inside the autosave of a kept shot (its handler saves, and may show
// a box): the stopped shot's end goes no further, and the new run is neither ended nor restarted
// by it; it takes its own shot.
TEST_F(KineticsRunTest, StopThenRunInsideAShotsAutosaveLeavesTheNewRunItsOwn) {
  for (const bool singleShot : {true, false}) {
    SCOPED_TRACE(singleShot ? "single shot" : "a series");
    setUp({1}, {{1e-3f, 200}}, true);
    run.setSingleShot(singleShot);
    data::gSavePlus.AutoSaveTraces = core::kTrue;
    std::optional<Result> again;
    QObject line;
    QObject::connect(&run, &KineticsRun::autoSaveDue, &line, [&](bool averages) {
      if (averages || again) return;
      run.stopNow();
      again = start();
    });
    ASSERT_EQ(start(), Result::Started);
    controllerStops = 0;
    const int keptBefore = kept;
    shot();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, Result::Started);
    EXPECT_TRUE(run.active()) << "the stopped shot's end ended the new run";
    EXPECT_EQ(run.state(), State::WaitingForTrigger);
    EXPECT_EQ(controllerStops, 1) << "besides the Stop's own, the stopped shot's end told the "
                                     "controller to stop inside the new run";
    shot();
    EXPECT_EQ(kept, keptBefore + 2);
    if (run.active()) run.stopNow();
    data::gSavePlus.AutoSaveTraces = core::kFalse;
    EXPECT_TRUE(atRest());
  }
}

TEST_F(KineticsRunTest, AutoAddAveragesEveryShotAndAutosavesTheAveragesThenTheShots) {
  board.setNoiseEnabled(true);
  board.setSeed(5);
  board.setSignal(0, sim::SimSignal::FirstOrder(1.0, 2.0, 6.0, 0.01));
  board.setSignal(1, sim::SimSignal::FirstOrder(3.0, -1.0, 20.0, 0.01));
  board.setSignal(2, sim::SimSignal::FirstOrder(0.5, 0.5, 2.0, 0.01));
  setUp({2, 3, 1}, {{1e-3f, 200}}, true);
  run.setAutoAdd(true);
  data::gSavePlus.AutoSaveAverages = core::kTrue;
  data::gSavePlus.AutoSaveTraces = core::kTrue;
  data::gSavePlus.ConfirmOverwrite = core::kTrue;
  std::vector<std::string> events;
  QObject::connect(&run, &KineticsRun::averageAdded, &peer,
                   [&](std::int16_t n) { events.push_back("added " + std::to_string(n)); });
  QObject::connect(&run, &KineticsRun::autoSaveDue, &peer, [&](bool averages) {
    EXPECT_FALSE(data::gSavePlus.ConfirmOverwrite);  // autosaves never ask
    events.push_back(averages ? "save averages" : "save shots");
  });
  ASSERT_EQ(start(), Result::Started);
  std::vector<std::array<std::vector<double>, 4>> shots;
  std::string firstComment;
  for (int n = 1; n <= 3; ++n) {
    shot();
    shots.push_back({std::vector<double>{}, Y(1), Y(2), Y(3)});
    if (n == 1) firstComment = window.Plots.Slot[1].Header.Comment;
  }
  EXPECT_THAT(events,
              ElementsAre("added 1", "save averages", "save shots", "added 2", "save averages",
                          "save shots", "added 3", "save averages", "save shots"));
  EXPECT_TRUE(data::gSavePlus.ConfirmOverwrite);
  EXPECT_EQ(k.AverageCount, 3);
  EXPECT_EQ(k.AveragesAutosaved, 3);
  ASSERT_NE(shots[0][1], shots[1][1]);  // the noise makes every shot different
  for (std::size_t c = 1; c <= 3; ++c) {
    const data::DataSet& average = window.Plots.Slot[c + 4];
    ASSERT_EQ(average.PointCount, 200);
    for (std::size_t p = 1; p <= 200; ++p) {
      ASSERT_NEAR(average.Y[p], (shots[0][c][p] + shots[1][c][p] + shots[2][c][p]) / 3, 1e-12)
          << "channel " << c << " point " << p;
    }
    EXPECT_EQ(average.Header.Comment, "Average of 3 file(s).\r\n" + firstComment) << c;
  }

  // Clear: a new series of averages starts, and its first Add saves it again.
  run.stopNow();
  data::gSavePlus.AverageNumber = 12;
  run.clearAverage();
  EXPECT_EQ(k.AverageCount, 0);
  EXPECT_EQ(k.AveragesAutosaved, 0);
  EXPECT_EQ(data::gSavePlus.AverageNumber, -1);
  EXPECT_EQ(window.Plots.Slot[5].Header.Comment, "");
  events.clear();
  run.addToAverage();
  EXPECT_THAT(events, ElementsAre("added 1", "save averages"));
}

TEST_F(KineticsRunTest, StoppedFlowDescriptionGoesIntoTheShotHeadersOnly) {
  setUp({3, 1}, {{0.001f, 4}}, true);
  ucn::gShotMixerText = "HVX mixer";
  ucn::gShotProgramText = "phase 1";
  ucn::gShotOptionsText = "no valve";
  data::PlotSet& set = window.Plots;

  ASSERT_EQ(start(), Result::Started);  // stopped flow not installed
  run.stopNow();
  EXPECT_EQ(set.Slot[3].Header.SfTitle, "");

  instruments.installed.stoppedFlow = true;
  ASSERT_EQ(start(), Result::Started);
  for (int c : {1, 3}) {
    EXPECT_EQ(set.Slot[c].Header.SfTitle, "HVX mixer") << c;
    EXPECT_EQ(set.Slot[c].Header.SfSequence, "phase 1") << c;
    EXPECT_EQ(set.Slot[c].Header.SfConfig, "no valve") << c;
  }
  EXPECT_EQ(set.Slot[7].Header.SfTitle, "");
  EXPECT_EQ(set.Slot[2].Header.SfTitle, "");
}

}  // namespace
}  // namespace acq
