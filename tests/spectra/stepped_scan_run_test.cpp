// The ZEL-450/ZEL-200 stepped scan without a window: a recording instrument whose scanning
// monochromator sets what the simulated board's signal input reads, the simulated board handed
// to the run (no board and no controller installed for the process) for the trigger and the
// points, and a scripted clock for the steps.

#include "spectra/stepped_scan_run.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board_services.h"
#include "core/installed_devices.h"
#include "core_app.h"
#include "daq/daq_state.h"
#include "msgbox_answerer.h"
#include "nothing_installed.h"
#include "platform/board.h"
#include "scripted_clock.h"
#include "sim/sim_board.h"
#include "sim/sim_signal.h"
#include "spectra/scan_grid.h"
#include "spectra/spectra_state.h"
#include "spectro/driver_wait.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectro_state.h"
#include "spectro/zel450_drive.h"

namespace spectra {
namespace {

using State = SteppedScanState;

// The sample's signal at a wavelength, volts.
double SampleAt(double nm) {
  return 0.5 + 2.0 * std::exp(-std::pow((nm - 401) / 2.0, 2));
}

class RecordingInstrument final : public SteppedInstrument {
 public:
  bool wavelengthAllowed(std::int32_t nm, std::int16_t m, std::int16_t, std::int16_t) override {
    if (onCall) onCall("range " + std::to_string(nm));
    return nm != refusedNm || m != refusedMonochromator;
  }
  bool moveMonochromator(std::int16_t m, float nm) override {
    calls.push_back("move " + std::to_string(m) + " " + std::to_string(nm).substr(0, 5));
    if (onCall) onCall(calls.back());
    if (calls.back() == failingMove) return false;
    drive.wavelengths()[static_cast<std::size_t>(m)] = nm;
    return true;
  }
  float wavelength(std::int16_t m) override { return drive.wavelength(m); }
  void openShutter() override { record("open shutter"); }
  void closeShutter() override { record("close shutter"); }
  void setDetectors(bool autoHv) override { record(autoHv ? "detectors auto HV" : "detectors"); }
  void setDetectorGain(std::int16_t code) override { record("gain " + std::to_string(code)); }
  bool readInput(std::int16_t, double& volts) override {
    volts = 0.25;
    return true;
  }

  // The program's drive (gCurrentWavelengths), as the run's window would be handed.
  spectro::MonochromatorPosition drive;
  std::string failingMove;  // the move whose drive fails
  std::int32_t refusedNm = -1;
  std::int16_t refusedMonochromator = 0;
  std::vector<std::string> calls;
  // Each call as it is made (a range check too): the drive's and the shutter's waits and the
  // range message let events run there.
  std::function<void(const std::string&)> onCall;

