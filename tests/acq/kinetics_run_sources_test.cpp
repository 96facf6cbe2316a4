// The kinetics run's other sources, without a window: the J-810 sampling on its own (records in
// pieces, the end of each shot and the restart, an error, an instrument that does not answer)
// and the conductimeter's Vorlex series (averaging, autosave, End and Stop Now, refusals and a
// lost instrument).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acq/kinetics_run.h"
#include "chart/chart_acquisition.h"
#include "core/installed_devices.h"
#include "core_app.h"
#include "daq/daq_state.h"
#include "data/data_state.h"
#include "scripted_clock.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "tests/acq/j810_link.h"
#include "tests/acq/run_signals.h"
#include "tests/acq/scripted_source.h"
#include "tests/chart/chart_test_setup.h"
#include "tests/cond/cond_fixture.h"
#include "tests/daq/board_fixture.h"
#include "tests/support/fake_instruments.h"
#include "tests/support/nothing_installed.h"

namespace acq {
namespace {

using State = KineticsRun::State;
using Kind = KineticsRun::MessageKind;
using Result = KineticsRun::StartResult;
using ::testing::ElementsAre;

struct Shown {
  std::string text;
  Kind kind;
};

// What the window would see of a run.
struct Peer {
  explicit Peer(KineticsRun& run) {
    QObject::connect(&run, &KineticsRun::stateChanged, &object,
                     [this](State s) { states.push_back(s); });
    QObject::connect(&run, &KineticsRun::message, &object,
                     [this](const std::string& text, Kind kind) {
                       shown.push_back({text, kind});
                     });
    QObject::connect(&run, &KineticsRun::ended, &object, [this] { ++ended; });
    QObject::connect(&run, &KineticsRun::shotEnded, &object, [this](bool) { ++kept; });
    QObject::connect(&run, &KineticsRun::averageAdded, &object, [this](std::int16_t) { ++added; });
    QObject::connect(&run, &KineticsRun::autoSaveDue, &object,
                     [this](bool averages) { (averages ? averageSaves : shotSaves) += 1; });
    QObject::connect(&run, &KineticsRun::pointsReady, &object,
                     [this](std::int32_t, std::int32_t end) { drawnTo = end; });
  }
  QObject object;
  std::vector<State> states;
  std::vector<Shown> shown;
  int ended = 0, kept = 0, added = 0, averageSaves = 0, shotSaves = 0;
  std::int32_t drawnTo = 0;
};

// Channel n on board input n, one time base.
void Configure(KineticsAcquisition& k, graph::GraphWindowState& window,
               std::initializer_list<std::int16_t> channels, std::int16_t points, bool trigger) {
  ScopeSettings& s = k.ScopeCopy;
  s.ChannelCount = s.ChCount = 0;
  window.Plots.PlotCount = 0;
  for (std::int16_t c : channels) {
    s.Channels[static_cast<std::size_t>(++s.ChannelCount)] = c;
    s.Ch[static_cast<std::size_t>(++s.ChCount)] = c;
    window.Plots.SlotOrder[static_cast<std::size_t>(++window.Plots.PlotCount)] = c;
  }
  s.TimeBasesNb = 1;
  s.Period[1] = 1e-3f;
  s.Points[1] = points;
  s.Trigger = trigger ? core::kTrue : core::kFalse;
  k.TotalPoints = points;
  window.DataSaved = core::kTrue;
}

// --- J-810 ------------------------------------------------------------------------------------

class J810Spy : public fxtest::BoardServices {
 public:
  std::int16_t SetJ810AcquisitionParams(double, std::int32_t, std::int16_t,
                                        const std::function<bool()>&) override {
    ++params;
    return core::kSerialAccepted;
  }
  std::int16_t StartJ810Measurement(spectro::J810RecordSink records) override {
    ++starts;
    sink = std::move(records);
    return core::kSerialAccepted;
  }
  void StopJ810Measurement() override {
    ++stops;
    // The stop waits for the instrument's answer: events run meanwhile.
    if (const auto once = std::exchange(duringStop, nullptr)) once();
  }
  int params = 0, starts = 0, stops = 0;
  spectro::J810RecordSink sink;  // of the last start
  std::function<void()> duringStop;
};

class J810RunTest : public fxtest::BoardFixture {
 protected:
  J810RunTest() { run.setClock(&clock); }
  ~J810RunTest() override {
    if (run.active()) run.stopNow();
  }
  // Points 1..4 of channel 2 (DC in volts), then "Z00".
  static std::string Shot() {
    return "W0000,8000,C000,0000,0000\rW0001,8000,A000,0000,0000\r"
           "W0002,8000,6000,0000,0000\rW0003,8000,4000,0000,0000\rZ00\r";
  }
  const std::vector<double>& Y(int slot) const {
    return window.Plots.Slot[static_cast<std::size_t>(slot)].Y;
  }

