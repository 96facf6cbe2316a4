// The ZEL-250 scan run without a window: the simulated instrument on a pseudo-terminal speaking
// its serial protocol, the simulated board it drives during a sweep, and one scripted clock for
// the link, the simulator and the run's waits.

#include "spectra/zel250_scan_run.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core_app.h"
#include "daq/daq_state.h"
#include "fake_instruments.h"
#include "msgbox_answerer.h"
#include "platform/board.h"
#include "platform/board_in_use.h"
#include "scripted_clock.h"
#include "sim/sim_board.h"
#include "sim/sim_signal.h"
#include "sim/zel250_sim.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_port.h"
#include "spectro/wave_pulse_table.h"
#include "spectro/zel250_driver.h"
#include "tests/spectra/zel250_link.h"

namespace spectra {
namespace {

using State = Zel250RunState;

class Zel250ScanRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board.setManualClock(true);
    board.setNoiseEnabled(false);
    board.setAutoTriggerDelayMs(-1);
    previousBoard = platform::SetCurrentBoard(&board);
    link.open(clock, board);
    if (HasFatalFailure()) return;
    run.setClock(&clock);
    QObject::connect(&board.analogInput(), &platform::AnalogInput::acquiredData, &run,
                     [this](const platform::VoltBlock& b) {
                       if (!run.onData(b)) board.analogInput().stop();
                     });
    QObject::connect(&run, &Zel250ScanRun::stateChanged, &run, [this](State s) {
      states.push_back(s);
      busy.push_back(instruments.right.held());
    });
    QObject::connect(&run, &Zel250ScanRun::message, &run,
                     [this](const QString& t) { messages.push_back(t.toStdString()); });
    QObject::connect(&run, &Zel250ScanRun::sweepStarting, &run, [this](int scan, int total) {
      sweeps.push_back(std::to_string(scan) + "/" + std::to_string(total));
      targetSweep(run);
    });
    QObject::connect(&run, &Zel250ScanRun::points, &run,
                     [this](std::int32_t, std::int32_t, std::int32_t) { ++blocks; });
    QObject::connect(&run, &Zel250ScanRun::sweepEnded, &run,
                     [this](bool stopped, bool) { sweepStops.push_back(stopped); });
    QObject::connect(&run, &Zel250ScanRun::ended, &run, [this](Zel250RunEnd how, bool stopped) {
      endings.push_back(how);
      endedStopped = stopped;
    });
    pump();
  }
  void TearDown() override {
    pumping = false;
    link.close();
    platform::SetCurrentBoard(previousBoard);
  }
  // The board's time moves while the instrument sweeps, 54 ms of it per millisecond of clock.
  void pump() {
    clock.callAfter(1, &run, [this] {
      if (!pumping) return;
      if (zel.scanning() && board.analogInput().state() == platform::AnalogInput::State::Running) {
        board.advance(0.0027 * 20);
      }
      pump();
    });
  }
  Zel250RunEnd start(Zel250RunRequest request = {}) {
    request.baseLineFound = request.baseLineFound || setup.Mode == 0;
    return run.start(request, board.analogInput());
  }
  // The window's part at a sweep's start: the plot the sweep fills, one point per nanometre.
  void targetSweep(Zel250ScanRun& r) {
    const auto nump = static_cast<std::int32_t>(setup.UpperEnd[1] - setup.LowerEnd[1] + 1);
    y.assign(static_cast<std::size_t>(nump) + 1, 0.0);
    SizeSweepBuffers(sweep, sweep.BlockSamples, nump);
    Zel250SweepTarget target;
    target.Y = &y;
    target.PointCount = nump;
    r.setSweepTarget(target);
  }
  // The handlers of a run's signals that tell `at` of the wait they are in (the state changes,
  // the first plot and the sweep's start are the caller's, which also do the window's part).
  static void connectHandlers(Zel250ScanRun& r, QObject& peer,
                              const std::function<void(const std::string&)>& at) {
    QObject::connect(&r, &Zel250ScanRun::message, &peer, [at] { at("message"); });
    QObject::connect(&r, &Zel250ScanRun::fixedWavelengthStarting, &peer,
                     [at] { at("fixedWavelengthStarting"); });
    QObject::connect(&r, &Zel250ScanRun::sweepPrepared, &peer, [at] { at("sweepPrepared"); });
    QObject::connect(&r, &Zel250ScanRun::sweepEnded, &peer, [at] { at("sweepEnded"); });
    QObject::connect(&r, &Zel250ScanRun::sweepAbandoned, &peer, [at] { at("sweepAbandoned"); });
    QObject::connect(&r, &Zel250ScanRun::fixedWavelengthEnded, &peer,
                     [at] { at("fixedWavelengthEnded"); });
    QObject::connect(&r, &Zel250ScanRun::progress, &peer, [at] { at("progress"); });
    QObject::connect(&r, &Zel250ScanRun::points, &peer, [at] { at("points"); });
    QObject::connect(&r, &Zel250ScanRun::ended, &peer, [at] { at("ended"); });
  }
  bool sent(const std::string& command) const {
    const std::vector<std::string> c = zel.commands();
    return std::find(c.begin(), c.end(), command) != c.end();
  }
  void expectIdleInstrumentAndBoard() {
    EXPECT_EQ(run.state(), State::Idle);
    EXPECT_FALSE(instruments.right.held());  // the run has given the acquisition up
    EXPECT_FALSE(zel.scanning());
    EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  }

  fxtest::ScopedCoreApp app;
  fxtest::ScriptedClock clock;
  sim::SimBoard board;
  Zel250Link link;
  sim::Zel250Sim& zel = link.zel;
  platform::Board* previousBoard = nullptr;
  spectro::ScanSetup& setup = spectro::gScanSettings;
  SpectraData data;
  SweepState sweep;
  fxtest::FakeInstruments instruments;
  SerialZel250 port{instruments};
  Zel250ScanRun run{data, sweep, setup, port, instruments.acquisitionRight()};
  bool pumping = true;
  std::vector<State> states;
  std::vector<bool> busy;  // the acquisition was busy at each state
  std::vector<std::string> messages;
  std::vector<std::string> sweeps;
  std::vector<bool> sweepStops;
  std::vector<Zel250RunEnd> endings;
  bool endedStopped = false;
  int blocks = 0;
  std::vector<double> y;
};