 private:
  void record(const std::string& call) {
    calls.push_back(call);
    if (onCall) onCall(call);
  }
};

// The way a run goes to reach a wait: a wavelength out of range, the high voltage regulated,
// Display All over repeated scans or over a series of fixed wavelengths, the right held by
// another acquisition, or a trigger awaited. `nth` is the wait's place among the calls of its
// name.
enum class RunPath { Plain, Refused, RegulatedHv, Repeats, Series, RightTaken, Trigger };
struct RunWait {
  RunWait(const char* at, RunPath path = RunPath::Plain, int nth = 1)
      : at(at), path(path), nth(nth) {}
  std::string label() const {
    static const char* const kPaths[] = {"",           " (refused)", " (regulated HV)",
                                         " (repeats)", " (series)",  " (right taken)",
                                         " (trigger)"};
    return at + (nth > 1 ? " #" + std::to_string(nth) : "") + kPaths[static_cast<int>(path)];
  }
  std::string at;
  RunPath path;
  int nth;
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
    case State::AcquiringPoints:
      return "state AcquiringPoints";
    default:
      return "state";
  }
}

class SteppedScanRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board.setManualClock(true);
    board.setNoiseEnabled(false);
    board.setAutoTriggerDelayMs(-1);
    savedSetup = setup;
    savedStep = spectro::gWavelengthStep;
    savedShutterMode = spectro::gZel450ShutterMode;
    savedOffsets = spectro::gCalibrationOffset;
    savedDurations = spectro::gAcquisitionDurations;
    savedWavelengths = spectro::gCurrentWavelengths;
    spectro::gWavelengthStep = 0.5f;
    spectro::gCalibrationOffset = {0, 0};
    spectro::gAcquisitionDurations[0] = 0.05f;
    spectro::gZel450ShutterMode = 1;
    setup.ScannigMonochromator = 1;
    setup.FixedMonochromator = 0;
    setup.Mode = 0;
    setup.LowerEnd[1] = 400;
    setup.UpperEnd[1] = 402;
    setup.ScanRepeat[1] = 1;
    setup.FixedWavelength[0] = 300;
    setup.FixedWavelengthNb[0] = 1;
    setup.FixedWavelengthStep[0] = 0;
    setup.AcquisitionDuration[1] = 0;
    setup.Reverse = 0;
    setup.RecordHV = 0;
    setup.Reference = 0;
    board.setSignal(0, sim::SimSignal::Custom(
                           [](double) { return SampleAt(spectro::gCurrentWavelengths[1]); }));
    board.setSignal(1, sim::SimSignal::Constant(1.0));
    run.setClock(&clock);
    QObject::connect(&board.analogInput(), &platform::AnalogInput::acquiredData, &run,
                     [this](const platform::VoltBlock& b) {
                       if (!run.onData(b)) board.analogInput().stop();
                     });
    QObject::connect(&run, &SteppedScanRun::stateChanged, &run, [this](State s) {
      states.push_back(s);
      busy.push_back(right.held());
      if (onState) onState(s);
    });
    QObject::connect(&run, &SteppedScanRun::refused, &run,
                     [this](SteppedScanRefusal why) { refusals.push_back(why); });
    // The window's part: the first plot, and a new one for each scan in Display All.
    QObject::connect(&run, &SteppedScanRun::planReady, &run, [this] {
      if (!openPlot()) run.refuse();
    });
    QObject::connect(&run, &SteppedScanRun::plotWanted, &run, [this] { openPlot(); });
    QObject::connect(&run, &SteppedScanRun::scanStarting, &run, [this](int scan, int total) {
      scans.push_back(std::to_string(scan) + "/" + std::to_string(total));
    });
    QObject::connect(&run, &SteppedScanRun::pointStored, &run,
                     [this](std::int32_t, double, int) { ++points; });
    QObject::connect(&run, &SteppedScanRun::lastScanEnded, &run,
                     [this](bool filled) { tailFilled = filled; });
    QObject::connect(&run, &SteppedScanRun::closing, &run, [this](bool report) {
      closings.push_back(report);
      busyAtClosing = right.held();
    });
    QObject::connect(&run, &SteppedScanRun::ended, &run, [this] {
      ++endings;
      if (run.active()) ++endedWhileRunning;
    });
  }
  void TearDown() override {
    setup = savedSetup;
    spectro::gWavelengthStep = savedStep;
    spectro::gZel450ShutterMode = savedShutterMode;
    spectro::gCalibrationOffset = savedOffsets;
    spectro::gAcquisitionDurations = savedDurations;
    spectro::gCurrentWavelengths = savedWavelengths;
  }

  bool openPlot() {
    ScanPlotRequest r;
    r.StartWavelength = data.StartWavelength;
    r.TracesPerPoint = data.TracesPerPoint;
    ScanPlotSlots out;
    return AddScanSlots(plots, r, out, {});
  }
  // Sets the run on the path (the fixture's set-up is the plain one); the request to start
  // with. `other` holds the right where another acquisition has it.
  SteppedScanRequest follow(RunPath path, daq::AcquisitionHold& other) {
    SteppedScanRequest request;
    switch (path) {
      case RunPath::Plain:
        break;
      case RunPath::Refused:
        instrument.refusedNm = 402;
        instrument.refusedMonochromator = 1;
        break;
      case RunPath::RegulatedHv:
        setup.Mode = 3;
        break;
      case RunPath::Repeats:
        request.displayAll = true;
        setup.ScanRepeat[1] = 2;
        break;
      case RunPath::Series:
        request.displayAll = true;
        setup.FixedWavelengthNb[0] = 2;
        setup.FixedWavelengthStep[0] = 10;
        break;
      case RunPath::RightTaken:
        other = right.take();
        break;
      case RunPath::Trigger:
        request.trigger = true;
        break;
    }
    return request;
  }
  // Back on the plain path.
  void unfollow(const spectro::ScanSetup& plain, daq::AcquisitionHold& other) {
    setup = plain;
    instrument.refusedNm = -1;
    other.release();
  }
  bool start(SteppedScanRequest request = {}) { return run.start(request, board.analogInput()); }
  // Lets the steps run, the board's clock following the scripted one (and an armed trigger
  // wait triggered when `trigger`), until the run has ended.
  bool drive(bool trigger = true) {
    for (int i = 0; i < 2000 && run.active(); ++i) {
      if (eachStep) eachStep();
      const auto s = board.analogInput().state();
      if (s == platform::AnalogInput::State::Running) {
        board.advance(0.05);
      } else if (s == platform::AnalogInput::State::Armed && trigger) {
        board.trigger();
        board.advance(0.001);
      } else {
        clock.runFor(10);
      }
    }
    return !run.active();
  }
  const data::DataSet& scan(int legend = 1) const {
    return plots.Slot[static_cast<std::size_t>(plots.SlotOrder[static_cast<std::size_t>(legend)])];
  }
  double y(int i, int legend = 1) const { return scan(legend).Y[static_cast<std::size_t>(i)]; }
  // The excitation monochromator scans 400 to 402 nm once, the emission one stands at 300 nm:
  // the excitation's moves go through the board's mover, whose step lines are outputs, as the
  // board's set-up makes them.
  void scanTheExcitationOnTheBoard() {
    setup.ScannigMonochromator = 0;
    setup.FixedMonochromator = 1;
    setup.LowerEnd[0] = 400;
    setup.UpperEnd[0] = 402;
    setup.ScanRepeat[0] = 1;
    setup.AcquisitionDuration[0] = 0;
    setup.FixedWavelength[1] = 300;
    setup.FixedWavelengthNb[1] = 1;
    setup.FixedWavelengthStep[1] = 0;
    ASSERT_GE(board.digitalIO().setLineDirections(0, 87), 0);
  }
  // The fixture's run outlives an instrument a test hands it: it is handed its own back at the end.
  struct HandBack {
    SteppedScanRun& run;
    SteppedInstrument& instrument;
    ~HandBack() { run.setInstrument(instrument); }
  };
  bool called(const std::string& call) const {
    return std::find(instrument.calls.begin(), instrument.calls.end(), call) !=
           instrument.calls.end();
  }

  fxtest::ScopedCoreApp app;
  fxtest::ScriptedClock clock;
  fxtest::NothingInstalled nothingInstalled;
  sim::SimBoard board;
  spectro::ScanSetup& setup = spectro::gScanSettings;
  spectro::ScanSetup savedSetup;
  float savedStep = 1;
  std::int16_t savedShutterMode = 0;
  decltype(spectro::gCalibrationOffset) savedOffsets{};
  decltype(spectro::gAcquisitionDurations) savedDurations{};
  decltype(spectro::gCurrentWavelengths) savedWavelengths{};
  SpectraData data;
  data::PlotSet plots;
  RecordingInstrument instrument;
  daq::AcquisitionRight right;
  SteppedScanRun run{data, plots, setup, instrument, right};
  std::function<void(State)> onState;
  std::function<void()> eachStep;  // before each step of drive()
  std::vector<State> states;
  std::vector<bool> busy;  // the acquisition was busy at each state
  std::vector<SteppedScanRefusal> refusals;
  std::vector<std::string> scans;
  std::vector<bool> closings;
  bool busyAtClosing = false;
  int points = 0;
  int endings = 0;
  int endedWhileRunning = 0;  // ends told while a run was running
  bool tailFilled = false;
};