  fxtest::ScopedCoreApp app;
  fxtest::ScriptedClock clock;
  J810Spy spy;
  J810KineticsSource source{spy, [] { return true; }};
  KineticsAcquisition k;
  graph::GraphWindowState window;
  fxtest::ScriptedInstruments instruments{source};
  KineticsRun run{instruments, k, window};
  Peer peer{run};
};

// The waits of a triggered J-810 run: the message of an instrument's error, the handlers of its
// records (the state, the curves renamed, a shot's first points, the points to draw, a shot's
// end), and Stop Now's wait for the instrument's answer.
enum class J810Wait {
  ErrorMessage,
  StateRunning,
  ChannelsRenamed,
  ShotInProgress,
  PointsReady,
  ShotEnded,
  Stop
};
const std::pair<const char*, J810Wait> kJ810Waits[] = {
    {"the message of an instrument's error (message)", J810Wait::ErrorMessage},
    {"the handler of the state Running (stateChanged)", J810Wait::StateRunning},
    {"the handler of the curves renamed (channelsRenamed)", J810Wait::ChannelsRenamed},
    {"the handler of a shot's first points (shotInProgress)", J810Wait::ShotInProgress},
    {"the handler of points to draw (pointsReady)", J810Wait::PointsReady},
    {"the handler of a shot's end (shotEnded)", J810Wait::ShotEnded},
    {"Stop Now's wait for the instrument", J810Wait::Stop}};

// Calls reached(where) in each of the run's waits, for as long as `line` lives.
void OnEachJ810Wait(KineticsRun& run, J810Spy& spy, QObject& line,
                    const std::function<void(J810Wait)>& reached) {
  const auto on = [&](auto signal, J810Wait wait) {
    QObject::connect(&run, signal, &line, [reached, wait] { reached(wait); });
  };
  on(&KineticsRun::message, J810Wait::ErrorMessage);
  on(&KineticsRun::channelsRenamed, J810Wait::ChannelsRenamed);
  on(&KineticsRun::shotInProgress, J810Wait::ShotInProgress);
  on(&KineticsRun::pointsReady, J810Wait::PointsReady);
  on(&KineticsRun::shotEnded, J810Wait::ShotEnded);
  QObject::connect(&run, &KineticsRun::stateChanged, &line, [reached](State s) {
    if (s == State::Running) reached(J810Wait::StateRunning);
  });
  spy.duringStop = [reached] { reached(J810Wait::Stop); };
}

// What comes to the run in `wait`: an error record, a whole shot, a point of the shot, or Stop
// Now.
void EnterJ810Wait(KineticsRun& run, J810Wait wait) {
  if (wait == J810Wait::Stop) return run.stopNow();
  if (wait == J810Wait::ErrorMessage) return run.acquireddata_J810("Z05\r");
  if (wait == J810Wait::ShotEnded) {
    return run.acquireddata_J810(
        "W0000,8000,C000,0000,0000\rW0001,8000,A000,0000,0000\rZ00\r");
  }
  run.acquireddata_J810("W0001,8000,C000,0000,0000\r");
}

// Stop Now, and Stop Now then Run at once, in any of the run's waits. Stop ends the run once, at
// rest with no message, the stopped run sends nothing more and the instrument is not started
// again. Then Run: what the stopped run does after the wait (the error's end, the drawing of its
// points, the end of its shot and the next shot's start, the end after its stop) is over with the
// Stop, and the new run goes on, armed, with nothing drawn into it and its instrument started
// once.
TEST_F(J810RunTest, StopAndStopThenRunInAnyOfItsWaits) {
  for (const auto& [name, wait] : kJ810Waits) {
    for (const bool thenRun : {false, true}) {
      SCOPED_TRACE(std::string(name) + (thenRun ? ": Stop then Run" : ": Stop"));
      if (run.active()) run.stopNow();  // left by a row that failed
      Configure(k, window, {1, 2}, 200, true);
      spy.starts = 0;
      peer.ended = 0;
      peer.shown.clear();
      QObject line;
      std::vector<std::string> heard;
      fxtest::HearEverySignal(run, line, [&](const char* s) { heard.emplace_back(s); });
      bool pressed = false;
      std::optional<Result> again;
      std::size_t heardAtPress = 0, shownAtPress = 0;
      OnEachJ810Wait(run, spy, line, [&, wait = wait](J810Wait where) {
        if (where != wait || std::exchange(pressed, true)) return;
        run.stopNow();
        if (thenRun) again = run.start({});
        heardAtPress = heard.size();
        shownAtPress = peer.shown.size();
      });
      ASSERT_EQ(run.start({}), Result::Started);
      EnterJ810Wait(run, wait);
      spy.duringStop = nullptr;
      ASSERT_TRUE(pressed);
      clock.runFor(500);  // past the restart of a next shot
      EXPECT_EQ(fxtest::HeardSince(heard, heardAtPress), "") << "the stopped run went on";
      for (std::size_t i = shownAtPress; i < peer.shown.size(); ++i)
        ADD_FAILURE() << "said after the press: " << peer.shown[i].text;
      if (!thenRun) {
        EXPECT_FALSE(run.active());
        EXPECT_FALSE(instruments.right.held());
        EXPECT_EQ(peer.ended, 1);
        EXPECT_EQ(spy.starts, 1) << "the stopped run started the instrument again";
        continue;
      }
      ASSERT_TRUE(again.has_value());
      EXPECT_EQ(*again, Result::Started);
      EXPECT_TRUE(run.active()) << "the stopped run ended the new run";
      EXPECT_EQ(run.state(), State::WaitingForTrigger);
      EXPECT_EQ(spy.starts, 2);
      EXPECT_EQ(peer.ended, 1);
      // The new run's own shot, and its end at the end of it.
      run.stopAtEnd();
      EnterJ810Wait(run, J810Wait::ShotEnded);
      EXPECT_FALSE(run.active());
      EXPECT_EQ(peer.ended, 2);
      EXPECT_EQ(peer.shown.size(), shownAtPress);
      EXPECT_DOUBLE_EQ(Y(2)[1], 1.0);
    }
  }
}

// The window's close deletes the run in any of its waits: nothing of it is touched afterwards
// (the sanitizer would say so), and the right goes back.
TEST_F(J810RunTest, ARunDeletedInAnyOfItsWaitsIsNotTouchedAgain) {
  for (const auto& [name, wait] : kJ810Waits) {
    SCOPED_TRACE(name);
    Configure(k, window, {1, 2}, 200, true);
    auto* doomed = new KineticsRun(instruments, k, window);
    doomed->setClock(&clock);
    QObject line;
    OnEachJ810Wait(*doomed, spy, line, [&, wait = wait](J810Wait where) {
      if (where == wait && doomed) delete std::exchange(doomed, nullptr);
    });
    ASSERT_EQ(doomed->start({}), Result::Started);
    EnterJ810Wait(*doomed, wait);
    spy.duringStop = nullptr;
    EXPECT_EQ(doomed, nullptr);
    EXPECT_FALSE(instruments.right.held());
    clock.runFor(500);
    delete doomed;
  }
}

TEST_F(J810RunTest, RecordsInPiecesBecomePointsAndTheNextShotIsStartedAfterItsDelay) {
  Configure(k, window, {1, 2}, 200, true);
  run.setAutoAdd(true);
  ASSERT_EQ(run.start({}), Result::Started);
  ASSERT_EQ(spy.params, 1);
  ASSERT_EQ(spy.starts, 1);
  EXPECT_EQ(run.state(), State::WaitingForTrigger);

  const std::string text = Shot();
  for (std::size_t at = 0; at < text.size(); at += 7) run.acquireddata_J810(text.substr(at, 7));
  EXPECT_DOUBLE_EQ(Y(2)[1], 1.0);
  EXPECT_DOUBLE_EQ(Y(2)[4], -1.0);
  EXPECT_EQ(Y(2)[5], kNoDataValue);
  EXPECT_EQ(peer.drawnTo, 5);  // drawn to the last point
  EXPECT_THAT(peer.states, ElementsAre(State::Pending, State::WaitingForTrigger, State::Running,
                                       State::Pending));
  EXPECT_EQ(k.AverageCount, 1);  // Auto Add at the end of the shot
  EXPECT_DOUBLE_EQ(Y(6)[4], -1.0);
  EXPECT_EQ(core::gSerialStatus, core::kSerialAccepted);
  EXPECT_EQ(spy.starts, 1);
  clock.runFor(100);  // the next shot's measurement starts after 100 ms
  EXPECT_EQ(spy.starts, 2);
  // Armed again only now: a shot fired before would be lost.
  EXPECT_EQ(run.state(), State::WaitingForTrigger);

  // The next shot's records come through the restarted measurement. A record whose point lies
  // past the curve is dropped; the next shot's points still come.
  ASSERT_TRUE(spy.sink);
  spy.sink("W7FFF,8000,C000,0,0\rW0000,8000,8000,0,0\r");
  EXPECT_DOUBLE_EQ(Y(2)[1], 0.0);
  EXPECT_EQ(run.state(), State::Running);

  // An error ends the acquisition; what comes afterwards changes nothing.
  run.acquireddata_J810("Z05\r");
  ASSERT_EQ(peer.shown.size(), 1u);
  EXPECT_EQ(peer.shown[0].text, "Measurement error.");
  EXPECT_EQ(peer.shown[0].kind, Kind::Notice);
  EXPECT_FALSE(run.active());
  run.acquireddata_J810("W0000,8000,C000,0,0\rZ00\r");
  EXPECT_DOUBLE_EQ(Y(2)[1], 0.0);
  clock.runFor(500);
  EXPECT_EQ(spy.starts, 2);
}

TEST_F(J810RunTest, UntriggeredShotsRestartAndStopAtEndOrStopNowEndThem) {
  struct Case {
    const char* name;
    bool singleShot;
    bool stopNow;  // else Stop at End during the second shot
    int starts;
  };
  const Case cases[] = {
      {"single shot", true, false, 1},
      {"stop at end", false, false, 2},
      {"stop now", false, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Configure(k, window, {2}, 200, false);
    spy.starts = spy.stops = 0;
    peer.ended = peer.kept = 0;
    run.setSingleShot(c.singleShot);
    ASSERT_EQ(run.start({}), Result::Started);
    EXPECT_EQ(run.state(), State::Running);
    run.acquireddata_J810(Shot());
    if (!c.singleShot) {
      // Between the shots the label is empty; the next shot starts after its delay.
      EXPECT_EQ(run.state(), State::Pending);
      EXPECT_TRUE(run.active());
      clock.runFor(100);
      run.acquireddata_J810("W0000,8000,C000,0,0\r");
      EXPECT_EQ(run.state(), State::Running);
      if (c.stopNow) {
        run.stopNow();
        EXPECT_EQ(spy.stops, 1);
      } else {
        run.stopAtEnd();
        run.acquireddata_J810("Z00\r");
      }
    }
    EXPECT_FALSE(run.active());
    EXPECT_EQ(peer.ended, 1);
    EXPECT_FALSE(window.DataSaved);
    EXPECT_EQ(peer.kept, c.stopNow ? 0 : 1);  // an untriggered shot is kept only at the end
    clock.runFor(500);
    EXPECT_EQ(spy.starts, c.starts);
  }
}

// Another exchange holds the port when the next shot is due: the start waits for the port,
// then comes.
TEST_F(J810RunTest, TheNextShotWaitsForABusyPort) {
  Configure(k, window, {2}, 200, false);
  ASSERT_EQ(run.start({}), Result::Started);
  ASSERT_EQ(spy.starts, 1);
  run.acquireddata_J810(Shot());
  ASSERT_EQ(run.state(), State::Pending);
  core::gSerialBusy = core::kTrue;
  clock.runFor(100);
  EXPECT_EQ(spy.starts, 1);
  clock.runFor(300);
  EXPECT_EQ(spy.starts, 1);
  core::gSerialBusy = core::kFalse;
  clock.runFor(100);
  EXPECT_EQ(spy.starts, 2);
}

// The simulated J-810 on a pseudo-terminal, through the program's own driver.
class J810BenchRunTest : public fxtest::BoardFixture {
 protected:
  J810BenchRunTest() {
    LendRecordsToDrivers();
    run.setClock(&clock);
  }
  void SetUp() override { j810.open(clock, drivers); }
  void TearDown() override {
    if (run.active()) run.stopNow();
    j810.close();
  }

  fxtest::ScopedCoreApp app;
  fxtest::ScriptedClock clock;  // the instrument's replies and periods, and the port's framing
  fxtest::J810Link j810;
  // The program's own driver, which talks to the simulator.
  fxtest::BoardServices drivers;
  J810KineticsSource source{drivers, [this] { return drivers.j810Connected(); }};
  fxtest::ScriptedInstruments instruments{source};
  KineticsAcquisition k;
  graph::GraphWindowState window;
  KineticsRun run{instruments, k, window};
  Peer peer{run};
};

TEST_F(J810BenchRunTest, TheInstrumentsRecordsBecomeTheShot) {
  constexpr int kShotPoints = 10;
  Configure(k, window, {2}, kShotPoints, false);
  run.setSingleShot(true);
  ASSERT_EQ(run.start({}), Result::Started);
  ASSERT_TRUE(clock.runUntil([this] { return !run.active(); }, 4000));
  EXPECT_FALSE(j810.sim.measuring());
  // The simulated DC level: 40000 less the offset of 32768, in units of 16384 per volt.
  const data::DataSet& dc = window.Plots.Slot[2];
  for (int i = 1; i <= kShotPoints; ++i) EXPECT_NEAR(dc.Y[i], (40000 - 32768) / 16384.0, 1e-9) << i;
  EXPECT_EQ(peer.drawnTo, kShotPoints + 1);
  EXPECT_TRUE(peer.shown.empty());
}

// A J-810 installed on its serial link, with nothing installed for the process and the bench's
// board absent: its signals do not come through a board. The run samples as the set-up says,
// tells the instrument that period and number of points, records them on that time axis and
// touches no board; also when the board was to be used but did not answer.
TEST_F(J810BenchRunTest, AJ810WithoutTheBoardSamplesAsItsSetUpSays) {
  constexpr int kShotPoints = 10;  // of 1 ms
  for (const bool useBoard : {false, true}) {
    SCOPED_TRACE(useBoard ? "the board to be used, absent" : "no board in use");
    Configure(k, window, {2}, kShotPoints, false);
    run.setSingleShot(true);
    instruments.installed.j810 = true;
    instruments.installed.useBoard = useBoard;
    instruments.installed.boardPresent = false;
    sim::SimBoard absent;
    absent.setPresent(false);
    instruments.devices.handOnly(absent);
    const std::size_t boardCalls = board.log().size();
    j810.sim.clearCommands();
    {
      const fxtest::NothingInstalled nothingInstalled;
      ASSERT_EQ(run.start({}), Result::Started);
      ASSERT_TRUE(clock.runUntil([this] { return !run.active(); }, 4000));
    }
    EXPECT_TRUE(peer.shown.empty());
    EXPECT_DOUBLE_EQ(k.SamplePeriod, 1e-3);
    EXPECT_EQ(k.TotalScans, kShotPoints);
    EXPECT_THAT(j810.sim.commands(), ::testing::IsSupersetOf({"PY0.001", "PO10"}));
    const data::DataSet& dc = window.Plots.Slot[2];
    ASSERT_GE(dc.X.size(), std::size_t{kShotPoints + 1});
    EXPECT_NEAR(dc.X[kShotPoints] - dc.X[1], (kShotPoints - 1) * 1e-3, 1e-9);
    for (int i = 1; i <= kShotPoints; ++i)
      EXPECT_NEAR(dc.Y[i], (40000 - 32768) / 16384.0, 1e-9) << i;
    EXPECT_THAT(absent.log(), ::testing::IsEmpty());
    EXPECT_EQ(board.log().size(), boardCalls);
  }
}

// An instrument that does not answer the start: the run ends with a message instead of running
// for ever.
TEST_F(J810BenchRunTest, ASilentInstrumentEndsTheRunWithAMessage) {
  Configure(k, window, {2}, 10, false);
  j810.sim.setSilent(true);
  ASSERT_EQ(run.start({}), Result::Started);
  j810.sim.setSilent(false);
  ASSERT_EQ(peer.shown.size(), 1u);
  EXPECT_EQ(peer.shown[0].text, kJ810MeasurementFailedText);
  EXPECT_EQ(peer.shown[0].kind, Kind::Notice);
  EXPECT_FALSE(run.active());
  EXPECT_EQ(run.state(), State::Idle);
  EXPECT_FALSE(instruments.right.held());
  EXPECT_EQ(peer.ended, 1);
}

// A J-810 armed for its trigger is silent until the shot: each measurement waits for it without a
// time-out, its limit counted from its first record. The first shot is triggered 20 s after "JS",
// beyond the measurement's slack, the second 20 minutes after. A peer plays the syringe
// controller's synchro line.
TEST_F(J810BenchRunTest, TriggeredShotsAreWaitedForAndRecorded) {
  constexpr int kShotPoints = 10;
  constexpr int kDelaysMs[] = {20000, 20 * 60000};
  static_assert(kDelaysMs[0] > spectro::kJ810MeasurementSlackMs);
  Configure(k, window, {2}, kShotPoints, true);
  std::vector<std::int64_t> armedAt, triggeredAt;
  QObject peerLine;
  std::function<void()> watch = [&] {
    if (j810.sim.waitsForTrigger() && armedAt.size() < std::size(kDelaysMs)) {
      armedAt.push_back(clock.nowMs());
      clock.callAfter(kDelaysMs[armedAt.size() - 1], &peerLine, [&] {
        triggeredAt.push_back(clock.nowMs());
        j810.sim.trigger();
        clock.callAfter(10, &peerLine, watch);
      });
      return;
    }
    clock.callAfter(10, &peerLine, watch);
  };
  clock.callAfter(10, &peerLine, watch);
  ASSERT_EQ(run.start({}), Result::Started);  // holds until the first shot has ended
  EXPECT_TRUE(peer.shown.empty());
  EXPECT_EQ(peer.kept, 1);
  run.stopAtEnd();
  ASSERT_TRUE(clock.runUntil([this] { return !run.active(); }, kDelaysMs[1] + 60000));
  EXPECT_TRUE(peer.shown.empty());
  ASSERT_EQ(triggeredAt.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(triggeredAt[i] - armedAt[i], kDelaysMs[i]) << i;
  EXPECT_EQ(peer.kept, 2);
  const data::DataSet& dc = window.Plots.Slot[2];
  for (int i = 1; i <= kShotPoints; ++i) EXPECT_NEAR(dc.Y[i], (40000 - 32768) / 16384.0, 1e-9) << i;
}

// Triggered 20 s after "JS", the instrument falls silent in the middle of its stream: the
// measurement's limit, counted from its first record, ends the run with a message then, not
// before and not never.
TEST_F(J810BenchRunTest, ATriggeredStreamThatStopsEndsAtItsLimitFromTheFirstRecord) {
  constexpr int kShotPoints = 200;  // 4 s at the instrument's 20 ms
  Configure(k, window, {2}, kShotPoints, true);
  run.setSingleShot(true);
  QObject peerLine;
  std::int64_t triggeredAt = -1, endedAt = -1;
  QObject::connect(&run, &KineticsRun::ended, &peerLine, [&] { endedAt = clock.nowMs(); });
  std::function<void()> watch = [&] {
    if (!j810.sim.waitsForTrigger()) return clock.callAfter(10, &peerLine, watch);
    clock.callAfter(20000, &peerLine, [&] {
      triggeredAt = clock.nowMs();
      j810.sim.trigger();
      clock.callAfter(1000, &peerLine, [&] { j810.sim.setSilent(true); });
    });
  };
  clock.callAfter(10, &peerLine, watch);
  // A wait that nothing bounds any more is ended here.
  bool stillWaiting = false;
  clock.callAfter(20000 + 60000, &peerLine, [&] {
    stillWaiting = run.active();
    if (stillWaiting) run.stopNow();
  });
  ASSERT_EQ(run.start({}), Result::Started);
  j810.sim.setSilent(false);
  ASSERT_GE(triggeredAt, 0);
  ASSERT_FALSE(stillWaiting);
  ASSERT_FALSE(run.active());
  ASSERT_EQ(peer.shown.size(), 1u);
  EXPECT_EQ(peer.shown[0].text, kJ810MeasurementFailedText);
  // The limit: the shot's points times its period, and the slack.
  const std::int64_t limit = kShotPoints * 1 + spectro::kJ810MeasurementSlackMs;
  EXPECT_GE(endedAt - triggeredAt, limit);
  EXPECT_LT(endedAt - triggeredAt, limit + 1000);
  int last = 0;
  for (int i = 1; i <= kShotPoints; ++i)
    if (window.Plots.Slot[2].Y[static_cast<std::size_t>(i)] != kNoDataValue) last = i;
  EXPECT_GT(last, 1) << "the points received before the silence are kept";
}

// Stop Now while Run still exchanges the J-810's parameters: the measurement is never started,
// and Run reports that nothing runs.
TEST_F(J810BenchRunTest, StopNowDuringTheParameterExchangeStartsNothing) {
  Configure(k, window, {2}, 10, false);
  QObject peerLine;
  clock.callAfter(100, &peerLine, [this] { run.stopNow(); });
  EXPECT_EQ(run.start({}), Result::SourceFailed);
  EXPECT_FALSE(run.active());
  EXPECT_FALSE(instruments.right.held());
  EXPECT_TRUE(peer.shown.empty());
  clock.runFor(1000);
  const std::vector<std::string> commands = j810.sim.commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "JS"), 0);
  EXPECT_FALSE(j810.sim.measuring());
}

// No trigger comes: the armed measurement waits on (no message a few seconds later) until Stop
// Now ends it.
TEST_F(J810BenchRunTest, AnArmedMeasurementWaitsUntilStopNow) {
  Configure(k, window, {2}, 10, true);
  QObject peerLine;
  bool waited = false;
  clock.callAfter(60000, &peerLine, [&] {
    waited = run.state() == State::WaitingForTrigger && peer.shown.empty();
    run.stopNow();
  });
  ASSERT_EQ(run.start({}), Result::Started);
  EXPECT_TRUE(waited);
  EXPECT_TRUE(peer.shown.empty());
  EXPECT_FALSE(run.active());
  EXPECT_TRUE(clock.runUntil([this] { return !j810.sim.waitsForTrigger(); }, 2000));
}

// Stop Now in the middle of the instrument's stream: the curve holds the points received, and
// is drawn to the last of them. The points not received hold no data and are not drawn: their
// placeholder would show as a fall to 0 V at the end of the trace.
TEST_F(J810BenchRunTest, AShotCutByStopNowEndsWithItsLastReceivedPoint) {
  constexpr int kShotPoints = 200;  // 4 s at the instrument's 20 ms
  Configure(k, window, {2}, kShotPoints, false);
  run.setSingleShot(true);
  QObject peerLine;
  clock.callAfter(1500, &peerLine, [this] { run.stopNow(); });
  ASSERT_EQ(run.start({}), Result::Started);
  ASSERT_FALSE(run.active());
  const std::vector<double>& Y = window.Plots.Slot[2].Y;
  int last = 0;
  for (int i = 1; i <= kShotPoints; ++i)
    if (Y[static_cast<std::size_t>(i)] != kNoDataValue) last = i;
  ASSERT_GT(last, 1);
  ASSERT_LT(last, kShotPoints);
  for (int i = 1; i <= last; ++i)
    EXPECT_NEAR(Y[static_cast<std::size_t>(i)], (40000 - 32768) / 16384.0, 1e-9) << i;
  for (int i = last + 1; i <= kShotPoints; ++i)
    ASSERT_EQ(Y[static_cast<std::size_t>(i)], kNoDataValue) << i;
  EXPECT_EQ(peer.drawnTo, last + 1);
}

// Stop Now, then Run at once (one batch of events), while the measurement's start holds the
// port: the stopped start, when its wait comes back, neither says the measurement failed nor
// ends the new run, which measures its own shot.
TEST_F(J810BenchRunTest, StopThenRunInsideTheMeasurementsWaitLeavesTheNewRunItsOwn) {
  constexpr int kShotPoints = 200;  // 4 s at the instrument's 20 ms
  Configure(k, window, {2}, kShotPoints, false);
  run.setSingleShot(true);
  QObject peerLine;
  std::optional<Result> again;
  clock.callAfter(1500, &peerLine, [&] {
    run.stopNow();
    again = run.start({});
  });
  ASSERT_EQ(run.start({}), Result::Started);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, Result::Started);
  for (const Shown& m : peer.shown) ADD_FAILURE() << "shown: " << m.text;
  ASSERT_TRUE(run.active()) << "the stopped start ended the new run";
  ASSERT_TRUE(clock.runUntil([this] { return !run.active(); }, 10000));
  for (const Shown& m : peer.shown) ADD_FAILURE() << "shown: " << m.text;
  EXPECT_EQ(peer.drawnTo, kShotPoints + 1);
  EXPECT_NEAR(window.Plots.Slot[2].Y[kShotPoints], (40000 - 32768) / 16384.0, 1e-9);
  EXPECT_FALSE(instruments.right.held());
  EXPECT_FALSE(j810.sim.measuring());
}

// Stop Now, then Run at once, while the message of a measurement given up on a silent instrument
// is shown: the stopped start, back from its message, does not end the new run, which measures
// its shots.
TEST_F(J810BenchRunTest, StopThenRunInsideTheMessageOfAMeasurementGivenUpLeavesTheNewRunItsOwn) {
  Configure(k, window, {2}, 10, false);
  j810.sim.setSilent(true);
  QObject peerLine;
  std::optional<Result> again;
  QObject::connect(&run, &KineticsRun::message, &peerLine, [&](const std::string& text, Kind) {
    if (text != kJ810MeasurementFailedText || again) return;
    j810.sim.setSilent(false);
    run.stopNow();
    again = run.start({});
  });
  ASSERT_EQ(run.start({}), Result::Started);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, Result::Started);
  ASSERT_TRUE(run.active()) << "the stopped start's message ended the new run";
  ASSERT_EQ(peer.shown.size(), 1u);
  // The series goes on with its next shots.
  const auto starts = [this] {
    const std::vector<std::string> commands = j810.sim.commands();
    return std::count(commands.begin(), commands.end(), "JS");
  };
  const auto startsBefore = starts();
  ASSERT_TRUE(clock.runUntil([&] { return starts() > startsBefore; }, 10000));
  EXPECT_TRUE(run.active());
  EXPECT_EQ(peer.shown.size(), 1u);
  run.stopNow();
  EXPECT_FALSE(instruments.right.held());
  EXPECT_TRUE(clock.runUntil([this] { return !j810.sim.measuring(); }, 2000));
}