// A run sets the instrument up, sweeps once with its blocks counted into points, and leaves the
// instrument and the board stopped; the acquisition is busy from its start to its end.
TEST_F(Zel250ScanRunTest, ARunSweepsOnceAndEndsWithEverythingStopped) {
  EXPECT_EQ(start(), Zel250RunEnd::Ran);
  EXPECT_EQ(states, (std::vector<State>{State::SettingUp, State::Sweeping, State::Idle}));
  EXPECT_EQ(busy, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(sweeps, std::vector<std::string>{"1/1"});
  EXPECT_EQ(sweepStops, std::vector<bool>{false});
  EXPECT_GT(blocks, 0);
  // One point per nanometre, each the simulated spectrum at its wavelength.
  ASSERT_EQ(y.size(), 12u);
  for (std::size_t i = 1; i <= 11; ++i) {
    EXPECT_NEAR(y[i], sim::Zel250Sim::spectrumAt(439.0 + static_cast<double>(i)), 0.01) << i;
  }
  EXPECT_EQ(endings, std::vector<Zel250RunEnd>{Zel250RunEnd::Ran});
  EXPECT_FALSE(endedStopped);
  EXPECT_TRUE(sent(" 4400 emst set"));
  EXPECT_TRUE(sent(" 4500 emed set"));
  EXPECT_TRUE(sent("meas "));
  EXPECT_TRUE(sent("stop "));
  EXPECT_TRUE(messages.empty());
  expectIdleInstrumentAndBoard();
}

// Two fixed wavelengths with two repeats each: four sweeps, the instrument's fixed wavelength
// moved for the second series.
TEST_F(Zel250ScanRunTest, FixedWavelengthsAndRepeatsEachGetTheirSweeps) {
  setup.FixedWavelengthNb[0] = 2;
  setup.FixedWavelengthStep[0] = 10;
  setup.ScanRepeat[1] = 2;
  std::vector<bool> more;
  QObject::connect(&run, &Zel250ScanRun::fixedWavelengthEnded, &run,
                   [&](bool another) { more.push_back(another); });
  EXPECT_EQ(start(), Zel250RunEnd::Ran);
  EXPECT_EQ(sweeps, (std::vector<std::string>{"1/4", "2/4", "3/4", "4/4"}));
  EXPECT_EQ(more, (std::vector<bool>{true, false}));
  EXPECT_TRUE(sent(" 3600 wlex set"));
  expectIdleInstrumentAndBoard();
}

// The instrument a run is handed, telling after each of its calls (each an exchange with the
// instrument, or the range message, during which events run).
class TellingZel250 final : public Zel250Instrument {
 public:
  explicit TellingZel250(Zel250Instrument& inner) : inner_(inner) {}
  bool wavelengthAllowed(std::int32_t nm, std::int16_t m, std::int16_t add,
                         std::int16_t zero) override {
    const bool allowed = inner_.wavelengthAllowed(nm, m, add, zero);
    tell("range");
    return allowed;
  }
  void setSlit(std::int16_t m) override {
    inner_.setSlit(m), tell(m == 0 ? "excitation slit" : "emission slit");
  }
  bool moveToStart(std::int16_t m, std::int16_t nm) override {
    const bool moved = inner_.moveToStart(m, nm);
    tell(m == 0 ? "excitation to start" : "emission to start");
    return moved;
  }
  void setAdaptor() override { inner_.setAdaptor(), tell("adaptor"); }
  void setScanSpeed(std::int16_t v) override { inner_.setScanSpeed(v), tell("speed"); }
  void setScanMode(std::int16_t f) override { inner_.setScanMode(f), tell("mode"); }
  bool setFixedWavelength(std::int16_t f, std::int16_t nm) override {
    const bool moved = inner_.setFixedWavelength(f, nm);
    tell("fixed");
    return moved;
  }
  void setStartWavelength(std::int16_t f, std::int16_t nm) override {
    inner_.setStartWavelength(f, nm), tell("start wavelength");
  }
  void setEndWavelength(std::int16_t f, std::int16_t nm) override {
    inner_.setEndWavelength(f, nm), tell("end wavelength");
  }
  bool startScan() override {
    const bool started = inner_.startScan();
    tell("start scan");
    return started;
  }
  void stopScan() override { inner_.stopScan(), tell("stop scan"); }
  void postStop() override { inner_.postStop(); }
  void sendThrough(const spectro::Zel250Road* road) override { inner_.sendThrough(road); }

  std::function<void(const std::string&)> onCall;

 private:
  void tell(const std::string& call) {
    if (onCall) onCall(call);
  }
  Zel250Instrument& inner_;
};

// A run deleted while it waits (its window closed meanwhile) returns without touching itself
// again, and the right it held is given back: in its range checks and each set-up exchange before
// its loop, during the trigger's wait and during the sweep's. Deleted in a set-up exchange, none
// of its further commands goes out. Deleted while it measures, it leaves the board stopped, and
// the right is taken again.
// The waits of a run: its range checks and each set-up exchange before its loop, the move to the
// next fixed wavelength in its loop, the trigger's wait and the sweep's, the stop commands, and
// the handlers of its signals. A wait only some runs
// reach is reached on its path: refused for the plots Display All would need, stopped while its
// first plot opens, sweeping without pulses, or sweeping long enough for blocks before its last
// (the plain path otherwise).
enum class RunPath { Plain, TooManyPlots, StoppedAtPlan, NoPulses, LongSweep };
struct RunWait {
  const char* name;
  bool trigger;
  State waitingIn;
  const char* call;  // the call or the handler in which the run waits, or the state it waits in
  RunPath path = RunPath::Plain;
  // What the start of a run deleted there answers: the end's state change answers the end.
  Zel250RunEnd deleted = Zel250RunEnd::Gone;
  // A Run pressed there is taken: the stopped run has ended.
  bool runTaken = false;
  int callNumber = 1;  // the call's first time, or a later one
  std::int16_t fixedWavelengths = 1;
};
// The handler of a state change, as the tables name it.
std::string StateCall(State s) {
  switch (s) {
    case State::Idle:
      return "state Idle";
    case State::SettingUp:
      return "state SettingUp";
    case State::WaitingForTrigger:
      return "state WaitingForTrigger";
    case State::Sweeping:
      return "state Sweeping";
  }
  return "state";
}
const RunWait kRunWaits[] = {
    {"the trigger's wait", true, State::WaitingForTrigger, nullptr},
    {"the sweep's wait", false, State::Sweeping, nullptr},
    {"a range check", false, State::Idle, "range"},
    {"the excitation slit", false, State::Idle, "excitation slit"},
    {"the emission slit", false, State::Idle, "emission slit"},
    {"the excitation's move to the start", false, State::Idle, "excitation to start"},
    {"the emission's move to the start", false, State::Idle, "emission to start"},
    {"the adaptor", false, State::Idle, "adaptor"},
    {"the speed", false, State::Idle, "speed"},
    {"the mode", false, State::Idle, "mode"},
    {"the fixed wavelength", false, State::Idle, "fixed"},
    {"the start wavelength", false, State::Idle, "start wavelength"},
    {"the end wavelength", false, State::Idle, "end wavelength"},
    {"the measurement command", false, State::Idle, "start scan"},
    {"the set-up's state change", false, State::Idle, "state SettingUp"},
    {"the trigger wait's state change", true, State::Idle, "state WaitingForTrigger"},
    {"the sweep's state change", false, State::Idle, "state Sweeping"},
    {"the end's state change", false, State::Idle, "state Idle", RunPath::Plain, Zel250RunEnd::Ran,
     true},
    {"the first plot", false, State::Idle, "planReady"},
    {"the fixed wavelength's start", false, State::Idle, "fixedWavelengthStarting"},
    {"the sweep's preparation", false, State::Idle, "sweepPrepared"},
    {"the sweep's start", false, State::Idle, "sweepStarting"},
    {"the sweep's stop command", false, State::Idle, "stop scan"},
    {"the sweep's end", false, State::Idle, "sweepEnded"},
    {"the fixed wavelength's end", false, State::Idle, "fixedWavelengthEnded"},
    {"the refusal's message", false, State::Idle, "message", RunPath::TooManyPlots},
    {"the plot abandoned after a Stop", false, State::Idle, "sweepAbandoned",
     RunPath::StoppedAtPlan},
    {"the stop command of a sweep without pulses", false, State::Idle, "stop scan",
     RunPath::NoPulses},
    {"the plot of a sweep without pulses", false, State::Idle, "sweepAbandoned", RunPath::NoPulses},
    {"the message of a sweep without pulses", false, State::Idle, "message", RunPath::NoPulses},
    {"the move to the next fixed wavelength", false, State::Idle, "fixed", RunPath::Plain,
     Zel250RunEnd::Gone, false, 2, 2},
    {"the sweep's progress", false, State::Idle, "progress", RunPath::LongSweep},
    {"the sweep's points", false, State::Idle, "points"},
    {"the end", false, State::Idle, "ended", RunPath::Plain, Zel250RunEnd::Ran, true}};

// A run's set-up for the wait `c`: the fixed wavelengths it sweeps at, and its sweep (the link's,
// or 400..500 nm slower).
void SetUpFor(spectro::ScanSetup& setup, const RunWait& c) {
  setup.FixedWavelengthNb[0] = c.fixedWavelengths;
  setup.FixedWavelengthStep[0] = 10;
  const bool long_ = c.path == RunPath::LongSweep;
  setup.LowerEnd[1] = long_ ? 400 : 440;
  setup.UpperEnd[1] = long_ ? 500 : 450;
  setup.Speed[1] = long_ ? 1 : 2;
}

// The request of a run on the path.
Zel250RunRequest RequestOn(const RunWait& c) {
  Zel250RunRequest request;
  request.baseLineFound = true;
  request.trigger = c.trigger;
  if (c.path == RunPath::TooManyPlots) {
    request.displayAll = true;
    request.plotCount = data::kMaxSlots;
  }
  return request;
}

TEST_F(Zel250ScanRunTest, ARunDeletedDuringItsWaitIsNotTouchedAgain) {
  for (const RunWait& c : kRunWaits) {
    SCOPED_TRACE(c.name);
    QObject peer;
    TellingZel250 telling(port);
    SetUpFor(setup, c);
    auto* doomed = new Zel250ScanRun{data, sweep, setup, telling, instruments.acquisitionRight()};
    std::size_t sentBeforeDeletion = 0;
    int calls = 0;
    const auto closeAt = [&](const std::string& where) {
      if (!c.call || where != c.call || !doomed || ++calls != c.callNumber) return;
      sentBeforeDeletion = zel.commands().size();
      delete std::exchange(doomed, nullptr);
    };
    telling.onCall = closeAt;
    doomed->setClock(&clock);
    QObject::connect(&board.analogInput(), &platform::AnalogInput::acquiredData, doomed,
                     [&](const platform::VoltBlock& b) {
                       if (!doomed->onData(b)) board.analogInput().stop();
                     });
    QObject::connect(doomed, &Zel250ScanRun::sweepStarting, &peer, [&](int, int) {
      targetSweep(*doomed);
      if (c.path == RunPath::NoPulses) {
        clock.callAfter(0, &peer, [this] { board.setSignal(2, sim::SimSignal::Constant(0.0)); });
      }
      closeAt("sweepStarting");
    });
    // The window closes a moment into the wait.
    QObject::connect(doomed, &Zel250ScanRun::stateChanged, &peer, [&](State s) {
      if (!c.call && s == c.waitingIn)
        clock.callAfter(1, &peer, [&] { delete std::exchange(doomed, nullptr); });
      closeAt(StateCall(s));
    });
    connectHandlers(*doomed, peer, closeAt);
    QObject::connect(doomed, &Zel250ScanRun::planReady, &peer, [&] {
      if (c.path == RunPath::StoppedAtPlan) doomed->stop();
      closeAt("planReady");
    });
    EXPECT_EQ(doomed->start(RequestOn(c), board.analogInput()), c.deleted);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_FALSE(instruments.right.held());
    if (!c.call) {
      EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
      EXPECT_TRUE(instruments.acquisitionRight().take());
    }
    // Told "meas ", the instrument is told to stop too, though nobody waits for its reply.
    EXPECT_TRUE(clock.runUntil([&] { return !zel.scanning(); }, 2000)) << "still sweeping";
    if (c.call) {
      const std::vector<std::string> sent = zel.commands();
      for (std::size_t i = sentBeforeDeletion; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].rfind("stop", 0), 0u) << "sent for the deleted run: " << sent[i];
      }
    }
    board.analogInput().stop();
  }
}