// The right is free in the closing handler (its box lets events run): another run that starts
// there (takes the right, opens the shutter for its measurement) does not have the shutter
// closed under it by the scan that ends.
TEST_F(SteppedScanRunTest, AnotherRunStartedInTheClosingHandlerKeepsItsShutter) {
  daq::AcquisitionHold other;
  QObject::connect(&run, &SteppedScanRun::closing, &run, [&](bool) {
    if (other.take(right)) instrument.calls.push_back("OTHER RUN opens shutter");
  });
  ASSERT_TRUE(start());
  ASSERT_TRUE(drive());
  ASSERT_TRUE(other);
  const auto at = std::find(instrument.calls.begin(), instrument.calls.end(),
                            std::string("OTHER RUN opens shutter"));
  ASSERT_NE(at, instrument.calls.end());
  EXPECT_EQ(std::find(at, instrument.calls.end(), std::string("close shutter")),
            instrument.calls.end())
      << "the ended scan closed the shutter after another run took the right and opened it";
  other.release();
}

// A scan moves the fixed monochromator, then the scanning one to its start (the upper end when
// reversed) with the shutter opened, and stores one averaged board event per point, walking the
// grid in its direction; the run ends with the detectors' regulation off, the shutter closed and
// the board stopped. The acquisition is busy from the start until the run closes.
TEST_F(SteppedScanRunTest, AScanStoresOnePointPerGridWavelengthInEitherDirection) {
  for (const std::int16_t reverse : {std::int16_t{0}, std::int16_t{-1}}) {
    SCOPED_TRACE(reverse);
    plots = {};
    states.clear();
    busy.clear();
    instrument.calls.clear();
    setup.Reverse = reverse;
    ASSERT_TRUE(start());
    ASSERT_TRUE(drive());
    EXPECT_EQ(states, (std::vector<State>{State::SettingUp, State::MovingFixed, State::StartingScan,
                                          State::Settling, State::StartingPoints,
                                          State::AcquiringPoints, State::EndingScan, State::Idle}));
    EXPECT_EQ(busy, (std::vector<bool>{true, true, true, true, true, true, true, false}));
    ASSERT_EQ(scan().PointCount, 5);  // 400..402 nm at 0.5 nm
    for (int i = 1; i <= 5; ++i) {
      EXPECT_NEAR(y(i), SampleAt(399.5 + 0.5 * i), 1e-6) << i;
    }
    ASSERT_GE(instrument.calls.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(instrument.calls.begin(), instrument.calls.begin() + 6),
              (std::vector<std::string>{"detectors", "gain 7", "move 0 300.0",
                                        reverse ? "move 1 402.0" : "move 1 400.0", "open shutter",
                                        reverse ? "move 1 401.5" : "move 1 400.5"}));
    EXPECT_EQ(std::vector<std::string>(instrument.calls.end() - 2, instrument.calls.end()),
              (std::vector<std::string>{"detectors", "close shutter"}));
    EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
    EXPECT_EQ(data.TotalScans, 1);
    EXPECT_FALSE(tailFilled);
  }
  EXPECT_EQ(closings, (std::vector<bool>{true, true}));
  EXPECT_EQ(endings, 2);
}

// The board reads its inputs as the installation handed with the request asks: in mode 2 with
// the ZEL-450, 1 with the ZEL-200/M. The profile, which says the other, is not what decides.
TEST_F(SteppedScanRunTest, TheInputModeFollowsTheInstallationOfTheRequest) {
  for (const bool zel450 : {true, false}) {
    SCOPED_TRACE(zel450);
    plots = {};
    core::SetInstalledDevices(zel450 ? core::kZel200Device : core::kZel450Device);
    SteppedScanRequest request;
    request.installed.zel450 = zel450;
    request.installed.zel200 = !zel450;
    ASSERT_TRUE(start(request));
    ASSERT_TRUE(drive());
    const std::vector<platform::InputChannelSpec>& channels = board.analogInput().channels();
    ASSERT_FALSE(channels.empty());
    for (const auto& spec : channels) EXPECT_EQ(spec.inputMode, zel450 ? 2 : 1) << spec.channels;
  }
}

// With a trigger the board is armed on the trigger line after the settling; its event only ends
// the wait and the points follow.
TEST_F(SteppedScanRunTest, TheTriggerEventEndsTheWaitAndThePointsFollow) {
  SteppedScanRequest request;
  request.trigger = true;
  bool armed = false;
  onState = [&](State s) {
    if (s == State::WaitingForTrigger) {
      armed = board.analogInput().state() == platform::AnalogInput::State::Armed;
    }
  };
  ASSERT_TRUE(start(request));
  ASSERT_TRUE(drive());
  EXPECT_EQ(states,
            (std::vector<State>{State::SettingUp, State::MovingFixed, State::StartingScan,
                                State::Settling, State::WaitingForTrigger, State::StartingPoints,
                                State::AcquiringPoints, State::EndingScan, State::Idle}));
  EXPECT_TRUE(armed);
  EXPECT_EQ(points, 5);
  EXPECT_NEAR(y(5), SampleAt(402), 1e-6);
}