// Stop Now between two shots of a series waits for the instrument's answer to its stop; Stop Now
// again and Run pressed in that wait: the first Stop, back from its wait, does not end the new
// run, which measures its own shots.
TEST_F(J810BenchRunTest, StopThenRunWhileStopNowWaitsForTheInstrumentLeavesTheNewRunItsOwn) {
  Configure(k, window, {2}, 10, false);
  const auto sent = [this](const char* command) {
    const std::vector<std::string> commands = j810.sim.commands();
    return std::count(commands.begin(), commands.end(), command);
  };
  ASSERT_EQ(run.start({}), Result::Started);  // holds until the first shot has ended
  ASSERT_EQ(run.state(), State::Pending);
  QObject peerLine;
  std::optional<Result> again;
  const auto stopsBefore = sent("JB");
  std::function<void()> inside = [&] {
    if (sent("JB") == stopsBefore) return clock.callAfter(1, &peerLine, inside);
    run.stopNow();
    again = run.start({});
  };
  clock.callAfter(1, &peerLine, inside);
  run.stopNow();
  ASSERT_TRUE(again.has_value()) << "Stop Now did not wait for the instrument";
  EXPECT_EQ(*again, Result::Started);
  ASSERT_TRUE(run.active()) << "the first Stop ended the new run";
  const auto startsBefore = sent("JS");
  ASSERT_TRUE(clock.runUntil([&] { return sent("JS") > startsBefore; }, 10000));
  EXPECT_TRUE(run.active());
  for (const Shown& m : peer.shown) ADD_FAILURE() << "shown: " << m.text;
  run.stopNow();
  EXPECT_FALSE(instruments.right.held());
}

// The restart timer of a J-810 series starts the next shot's measurement, which holds until the
// measurement ends; Stop Now and the window's close delete the run while it streams. Nothing of
// the deleted run is read afterwards (the sanitizer would say so), and the instrument stops.
TEST_F(J810BenchRunTest, TheRestartTimerFiresIntoARunDeletedDuringItsMeasurement) {
  constexpr int kShotPoints = 200;  // 4 s at the instrument's 20 ms
  Configure(k, window, {2}, kShotPoints, false);
  auto* doomed = new KineticsRun(instruments, k, window);
  doomed->setClock(&clock);
  const auto starts = [this] {
    const std::vector<std::string> commands = j810.sim.commands();
    return std::count(commands.begin(), commands.end(), "JS");
  };
  QObject peerLine;
  std::function<void()> watch = [&] {
    if (starts() < 2 || !j810.sim.measuring()) return clock.callAfter(10, &peerLine, watch);
    // The second shot streams: its measurement was started by the restart timer.
    clock.callAfter(500, &peerLine, [&] {
      doomed->stopNow();
      delete doomed;
      doomed = nullptr;
    });
  };
  clock.callAfter(10, &peerLine, watch);
  ASSERT_EQ(doomed->start({}), Result::Started);  // holds until the first shot has ended
  ASSERT_NE(doomed, nullptr);
  ASSERT_EQ(starts(), 1);
  ASSERT_TRUE(clock.runUntil([&] { return doomed == nullptr; }, 10000));
  EXPECT_EQ(starts(), 2);
  EXPECT_FALSE(instruments.right.held());
  EXPECT_TRUE(clock.runUntil([this] { return !j810.sim.measuring(); }, 2000));
}