// Stop, alone or followed at once by Run, in any of the run's waits and in the handler of each of
// its signals, on each path. A run that the Stop has not ended yet refuses the Run and ends at the
// end of its wait, once, stopped, with no sweep prepared after the Stop; a Run taken (once the
// run is idle) runs whole inside the handler as its own, and is the only run to end after it: the
// stopped run has ended already or says nothing more. On the plain path no message comes after
// the press. Either way the instrument and the board are left at rest and the right free; after a
// Run pressed there, a Run then sweeps whole.
TEST_F(Zel250ScanRunTest, StopAndStopThenRunInAnyOfItsWaitsLeaveTheNewRunItsOwn) {
  using Ends = std::vector<std::pair<Zel250RunEnd, bool>>;
  for (const RunWait& c : kRunWaits) {
    for (const bool thenRun : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (thenRun ? ": Stop then Run" : ": Stop"));
      QObject peer;
      TellingZel250 telling(port);
      SetUpFor(setup, c);
      Zel250ScanRun stopped{data, sweep, setup, telling, instruments.acquisitionRight()};
      stopped.setClock(&clock);
      Zel250RunRequest plainRequest;
      plainRequest.baseLineFound = true;
      bool onPath = true, pressed = false, activeAtPress = false;
      std::optional<Zel250RunEnd> again;
      Ends ends;
      std::vector<std::string> told;
      std::size_t endsAtPress = 0, toldAtPress = 0;
      const auto press = [&] {
        if (std::exchange(pressed, true)) return;
        activeAtPress = stopped.active();
        endsAtPress = ends.size();
        toldAtPress = told.size();
        stopped.stop();
        if (thenRun) again = stopped.start(plainRequest, board.analogInput());
      };
      int calls = 0;
      const auto pressAt = [&](const std::string& where) {
        if (c.call && where == c.call && ++calls == c.callNumber) press();
      };
      telling.onCall = pressAt;
      int preparedAfterStop = 0;
      QObject::connect(&stopped, &Zel250ScanRun::fixedWavelengthStarting, &peer,
                       [&] { preparedAfterStop += pressed; });
      QObject::connect(&stopped, &Zel250ScanRun::sweepPrepared, &peer,
                       [&] { preparedAfterStop += pressed; });
      QObject::connect(
          &stopped, &Zel250ScanRun::ended, &peer,
          [&](Zel250RunEnd how, bool wasStopped) { ends.emplace_back(how, wasStopped); });
      QObject::connect(&stopped, &Zel250ScanRun::message, &peer,
                       [&](const QString& text) { told.push_back(text.toStdString()); });
      QObject::connect(&board.analogInput(), &platform::AnalogInput::acquiredData, &peer,
                       [&](const platform::VoltBlock& b) {
                         if (!stopped.onData(b)) board.analogInput().stop();
                       });
      QObject::connect(&stopped, &Zel250ScanRun::sweepStarting, &peer, [&] {
        targetSweep(stopped);
        if (onPath && c.path == RunPath::NoPulses && !pressed) {
          clock.callAfter(0, &peer, [this] { board.setSignal(2, sim::SimSignal::Constant(0.0)); });
        }
        pressAt("sweepStarting");
      });
      QObject::connect(&stopped, &Zel250ScanRun::stateChanged, &peer, [&](State s) {
        if (!c.call && s == c.waitingIn) clock.callAfter(1, &peer, press);
        pressAt(StateCall(s));
      });
      QObject::connect(&stopped, &Zel250ScanRun::planReady, &peer, [&] {
        if (onPath && c.path == RunPath::StoppedAtPlan) stopped.stop();
        pressAt("planReady");
      });
      connectHandlers(stopped, peer, pressAt);
      const Zel250RunEnd first = stopped.start(RequestOn(c), board.analogInput());
      ASSERT_TRUE(pressed);
      // A long sweep goes the plain way.
      const bool plain = c.path == RunPath::Plain || c.path == RunPath::LongSweep;
      if (plain) {
        EXPECT_EQ(first, Zel250RunEnd::Ran);
      }
      const Ends after(ends.begin() + static_cast<std::ptrdiff_t>(endsAtPress), ends.end());
      if (again && *again != Zel250RunEnd::Refused) {
        EXPECT_TRUE(c.runTaken) << "a Run taken inside the stopped run";
        EXPECT_EQ(*again, Zel250RunEnd::Ran);
        EXPECT_EQ(after, (Ends{{Zel250RunEnd::Ran, false}})) << "not the new run alone ended";
      } else {
        EXPECT_FALSE(thenRun && c.runTaken) << "the Run was refused";
        ASSERT_EQ(after.size(), std::string(c.call ? c.call : "") == "ended" ? 0u : 1u)
            << "the stopped run does not end once";
        if (!after.empty()) {
          EXPECT_EQ(after.front().second, activeAtPress);
        }
        EXPECT_EQ(preparedAfterStop, 0)
            << "the stopped run went on to a fixed wavelength or a sweep";
      }
      if (plain) {
        EXPECT_EQ(told.size(), toldAtPress) << "a message after the press";
      }
      EXPECT_EQ(stopped.state(), State::Idle);
      EXPECT_FALSE(instruments.right.held());
      EXPECT_TRUE(clock.runUntil([&] { return !zel.scanning(); }, 2000)) << "still sweeping";
      EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
      // After a Run pressed there, the next Run sweeps.
      if (!thenRun) continue;
      telling.onCall = nullptr;
      onPath = false;
      ends.clear();
      SetUpFor(setup, RunWait{"plain", false, State::Idle, nullptr});
      EXPECT_EQ(stopped.start(plainRequest, board.analogInput()), Zel250RunEnd::Ran);
      EXPECT_EQ(ends, (Ends{{Zel250RunEnd::Ran, false}}));
      EXPECT_FALSE(instruments.right.held());
      board.analogInput().stop();
    }
  }
}