// Stop in each state of a run of two repeats with a trigger: the run ends at the next point it
// can, keeps what it stored, starts no other scan (nor the first, stopped before it started),
// waits for no trigger after the stop and leaves the shutter closed and the board stopped.
TEST_F(SteppedScanRunTest, StopInEachStateEndsTheRunKeepingWhatItStored) {
  struct Case {
    State at;
    int points;   // points stored
    bool filled;  // the rest of the plot repeats the last point
    std::vector<std::string> scans;
  };
  const std::vector<std::string> first{"1/2"};
  const Case cases[] = {
      {State::MovingFixed, 0, false, {}},       {State::StartingScan, 0, false, {}},
      {State::Settling, 0, false, first},       {State::WaitingForTrigger, 0, false, first},
      {State::StartingPoints, 0, false, first}, {State::AcquiringPoints, 1, true, first},
      {State::EndingScan, 5, true, first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.at));
    plots = {};
    points = 0;
    scans.clear();
    states.clear();
    instrument.calls.clear();
    tailFilled = false;
    setup.ScanRepeat[1] = 2;
    SteppedScanRequest request;
    request.trigger = true;
    bool stopped = false;
    onState = [&](State s) {
      if (s == c.at && !stopped) {
        stopped = true;
        run.stop();
      }
    };
    ASSERT_TRUE(start(request));
    ASSERT_TRUE(drive());
    EXPECT_TRUE(stopped);
    const bool waited =
        std::find(states.begin(), states.end(), State::WaitingForTrigger) != states.end();
    EXPECT_EQ(waited, c.at >= State::WaitingForTrigger);
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(scans, c.scans);
    EXPECT_EQ(tailFilled, c.filled);
    if (c.points > 0) {
      for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(y(i), c.points == 1 ? y(1) : SampleAt(399.5 + 0.5 * i));
    }
    EXPECT_EQ(states.back(), State::Idle);
    EXPECT_FALSE(right.held());
    EXPECT_EQ(instrument.calls.back(), "close shutter");
    EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
    onState = nullptr;
  }
}

// Stop inside a call of a scan's start (the fixed monochromator's move, the scanning one's to the
// scan's first wavelength, the shutter's opening, for the first scan or a repeat): nothing more
// of that start is moved or opened, and the run ends there as at any Stop: detectors' regulation
// off, shutter closed, right free, no point taken. The next Run starts whole.
TEST_F(SteppedScanRunTest, StopDuringAScanStartMovesAndOpensNothingMore) {
  struct Case {
    const char* call;  // the call inside which Stop comes
    int occurrence;    // its first or second time (the repeat's start)
    std::vector<std::string> scans;
    int points;
  };
  const Case cases[] = {
      {"move 0 300.0", 1, {}, 0},
      {"move 1 400.0", 1, {"1/2"}, 0},
      {"open shutter", 1, {"1/2"}, 0},
      {"move 1 400.0", 2, {"1/2", "2/2"}, 5},
      {"open shutter", 2, {"1/2", "2/2"}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " #" + std::to_string(c.occurrence));
    plots = {};
    points = 0;
    scans.clear();
    closings.clear();
    states.clear();
    instrument.calls.clear();
    setup.ScanRepeat[1] = 2;
    int seen = 0;
    instrument.onCall = [&](const std::string& call) {
      if (call == c.call && ++seen == c.occurrence) run.stop();
    };
    ASSERT_TRUE(start());
    ASSERT_TRUE(drive());
    instrument.onCall = nullptr;
    ASSERT_EQ(seen, c.occurrence) << "the call never came";
    const auto at = std::find(instrument.calls.rbegin(), instrument.calls.rend(), c.call);
    EXPECT_EQ(std::vector<std::string>(at.base(), instrument.calls.end()),
              (std::vector<std::string>{"detectors", "close shutter"}));
    EXPECT_EQ(scans, c.scans);
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(std::count(states.begin(), states.end(), State::Settling), c.occurrence - 1);
    EXPECT_EQ(closings, std::vector<bool>{true});
    EXPECT_FALSE(right.held());
    EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  }
  // The next Run goes through every scan.
  plots = {};
  points = 0;
  scans.clear();
  ASSERT_TRUE(start());
  ASSERT_TRUE(drive());
  EXPECT_EQ(scans, (std::vector<std::string>{"1/2", "2/2"}));
  EXPECT_EQ(points, 10);
}

// A board error while the scan waits for its points ends the scan with what it stored (the
// failed board sends no more event); during the trigger wait it ends the run at once.
TEST_F(SteppedScanRunTest, ABoardErrorEndsTheRunWithoutAnotherEvent) {
  // Two points stored, then the error while the board is armed for the third.
  bool failed = false;
  eachStep = [&] {
    if (points == 2 && !failed) {
      failed = true;
      board.analogInput().stop();
      run.boardFailed();
    }
  };
  ASSERT_TRUE(start());
  ASSERT_TRUE(drive());
  EXPECT_EQ(points, 2);
  EXPECT_TRUE(tailFilled);
  EXPECT_NEAR(y(2), SampleAt(400.5), 1e-6);
  EXPECT_EQ(y(5), y(2));
  EXPECT_EQ(closings, std::vector<bool>{true});

  eachStep = nullptr;
  SteppedScanRequest request;
  request.trigger = true;
  onState = [&](State s) {
    if (s == State::WaitingForTrigger) run.boardFailed();
  };
  plots = {};
  points = 0;
  ASSERT_TRUE(start(request));
  ASSERT_TRUE(drive(false));
  EXPECT_EQ(points, 0);
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
}

// A monochromator whose drive fails (it has shown why) stops the run: no other move is tried,
// and the points stored so far stay, the rest repeating the last one.
TEST_F(SteppedScanRunTest, AFailedMonochromatorMoveStopsTheRun) {
  struct Case {
    const char* failingMove;
    std::vector<std::string> scans;
    int points;
  };
  const Case cases[] = {
      {"move 0 300.0", {}, 0},       // the fixed monochromator
      {"move 1 400.0", {"1/1"}, 0},  // the scanning one to its start
      {"move 1 401.0", {"1/1"}, 2},  // to the third point
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingMove);
    plots = {};
    points = 0;
    scans.clear();
    closings.clear();
    instrument = RecordingInstrument{};
    instrument.failingMove = c.failingMove;
    ASSERT_TRUE(start());
    ASSERT_TRUE(drive());
    EXPECT_EQ(scans, c.scans);
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(instrument.calls.end() - std::find(instrument.calls.begin(), instrument.calls.end(),
                                                 std::string(c.failingMove)),
              3);  // then only the detectors and the shutter
    if (c.points > 0) {
      EXPECT_NEAR(y(2), SampleAt(400.5), 1e-6);
      EXPECT_EQ(y(5), y(2));
    }
    EXPECT_EQ(closings, std::vector<bool>{true});
    EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  }
}