// The window's close deletes a run while the J-810 measures: inside the measurement's wait, and
// in the message of a measurement whose wait gave up on a silent instrument (which measures on).
// The deletion waits for nothing and runs no events (an event could delete what the deletion is
// in the middle of); the instrument is told to stop all the same, the right is free, and the
// port gives the next commands their own replies, not the stop's late one.
TEST_F(J810BenchRunTest, ARunDeletedWhileTheInstrumentMeasuresStopsItWithoutWaiting) {
  constexpr int kShotPoints = 1000;  // 20 s at the instrument's 20 ms
  struct Case {
    const char* name;
    bool givenUp;  // else deleted during the measurement's wait
  };
  for (const Case c : {Case{"during the measurement's wait", false},
                       Case{"in the message of a measurement given up", true}}) {
    SCOPED_TRACE(c.name);
    Configure(k, window, {2}, kShotPoints, false);
    auto* doomed = new KineticsRun(instruments, k, window);
    doomed->setClock(&clock);
    j810.sim.clearCommands();
    QObject peerLine;
    bool deleting = false, eventDuringDeletion = false, measuredThen = false, heldAfter = true;
    std::int64_t deletionMs = -1;
    const auto close = [&] {
      if (!doomed) return;
      measuredThen = j810.sim.measuring();
      j810.sim.setSilent(false);
      QTimer::singleShot(0, &peerLine, [&] { eventDuringDeletion |= deleting; });
      clock.callAfter(0, &peerLine, [&] { eventDuringDeletion |= deleting; });
      const std::int64_t before = clock.nowMs();
      deleting = true;
      delete std::exchange(doomed, nullptr);
      deleting = false;
      deletionMs = clock.nowMs() - before;
      heldAfter = instruments.right.held();
    };
    if (c.givenUp) {
      // Silent from its start on: the instrument measures, and says nothing of it.
      QObject::connect(&source, &KineticsSource::measurementStarts, &peerLine,
                       [&] { j810.sim.setSilent(doomed != nullptr); });
      QObject::connect(doomed, &KineticsRun::message, &peerLine,
                       [&](const std::string& text, Kind) {
                         if (text == kJ810MeasurementFailedText) close();
                       });
    } else {
      clock.callAfter(1500, &peerLine, close);
    }
    ASSERT_EQ(doomed->start({}), Result::Started);
    ASSERT_EQ(doomed, nullptr);
    EXPECT_TRUE(measuredThen);
    EXPECT_EQ(deletionMs, 0) << "the deletion waited for the instrument";
    EXPECT_FALSE(eventDuringDeletion) << "events ran inside the deletion";
    EXPECT_FALSE(heldAfter);
    // The next command at once, while the stop's reply is on its way.
    const std::optional<float> nm = spectro::ReadJ810Wavelength(drivers.findings());
    ASSERT_TRUE(nm.has_value());
    EXPECT_FLOAT_EQ(*nm, j810.sim.wavelength());
    const std::vector<std::string> commands = j810.sim.commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "JB"), 1);
    EXPECT_FALSE(j810.sim.measuring());
    // Another Run measures its shot.
    Configure(k, window, {2}, 10, false);
    run.setSingleShot(true);
    peer.shown.clear();
    ASSERT_EQ(run.start({}), Result::Started);
    ASSERT_TRUE(clock.runUntil([this] { return !run.active(); }, 4000));
    EXPECT_TRUE(peer.shown.empty());
    const data::DataSet& dc = window.Plots.Slot[2];
    for (int i = 1; i <= 10; ++i) EXPECT_NEAR(dc.Y[i], (40000 - 32768) / 16384.0, 1e-9) << i;
  }
}

// The window's close deletes the run while Run still exchanges the J-810's parameters, during the
// first of them: nothing of the run is touched afterwards (the sanitizer would say so), none of
// its other parameters goes out, nothing is started on the instrument, the right is free, and
// the next Run measures.
TEST_F(J810BenchRunTest, ARunDeletedDuringTheParameterExchangeIsNotTouchedAgain) {
  Configure(k, window, {2}, 10, false);
  auto* doomed = new KineticsRun(instruments, k, window);
  doomed->setClock(&clock);
  int detectorsPrepared = 0;
  doomed->prepareDetectors = [&](double) { ++detectorsPrepared; };
  QObject peerLine;
  j810.sim.clearCommands();
  clock.callAfter(100, &peerLine, [&] { delete std::exchange(doomed, nullptr); });
  EXPECT_EQ(doomed->start({}), Result::SourceFailed);
  ASSERT_EQ(doomed, nullptr) << "the parameters were exchanged without letting events run";
  EXPECT_EQ(detectorsPrepared, 0);
  EXPECT_FALSE(instruments.right.held());
  clock.runFor(1000);
  const std::vector<std::string> commands = j810.sim.commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.front().rfind("PY", 0), 0u) << "deleted during another command";
  for (const std::string& c : commands) {
    for (const char* later : {"PT", "PO", "PN"})
      EXPECT_NE(c.rfind(later, 0), 0u) << "the deleted run's setting went out: " << c;
  }
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "JS"), 0);
  EXPECT_FALSE(j810.sim.measuring());
  run.setSingleShot(true);
  ASSERT_EQ(run.start({}), Result::Started);
  ASSERT_TRUE(clock.runUntil([this] { return !run.active(); }, 4000));
  EXPECT_TRUE(peer.shown.empty());
  EXPECT_NEAR(window.Plots.Slot[2].Y[10], (40000 - 32768) / 16384.0, 1e-9);
}

// Run pressed while another exchange holds the port: the run's settings go with its first start.
// The run is deleted while they go, and another window's run (10 points against 200) starts at
// once: the instrument measures the new run's settings, and the deleted run's start, when its
// exchange returns, does not tell the new run (at rest by then) that a measurement started. The
// instrument is started once, with the new run's settings.
TEST_F(J810BenchRunTest, ARunDeletedWhileItsDeferredSettingsGoLeavesTheNextRunItsOwnStart) {
  Configure(k, window, {2}, 200, false);
  auto* doomed = new KineticsRun(instruments, k, window);
  doomed->setClock(&clock);
  doomed->setSingleShot(true);
  KineticsAcquisition k2;
  graph::GraphWindowState window2;
  Configure(k2, window2, {2}, 10, false);
  KineticsRun second(instruments, k2, window2);
  second.setClock(&clock);
  second.setSingleShot(true);
  Peer seen2{second};
  QObject peerLine;
  j810.sim.clearCommands();
  core::gSerialBusy = core::kTrue;  // a reading of the meters holds the port at Run
  clock.callAfter(50, &peerLine, [] { core::gSerialBusy = core::kFalse; });
  std::optional<Result> again;
  std::function<void()> watch = [&] {
    const std::vector<std::string> c = j810.sim.commands();
    if (std::find(c.begin(), c.end(), "PY0.001") == c.end()) {
      clock.callAfter(1, &peerLine, watch);
      return;
    }
    delete std::exchange(doomed, nullptr);
    again = second.start({});
  };
  int startsWithoutARun = 0;
  QObject::connect(&source, &KineticsSource::measurementStarts, &peerLine, [&] {
    if (!doomed && again && !second.active()) ++startsWithoutARun;
  });
  clock.callAfter(1, &peerLine, watch);
  ASSERT_EQ(doomed->start({}), Result::Started);
  ASSERT_TRUE(clock.runUntil([&] { return doomed == nullptr && again.has_value(); }, 10000));
  EXPECT_EQ(*again, Result::Started);
  ASSERT_TRUE(clock.runUntil([&] { return !second.active(); }, 20000));
  clock.runFor(10000);
  EXPECT_EQ(startsWithoutARun, 0);
  const std::vector<std::string> c = j810.sim.commands();
  std::string all;
  for (const std::string& x : c) all += x + " ";
  ASSERT_EQ(std::count(c.begin(), c.end(), "JS"), 1) << all;
  const auto js = std::find(c.begin(), c.end(), "JS");
  std::string lastPoints;
  for (auto it = c.begin(); it != js; ++it)
    if (it->rfind("PO", 0) == 0) lastPoints = *it;
  EXPECT_EQ(lastPoints, "PO10") << "the instrument measured the deleted run's settings: " << all;
  for (const Shown& m : seen2.shown) ADD_FAILURE() << "shown: " << m.text;
  EXPECT_FALSE(instruments.right.held());
  EXPECT_FALSE(j810.sim.measuring());
}

// --- Conductimeter ------------------------------------------------------------------------------

// The handlers of the signals of the conductimeter's runs: those of a Vorlex series (the state
// Running at a run's first rows, a run drawn, kept, averaged and autosaved, the series going on,
// a run lost) and of an impedance spectrum (its state at Get Spectrum, at its end, and the
// spectrum drawn, cut short). Stop is Stop Now for a series and the measurement window's STOP
// for a spectrum, Run its Run or Get Spectrum.
enum class In {
  SeriesRunning,
  RunDrawn,
  RunKept,
  RunAveraged,
  RunAutosaved,
  SeriesContinues,
  RunLost,
  SpectrumStarts,
  SpectrumEnds,
  CutSpectrumDrawn
};
struct ProtocolWait {
  const char* name;
  In in;
  // After a Stop there: what the run still sends (its end's own news, after an end that the
  // Stop found done), and what it still says.
  const char* sentAfterStop;
  const char* saidAfterStop;
};
const ProtocolWait kProtocolWaits[] = {
    {"the handler of the state Running (stateChanged)", In::SeriesRunning, "", nullptr},
    {"the handler of a run drawn (vorlexRunDone)", In::RunDrawn, "", nullptr},
    {"the handler of a run kept (shotEnded)", In::RunKept, "", nullptr},
    {"the handler of a run averaged (averageAdded)", In::RunAveraged, "", nullptr},
    {"the autosave of a run (autoSaveDue)", In::RunAutosaved, "", nullptr},
    {"the handler of the series going on (seriesContinues)", In::SeriesContinues, "", nullptr},
    {"the handler of a run lost (interrupted)", In::RunLost, "message",
     "Connection with the instrument lost"},
    {"the handler of a spectrum's state at Get Spectrum (stateChanged)", In::SpectrumStarts, "",
     nullptr},
    {"the handler of a spectrum's state at its end (stateChanged)", In::SpectrumEnds,
     "impedanceSpectrumDone, message", kImpedanceSpectrumCutText},
    {"the handler of a spectrum drawn, cut short (impedanceSpectrumDone)", In::CutSpectrumDrawn,
     "message", kImpedanceSpectrumCutText}};
bool OfASpectrum(In in) {
  return in == In::SpectrumStarts || in == In::SpectrumEnds || in == In::CutSpectrumDrawn;
}

// Calls reached(where) in the handler of each of the run's signals, for as long as `line` lives.
void OnEachProtocolWait(KineticsRun& run, QObject& line, const std::function<void(In)>& reached) {
  const auto on = [&](auto signal, In in) {
    QObject::connect(&run, signal, &line, [reached, in] { reached(in); });
  };
  on(&KineticsRun::vorlexRunDone, In::RunDrawn);
  on(&KineticsRun::shotEnded, In::RunKept);
  on(&KineticsRun::averageAdded, In::RunAveraged);
  on(&KineticsRun::autoSaveDue, In::RunAutosaved);
  on(&KineticsRun::seriesContinues, In::SeriesContinues);
  on(&KineticsRun::interrupted, In::RunLost);
  on(&KineticsRun::impedanceSpectrumDone, In::CutSpectrumDrawn);
  QObject::connect(&run, &KineticsRun::stateChanged, &line, [reached, r = &run](State s) {
    if (s == State::Running) reached(In::SeriesRunning);
    if (s == State::ImpedanceSpectrum) reached(In::SpectrumStarts);
    if (s == State::Idle && r->protocol().cond_Protocol == cond::kProtocolZpot)
      reached(In::SpectrumEnds);
  });
}