// Stop, then Run at once, while a set-up command is on the line (the commands of the deletion
// table above): the Run is refused, nothing more of the set-up goes out after the command, and
// the run ends stopped, once; a Run then sweeps.
TEST_F(Zel250ScanRunTest, StopThenRunInsideASetUpCommandIsRefusedAndSendsNothingMore) {
  const auto endsWith = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  // The last, " 4500 exed set": nothing of the set-up follows it, and no plot is opened.
  for (const char* onTheLine : {" wlsx set", "crem load p", " wlsm set", " 4500 exed set"}) {
    SCOPED_TRACE(onTheLine);
    QObject peer;
    Zel250ScanRun stopped{data, sweep, setup, port, instruments.acquisitionRight()};
    stopped.setClock(&clock);
    int plans = 0;
    QObject::connect(&stopped, &Zel250ScanRun::planReady, &peer, [&] { ++plans; });
    std::vector<std::pair<Zel250RunEnd, bool>> ends;
    QObject::connect(
        &stopped, &Zel250ScanRun::ended, &peer,
        [&](Zel250RunEnd how, bool wasStopped) { ends.emplace_back(how, wasStopped); });
    QObject::connect(&stopped, &Zel250ScanRun::sweepStarting, &peer,
                     [&](int, int) { targetSweep(stopped); });
    QObject::connect(&board.analogInput(), &platform::AnalogInput::acquiredData, &peer,
                     [&](const platform::VoltBlock& b) {
                       if (!stopped.onData(b)) board.analogInput().stop();
                     });
    zel.clearCommands();
    Zel250RunRequest request;
    request.baseLineFound = true;
    std::optional<Zel250RunEnd> again;
    std::size_t sentAtStop = 0;
    std::function<void()> watch = [&] {
      const std::vector<std::string> sent = zel.commands();
      if (!sent.empty() && endsWith(sent.back(), onTheLine)) {
        sentAtStop = sent.size();
        stopped.stop();
        again = stopped.start(request, board.analogInput());
        return;
      }
      clock.callAfter(1, &peer, watch);
    };
    clock.callAfter(1, &peer, watch);
    EXPECT_EQ(stopped.start(request, board.analogInput()), Zel250RunEnd::Ran);
    ASSERT_TRUE(again.has_value()) << "the command never went";
    EXPECT_EQ(*again, Zel250RunEnd::Refused);
    clock.runFor(3000);
    EXPECT_EQ(zel.commands().size(), sentAtStop) << "the set-up went on after the Stop";
    EXPECT_EQ(plans, 0) << "a plot opened for the stopped run";
    EXPECT_EQ(ends, (std::vector<std::pair<Zel250RunEnd, bool>>{{Zel250RunEnd::Ran, true}}));
    EXPECT_FALSE(instruments.right.held());
    ends.clear();
    EXPECT_EQ(stopped.start(request, board.analogInput()), Zel250RunEnd::Ran);
    EXPECT_EQ(ends, (std::vector<std::pair<Zel250RunEnd, bool>>{{Zel250RunEnd::Ran, false}}));
    board.analogInput().stop();
  }
}