// Every refusal before the steps: why, whether the run counts as refused, whether the end of the
// run is reported, and nothing moved or armed.
TEST_F(SteppedScanRunTest, RefusalsMoveNothing) {
  struct Case {
    const char* what;
    std::function<void(SteppedScanRequest&)> arrange;
    std::vector<SteppedScanRefusal> why;
    std::int16_t runRefused;
    bool report;
  };
  using R = SteppedScanRefusal;
  const Case cases[] = {
      {"upper end out of range",
       [&](SteppedScanRequest&) {
         instrument.refusedNm = 402;
         instrument.refusedMonochromator = 1;
       },
       {R::WavelengthOutOfRange},
       -1,
       true},
      {"last fixed wavelength of a series out of range",
       [&](SteppedScanRequest&) {
         setup.FixedWavelengthNb[0] = 3;
         setup.FixedWavelengthStep[0] = 10;
         instrument.refusedNm = 320;
       },
       {R::WavelengthOutOfRange},
       -1,
       true},
      {"HV trace in Display All",
       [&](SteppedScanRequest& r) {
         r.displayAll = true;
         setup.RecordHV = -1;
       },
       {R::HvWithDisplayAll},
       0,
       false},
      {"3 repeats with 8 plots in Display All",
       [&](SteppedScanRequest& r) {
         r.displayAll = true;
         setup.ScanRepeat[1] = 3;
         for (int i = 0; i < 8; ++i) openPlot();
       },
       {R::TooManyRepeats},
       -1,
       false},
      {"transmittance without a base line",
       [&](SteppedScanRequest&) { setup.Mode = 1; },
       {R::BadBaseLine},
       -1,
       true},
      {"blank subtracted without a blank",
       [&](SteppedScanRequest& r) { r.subtractBlank = true; },
       {R::BadBlank},
       -1,
       false},
      {"a series of 4 with 2 repeats and 3 plots",
       [&](SteppedScanRequest&) {
         setup.FixedWavelengthNb[0] = 4;
         setup.FixedWavelengthStep[0] = 5;
         setup.ScanRepeat[1] = 2;
         for (int i = 0; i < 3; ++i) openPlot();
       },
       {R::TooManyForTheSeries},
       -1,
       true},
      {"the first plot cannot be opened",
       [&](SteppedScanRequest&) {
         for (int i = 0; i < data::kMaxSlots; ++i) openPlot();
       },
       {},
       -1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const spectro::ScanSetup before = setup;
    plots = {};
    refusals.clear();
    closings.clear();
    instrument = RecordingInstrument{};
    SteppedScanRequest request;
    c.arrange(request);
    EXPECT_FALSE(start(request));
    EXPECT_FALSE(run.active());
    EXPECT_EQ(refusals, c.why);
    EXPECT_EQ(data.RunRefused, c.runRefused);
    EXPECT_EQ(closings, std::vector<bool>{c.report});
    EXPECT_FALSE(busyAtClosing);
    EXPECT_FALSE(right.held());
    for (const std::string& call : instrument.calls) {
      EXPECT_EQ(call.rfind("move", 0), std::string::npos) << call;
    }
    EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
    EXPECT_FALSE(clock.runUntil([this] { return run.active(); }, 2000));
    setup = before;
  }
}

// A series of two fixed wavelengths with two repeats runs in Display All whatever was asked: each
// scan but the first gets a new plot, the fixed monochromator moves to each wavelength and the
// repeat counter starts again at each.
TEST_F(SteppedScanRunTest, ASeriesOfFixedWavelengthsGivesEachScanItsPlot) {
  setup.FixedWavelengthNb[0] = 2;
  setup.FixedWavelengthStep[0] = 10;
  setup.ScanRepeat[1] = 2;
  int wanted = 0;
  QObject::connect(&run, &SteppedScanRun::plotWanted, &run, [&] { ++wanted; });
  ASSERT_TRUE(start());
  ASSERT_TRUE(drive());
  EXPECT_EQ(wanted, 3);
  EXPECT_EQ(plots.PlotCount, 4);
  EXPECT_EQ(scans, (std::vector<std::string>{"1/2", "2/2", "1/2", "2/2"}));
  EXPECT_TRUE(called("move 0 300.0"));
  EXPECT_TRUE(called("move 0 310.0"));
  for (int legend = 1; legend <= 4; ++legend) {
    EXPECT_NEAR(y(3, legend), SampleAt(401), 1e-6) << legend;
  }
}

// An event that no step waits for is not taken, and a saturated input is remembered for the end
// of the run.
TEST_F(SteppedScanRunTest, EventsOutsideThePointsAreNotTakenAndSaturationIsSeen) {
  daq::AcquiredBlock block(3, 5);
  EXPECT_FALSE(run.onData(block));
  board.setSignal(0, sim::SimSignal::Constant(10.0));
  ASSERT_TRUE(start());
  EXPECT_FALSE(run.onData(block));  // the run is still before its points
  ASSERT_TRUE(drive());
  EXPECT_NE(data.SaturationSeen, 0);
  EXPECT_FALSE(run.onData(block));
}

// The calls of a run that let events run: the range checks, the detectors' settings, each move
// and the shutter, and the handlers of its signals; a wait only some runs reach, on its path.
const RunWait kRunWaits[] = {
    "range 402",
    "range 300",
    "detectors",
    "gain 7",
    "planReady",
    "move 0 300.0",
    "scanStarting",
    "move 1 400.0",
    "open shutter",
    "scanReady",
    "move 1 400.5",
    "pointStored",
    "pointTaken",
    "scanEnded",
    "lastScanEnded",
    "closing",
    "close shutter",
    {"detectors", RunPath::Plain, 2},  // the end's
    {"refused", RunPath::Refused},
    {"detectors auto HV", RunPath::RegulatedHv, 2},  // before each point
    {"plotWanted", RunPath::Repeats},
    {"plotWanted", RunPath::Series},
    {"closing", RunPath::RightTaken},
    "state SettingUp",
    "state AcquiringPoints",
    "state Idle",
    "ended",
    {"state WaitingForTrigger", RunPath::Trigger},
};

// A run deleted (its window closed) in any of its waits returns without touching itself again
// and gives the right back.
TEST_F(SteppedScanRunTest, ARunDeletedInAnyOfItsWaitsIsNotTouchedAgain) {
  const spectro::ScanSetup plain = setup;
  for (const RunWait& w : kRunWaits) {
    SCOPED_TRACE(w.label());
    plots = {};
    instrument.calls.clear();
    QObject peer;
    daq::AcquisitionHold other;
    const SteppedScanRequest request = follow(w.path, other);
    auto* doomed = new SteppedScanRun{data, plots, setup, instrument, right};
    doomed->setClock(&clock);
    bool gone = false;
    int seen = 0;
    const auto closeAt = [&](const std::string& where) {
      if (where != w.at || ++seen != w.nth || !doomed) return;
      delete std::exchange(doomed, nullptr);
      gone = true;
    };
    instrument.onCall = closeAt;
    QObject::connect(&board.analogInput(), &platform::AnalogInput::acquiredData, &peer,
                     [&](const platform::VoltBlock& b) {
                       if (doomed && !doomed->onData(b)) board.analogInput().stop();
                     });
    QObject::connect(doomed, &SteppedScanRun::planReady, &peer, [&] {
      openPlot();
      closeAt("planReady");
    });
    QObject::connect(doomed, &SteppedScanRun::scanStarting, &peer,
                     [&](int, int) { closeAt("scanStarting"); });
    QObject::connect(doomed, &SteppedScanRun::scanReady, &peer,
                     [&](std::int32_t) { closeAt("scanReady"); });
    QObject::connect(doomed, &SteppedScanRun::pointStored, &peer,
                     [&](std::int32_t, double, int) { closeAt("pointStored"); });
    QObject::connect(doomed, &SteppedScanRun::pointTaken, &peer, [&] { closeAt("pointTaken"); });
    QObject::connect(doomed, &SteppedScanRun::scanEnded, &peer, [&] { closeAt("scanEnded"); });
    QObject::connect(doomed, &SteppedScanRun::lastScanEnded, &peer,
                     [&](bool) { closeAt("lastScanEnded"); });
    QObject::connect(doomed, &SteppedScanRun::closing, &peer, [&](bool) { closeAt("closing"); });
    QObject::connect(doomed, &SteppedScanRun::refused, &peer,
                     [&](SteppedScanRefusal) { closeAt("refused"); });
    QObject::connect(doomed, &SteppedScanRun::plotWanted, &peer, [&] {
      openPlot();
      closeAt("plotWanted");
    });
    QObject::connect(doomed, &SteppedScanRun::stateChanged, &peer,
                     [&](State s) { closeAt(StateCall(s)); });
    QObject::connect(doomed, &SteppedScanRun::ended, &peer, [&] { closeAt("ended"); });
    doomed->start(request, board.analogInput());
    for (int i = 0; i < 2000 && doomed && doomed->active(); ++i) {
      if (board.analogInput().state() == platform::AnalogInput::State::Running) {
        board.advance(0.05);
      } else {
        clock.runFor(10);
      }
    }
    EXPECT_TRUE(gone);
    unfollow(plain, other);
    EXPECT_FALSE(right.held());
    // The window's own close stops the board; what follows runs on.
    board.analogInput().stop();
    clock.runFor(2000);
    instrument.onCall = nullptr;
    delete doomed;
  }
}

// Stop, alone or followed at once by Run, in any of the run's waits and in the handler of each of
// its signals. A run that a Stop has not ended yet refuses the Run and ends at its next step, once,
// starting no scan after the Stop (a Stop in the start's own waits is the start's to clear, and
// the run then scans whole); a Run taken is its own: it scans its five points and is the only run
// to end after it, since the stopped one has ended or says nothing more. No end is told while a
// run runs. Either way the board ends stopped, the shutter closed and the right free, and a Run
// then scans whole.
TEST_F(SteppedScanRunTest, StopAndStopThenRunInAnyOfItsWaitsLeaveTheNewRunItsOwn) {
  const spectro::ScanSetup plain = setup;
  for (const RunWait& w : kRunWaits) {
    for (const bool thenRun : {false, true}) {
      // A start refused for the right has no turn a Stop could end: its Run is refused again.
      if (thenRun && w.path == RunPath::RightTaken) continue;
      SCOPED_TRACE(w.label() + (thenRun ? ": Stop then Run" : ": Stop"));
      plots = {};
      points = 0;
      endedWhileRunning = 0;
      scans.clear();
      instrument.calls.clear();
      daq::AcquisitionHold other;
      const SteppedScanRequest request = follow(w.path, other);
      bool pressed = false, again = false;
      int endingsAtPress = 0, pointsAtPress = 0, seen = 0;
      std::size_t scansAtPress = 0;
      State stateAtPress = State::Idle;
      const auto pressAt = [&](const std::string& where) {
        if (where != w.at || ++seen != w.nth || std::exchange(pressed, true)) return;
        endingsAtPress = endings;
        scansAtPress = scans.size();
        stateAtPress = run.state();
        run.stop();
        if (thenRun) again = start();
        pointsAtPress = points;
      };
      instrument.onCall = pressAt;
      QObject peer;
      QObject::connect(&run, &SteppedScanRun::planReady, &peer, [&] { pressAt("planReady"); });
      QObject::connect(&run, &SteppedScanRun::scanStarting, &peer,
                       [&](int, int) { pressAt("scanStarting"); });
      QObject::connect(&run, &SteppedScanRun::scanReady, &peer,
                       [&](std::int32_t) { pressAt("scanReady"); });
      QObject::connect(&run, &SteppedScanRun::pointStored, &peer,
                       [&](std::int32_t, double, int) { pressAt("pointStored"); });
      QObject::connect(&run, &SteppedScanRun::pointTaken, &peer, [&] { pressAt("pointTaken"); });
      QObject::connect(&run, &SteppedScanRun::scanEnded, &peer, [&] { pressAt("scanEnded"); });
      QObject::connect(&run, &SteppedScanRun::lastScanEnded, &peer,
                       [&](bool) { pressAt("lastScanEnded"); });
      QObject::connect(&run, &SteppedScanRun::closing, &peer, [&](bool) { pressAt("closing"); });
      QObject::connect(&run, &SteppedScanRun::refused, &peer,
                       [&](SteppedScanRefusal) { pressAt("refused"); });
      QObject::connect(&run, &SteppedScanRun::plotWanted, &peer, [&] { pressAt("plotWanted"); });
      QObject::connect(&run, &SteppedScanRun::stateChanged, &peer,
                       [&](State s) { pressAt(StateCall(s)); });
      QObject::connect(&run, &SteppedScanRun::ended, &peer, [&] { pressAt("ended"); });
      const bool first = start(request);
      if (pressed && !first) {
        // Refused in its checks: the run never started.
      } else {
        ASSERT_TRUE(drive());
      }
      instrument.onCall = nullptr;
      unfollow(plain, other);
      ASSERT_TRUE(pressed);
      if (again) {
        EXPECT_EQ(points - pointsAtPress, 5) << "the new run did not scan its own points";
        EXPECT_EQ(endings, endingsAtPress + 1) << "not the new run alone ended after the Run";
      } else {
        EXPECT_EQ(endings, endingsAtPress + (w.at == "ended" ? 0 : 1))
            << "the stopped run does not end once";
        if (stateAtPress != State::SettingUp) {
          EXPECT_EQ(scans.size(), scansAtPress) << "a scan started after the Stop";
        }
      }
      EXPECT_EQ(endedWhileRunning, 0) << "an end told while a run runs";
      EXPECT_FALSE(run.active());
      EXPECT_FALSE(right.held());
      if (w.path == RunPath::RightTaken) {
        EXPECT_TRUE(instrument.calls.empty()) << "a start refused for the right touched something";
      } else {
        ASSERT_FALSE(instrument.calls.empty());
        EXPECT_EQ(instrument.calls.back(), "close shutter");
      }
      EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
      // A Run now scans whole.
      plots = {};
      points = 0;
      ASSERT_TRUE(start());
      ASSERT_TRUE(drive());
      EXPECT_EQ(points, 5);
    }
  }
}

// A run deleted while it measures (armed on its trigger, or acquiring a point) stops the board,
// closes the shutter it opened (the fixture's shutter mode closes it after each scan) and gives
// the right back: no step of it runs any more, and the next run takes the right.
TEST_F(SteppedScanRunTest, ARunDeletedWhileItMeasuresStopsTheBoardAndGivesTheRightBack) {
  using Board = platform::AnalogInput::State;
  struct Case {
    const char* what;
    bool trigger;
    State at;
    Board measuring;
  };
  const Case cases[] = {
      {"waiting for its trigger", true, State::WaitingForTrigger, Board::Armed},
      {"acquiring a point", false, State::AcquiringPoints, Board::Running},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plots = {};
    QObject peer;
    auto* doomed = new SteppedScanRun{data, plots, setup, instrument, right};
    doomed->setClock(&clock);
    QObject::connect(doomed, &SteppedScanRun::planReady, &peer, [&] { openPlot(); });
    SteppedScanRequest request;
    request.trigger = c.trigger;
    ASSERT_TRUE(doomed->start(request, board.analogInput()));
    for (int i = 0;
         i < 200 && (doomed->state() != c.at || board.analogInput().state() != c.measuring); ++i) {
      clock.runFor(10);
    }
    ASSERT_EQ(doomed->state(), c.at);
    ASSERT_EQ(board.analogInput().state(), c.measuring);
    instrument.calls.clear();
    delete doomed;
    EXPECT_EQ(board.analogInput().state(), Board::Idle);
    EXPECT_FALSE(right.held());
    EXPECT_EQ(instrument.calls, std::vector<std::string>{"close shutter"});
    instrument.calls.clear();
    clock.runFor(2000);
    EXPECT_TRUE(instrument.calls.empty());
    EXPECT_EQ(board.analogInput().state(), Board::Idle);

    plots = {};
    ASSERT_TRUE(start());
    EXPECT_TRUE(right.held());
    run.stop();
    EXPECT_TRUE(drive());
    EXPECT_FALSE(right.held());
  }
}

// Another run over the instrument on the board (the spectra window's run made again): made
// before the run starts, made while it moves, or deleted while it moves, it takes none of the
// running run's moves over. The run moves under its own claim and walks its whole grid, and no
// move is refused as if another acquisition had the monochromators.
TEST_F(SteppedScanRunTest, AnotherRunOverTheInstrumentTakesNoMoveOfTheRunningOne) {
  enum class Other { MadeBefore, MadeWhileItMoves, DeletedWhileItMoves };
  const std::pair<Other, const char*> cases[] = {
      {Other::MadeBefore, "made before the run starts"},
      {Other::MadeWhileItMoves, "made while the run moves"},
      {Other::DeletedWhileItMoves, "deleted while the run moves"},
  };
  ASSERT_NO_FATAL_FAILURE(scanTheExcitationOnTheBoard());
  fxtest::BoardServices drivers{board};
  SteppedInstrumentOnBoard onBoard{drivers, board};
  run.setInstrument(onBoard);
  const HandBack handBack{run, instrument};
  for (const auto& [other, name] : cases) {
    SCOPED_TRACE(name);
    fxtest::MsgBoxAnswerer boxes;
    plots = {};
    SpectraData otherData;
    data::PlotSet otherPlots;
    std::unique_ptr<SteppedScanRun> second;
    const auto make = [&] {
      second = std::make_unique<SteppedScanRun>(otherData, otherPlots, setup, onBoard, right);
    };
    if (other != Other::MadeWhileItMoves) make();
    std::vector<float> walked;
    const auto walk = QObject::connect(
        &run, &SteppedScanRun::pointStored, &run,
        [&](std::int32_t, double, int) { walked.push_back(onBoard.wavelength(0)); });
    // Between the move to the scan's start and the moves of its points.
    onState = [&](State s) {
      if (s != State::Settling) return;
      if (other == Other::MadeWhileItMoves) make();
      if (other == Other::DeletedWhileItMoves) second.reset();
    };
    ASSERT_TRUE(start());
    ASSERT_TRUE(drive());
    onState = nullptr;
    QObject::disconnect(walk);
    for (const std::string& text : boxes.texts()) ADD_FAILURE() << "box: " << text;
    EXPECT_EQ(walked, (std::vector<float>{400.5f, 401.f, 401.5f, 402.f, 402.f}));
    EXPECT_FALSE(right.held());
  }
}

// One step further: the other run over the instrument is started while the running one moves
// (another window's Run). It is refused, as any start while another acquisition holds the right,
// without touching the monochromators: the running run walks its whole grid under its claim, and
// the right is free at its end.
TEST_F(SteppedScanRunTest, AnotherRunStartedWhileTheRunMovesIsRefusedAndTakesNoMove) {
  ASSERT_NO_FATAL_FAILURE(scanTheExcitationOnTheBoard());
  fxtest::BoardServices drivers{board};
  SteppedInstrumentOnBoard onBoard{drivers, board};
  run.setInstrument(onBoard);
  const HandBack handBack{run, instrument};
  fxtest::MsgBoxAnswerer boxes;
  SpectraData otherData;
  data::PlotSet otherPlots;
  SteppedScanRun second(otherData, otherPlots, setup, onBoard, right);
  std::vector<float> walked;
  const auto walk =
      QObject::connect(&run, &SteppedScanRun::pointStored, &run,
                       [&](std::int32_t, double, int) { walked.push_back(onBoard.wavelength(0)); });
  std::optional<bool> secondStarted;
  onState = [&](State s) {
    if (s != State::Settling || secondStarted) return;
    secondStarted = second.start(SteppedScanRequest{}, board.analogInput());
  };
  ASSERT_TRUE(start());
  ASSERT_TRUE(drive());
  onState = nullptr;
  QObject::disconnect(walk);
  ASSERT_TRUE(secondStarted.has_value()) << "never in its settling";
  EXPECT_FALSE(*secondStarted) << "two runs over one instrument";
  EXPECT_FALSE(second.active());
  for (const std::string& text : boxes.texts()) ADD_FAILURE() << "box: " << text;
  EXPECT_EQ(walked, (std::vector<float>{400.5f, 401.f, 401.5f, 402.f, 402.f}));
  EXPECT_FALSE(right.held());
}

// The board failed part-way through a move of the scanning monochromator (350 -> 300, while the
// motor settled its way up for the last 48 steps) and serves again. A scan would step its grid
// from the 350 the record kept and measure every point 48 steps short of it: its first move of
// that monochromator is refused with the drive's message, it stores nothing and steps nothing.
// Once a reference search has found the reference again, the scan walks its grid exactly.
TEST_F(SteppedScanRunTest, AScanAfterAMoveTheBoardStoppedPartWayStepsOnlyAfterASearch) {
  ASSERT_NO_FATAL_FAILURE(scanTheExcitationOnTheBoard());
  fxtest::BoardServices drivers{board};
  SteppedInstrumentOnBoard onBoard{drivers, board};
  run.setInstrument(onBoard);
  struct HandBack {
    SteppedScanRun& run;
    SteppedInstrument& instrument;
    platform::Clock* clock;
    ~HandBack() {
      run.setInstrument(instrument);
      spectro::SetDriverClock(clock);
    }
  } handBack{run, instrument, spectro::SetDriverClock(&clock)};
  constexpr int kReference = 1000;  // the switch edge: 0 nm, no calibration offset
  board.setReferenceSwitch(0, kReference);
  for (const bool searched : {false, true}) {
    SCOPED_TRACE(searched ? "after a search" : "at once");
    fxtest::MsgBoxAnswerer boxes;
    plots = {};
    points = 0;
    spectro::SetMonochromatorPosition(drivers.findings(), 0, 350);
    board.setStepperPosition(0, kReference + 350 * 16);
    drivers.findings().position().direction = {0, 0};
    QObject context;
    clock.callAfter(400, &context, [&] { board.failOn("dio.write", platform::kBoardBadLine, 1); });
    ASSERT_FALSE(spectro::MoveMonochromator(board, drivers.findings(), 0, 300));
    const int stopped = board.stepperPosition(0);
    ASSERT_EQ(stopped, kReference + 300 * 16 - 48);
    boxes.clear();
    if (searched) {
      ASSERT_TRUE(spectro::FindMonochromatorReference(board, drivers.findings(), 0));
    }
    std::vector<int> walked;
    const auto walk = QObject::connect(
        &run, &SteppedScanRun::pointStored, &run,
        [&](std::int32_t, double, int) { walked.push_back(board.stepperPosition(0)); });
    ASSERT_TRUE(start());
    ASSERT_TRUE(drive());
    QObject::disconnect(walk);
    EXPECT_FALSE(right.held());
    if (searched) {
      const auto at = [](double nm) { return kReference + static_cast<int>(nm * 16); };
      EXPECT_EQ(walked, (std::vector<int>{at(400.5), at(401), at(401.5), at(402), at(402)}));
      EXPECT_TRUE(boxes.texts().empty());
    } else {
      EXPECT_TRUE(walked.empty());
      EXPECT_EQ(board.stepperPosition(0), stopped);
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{spectro::PositionUnknownText(0)});
    }
  }
}

}  // namespace
}  // namespace spectra