class VorlexRunTest : public fxtest::CondLinkTest {
 protected:
  void SetUp() override {
    CondLinkTest::SetUp();
    instruments.installed.conductimeter = true;
    startSim();
    loadSettings();
    cond::ConnectPotentiostat();
    ASSERT_EQ(cond::gConductimeterConnected, 1);
    run.setClock(&clock);
    Configure(k, window, {1, 2}, 10, false);
    // The window draws each run: its rows become the curves.
    QObject::connect(&run, &KineticsRun::vorlexRunDone, &peer.object, [this] {
      k.TotalPoints = run.protocol().ReceivedRows;
      k.RunHasData = true;
      ++drawn;
    });
  }
  void TearDown() override {
    if (run.active()) run.stopNow();
    run.stopProtocol();
    CondLinkTest::TearDown();
  }
  // Ticks the poll as its 100 ms interval would, until `done` holds (at most `max` ticks).
  bool tickUntil(const std::function<bool()>& done, int max = 200) {
    for (int n = 0; n < max && !done(); ++n) {
      run.protocolTick();
      clock.now += 100;
    }
    return done();
  }
  // The window's close deletes a series of ten runs while its channel measures; no event runs
  // between its start and the delete.
  void deleteARunThatMeasures() {
    cond::gConductimetrySettings.Vorlexrepeat = 10;
    auto* doomed = new KineticsRun(instruments, k, window);
    doomed->setClock(&clock);
    ASSERT_EQ(doomed->start({}), Result::Started);
    sim_->withChannel(1, [](sim::SimChannel& ch) { EXPECT_TRUE(ch.running); });
    delete doomed;
  }
  int startsReceived() {
    int n = 0;
    for (const auto& m : sim_->messages(1)) n += !m.empty() && m[0] == 6;
    return n;
  }
  bool atRest() {
    return !run.active() && !instruments.right.held() && !run.protocolTimer().isActive();
  }
  void enter(KineticsRun& measuring, In in, const std::function<bool()>& there);
  // A chart window's Run beside the kinetics window, over a board of its own and the same right
  // to acquire: whether it starts (and then measures), stopped again afterwards.
  bool chartRunStarts() {
    struct Beside : fxtest::FakeInstruments {
      explicit Beside(daq::AcquisitionRight& shared) : shared_(shared) {}
      daq::AcquisitionRight& acquisitionRight() override { return shared_; }
      daq::AcquisitionRight& shared_;
    } beside{instruments.acquisitionRight()};
    sim::SimBoard board;
    chart::SetSteadyBoard(board);
    beside.devices.handOnly(board);
    chart::ChartSettings settings;
    chart::SetShownSignals(settings, 0.05f, 100, {1}, false);
    data::PlotSet plots;
    chart::ChartMarkers markers;
    chart::ChartAcquisition chartRun{beside, settings, plots, markers};
    chartRun.setClock(&clock);
    chartRun.prepare();
    const bool started =
        chartRun.start({}) == chart::ChartAcquisition::StartResult::Started && board.deliverBlock();
    chartRun.stop();
    return started;
  }

  fxtest::ScopedCoreApp app;
  fxtest::PollClock clock;  // the test ticks the poll
  ConductimeterKineticsSource source;
  fxtest::ScriptedInstruments instruments{source};
  KineticsAcquisition k;
  graph::GraphWindowState window;
  KineticsRun run{instruments, k, window};
  Peer peer{run};
  int drawn = 0;
};

TEST_F(VorlexRunTest, ASeriesChainsRunsUntilEndAndStopNowEndsItAtOnce) {
  cond::gConductimetrySettings.Vorlexrepeat = 10;
  data::gSavePlus.AutoSaveTraces = core::kTrue;
  run.setAutoAdd(true);
  ASSERT_EQ(run.start({}), Result::Started);
  EXPECT_EQ(run.state(), State::WaitingForTrigger);
  EXPECT_TRUE(run.IsAcqReady());
  run.protocolTick();  // the first block of run 1
  EXPECT_EQ(run.state(), State::Running);
  EXPECT_EQ(k.AverageCount, 0);
  int continued = 0;
  QObject::connect(&run, &KineticsRun::seriesContinues, &peer.object, [&] { ++continued; });
  ASSERT_TRUE(tickUntil([&] { return startsReceived() == 2; }));
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(k.AverageCount, 1);
  EXPECT_EQ(peer.shotSaves, 1);
  EXPECT_TRUE(run.active());
  EXPECT_TRUE(instruments.right.held());
  run.stopAtEnd();
  ASSERT_TRUE(tickUntil([&] { return atRest(); }));
  EXPECT_EQ(startsReceived(), 2);
  EXPECT_EQ(k.AverageCount, 2);
  EXPECT_EQ(peer.ended, 1);

  ASSERT_EQ(run.start({}), Result::Started);
  run.protocolTick();
  run.stopNow();
  EXPECT_TRUE(atRest());
  sim_->withChannel(1, [](sim::SimChannel& ch) { EXPECT_FALSE(ch.running); });
  EXPECT_EQ(k.AverageCount, 2);  // nothing of the stopped run is kept
  EXPECT_TRUE(peer.shown.empty());
}