// A run deleted while the instrument sweeps (its window closed) cannot wait for the reply to
// "stop ", but the instrument is told all the same, and stops sweeping; its late reply is not
// taken for the next command's.
TEST_F(Zel250ScanRunTest, ARunDeletedMidSweepStopsTheInstrument) {
  setup.LowerEnd[1] = 400;
  setup.UpperEnd[1] = 500;
  setup.Speed[1] = 1;
  auto* doomed = new Zel250ScanRun{data, sweep, setup, port, instruments.acquisitionRight()};
  doomed->setClock(&clock);
  QObject::connect(&board.analogInput(), &platform::AnalogInput::acquiredData, doomed,
                   [&](const platform::VoltBlock& b) {
                     if (!doomed->onData(b)) board.analogInput().stop();
                   });
  QObject::connect(doomed, &Zel250ScanRun::sweepStarting, doomed,
                   [&](int, int) { targetSweep(*doomed); });
  // The window closes a moment after the sweep's second block.
  QObject peer;
  QObject::connect(doomed, &Zel250ScanRun::progress, &peer, [&](std::int32_t block) {
    if (block == 2) clock.callAfter(1, &peer, [&] { delete std::exchange(doomed, nullptr); });
  });
  Zel250RunRequest request;
  request.baseLineFound = true;
  EXPECT_EQ(doomed->start(request, board.analogInput()), Zel250RunEnd::Gone);
  ASSERT_EQ(doomed, nullptr);
  EXPECT_TRUE(sent("meas "));
  EXPECT_TRUE(clock.runUntil([&] { return !zel.scanning(); }, 2000)) << "the sweep goes on";
  EXPECT_TRUE(sent("stop "));
  EXPECT_EQ(spectro::SetZel250ScanSpeed(3), core::kSerialAccepted);
  EXPECT_TRUE(sent(" 3 wlscan set"));
  EXPECT_FALSE(instruments.right.held());
}

// The ZEL-250's grating moves go through the driver's mover. A run started while a move of the
// program's is under way (its Run pressed inside a typed wavelength's grating move) is refused
// by the mover: the run ends at once with the mover's message, sweeps nothing, and gives the
// right back, and the record keeps where the gratings stand (where the program's move left the
// excitation; the run's start and fixed wavelengths, never reached, are not recorded); once the
// move has ended, the next run goes.
TEST_F(Zel250ScanRunTest, ARunWhoseMoveTheMoverRefusesEndsWithItsMessage) {
  fxtest::MsgBoxAnswerer answers;
  spectro::DriverRecord& found = instruments.spectrometers().findings();
  found.position().wavelengths() = {321.0f, 654.0f};
  const std::array<float, 2> before = found.position().wavelengths();
  ASSERT_NE(before[1], setup.LowerEnd[1]);
  ASSERT_NE(before[0], setup.FixedWavelength[0]);
  std::optional<Zel250RunEnd> end;
  clock.callAfter(5, &run, [&] { end = start(); });
  zel.setMoveMs(200);
  EXPECT_EQ(spectro::SetZel250ExcitationWavelength(found, 500), core::kSerialAccepted);
  zel.setMoveMs(20);
  ASSERT_TRUE(end.has_value()) << "the run did not start inside the move";
  EXPECT_EQ(*end, Zel250RunEnd::Refused);
  EXPECT_EQ(answers.texts(), std::vector<std::string>{spectro::kMoveUnderWayText});
  EXPECT_NE(data.RunRefused, 0);
  EXPECT_FALSE(sent("meas "));
  EXPECT_TRUE(sweeps.empty());
  EXPECT_EQ(found.position().wavelengths(), (std::array<float, 2>{500.0f, before[1]}));
  expectIdleInstrumentAndBoard();

  answers.clear();
  EXPECT_EQ(start(), Zel250RunEnd::Ran);
  EXPECT_TRUE(answers.texts().empty());
  EXPECT_EQ(sweeps, std::vector<std::string>{"1/1"});
  expectIdleInstrumentAndBoard();
}

// A refused run sends nothing to the instrument and says why (the window's first plot failing
// is refused the same way).
TEST_F(Zel250ScanRunTest, RefusedRunsSendNothing) {
  struct Case {
    const char* what;
    std::int16_t mode;
    Zel250RunRequest request;
    bool plotRefused;
    const char* message;
  };
  const Case cases[] = {
      {"too many plots", 0, {.displayAll = true, .plotCount = 10}, false, kTooManyRepeatsText},
      {"no base line", 2, {}, false, kBadBaseLineText},
      {"no blank", 0, {.subtractBlank = true}, false, kBadBlankText},
      {"first plot refused", 0, {}, true, nullptr},
  };
  for (const Case& c : cases) {
    setup.Mode = c.mode;
    messages.clear();
    states.clear();
    zel.clearCommands();
    QMetaObject::Connection answer;
    if (c.plotRefused) {
      answer = QObject::connect(&run, &Zel250ScanRun::planReady, &run, [this] { run.refuse(); });
    }
    EXPECT_EQ(start(c.request), Zel250RunEnd::Refused) << c.what;
    QObject::disconnect(answer);
    EXPECT_EQ(messages,
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
        << c.what;
    EXPECT_NE(data.RunRefused, 0) << c.what;
    EXPECT_FALSE(sent("meas ")) << c.what;
    EXPECT_EQ(std::count(states.begin(), states.end(), State::Sweeping), 0) << c.what;
    expectIdleInstrumentAndBoard();
  }
}

// With Display All every sweep takes a plot of its own: a run whose sweeps fit exactly in the
// free plots starts, one more sweep than free plots is refused (a series of fixed wavelengths
// counts its sweeps at every wavelength).
TEST_F(Zel250ScanRunTest, SweepsMustFitTheFreePlots) {
  struct Case {
    const char* what;
    std::int16_t repeats;
    std::int16_t fixedWavelengths;
    int plotCount;
    bool refused;
  };
  const Case cases[] = {
      {"3 repeats, 3 free", 3, 1, 7, false},
      {"3 repeats, 2 free", 3, 1, 8, true},
      {"2 repeats at 3 wavelengths, 6 free", 2, 3, 4, false},
      {"2 repeats at 3 wavelengths, 5 free", 2, 3, 5, true},
  };
  // A run the check lets through stops at its first plot, which the window refuses here.
  QObject::connect(&run, &Zel250ScanRun::planReady, &run, [this] { run.refuse(); });
  for (const Case& c : cases) {
    setup.Mode = 0;
    setup.ScanRepeat[1] = c.repeats;
    setup.FixedWavelengthNb[0] = c.fixedWavelengths;
    setup.FixedWavelengthStep[0] = 10;
    messages.clear();
    EXPECT_EQ(start({.displayAll = true, .plotCount = c.plotCount}), Zel250RunEnd::Refused)
        << c.what;
    EXPECT_EQ(messages, c.refused ? std::vector<std::string>{kTooManyRepeatsText}
                                  : std::vector<std::string>{})
        << c.what;
  }
}

// A wavelength the instrument does not allow is refused with its range message.
TEST_F(Zel250ScanRunTest, AnOutOfRangeWavelengthIsRefused) {
  setup.UpperEnd[1] = 1500;
  fxtest::MsgBoxAnswerer boxes;
  EXPECT_EQ(start(), Zel250RunEnd::Refused);
  EXPECT_EQ(boxes.texts().size(), 1u);
  EXPECT_TRUE(zel.commands().empty());
}

// Stop in each state of a run: no further sweep, the instrument and the board stopped; a sweep
// stopped midway says so (its window keeps the points reached).
TEST_F(Zel250ScanRunTest, StopInEachStateEndsTheRun) {
  struct Case {
    State at;
    bool trigger;
    bool measSent;
    std::vector<bool> sweepStops;
  };
  const Case cases[] = {
      {State::SettingUp, false, false, {}},
      {State::WaitingForTrigger, true, false, {}},
      {State::Sweeping, false, true, {true}},
  };
  setup.LowerEnd[1] = 400;
  setup.UpperEnd[1] = 500;
  setup.Speed[1] = 1;
  setup.ScanRepeat[1] = 3;
  for (const Case& c : cases) {
    zel.clearCommands();
    sweepStops.clear();
    endings.clear();
    QMetaObject::Connection stopper;
    if (c.at == State::SettingUp) {
      stopper = QObject::connect(&run, &Zel250ScanRun::planReady, &run, [this] { run.stop(); });
    } else if (c.at == State::WaitingForTrigger) {
      stopper = QObject::connect(&run, &Zel250ScanRun::stateChanged, &run, [this](State s) {
        if (s == State::WaitingForTrigger) clock.callAfter(50, &run, [this] { run.stop(); });
      });
    } else {
      stopper = QObject::connect(&run, &Zel250ScanRun::progress, &run, [this](std::int32_t b) {
        if (b >= 2) run.stop();
      });
    }
    EXPECT_EQ(start({.trigger = c.trigger}), Zel250RunEnd::Ran) << int(c.at);
    QObject::disconnect(stopper);
    EXPECT_TRUE(endedStopped) << int(c.at);
    EXPECT_EQ(sent("meas "), c.measSent) << int(c.at);
    EXPECT_EQ(sent("stop "), c.measSent) << int(c.at);
    EXPECT_EQ(sweepStops, c.sweepStops) << int(c.at);
    if (c.at == State::Sweeping) {
      EXPECT_GT(sweep.PointsShown, 0);
      EXPECT_LT(sweep.PointsShown, 101);
    }
    expectIdleInstrumentAndBoard();
  }
  // A Stop after the end does not reach the next run.
  run.stop();
  endings.clear();
  setup.ScanRepeat[1] = 1;
  setup.UpperEnd[1] = 410;
  EXPECT_EQ(start(), Zel250RunEnd::Ran);
  EXPECT_FALSE(endedStopped);
}

// The trigger ends the wait and the sweep follows.
TEST_F(Zel250ScanRunTest, TheTriggerStartsTheSweep) {
  QObject::connect(&run, &Zel250ScanRun::stateChanged, &run, [this](State s) {
    if (s != State::WaitingForTrigger) return;
    clock.callAfter(20, &run, [this] {
      board.trigger();
      board.advance(0.01);
    });
  });
  EXPECT_EQ(start({.trigger = true}), Zel250RunEnd::Ran);
  EXPECT_EQ(states, (std::vector<State>{State::SettingUp, State::WaitingForTrigger, State::Sweeping,
                                        State::Idle}));
  EXPECT_FALSE(endedStopped);
  EXPECT_GT(sweep.PointsAssigned, 0);
  expectIdleInstrumentAndBoard();
}

// A sweep that gives no spectrum: the instrument did not take "meas ", its pulse line stayed
// silent, or its blocks never came before the deadline. The run says so and ends stopped.
TEST_F(Zel250ScanRunTest, ASweepWithoutPulsesIsNoSpectrum) {
  enum class Fault { SilentInstrument, SilentPulseLine, NoBlocks };
  for (Fault fault : {Fault::SilentInstrument, Fault::SilentPulseLine, Fault::NoBlocks}) {
    messages.clear();
    zel.clearCommands();
    pumping = fault != Fault::NoBlocks;
    QMetaObject::Connection hook;
    if (fault == Fault::SilentInstrument) {
      hook = QObject::connect(&run, &Zel250ScanRun::sweepStarting, &run,
                              [this] { zel.setSilent(true); });
    } else if (fault == Fault::SilentPulseLine) {
      hook = QObject::connect(&run, &Zel250ScanRun::sweepStarting, &run, [this] {
        clock.callAfter(0, &run, [this] { board.setSignal(2, sim::SimSignal::Constant(0.0)); });
      });
    }
    const std::int64_t before = clock.nowMs();
    EXPECT_EQ(start(), Zel250RunEnd::NoSweep) << int(fault);
    QObject::disconnect(hook);
    zel.setSilent(false);
    EXPECT_EQ(messages, std::vector<std::string>{kSweepNotStartedText}) << int(fault);
    EXPECT_TRUE(endedStopped);
    EXPECT_TRUE(sweepStops.empty()) << int(fault);
    EXPECT_EQ(run.state(), State::Idle);
    EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
    if (fault == Fault::NoBlocks) {
      // Ended by its deadline, on the scripted clock.
      EXPECT_GE(clock.nowMs() - before, static_cast<std::int64_t>(run.deadlineSeconds * 1000));
      EXPECT_TRUE(sent("stop "));
    }
    pumping = true;
    pump();
  }
}

// A sweep that gives no point, stopped before its first pulse or without pulses, keeps nothing
// of itself: no sweep end (whose window would save it), its empty plot abandoned. Stop says
// nothing more; pulses that never came say so, and not that nothing was recorded when an
// earlier sweep of the run was.
TEST_F(Zel250ScanRunTest, ASweepWithoutPointIsAbandoned) {
  enum class Fault { Stop, NoPulses };
  struct Case {
    const char* what;
    std::int16_t repeats;
    int atSweep;
    Fault fault;
    std::vector<bool> sweepStops;
    std::vector<std::string> messages;
    Zel250RunEnd end;
  };
  const Case cases[] = {
      {"stopped before the first pulse", 1, 1, Fault::Stop, {}, {}, Zel250RunEnd::Ran},
      {"second of three stopped before its first pulse",
       3,
       2,
       Fault::Stop,
       {false},
       {},
       Zel250RunEnd::Ran},
      {"second of three without pulses",
       3,
       2,
       Fault::NoPulses,
       {false},
       {kLaterSweepNotStartedText},
       Zel250RunEnd::Ran},
  };
  for (const Case& c : cases) {
    setup.ScanRepeat[1] = c.repeats;
    messages.clear();
    sweepStops.clear();
    endings.clear();
    int abandoned = 0;
    const auto counter =
        QObject::connect(&run, &Zel250ScanRun::sweepAbandoned, &run, [&abandoned] { ++abandoned; });
    // The fault comes once the sweep's "meas " is on its way, before any block.
    const auto fault = QObject::connect(&run, &Zel250ScanRun::sweepStarting, &run, [&](int scan) {
      if (scan != c.atSweep) return;
      if (c.fault == Fault::Stop) {
        clock.callAfter(0, &run, [this] { run.stop(); });
      } else {
        clock.callAfter(0, &run, [this] { board.setSignal(2, sim::SimSignal::Constant(0.0)); });
      }
    });
    EXPECT_EQ(start(), c.end) << c.what;
    QObject::disconnect(counter);
    QObject::disconnect(fault);
    EXPECT_EQ(abandoned, 1) << c.what;
    EXPECT_EQ(sweepStops, c.sweepStops) << c.what;
    EXPECT_EQ(messages, c.messages) << c.what;
    EXPECT_TRUE(endedStopped) << c.what;
    EXPECT_EQ(sweep.PointsAssigned, 0) << c.what;
    expectIdleInstrumentAndBoard();
  }
}

// A board error during a sweep ends the run as Stop does.
TEST_F(Zel250ScanRunTest, ABoardErrorEndsTheSweep) {
  setup.LowerEnd[1] = 400;
  setup.UpperEnd[1] = 500;
  setup.Speed[1] = 1;
  QObject::connect(&run, &Zel250ScanRun::progress, &run, [this](std::int32_t b) {
    if (b >= 2) run.boardFailed();
  });
  EXPECT_EQ(start(), Zel250RunEnd::Ran);
  EXPECT_EQ(sweepStops, std::vector<bool>{true});
  EXPECT_TRUE(sent("stop "));
  expectIdleInstrumentAndBoard();
}

}  // namespace
}  // namespace spectra