// Stop Now while the conductimeter takes the run's technique or starts its channel, at Run and
// at the next run of a series, with the instrument's replies late: the start ends there, the
// channel is left stopped, the run ends once, the right goes back, and the next Run of any
// window starts.
TEST_F(VorlexRunTest, StopNowDuringAStartEndsItAndGivesTheRightBack) {
  struct Case {
    const char* name;
    bool nextRun;        // the next run of the series, not Run
    std::uint32_t when;  // the channel message during whose reply Stop Now comes
  };
  constexpr std::uint32_t kTechnique = 16, kChannelStart = 6;
  const Case cases[] = {{"Run, while the technique is taken", false, kTechnique},
                        {"Run, while the channel starts", false, kChannelStart},
                        {"the next run, while the technique is taken", true, kTechnique},
                        {"the next run, while the channel starts", true, kChannelStart}};
  cond::gConductimetrySettings.Vorlexrepeat = 10;
  int interrupted = 0;
  QObject::connect(&run, &KineticsRun::interrupted, &peer.object, [&] { ++interrupted; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer.ended = interrupted = 0;
    peer.shown.clear();
    const auto stopWhenSent = [&](QTimer& watcher) {
      sim_->clearReceived();
      const std::size_t sent = sim_->messages(1).size();
      sim_->setLateReplyMs(40);
      watcher.setInterval(1);
      QObject::connect(&watcher, &QTimer::timeout, &peer.object, [&, sent] {
        const auto messages = sim_->messages(1);
        for (std::size_t i = sent; i < messages.size(); ++i) {
          if (messages[i].empty() || messages[i][0] != c.when) continue;
          watcher.stop();
          run.stopNow();
          return;
        }
      });
      watcher.start();
    };
    QTimer watcher;
    if (c.nextRun) {
      ASSERT_EQ(run.start({}), Result::Started);
      ASSERT_TRUE(tickUntil([&] { return drawn > 0 && run.protocol().RerunPending; }));
      stopWhenSent(watcher);
      run.protocolTick();  // the next run's start
    } else {
      stopWhenSent(watcher);
      ASSERT_EQ(run.start({}), Result::Started);
    }
    EXPECT_FALSE(watcher.isActive()) << "Stop Now never came";
    watcher.stop();
    sim_->setLateReplyMs(0);
    EXPECT_TRUE(atRest());
    EXPECT_EQ(run.state(), State::Idle);
    EXPECT_EQ(peer.ended, 1);
    EXPECT_EQ(interrupted, 1);
    EXPECT_TRUE(peer.shown.empty());
    // Nothing of the start goes on: the channel does not measure, and nothing is drawn.
    const int drawnBefore = drawn;
    for (int n = 0; n < 15; ++n) {
      run.protocolTick();
      clock.now += 100;
    }
    sim_->withChannel(1, [](sim::SimChannel& ch) { EXPECT_FALSE(ch.running); });
    EXPECT_EQ(drawn, drawnBefore);
    // A chart window's Run starts beside it, and measures.
    EXPECT_TRUE(chartRunStarts());
    EXPECT_FALSE(instruments.right.held());
  }
  // And this run starts again.
  ASSERT_EQ(run.start({}), Result::Started);
  EXPECT_TRUE(run.active());
}

// Drives the run to `in`: a series measured until then (its first run lost once it has begun),
// or a spectrum cut short after two rows, measured to its end.
void VorlexRunTest::enter(KineticsRun& measuring, In in, const std::function<bool()>& there) {
  if (OfASpectrum(in)) {
    if (!measuring.startImpedanceSpectrum()) return;
    sim_->withChannel(1, [](sim::SimChannel& ch) { ch.cellRows = 2; });
  } else if (measuring.start({}) != Result::Started) {
    return;
  }
  if (in == In::RunLost) {
    measuring.protocolTick();
    sim_->withChannel(1, [](sim::SimChannel& ch) { ch.forcedStatus = 3; });
    measuring.protocolTick();
    clock.now += 5000;
  }
  for (int n = 0; n < 200 && !there(); ++n) {
    measuring.protocolTick();
    clock.now += 100;
  }
}

// Stop, and Stop then Run, in the handler of each signal of the conductimeter's runs. Stop ends
// the run once, at rest with the channel stopped, and the stopped run sends nothing more and
// starts no next run (where the run had ended already, its end's own news follows). Then Run:
// nothing of the stopped run goes on inside the new one (no block of its own taken as the new
// run's, no next run of the stopped series, no message of the stopped run as the new one's),
// and the new run measures its own.
TEST_F(VorlexRunTest, StopAndStopThenRunInTheHandlerOfAnyOfItsSignals) {
  cond::gConductimetrySettings.Vorlexrepeat = 10;
  data::gSavePlus.AutoSaveTraces = core::kTrue;
  run.setAutoAdd(true);
  for (const ProtocolWait& wait : kProtocolWaits) {
    for (const bool thenRun : {false, true}) {
      SCOPED_TRACE(std::string(wait.name) + (thenRun ? ": Stop then Run" : ": Stop"));
      if (run.active()) run.stopNow();  // left by a row that failed
      (void)run.stopProtocol();
      sim_->withChannel(1, [](sim::SimChannel& ch) { ch.forcedStatus = 0; });
      const bool spectrum = OfASpectrum(wait.in);
      window.DataSaved = core::kTrue;
      k.AverageCount = 0;
      peer.ended = 0;
      peer.shown.clear();
      QObject line;
      std::vector<std::string> heard;
      fxtest::HearEverySignal(run, line, [&](const char* s) { heard.emplace_back(s); });
      bool pressed = false;
      std::optional<bool> again;
      std::size_t heardAtPress = 0, shownAtPress = 0;
      int startsAtPress = 0;
      OnEachProtocolWait(run, line, [&, in = wait.in](In where) {
        if (where != in || std::exchange(pressed, true)) return;
        // The instrument answers again.
        sim_->withChannel(1, [](sim::SimChannel& ch) { ch.forcedStatus = 0; });
        if (spectrum) {
          (void)run.stopProtocol();
          if (thenRun) again = run.startImpedanceSpectrum();
        } else {
          run.stopNow();
          if (thenRun) again = run.start({}) == Result::Started;
        }
        heardAtPress = heard.size();
        shownAtPress = peer.shown.size();
        startsAtPress = startsReceived();
      });
      enter(run, wait.in, [&] { return pressed; });
      ASSERT_TRUE(pressed);
      std::vector<std::string> said;
      for (std::size_t i = shownAtPress; i < peer.shown.size(); ++i)
        said.push_back(peer.shown[i].text);
      if (!thenRun) {
        EXPECT_EQ(fxtest::HeardSince(heard, heardAtPress), wait.sentAfterStop)
            << "the stopped run went on";
        EXPECT_EQ(said, wait.saidAfterStop ? std::vector<std::string>{wait.saidAfterStop}
                                           : std::vector<std::string>{});
        EXPECT_TRUE(atRest());
        EXPECT_EQ(run.state(), State::Idle);
        EXPECT_EQ(peer.ended, spectrum ? 0 : 1);
        for (int n = 0; n < 20; ++n) {
          run.protocolTick();
          clock.now += 100;
        }
        EXPECT_EQ(startsReceived(), startsAtPress) << "the stopped series started its next run";
        QCoreApplication::processEvents();
        // A lost instrument refused the stop of its channel too.
        if (wait.in != In::RunLost)
          sim_->withChannel(1, [](sim::SimChannel& ch) { EXPECT_FALSE(ch.running); });
        continue;
      }
      ASSERT_TRUE(again.has_value());
      EXPECT_TRUE(*again);
      EXPECT_EQ(fxtest::HeardSince(heard, heardAtPress), "")
          << "the stopped run went on inside the new one";
      EXPECT_TRUE(said.empty()) << "the stopped run said " << said.front();
      EXPECT_EQ(run.state(), spectrum ? State::ImpedanceSpectrum : State::WaitingForTrigger);
      EXPECT_EQ(run.protocol().ReceivedRows, 0) << "the stopped run's rows went into the new one";
      EXPECT_FALSE(run.protocol().RerunPending);
      EXPECT_TRUE(instruments.right.held());
      // The new run measures its own rows, and no next run of the stopped series starts.
      if (spectrum) {
        ASSERT_TRUE(tickUntil([this] { return run.state() == State::Idle; }));
        const bool cut = run.protocol().ReceivedRows < run.protocol().ExpectedRows;
        said.clear();
        for (std::size_t i = shownAtPress; i < peer.shown.size(); ++i)
          said.push_back(peer.shown[i].text);
        EXPECT_EQ(said, cut ? std::vector<std::string>{kImpedanceSpectrumCutText}
                            : std::vector<std::string>{})
            << "the new spectrum shows a message not its own";
      } else {
        // Its end at the end of the run under way.
        run.stopAtEnd();
        ASSERT_TRUE(tickUntil([this] { return !run.active(); }));
        EXPECT_EQ(run.protocol().ReceivedRows, run.protocol().ExpectedRows);
        EXPECT_EQ(startsReceived(), startsAtPress);
        EXPECT_EQ(peer.ended, 2);
        EXPECT_TRUE(peer.shown.size() == shownAtPress);
      }
      EXPECT_TRUE(atRest());
    }
  }
  data::gSavePlus.AutoSaveTraces = core::kFalse;
}

// The window's close deletes the run in the handler of any of those signals: nothing of it is
// touched afterwards (the sanitizer would say so), the right goes back and the channel stops.
TEST_F(VorlexRunTest, ARunDeletedInTheHandlerOfAnyOfItsSignalsIsNotTouchedAgain) {
  cond::gConductimetrySettings.Vorlexrepeat = 10;
  data::gSavePlus.AutoSaveTraces = core::kTrue;
  for (const ProtocolWait& wait : kProtocolWaits) {
    SCOPED_TRACE(wait.name);
    sim_->withChannel(1, [](sim::SimChannel& ch) { ch.forcedStatus = 0; });
    window.DataSaved = core::kTrue;
    auto* doomed = new KineticsRun(instruments, k, window);
    doomed->setClock(&clock);
    doomed->setAutoAdd(true);
    QObject line;
    OnEachProtocolWait(*doomed, line, [&, in = wait.in](In where) {
      if (where == in && doomed) delete std::exchange(doomed, nullptr);
    });
    KineticsRun& measuring = *doomed;
    enter(measuring, wait.in, [&] { return doomed == nullptr; });
    EXPECT_EQ(doomed, nullptr);
    delete doomed;
    sim_->withChannel(1, [](sim::SimChannel& ch) { ch.forcedStatus = 0; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(instruments.right.held());
    // A lost instrument refused the stop of its channel too.
    if (wait.in != In::RunLost)
      sim_->withChannel(1, [](sim::SimChannel& ch) { EXPECT_FALSE(ch.running); });
  }
  data::gSavePlus.AutoSaveTraces = core::kFalse;
}

TEST_F(VorlexRunTest, RefusalsAreReportedAndEndTheRun) {
  cond::gConductimetrySettings.Vorlexrepeat = 10;
  sim_->withChannel(1, [](sim::SimChannel& ch) { ch.refuseEnd = true; });
  ASSERT_EQ(run.start({}), Result::Started);
  ASSERT_EQ(peer.shown.size(), 1u);
  EXPECT_EQ(peer.shown[0].text, "Impossible to load protocol");
  EXPECT_EQ(peer.shown[0].kind, Kind::Refusal);
  EXPECT_TRUE(atRest());

  // A refusal on a re-run ends the series after its message.
  sim_->withChannel(1, [](sim::SimChannel& ch) { ch.refuseEnd = false; });
  ASSERT_EQ(run.start({}), Result::Started);
  ASSERT_TRUE(tickUntil([&] { return run.protocol().RerunPending; }));  // run 1 has ended
  sim_->withChannel(1, [](sim::SimChannel& ch) { ch.refuseStart = true; });
  ASSERT_TRUE(tickUntil([&] { return atRest(); }));
  ASSERT_EQ(peer.shown.size(), 2u);
  EXPECT_EQ(peer.shown[1].text, "Impossible to start protocol");
}

// A conductimeter that refuses every poll: failed polls are skipped, and five seconds of them
// lose the run.
TEST_F(VorlexRunTest, AnInstrumentThatRefusesThePollsIsGivenFiveSecondsThenTheRunIsLost) {
  cond::gConductimetrySettings.Vorlexrepeat = 20;
  ASSERT_EQ(run.start({}), Result::Started);
  run.protocolTick();
  sim_->withChannel(1, [](sim::SimChannel& ch) { ch.forcedStatus = 3; });
  for (int i = 0; i < 10; ++i) {
    run.protocolTick();
    clock.now += 100;
  }
  EXPECT_TRUE(run.protocolTimer().isActive());
  EXPECT_TRUE(run.active());
  sim_->withChannel(1, [](sim::SimChannel& ch) { ch.forcedStatus = 0; });
  // The run goes on where it was.
  EXPECT_TRUE(tickUntil([&] { return run.protocol().RerunPending; }));
  EXPECT_EQ(run.protocol().ReceivedRows, 20);
  EXPECT_EQ(startsReceived(), 1);
  run.stopAtEnd();
  ASSERT_TRUE(tickUntil([&] { return atRest(); }));
  EXPECT_TRUE(peer.shown.empty());

  window.DataSaved = core::kTrue;
  ASSERT_EQ(run.start({}), Result::Started);
  run.protocolTick();
  sim_->withChannel(1, [](sim::SimChannel& ch) { ch.forcedStatus = 3; });
  run.protocolTick();
  clock.now += 4900;
  run.protocolTick();
  EXPECT_TRUE(peer.shown.empty());
  EXPECT_TRUE(run.active());
  int interrupted = 0;
  QObject::connect(&run, &KineticsRun::interrupted, &peer.object, [&] { ++interrupted; });
  clock.now += 100;
  run.protocolTick();
  ASSERT_EQ(peer.shown.size(), 1u);
  EXPECT_EQ(peer.shown[0].text, "Connection with the instrument lost");
  EXPECT_EQ(peer.shown[0].kind, Kind::Refusal);
  EXPECT_EQ(interrupted, 1);
  EXPECT_TRUE(atRest());
}

// A silent conductimeter holds each poll's library call for the library's time-out (20 s on the
// instrument): the failing polls count from the start of the first, so the run is lost when
// that wait ends, not five seconds later.
TEST_F(VorlexRunTest, ASilentInstrumentIsLostOnceItsPollsHaveFailedForFiveSeconds) {
  cond::gConductimetrySettings.Vorlexrepeat = 20;
  ASSERT_EQ(run.start({}), Result::Started);
  run.protocolTick();
  sim_->setSilent(true);
  // The library's wait, as the run's clock sees it.
  QTimer::singleShot(0, &peer.object, [this] { clock.now += 20000; });
  run.protocolTick();
  ASSERT_EQ(peer.shown.size(), 1u);
  EXPECT_EQ(peer.shown[0].text, "Connection with the instrument lost");
  EXPECT_TRUE(atRest());
}

// Stop Now and the window's close while a poll's library call waits for the instrument: the
// tick touches nothing of the run afterwards, the library is not called again during the wait,
// and the channel's stop follows the call.
TEST_F(VorlexRunTest, StopNowAndTheWindowClosedDuringAPollsWait) {
  struct Case {
    const char* name;
    bool silent;  // else the replies come late
  };
  for (const Case c : {Case{"late", false}, Case{"silent", true}}) {
    SCOPED_TRACE(c.name);
    cond::gConductimetrySettings.Vorlexrepeat = 20;
    window.DataSaved = core::kTrue;
    auto* doomed = new KineticsRun(instruments, k, window);
    doomed->setClock(&clock);
    ASSERT_EQ(doomed->start({}), Result::Started);
    doomed->protocolTick();
    sim_->clearReceived();
    if (c.silent) {
      sim_->setSilent(true);
    } else {
      sim_->setLateReplyMs(100);
    }
    std::size_t sentByStop = 99;
    QTimer::singleShot(0, &peer.object, [&] {
      // The poll's request reaches the simulator on the simulator's own thread; the library sends
      // nothing more until it is answered, so Stop's count starts once that request is in.
      ASSERT_TRUE(sim_->waitReceived(1, 10000)) << "the poll never reached the simulator";
      const std::size_t before = sim_->received().size();
      doomed->stopNow();
      sentByStop = sim_->received().size() - before;
      delete doomed;
      doomed = nullptr;
    });
    doomed->protocolTick();
    EXPECT_EQ(doomed, nullptr);
    EXPECT_FALSE(instruments.right.held());
    EXPECT_EQ(sentByStop, 0u);
    if (!c.silent) sim_->withChannel(1, [](sim::SimChannel& ch) { EXPECT_FALSE(ch.running); });
    sim_->setLateReplyMs(0);
  }
}

// Stop Now, then Run at once, while a poll's library call waits for the instrument: the library
// refuses a call inside that wait, so the Run is refused and says why; the tick touches nothing
// of the run afterwards, the channel's stop follows the call, and a Run then measures.
TEST_F(VorlexRunTest, StopThenRunDuringAPollsWaitIsRefusedUntilTheCallReturns) {
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "late");
    cond::gConductimetrySettings.Vorlexrepeat = 20;
    window.DataSaved = core::kTrue;
    peer.shown.clear();
    ASSERT_EQ(run.start({}), Result::Started);
    run.protocolTick();
    sim_->clearReceived();
    if (silent) {
      sim_->setSilent(true);
    } else {
      sim_->setLateReplyMs(100);
    }
    std::optional<Result> again;
    QTimer::singleShot(0, &peer.object, [&] {
      ASSERT_TRUE(sim_->waitReceived(1, 10000)) << "the poll never reached the simulator";
      run.stopNow();
      again = run.start({});
    });
    run.protocolTick();
    sim_->setSilent(false);
    sim_->setLateReplyMs(0);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, Result::Busy);
    ASSERT_FALSE(peer.shown.empty());
    EXPECT_EQ(peer.shown.back().text, kLibraryWaitsMessage);
    EXPECT_TRUE(atRest());
    if (!silent) sim_->withChannel(1, [](sim::SimChannel& ch) { EXPECT_FALSE(ch.running); });
    ASSERT_EQ(run.start({}), Result::Started);
    EXPECT_TRUE(tickUntil([this] { return run.protocol().ReceivedRows > 0; }));
    run.stopNow();
    EXPECT_TRUE(atRest());
  }
}

// The poll's own timer fires into a run that Stop Now and the window's close delete while the
// tick's library call waits for a late reply (a poll's read, or the load of the series' next run),
// or that the window's close deletes in the handler of a run drawn. Nothing of the deleted run is
// read afterwards (the sanitizer would say so), and the channel's stop follows the call.
TEST_F(VorlexRunTest, ThePollsTimerFiresIntoARunDeletedDuringItsWait) {
  enum class In { PollsRead, NextRunsLoad, RunDrawn };
  const std::pair<const char*, In> cases[] = {{"a poll's read", In::PollsRead},
                                              {"the next run's load", In::NextRunsLoad},
                                              {"the handler of a run drawn", In::RunDrawn}};
  for (const auto& [name, in] : cases) {
    SCOPED_TRACE(name);
    const bool nextRun = in == In::NextRunsLoad;
    cond::gConductimetrySettings.Vorlexrepeat = 20;
    window.DataSaved = core::kTrue;
    fxtest::ScriptedClock timers;  // the poll's timer fires when the test moves it on
    auto* doomed = new KineticsRun(instruments, k, window);
    int runsDone = 0;
    QObject::connect(doomed, &KineticsRun::vorlexRunDone, &peer.object, [&, in = in] {
      ++runsDone;
      if (in == In::RunDrawn) delete std::exchange(doomed, nullptr);
    });
    doomed->setClock(&timers);
    ASSERT_EQ(doomed->start({}), Result::Started);
    ASSERT_TRUE(doomed->protocolTimer().isActive());
    const int poll = doomed->protocolTimer().interval();
    timers.runFor(poll);  // a first tick, answered at once
    // The first run of the series ends: the next tick loads the next.
    for (int n = 0; in != In::PollsRead && n < 200 && runsDone == 0; ++n) timers.runFor(poll);
    ASSERT_EQ(runsDone, in == In::PollsRead ? 0 : 1);
    if (in != In::RunDrawn) {
      ASSERT_NE(doomed, nullptr);
      ASSERT_TRUE(doomed->protocolTimer().isActive());
      sim_->clearReceived();
      sim_->setLateReplyMs(100);
      // Once the tick's request has reached the simulator, while its call waits for the reply.
      QTimer watcher;
      watcher.setInterval(1);
      QObject::connect(&watcher, &QTimer::timeout, &peer.object, [&] {
        if (!doomed || sim_->received().empty()) return;
        watcher.stop();
        doomed->stopNow();
        delete doomed;
        doomed = nullptr;
      });
      watcher.start();
      timers.runFor(poll);  // the tick whose call waits
      watcher.stop();
      sim_->setLateReplyMs(0);
    }
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(runsDone, nextRun || in == In::RunDrawn ? 1 : 0);
    EXPECT_FALSE(instruments.right.held());
    sim_->withChannel(1, [](sim::SimChannel& ch) { EXPECT_FALSE(ch.running); });
  }
}