namespace spectra {
namespace {

// The window closes while a set-up exchange is on the line, inside the driver's command: after
// the command that waits for its reply, nothing more goes out for the deleted run (but a stop),
// not even the rest of the command it was deleted in.
TEST_F(Zel250ScanRunTest, ARunDeletedInsideASetUpCommandSendsNothingMore) {
  const auto endsWith = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  // The command on the line when the window closes.
  for (const char* onTheLine : {" wlsx set", "crem load p", " wlsm set"}) {
    SCOPED_TRACE(onTheLine);
    QObject peer;
    auto* doomed = new Zel250ScanRun{data, sweep, setup, port, instruments.acquisitionRight()};
    doomed->setClock(&clock);
    zel.clearCommands();
    std::size_t sentAtDeletion = 0;
    std::function<void()> watch = [&] {
      if (!doomed) return;
      const std::vector<std::string> sent = zel.commands();
      if (!sent.empty() && endsWith(sent.back(), onTheLine)) {
        sentAtDeletion = sent.size();
        delete std::exchange(doomed, nullptr);
        return;
      }
      clock.callAfter(1, &peer, watch);
    };
    clock.callAfter(1, &peer, watch);
    Zel250RunRequest request;
    request.baseLineFound = true;
    const Zel250RunEnd how = doomed->start(request, board.analogInput());
    ASSERT_EQ(doomed, nullptr) << "the command never went";
    EXPECT_EQ(how, Zel250RunEnd::Gone);
    EXPECT_FALSE(instruments.right.held());
    clock.runFor(3000);
    const std::vector<std::string> sent = zel.commands();
    for (std::size_t i = sentAtDeletion; i < sent.size(); ++i)
      EXPECT_EQ(sent[i].rfind("stop", 0), 0u) << "sent for the deleted run: " << sent[i];
    EXPECT_FALSE(zel.scanning());
  }
}

}  // namespace
}  // namespace spectra

namespace spectra {
namespace {

// Stop while the instrument is set up: the command on the line when Stop comes ends with its
// exchange under way, and nothing more of the set-up goes out (nor "meas ", nor a "stop " for a
// sweep never started). The run ends as a stopped run that swept nothing: no plot asked for, the
// board stopped, the right free. The next Run sends its whole set-up again.
TEST_F(Zel250ScanRunTest, StopDuringTheSetUpSendsNothingMoreOfIt) {
  const auto endsWith = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  // The set-up a run sends: every command before "meas ".
  const auto setUpOf = [](std::vector<std::string> sent) {
    sent.erase(std::find(sent.begin(), sent.end(), "meas "), sent.end());
    return sent;
  };
  ASSERT_EQ(start(), Zel250RunEnd::Ran);
  const std::vector<std::string> whole = setUpOf(zel.commands());
  ASSERT_FALSE(whole.empty());

  struct Case {
    const char* name;
    const char* onTheLine;  // Stop while this command waits for its reply
    const char* after;      // or once this call of the run's instrument has returned
  };
  const Case cases[] = {
      {"the excitation slit's shutter", "0 shex set", nullptr},
      {"the excitation's target, before its go", " 3500 wlsx set", nullptr},
      {"the read before the emission's move", "crem load p", nullptr},
      {"the emission's go", "goem", nullptr},
      {"the first of the start's two ends", " 4400 emst set", nullptr},
      // Nothing of the set-up follows it: the run's turn is judged once it has returned.
      {"the last of the set-up, the end's second", " 4500 exed set", nullptr},
      {"the adaptor", nullptr, "adaptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QObject peer;
    TellingZel250 telling(port);
    Zel250ScanRun stopped{data, sweep, setup, telling, instruments.acquisitionRight()};
    stopped.setClock(&clock);
    int plans = 0, sweepsPrepared = 0;
    std::vector<std::pair<Zel250RunEnd, bool>> ends;
    QObject::connect(&stopped, &Zel250ScanRun::planReady, &peer, [&] { ++plans; });
    QObject::connect(&stopped, &Zel250ScanRun::sweepPrepared, &peer, [&] { ++sweepsPrepared; });
    QObject::connect(
        &stopped, &Zel250ScanRun::ended, &peer,
        [&](Zel250RunEnd how, bool wasStopped) { ends.emplace_back(how, wasStopped); });
    zel.clearCommands();
    std::size_t sentAtStop = 0;
    bool stopSent = false;
    const auto stopNow = [&] {
      sentAtStop = zel.commands().size();
      stopSent = true;
      stopped.stop();
    };
    telling.onCall = [&](const std::string& call) {
      if (c.after && call == c.after && !stopSent) stopNow();
    };
    std::function<void()> watch = [&] {
      if (stopSent) return;
      const std::vector<std::string> sent = zel.commands();
      if (!sent.empty() && endsWith(sent.back(), c.onTheLine)) return stopNow();
      clock.callAfter(1, &peer, watch);
    };
    if (c.onTheLine) clock.callAfter(1, &peer, watch);

    EXPECT_EQ(stopped.start({.baseLineFound = true}, board.analogInput()), Zel250RunEnd::Ran);
    ASSERT_TRUE(stopSent) << "Stop never came";
    clock.runFor(3000);
    const std::vector<std::string> sent = zel.commands();
    ASSERT_LE(sentAtStop, whole.size());
    EXPECT_EQ(sent, std::vector<std::string>(whole.begin(), whole.begin() + sentAtStop));
    EXPECT_EQ(plans, 0);
    EXPECT_EQ(sweepsPrepared, 0);
    EXPECT_EQ(ends, (std::vector<std::pair<Zel250RunEnd, bool>>{{Zel250RunEnd::Ran, true}}));
    EXPECT_EQ(data.RunRefused, 0);
    EXPECT_EQ(stopped.state(), State::Idle);
    EXPECT_FALSE(instruments.right.held());
    EXPECT_FALSE(zel.scanning());
    EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);

    // The next Run of the same run sets the instrument up whole and sweeps.
    zel.clearCommands();
    telling.onCall = nullptr;
    QObject::connect(&stopped, &Zel250ScanRun::sweepStarting, &peer,
                     [&](int, int) { targetSweep(stopped); });
    QObject::connect(&board.analogInput(), &platform::AnalogInput::acquiredData, &peer,
                     [&](const platform::VoltBlock& b) { (void)stopped.onData(b); });
    ends.clear();
    EXPECT_EQ(stopped.start({.baseLineFound = true}, board.analogInput()), Zel250RunEnd::Ran);
    EXPECT_EQ(setUpOf(zel.commands()), whole);
    EXPECT_EQ(ends, (std::vector<std::pair<Zel250RunEnd, bool>>{{Zel250RunEnd::Ran, false}}));
    EXPECT_EQ(sweepsPrepared, 1);
    expectIdleInstrumentAndBoard();
  }
}

}  // namespace
}  // namespace spectra