// An impedance spectrum is a run too: the window's close deletes it while a library call of its
// start, of a poll or of the channel's stop waits for a late reply (the stop of STOP, and the
// stop of a channel that STOP found started at the end of its start), or in the handler of a
// spectrum drawn that is cut short (its message follows). Nothing of it is touched afterwards,
// the right goes back and the channel's stop follows the call.
TEST_F(VorlexRunTest, AnImpedanceSpectrumDeletedDuringItsWaitsIsNotTouchedAgain) {
  enum class In { Load, Poll, Stop, StoppedStartsStop, CutSpectrumDrawn };
  const std::pair<const char*, In> cases[] = {
      {"the protocol's load", In::Load},
      {"a poll's read", In::Poll},
      {"the channel's stop at STOP", In::Stop},
      {"the channel's stop after a start that STOP ended", In::StoppedStartsStop},
      {"the handler of a spectrum drawn, cut short", In::CutSpectrumDrawn}};
  for (const auto& [name, in] : cases) {
    SCOPED_TRACE(name);
    auto* doomed = new KineticsRun(instruments, k, window);
    doomed->setClock(&clock);
    if (in == In::CutSpectrumDrawn) {
      QObject::connect(doomed, &KineticsRun::impedanceSpectrumDone, &peer.object,
                       [&] { delete std::exchange(doomed, nullptr); });
      ASSERT_TRUE(doomed->startImpedanceSpectrum());
      // The channel stops after two rows of the spectrum's points.
      sim_->withChannel(1, [](sim::SimChannel& ch) { ch.cellRows = 2; });
      for (int n = 0; n < 200 && doomed; ++n) {
        doomed->protocolTick();
        clock.now += 100;
      }
      EXPECT_EQ(doomed, nullptr);
      EXPECT_FALSE(instruments.right.held());
      delete doomed;
      continue;
    }
    const auto stopsReceived = [this] {
      int n = 0;
      for (const auto& m : sim_->messages(1)) n += !m.empty() && m[0] == 7;
      return n;
    };
    std::optional<int> stopsAtPress;
    const auto closeWhenAsked = [&, in = in](QTimer& watcher) {
      sim_->clearReceived();
      sim_->setLateReplyMs(100);
      watcher.setInterval(1);
      QObject::connect(&watcher, &QTimer::timeout, &peer.object, [&, in] {
        if (!doomed || sim_->received().empty()) return;
        if (in == In::StoppedStartsStop) {
          // STOP while the channel's start waits; the close while the stop that follows waits.
          if (startsReceived() == 0) return;
          if (!stopsAtPress) {
            stopsAtPress = stopsReceived();
            (void)doomed->stopProtocol();
          }
          if (stopsReceived() == *stopsAtPress) return;
        }
        watcher.stop();
        doomed->stopNow();
        delete std::exchange(doomed, nullptr);
      });
      watcher.start();
    };
    QTimer watcher;
    if (in == In::Load || in == In::StoppedStartsStop) {
      closeWhenAsked(watcher);
      EXPECT_FALSE(doomed->startImpedanceSpectrum());
    } else {
      ASSERT_TRUE(doomed->startImpedanceSpectrum());
      ASSERT_EQ(doomed->state(), KineticsRun::State::ImpedanceSpectrum);
      closeWhenAsked(watcher);
      if (in == In::Poll) {
        doomed->protocolTick();
      } else {
        EXPECT_FALSE(doomed->stopProtocol());
      }
    }
    watcher.stop();
    sim_->setLateReplyMs(0);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_FALSE(instruments.right.held());
    delete doomed;
  }
}

// Stop Now, then Run at once, while a library call of the series waits for a late reply (the
// first run's load or its channel's start inside Run, a poll's read, or the load of the series'
// next run when its timer fires), or the spectrum's STOP, then Get Spectrum, while one of an
// impedance spectrum's does (its protocol's load, a poll's read): Run is refused, as busy with the
// run whose end waits for the call, or because the library refuses a call inside that wait (and
// says so); nothing of the stopped run goes on after the call, the channel stops, and Run then
// measures.
TEST_F(VorlexRunTest, StopThenRunDuringALibraryCallsWaitIsRefusedUntilItReturns) {
  enum class In {
    FirstRunsLoad,
    ChannelsStart,
    PollsRead,
    NextRunsLoad,
    SpectrumsLoad,
    SpectrumsPoll
  };
  const std::pair<const char*, In> cases[] = {{"the first run's load", In::FirstRunsLoad},
                                              {"the channel's start", In::ChannelsStart},
                                              {"a poll's read", In::PollsRead},
                                              {"the next run's load", In::NextRunsLoad},
                                              {"a spectrum's load", In::SpectrumsLoad},
                                              {"a spectrum's poll", In::SpectrumsPoll}};
  for (const auto& [name, in] : cases) {
    SCOPED_TRACE(name);
    cond::gConductimetrySettings.Vorlexrepeat = 20;
    window.DataSaved = core::kTrue;
    peer.shown.clear();
    fxtest::ScriptedClock timers;  // the poll's timer fires when the test moves it on
    run.setClock(&timers);
    int runsDone = 0;
    QObject line;
    QObject::connect(&run, &KineticsRun::vorlexRunDone, &line, [&] { ++runsDone; });
    const bool spectrum = in == In::SpectrumsLoad || in == In::SpectrumsPoll;
    std::optional<Result> again;
    bool endedAtStop = false;
    // Once the call's request has reached the simulator, while the call waits for the reply.
    QTimer watcher;
    watcher.setInterval(1);
    QObject::connect(&watcher, &QTimer::timeout, &line, [&] {
      if (in == In::ChannelsStart ? startsReceived() == 0 : sim_->received().empty()) return;
      watcher.stop();
      if (spectrum) {
        (void)run.stopProtocol();
        endedAtStop = run.state() == State::Idle;
        again = run.startImpedanceSpectrum() ? Result::Started : Result::Busy;
      } else {
        run.stopNow();
        endedAtStop = !run.active();
        again = run.start({});
      }
    });
    const auto late = [&] {
      sim_->clearReceived();
      sim_->setLateReplyMs(100);
      watcher.start();
    };
    if (in == In::SpectrumsLoad) {
      late();
      EXPECT_FALSE(run.startImpedanceSpectrum());
    } else if (in == In::FirstRunsLoad || in == In::ChannelsStart) {
      late();
      (void)run.start({});  // the Run whose call waits
    } else if (spectrum) {
      ASSERT_TRUE(run.startImpedanceSpectrum());
      late();
      run.protocolTick();
    } else {
      ASSERT_EQ(run.start({}), Result::Started);
      const int poll = run.protocolTimer().interval();
      timers.runFor(poll);  // a first tick, answered at once
      for (int n = 0; in == In::NextRunsLoad && n < 200 && runsDone == 0; ++n) timers.runFor(poll);
      ASSERT_EQ(runsDone, in == In::NextRunsLoad ? 1 : 0);
      late();
      timers.runFor(poll);  // the tick whose call waits
    }
    watcher.stop();
    sim_->setLateReplyMs(0);
    ASSERT_TRUE(again.has_value()) << "the call never waited";
    EXPECT_EQ(*again, Result::Busy);
    // A run the Stop ended at once: Run says why it is refused (a spectrum, that its protocol
    // could not be loaded); one whose end waits for the call (the next run's load) is still the
    // run under way.
    if (endedAtStop) {
      ASSERT_FALSE(peer.shown.empty());
      if (!spectrum) {
        EXPECT_EQ(peer.shown.back().text, kLibraryWaitsMessage);
      }
    }
    EXPECT_TRUE(atRest());
    QCoreApplication::processEvents();
    sim_->withChannel(1, [](sim::SimChannel& ch) { EXPECT_FALSE(ch.running); });
    run.setClock(&clock);
    ASSERT_EQ(run.start({}), Result::Started);
    EXPECT_TRUE(tickUntil([this] { return run.protocol().ReceivedRows > 0; }));
    run.stopNow();
    EXPECT_TRUE(atRest());
  }
}

// The window's close deletes a run while the channel's start, after the protocol's load, waits
// for a late reply that refuses the start: nothing of the deleted run is touched afterwards (the
// sanitizer would say so), its refusal is not told, and the right goes back.
TEST_F(VorlexRunTest, ARunDeletedWhileTheChannelsStartWaitsIsNotTouchedAgain) {
  cond::gConductimetrySettings.Vorlexrepeat = 20;
  window.DataSaved = core::kTrue;
  sim_->withChannel(1, [](sim::SimChannel& ch) { ch.refuseStart = true; });
  auto* doomed = new KineticsRun(instruments, k, window);
  doomed->setClock(&clock);
  Peer seen{*doomed};
  sim_->clearReceived();
  sim_->setLateReplyMs(100);
  // Once the start has reached the simulator, while its call waits for the reply.
  QTimer watcher;
  watcher.setInterval(1);
  QObject::connect(&watcher, &QTimer::timeout, &peer.object, [&] {
    if (!doomed || startsReceived() == 0) return;
    watcher.stop();
    doomed->stopNow();
    delete std::exchange(doomed, nullptr);
  });
  watcher.start();
  doomed->start({});
  watcher.stop();
  sim_->setLateReplyMs(0);
  EXPECT_EQ(doomed, nullptr) << "the start never waited";
  delete doomed;
  EXPECT_EQ(startsReceived(), 1);
  EXPECT_TRUE(seen.shown.empty());
  EXPECT_FALSE(instruments.right.held());
}

// A run deleted while it measures on the channel (a Vorlex series at its first rows, an impedance
// spectrum at its first row) leaves the channel stopped, without waiting for it inside the
// deletion, and the right free: the next Run starts.
TEST_F(VorlexRunTest, ARunDeletedWhileItMeasuresStopsTheChannel) {
  cond::gConductimetrySettings.Vorlexrepeat = 10;
  for (const bool spectrum : {false, true}) {
    SCOPED_TRACE(spectrum ? "an impedance spectrum" : "a Vorlex series");
    auto* doomed = new KineticsRun(instruments, k, window);
    doomed->setClock(&clock);
    if (spectrum) {
      ASSERT_TRUE(doomed->startImpedanceSpectrum());
    } else {
      ASSERT_EQ(doomed->start({}), Result::Started);
    }
    for (int n = 0; n < 50 && doomed->protocol().ReceivedRows == 0; ++n) {
      doomed->protocolTick();
      clock.now += 100;
    }
    ASSERT_GT(doomed->protocol().ReceivedRows, 0);
    sim_->withChannel(1, [](sim::SimChannel& ch) { EXPECT_TRUE(ch.running); });
    // The deletion runs no events: the library's wait for the stop would run them, and any of
    // them could delete what the deletion is in the middle of.
    QObject peerLine;
    bool deleting = false, eventDuringDeletion = false;
    QTimer::singleShot(0, &peerLine, [&] { eventDuringDeletion |= deleting; });
    deleting = true;
    delete doomed;
    deleting = false;
    EXPECT_FALSE(eventDuringDeletion) << "events ran inside the deletion";
    EXPECT_FALSE(instruments.right.held());
    // The stop goes as soon as the events run.
    QCoreApplication::processEvents();
    sim_->withChannel(1, [](sim::SimChannel& ch) { EXPECT_FALSE(ch.running); });
  }
  ASSERT_EQ(run.start({}), Result::Started);
  EXPECT_TRUE(run.active());
  EXPECT_TRUE(peer.shown.empty());
}

// Run at once after the window's close deleted a run that measured, before the events have run:
// the deleted run's stop goes before the new run's first call, and does not stop it.
TEST_F(VorlexRunTest, TheStopOfADeletedRunGoesBeforeTheNextRunsStart) {
  ASSERT_NO_FATAL_FAILURE(deleteARunThatMeasures());
  sim_->clearReceived();
  ASSERT_EQ(run.start({}), Result::Started);
  QCoreApplication::processEvents();
  std::vector<std::uint32_t> firstWords;
  for (const auto& m : sim_->messages(1)) {
    if (!m.empty() && (m[0] == 6 || m[0] == 7)) firstWords.push_back(m[0]);
  }
  EXPECT_THAT(firstWords, ElementsAre(7u, 6u)) << "the stop, then the new run's start";
  ASSERT_TRUE(tickUntil([this] { return run.protocol().ReceivedRows > 0; }));
  sim_->withChannel(1, [](sim::SimChannel& ch) { EXPECT_TRUE(ch.running); });
  EXPECT_TRUE(run.active());
  EXPECT_TRUE(peer.shown.empty());
}

// The window's close deletes a run that measures, and the link is disconnected before the events
// run (the kinetics window's unload, the program's exit, the connection panel): the deleted
// run's stop goes first, while the link still holds, and the channel does not measure on.
TEST_F(VorlexRunTest, ADisconnectSendsTheStopOfADeletedRunFirst) {
  ASSERT_NO_FATAL_FAILURE(deleteARunThatMeasures());
  cond::DisconnectPotentiostat();
  EXPECT_EQ(cond::gConductimeterConnected, 0);
  QCoreApplication::processEvents();
  sim_->withChannel(1, [](sim::SimChannel& ch) { EXPECT_FALSE(ch.running); });
}

// The window closed while a poll's library call waits: Stop Now, the run deleted, then the
// disconnect, which the library would refuse inside that wait. The program holds the link
// disconnected, so the link must go too: the disconnect is due and goes when the call returns.
TEST_F(VorlexRunTest, ADisconnectWhileALibraryCallWaitsGoesWhenTheCallReturns) {
  cond::gConductimetrySettings.Vorlexrepeat = 20;
  auto* doomed = new KineticsRun(instruments, k, window);
  doomed->setClock(&clock);
  ASSERT_EQ(doomed->start({}), Result::Started);
  doomed->protocolTick();
  sim_->clearReceived();
  sim_->setLateReplyMs(100);
  bool waitedAtDisconnect = false;
  QTimer::singleShot(0, &peer.object, [&] {
    ASSERT_TRUE(sim_->waitReceived(1, 10000)) << "the poll never reached the simulator";
    doomed->stopNow();
    delete doomed;
    doomed = nullptr;
    waitedAtDisconnect = cond::Ptx2CallWaits();
    cond::DisconnectPotentiostat();
  });
  doomed->protocolTick();
  sim_->setLateReplyMs(0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(waitedAtDisconnect);
  EXPECT_EQ(doomed, nullptr);
  EXPECT_FALSE(instruments.right.held());
  sim_->withChannel(1, [](sim::SimChannel& ch) { EXPECT_FALSE(ch.running); });
  EXPECT_EQ(cond::gConductimeterConnected, 0);
  PtxChannelInfo info{};
  EXPECT_NE(cond::Ptx2_GetChannelInfos(cond::gConductimetrySettings.Channel, &info), 0)
      << "the program holds the link disconnected while the library still answers";
}

// Stop Now while a poll's library call waits, then Run at once: the library would refuse the
// new run's calls, so Run is refused with a message and starts nothing; a call made meanwhile
// leaves the outer call waiting; once the wait is over Run starts.
TEST_F(VorlexRunTest, RunWhileALibraryCallWaitsIsRefusedUntilItReturns) {
  cond::gConductimetrySettings.Vorlexrepeat = 20;
  ASSERT_EQ(run.start({}), Result::Started);
  run.protocolTick();
  sim_->clearReceived();
  sim_->setLateReplyMs(100);
  Result during = Result::Started;
  bool waitsAfterNestedCall = false;
  QTimer::singleShot(0, &peer.object, [&] {
    ASSERT_TRUE(sim_->waitReceived(1, 10000)) << "the poll never reached the simulator";
    run.stopNow();
    during = run.start({});
    PtxChannelInfo info{};
    source.readChannelInfo(info);
    waitsAfterNestedCall = source.waits();
  });
  run.protocolTick();
  sim_->setLateReplyMs(0);
  EXPECT_EQ(during, Result::Busy);
  EXPECT_TRUE(waitsAfterNestedCall);
  EXPECT_FALSE(source.waits());
  ASSERT_FALSE(peer.shown.empty());
  EXPECT_EQ(peer.shown.back().text, kLibraryWaitsMessage);
  for (const Shown& m : peer.shown) EXPECT_NE(m.text, "Impossible to load protocol");
  EXPECT_TRUE(atRest());
  peer.shown.clear();
  ASSERT_EQ(run.start({}), Result::Started);
  EXPECT_TRUE(run.active());
  EXPECT_TRUE(peer.shown.empty());
}

}  // namespace
}  // namespace acq

namespace acq {
namespace {

// How many of the commands from `from` on begin with `prefix`.
std::size_t CountSent(const std::vector<std::string>& commands, std::size_t from,
                      const std::string& prefix) {
  std::size_t n = 0;
  for (std::size_t i = from; i < commands.size(); ++i) n += commands[i].rfind(prefix, 0) == 0;
  return n;
}

// The J-810's parameters go in this order; a start ended while one of them is on the line sends
// none of those after it.
const char* const kJ810Parameters[] = {"PY", "PT", "PO", "PN"};

// The parameters after `on`, and the measurement's start.
std::vector<std::string> SentAfter(const std::string& on) {
  std::vector<std::string> later;
  bool after = false;
  for (const char* p : kJ810Parameters) {
    if (after) later.emplace_back(p);
    after = after || on == p;
  }
  later.emplace_back("JS");
  return later;
}

// The run's start is ended while its J-810 parameters go, once the second of them (PT) or the
// last (PN, after which the driver asks nothing more) is on the line: deleted by its window's
// close, or stopped and Run pressed again at once. None of the ended start's later parameters
// goes out, its detectors are not prepared, nothing is started, the right is free, and the next
// Run sends all four of its own before it starts the instrument.
TEST_F(J810BenchRunTest, AStartEndedBetweenTwoParametersSendsNoMoreOfThemAndTheNextRunSendsItsOwn) {
  enum class End { Deleted, StoppedThenRun };
  const struct {
    const char* name;
    End end;
    const char* on;  // the parameter on the line
  } cases[] = {{"deleted in the second", End::Deleted, "PT"},
               {"stopped, then Run, in the second", End::StoppedThenRun, "PT"},
               {"deleted in the last", End::Deleted, "PN"},
               {"stopped, then Run, in the last", End::StoppedThenRun, "PN"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Configure(k, window, {2}, 10, false);
    auto* doomed = new KineticsRun(instruments, k, window);
    doomed->setClock(&clock);
    doomed->setSingleShot(true);
    int detectorsPrepared = 0;
    doomed->prepareDetectors = [&](double) { ++detectorsPrepared; };
    QObject peerLine;
    j810.sim.clearCommands();
    std::optional<Result> runAgain;
    std::size_t sentAtEnd = 0;
    bool ended = false;
    std::function<void()> watch = [&] {
      const std::vector<std::string> sent = j810.sim.commands();
      if (CountSent(sent, 0, c.on) == 0) {
        clock.callAfter(1, &peerLine, watch);
        return;
      }
      ended = true;
      sentAtEnd = sent.size();
      if (c.end == End::Deleted) {
        delete std::exchange(doomed, nullptr);
      } else {
        doomed->stopNow();
        runAgain = doomed->start({});
      }
    };
    clock.callAfter(1, &peerLine, watch);
    EXPECT_EQ(doomed ? doomed->start({}) : Result::SourceFailed, Result::SourceFailed);
    ASSERT_TRUE(ended) << c.on << " never went";
    EXPECT_EQ(detectorsPrepared, 0) << "the ended start prepared the detectors";
    clock.runFor(1000);
    const std::vector<std::string> afterEnd = j810.sim.commands();
    for (const std::string& later : SentAfter(c.on))
      EXPECT_EQ(CountSent(afterEnd, sentAtEnd, later), 0u)
          << "the ended start's " << later << " went out";
    EXPECT_FALSE(j810.sim.measuring());
    EXPECT_FALSE(instruments.right.held());
    if (runAgain) {
      EXPECT_EQ(*runAgain, Result::Busy) << "a Run inside the ended start";
    }

    // The next Run, by the same run when it is still there.
    KineticsRun& next = doomed ? *doomed : run;
    next.prepareDetectors = nullptr;
    next.setSingleShot(true);
    const std::size_t before = j810.sim.commands().size();
    ASSERT_EQ(next.start({}), Result::Started);
    ASSERT_TRUE(clock.runUntil([&] { return !next.active(); }, 4000));
    const std::vector<std::string> sent = j810.sim.commands();
    for (const char* own : {"PY", "PT", "PO", "PN", "JS"})
      EXPECT_EQ(CountSent(sent, before, own), 1u) << own;
    EXPECT_NEAR(window.Plots.Slot[2].Y[10], (40000 - 32768) / 16384.0, 1e-9);
    delete doomed;
  }
}

// Run pressed while a reading holds the port: the settings go with the run's first start. Stop is
// pressed while the second of them (PT) is on the line, and Run again at once with 10 points in
// place of 200: the stopped start sends none of its later parameters, and the new run sends all
// four of its own before the one start of the instrument.
TEST_F(J810BenchRunTest, StopThenRunWhileDeferredSettingsGoLeavesTheNewRunAllFourOfItsOwn) {
  Configure(k, window, {2}, 200, false);
  run.setSingleShot(true);
  QObject peerLine;
  j810.sim.clearCommands();
  core::gSerialBusy = core::kTrue;  // a reading of the meters holds the port at Run
  clock.callAfter(50, &peerLine, [] { core::gSerialBusy = core::kFalse; });
  std::optional<Result> again;
  std::size_t sentAtStop = 0;
  std::function<void()> watch = [&] {
    const std::vector<std::string> c = j810.sim.commands();
    if (CountSent(c, 0, "PT") == 0) {
      clock.callAfter(1, &peerLine, watch);
      return;
    }
    sentAtStop = c.size();
    run.stopNow();
    Configure(k, window, {2}, 10, false);
    again = run.start({});
  };
  clock.callAfter(1, &peerLine, watch);
  ASSERT_EQ(run.start({}), Result::Started);
  ASSERT_TRUE(clock.runUntil([&] { return again.has_value(); }, 10000));
  EXPECT_EQ(*again, Result::Started);
  ASSERT_TRUE(clock.runUntil([&] { return !run.active(); }, 20000));
  clock.runFor(2000);
  const std::vector<std::string> c = j810.sim.commands();
  std::string all;
  for (const std::string& x : c) all += x + " ";
  ASSERT_EQ(std::count(c.begin(), c.end(), "JS"), 1) << all;
  const auto js = static_cast<std::size_t>(std::find(c.begin(), c.end(), "JS") - c.begin());
  // Between the stop and the start: the new run's four, each once, and nothing of the old one.
  for (const char* own : {"PY", "PT", "PO", "PN"})
    EXPECT_EQ(CountSent(std::vector<std::string>(c.begin(), c.begin() + js), sentAtStop, own), 1u)
        << own << ": " << all;
  EXPECT_EQ(CountSent(std::vector<std::string>(c.begin(), c.begin() + js), sentAtStop, "PO10"), 1u)
      << all;
  EXPECT_FALSE(instruments.right.held());
  EXPECT_FALSE(j810.sim.measuring());
}

}  // namespace
}  // namespace acq