namespace spectra {
namespace {

// Two runs made over one instrument (a window's run made again over its port), the later one
// deleted before the first runs: the first still sends each exchange by its own road and moves
// under its own claim. Deleted inside a wavelength's target, it sends no go.
TEST_F(Zel250ScanRunTest, ARunOutlivingAnotherOverTheSameInstrumentKeepsItsRoadAndClaim) {
  SerialZel250 shared{instruments};
  auto* first = new Zel250ScanRun{data, sweep, setup, shared, instruments.acquisitionRight()};
  first->setClock(&clock);
  delete new Zel250ScanRun{data, sweep, setup, shared, instruments.acquisitionRight()};
  QObject peer;
  std::vector<std::string> said;
  QObject::connect(first, &Zel250ScanRun::message, &peer,
                   [&](const QString& t) { said.push_back(t.toStdString()); });
  fxtest::MsgBoxAnswerer boxes;
  zel.clearCommands();
  std::size_t sentAtDeletion = 0;
  std::function<void()> watch = [&] {
    if (!first) return;
    const std::vector<std::string> sent = zel.commands();
    if (!sent.empty() && sent.back().ends_with(" wlsx set")) {
      sentAtDeletion = sent.size();
      delete std::exchange(first, nullptr);
      return;
    }
    clock.callAfter(1, &peer, watch);
  };
  clock.callAfter(1, &peer, watch);
  Zel250RunRequest request;
  request.baseLineFound = true;
  const Zel250RunEnd how = first->start(request, board.analogInput());
  if (first) {
    std::string all;
    for (const std::string& x : zel.commands()) all += "[" + x + "] ";
    for (const std::string& t : boxes.texts()) all += "{box: " + t + "} ";
    ADD_FAILURE() << "never sent its target (" << int(how) << "): " << all;
    delete std::exchange(first, nullptr);
    return;
  }
  clock.runFor(3000);
  const std::vector<std::string> sent = zel.commands();
  for (std::size_t i = sentAtDeletion; i < sent.size(); ++i)
    EXPECT_EQ(sent[i].rfind("stop", 0), 0u) << "sent for the deleted run: " << sent[i];
}

}  // namespace
}  // namespace spectra

namespace spectra {
namespace {

// Another run made over the same instrument while a run sets it up (a second window opened over
// the port): the running run's later moves still go under its own claim and it sweeps whole.
TEST_F(Zel250ScanRunTest, ARunMadeOverTheInstrumentDuringAnothersSetUpTakesNothingOver) {
  QObject peer;
  fxtest::MsgBoxAnswerer boxes;
  std::unique_ptr<Zel250ScanRun> other;
  std::function<void()> watch = [&] {
    if (other) return;
    const std::vector<std::string> sent = zel.commands();
    if (!sent.empty() && sent.back().ends_with(" wlsx set")) {
      other =
          std::make_unique<Zel250ScanRun>(data, sweep, setup, port, instruments.acquisitionRight());
      return;
    }
    clock.callAfter(1, &peer, watch);
  };
  zel.clearCommands();
  clock.callAfter(1, &peer, watch);
  EXPECT_EQ(start(), Zel250RunEnd::Ran);
  ASSERT_TRUE(other) << "no move seen";
  EXPECT_EQ(endings, std::vector<Zel250RunEnd>{Zel250RunEnd::Ran});
  EXPECT_FALSE(endedStopped);
  EXPECT_EQ(sweeps.size(), 1u);
  EXPECT_EQ(data.RunRefused, 0);
  for (const std::string& m : messages) ADD_FAILURE() << "said: " << m;
  for (const std::string& t : boxes.texts()) ADD_FAILURE() << "box: " << t;
  clock.runFor(1000);
  expectIdleInstrumentAndBoard();
}

}  // namespace
}  // namespace spectra

namespace spectra {
namespace {

// Stop while a set-up move is on the line: Stop ends the run, not the grating's move. A move
// whose go was sent turns its grating to the target whatever comes after, and the record must say
// so; one stopped before its go leaves the grating, and the record, where they were. Either way
// the record ends where the instrument's gratings stand.
TEST_F(Zel250ScanRunTest, StopDuringASetUpMoveLeavesTheRecordWhereTheGratingsStand) {
  const auto endsWith = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  struct Case {
    const char* name;
    const char* onTheLine;  // Stop while this command waits for its reply
  };
  const Case cases[] = {
      {"the excitation's target, before its go", " 3500 wlsx set"},
      {"the excitation's go", "goex"},
      {"the read before the emission's move", "crem load p"},
      {"the emission's target, before its go", " 4400 wlsm set"},
      {"the emission's go", "goem"},
  };
  spectro::DriverRecord& found = instruments.spectrometers().findings();
  const auto standing = [this] {
    return std::array<float, 2>{zel.position(0) / 10.0f, zel.position(1) / 10.0f};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zel.setPosition(0, 3000);
    zel.setPosition(1, 6000);
    found.position().wavelengths() = standing();
    zel.clearCommands();
    QObject peer;
    bool stopped = false;
    std::function<void()> watch = [&] {
      const std::vector<std::string> sent = zel.commands();
      if (!sent.empty() && endsWith(sent.back(), c.onTheLine)) {
        stopped = true;
        run.stop();
        return;
      }
      clock.callAfter(1, &peer, watch);
    };
    clock.callAfter(1, &peer, watch);
    EXPECT_EQ(start(), Zel250RunEnd::Ran);
    ASSERT_TRUE(stopped) << "Stop never came";
    clock.runFor(3000);
    EXPECT_TRUE(sweeps.empty());
    EXPECT_EQ(found.position().wavelengths(), standing());
  }
}

}  // namespace
}  // namespace spectra
