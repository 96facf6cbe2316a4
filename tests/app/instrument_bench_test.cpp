// What the instrument bench hands the Peltier code and the diode-array code.

#include "absent_board.h"
#include "app/instrument_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QObject>

#include "app/settings_catalogue.h"
#include "core/app_state.h"
#include "core_app.h"
#include "core/installed_devices.h"
#include "core/settings_access.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "graph/graph_window.h"
#include "msgbox_answerer.h"
#include "platform/board.h"
#include "scripted_clock.h"
#include "sim/sim_board.h"
#include "spectra/scan_grid.h"
#include "spectra/spectra_data.h"
#include "spectra/spectrum_comments.h"
#include "spectra/stepped_scan_run.h"
#include "spectro/calibration_model.h"
#include "spectro/driver_wait.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectro_settings_file.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_config.h"
#include "spectro/zel450_drive.h"
#include "test_paths.h"
#include "tests/acq/j810_link.h"
#include "tests/daq/board_fixture.h"

namespace {

// An adaptor that records what is asked of it.
class RecordingAdaptor : public daq::DetectorAdaptor {
 public:
  RecordingAdaptor() : daq::DetectorAdaptor(fxtest::AbsentBoard()) {}
  void ApplyAdaptorSettings(std::int16_t kind, std::int16_t& configure, std::int16_t&,
                            std::int16_t& writeHV, std::int16_t&) override {
    calls.push_back("settings " + std::to_string(kind) + " " + std::to_string(configure) + " " +
                    std::to_string(writeHV));
  }
  void SetAdaptorAutoHV(std::int16_t& on, const core::Installation& installed) override {
    calls.push_back(std::string("auto HV ") + (on ? "on" : "off") +
                    (installed.zel250 ? " with the ZEL-250" : ""));
  }
  std::vector<std::string> calls;
};

// What drives the adaptor through the bench (the kinetics set-up, the spectrometer panels)
// drives the one installed on it, until the bench's own is put back.
TEST(InstrumentBench, ItsUsersDriveTheAdaptorInstalledOnIt) {
  core::SetInstalledDevices(core::kZel250Device);
  const std::int16_t previousMode = core::gActiveWindowMode;
  app::InstrumentBench bench;
  daq::DetectorAdaptor& own = bench.detectorAdaptor();
  RecordingAdaptor recorder;
  bench.setDetectorAdaptor(&recorder);
  ASSERT_EQ(&bench.detectorAdaptor(), &recorder);

  bench.prepareKineticsDetectors(0.01);
  core::gActiveWindowMode = graph::kChartWindow;
  bench.panelAdaptor().applySettings(0, 1);
  const std::string kinetics = std::to_string(graph::kKineticsWindow);
  const std::string chart = std::to_string(graph::kChartWindow);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"settings " + kinetics + " 1 0",
                                                      "auto HV off with the ZEL-250",
                                                      "settings " + chart + " 0 1"}));

  bench.setDetectorAdaptor(nullptr);
  EXPECT_EQ(&bench.detectorAdaptor(), &own);
  core::gActiveWindowMode = previousMode;
  core::ResetInstalledDevices();
}

// A bench over a board of its own: its spectrometer drivers drive that board, never the board in
// use, and the right to acquire is the board's, whichever bench over it hands it out.
TEST(InstrumentBench, ABenchOverItsOwnBoardDrivesThatBoardAndSharesItsRight) {
  sim::SimBoard own;
  sim::SimBoard other;
  auto& inUse = static_cast<sim::SimBoard&>(platform::BoardInUse());
  app::InstrumentBench program;  // the program's, over the board in use
  app::InstrumentBench first(own);
  app::InstrumentBench second(own);
  app::InstrumentBench elsewhere(other);
  inUse.clearLog();
  own.clearLog();
  for (app::InstrumentBench* bench : {&first, &second}) {
    double volts = 300;
    bench->spectrometers().SetHighVoltageSet1(volts);
    EXPECT_EQ(&bench->spectrometers().board(), &own);
  }
  EXPECT_FALSE(own.log().empty());
  EXPECT_TRUE(inUse.log().empty());
  EXPECT_EQ(&program.spectrometers().board(), &inUse);
  EXPECT_EQ(&app::Spectrometers(), &program.spectrometers());

  daq::AcquisitionHold held = first.acquisitionRight().take();
  ASSERT_TRUE(held);
  EXPECT_TRUE(second.acquisitionRight().held());
  EXPECT_FALSE(second.acquisitionRight().take());
  EXPECT_FALSE(elsewhere.acquisitionRight().held());
  EXPECT_FALSE(program.acquisitionRight().held());
  held.release();
  EXPECT_FALSE(second.acquisitionRight().held());
}

// A bench that goes while the J-810 start of its kinetics source is armed for its trigger (the
// owner of a bench over a board of its own closed it): the start ends as Stop ends it, the
// instrument is told to stop, and nothing more goes out; the start touches nothing of the bench
// after it went. Run apart, since a use of the bench after it went ends the program under the
// sanitizers.
TEST(InstrumentBench, ABenchThatGoesWhileItsJ810StartIsArmedEndsTheStart) {
  EXPECT_EXIT(
      {
        fxtest::ScopedCoreApp coreApp;
        fxtest::ScriptedClock clock;
        fxtest::MsgBoxAnswerer answers;
        app::InstrumentBench program;  // the program's, over the board in use
        sim::SimBoard board;
        auto bench = std::make_unique<app::InstrumentBench>(board);
        fxtest::J810Link link;
        link.open(clock, bench->spectrometers());
        if (spectro::SetJ810AcquisitionParams(bench->spectrometers().findings(), 0.02, 5, 1) !=
            core::kSerialAccepted)
          std::_Exit(2);
        link.sim.clearCommands();
        QObject context;
        clock.callAfter(500, &context, [&] {
          if (link.sim.waitsForTrigger()) bench.reset();
        });
        // A start left waiting is ended a minute on, so that the test ends all the same.
        constexpr std::int64_t kLeftWaitingMs = 60000;
        clock.callAfter(kLeftWaitingMs, &context, [] { spectro::AbortSerialCommand(); });
        const acq::KineticsSource::ArmResult armed = bench->j810Source().arm();
        const std::int64_t endedAt = clock.nowMs();
        clock.runFor(5000);
        QCoreApplication::processEvents();
        const bool kept = !bench && endedAt < kLeftWaitingMs &&
                          armed != acq::KineticsSource::ArmResult::Armed &&
                          !link.sim.waitsForTrigger() &&
                          link.sim.commands() == (std::vector<std::string>{"JS", "JB"}) &&
                          answers.shown().empty();
        std::_Exit(kept ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// Two benches with their J-810 drivers, and the other bench goes while the program's start is
// armed: the start is not the gone drivers', so it waits on for its shot, nothing sent to stop
// it, until its own Stop.
TEST(InstrumentBench, AnotherBenchGoingLeavesTheProgramsArmedJ810StartWaiting) {
  fxtest::ScopedCoreApp coreApp;
  fxtest::ScriptedClock clock;
  fxtest::MsgBoxAnswerer answers;
  app::InstrumentBench program;
  sim::SimBoard board;
  auto other = std::make_unique<app::InstrumentBench>(board);
  fxtest::J810Link link;
  link.open(clock, program.spectrometers());
  other->spectrometers().findings()->j810Connected() = core::kTrue;
  ASSERT_EQ(spectro::SetJ810AcquisitionParams(program.spectrometers().findings(), 0.02, 5, 1),
            core::kSerialAccepted);
  link.sim.clearCommands();
  QObject context;
  bool waitedOn = false;
  clock.callAfter(500, &context, [&] {
    if (link.sim.waitsForTrigger()) other.reset();
  });
  clock.callAfter(3000, &context, [&] {
    waitedOn = spectro::J810MeasurementWaits(program.spectrometers().findings()) &&
               link.sim.waitsForTrigger() &&
               link.sim.commands() == std::vector<std::string>{"JS"};
    program.spectrometers().StopJ810Measurement();
  });
  program.j810Source().arm();
  EXPECT_FALSE(other);
  EXPECT_TRUE(waitedOn);
  EXPECT_EQ(link.sim.commands(), (std::vector<std::string>{"JS", "JB"}));
  EXPECT_TRUE(answers.shown().empty());
  link.close();
}

// Two benches, each with its J-810 drivers, the program's start armed for its trigger: the wait
// is the program's drivers' own. The other bench's move is not refused as if its monochromator
// were used by that measurement (only the port, busy, keeps it from going), and its Stop does not
// end the program's wait; the program's own move is refused with the measurement's message and its
// own Stop ends the wait.
TEST(InstrumentBench, AJ810MeasurementWaitsForItsOwnBenchOnly) {
  fxtest::ScopedCoreApp coreApp;
  fxtest::ScriptedClock clock;
  fxtest::MsgBoxAnswerer answers;
  app::InstrumentBench program;
  sim::SimBoard board;
  app::InstrumentBench other(board);
  fxtest::J810Link link;
  link.open(clock, program.spectrometers());
  other.spectrometers().findings()->j810Connected() = core::kTrue;
  ASSERT_EQ(spectro::SetJ810AcquisitionParams(program.spectrometers().findings(), 0.02, 5, 1),
            core::kSerialAccepted);
  link.sim.clearCommands();
  QObject context;
  std::vector<std::string> otherMove, programMove;
  bool waitsAfterOthersStop = false;
  clock.callAfter(500, &context, [&] {
    if (!link.sim.waitsForTrigger()) return;
    answers.clear();
    float toOther = 400;
    EXPECT_EQ(spectro::MoveJ810Wavelength(other.spectrometers().findings(), toOther),
              spectro::J810Move::Refused);
    otherMove = answers.texts();
    answers.clear();
    other.spectrometers().StopJ810Measurement();
    waitsAfterOthersStop =
        spectro::J810MeasurementWaits(program.spectrometers().findings()) &&
        !spectro::J810MeasurementWaits(other.spectrometers().findings());
    float toProgram = 400;
    EXPECT_EQ(spectro::MoveJ810Wavelength(program.spectrometers().findings(), toProgram),
              spectro::J810Move::Refused);
    programMove = answers.texts();
  });
  bool waitedOn = false;
  clock.callAfter(3000, &context, [&] {
    waitedOn = spectro::J810MeasurementWaits(program.spectrometers().findings()) &&
               link.sim.waitsForTrigger();
    program.spectrometers().StopJ810Measurement();
  });
  program.j810Source().arm();
  EXPECT_EQ(otherMove.size(), 1u);
  EXPECT_EQ(std::count(otherMove.begin(), otherMove.end(), spectro::kMonochromatorsClaimedText), 0);
  EXPECT_EQ(programMove, std::vector<std::string>{spectro::kMonochromatorsClaimedText});
  EXPECT_TRUE(waitsAfterOthersStop);
  EXPECT_TRUE(waitedOn) << "the other bench's Stop ended the program's start";
  EXPECT_FALSE(spectro::J810MeasurementWaits(program.spectrometers().findings()));
  EXPECT_EQ(link.sim.commands(), (std::vector<std::string>{"JS", "JB"}));
  link.close();
}

// Simulated boards whose steppers the ZEL-450 drive moves, on a scripted driver clock (a change
// of direction lets events run for 250 ms).
class BenchMonochromators : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock = spectro::SetDriverClock(&clock);
    for (sim::SimBoard* board : {&own, &other}) {
      board->setNoiseEnabled(false);
      board->digitalIO().setLineDirections(0, 87);
    }
  }
  void TearDown() override { spectro::SetDriverClock(previousClock); }

  fxtest::ScriptedClock clock;
  platform::Clock* previousClock = nullptr;
  fxtest::MsgBoxAnswerer answers;
  sim::SimBoard own;
  sim::SimBoard other;
};

// Where a monochromator stands is its driver's: the benches over two boards move the same
// monochromator to different wavelengths, one after the other, and each stepper goes where its
// own driver was asked, from where that driver left it.
TEST_F(BenchMonochromators, BenchesOverTwoBoardsKeepEachTheirPosition) {
  app::InstrumentBench program(own);
  app::InstrumentBench elsewhere(other);
  ASSERT_TRUE(program.spectrometers().MoveMonochromator(0, 300));
  ASSERT_TRUE(elsewhere.spectrometers().MoveMonochromator(0, 500));
  ASSERT_TRUE(program.spectrometers().MoveMonochromator(0, 350));
  ASSERT_TRUE(elsewhere.spectrometers().MoveMonochromator(0, 450));
  EXPECT_EQ(own.stepperPosition(0), 350 * 16);
  EXPECT_EQ(other.stepperPosition(0), 450 * 16);
  // The program's drive is what its windows show; the other keeps its own.
  EXPECT_FLOAT_EQ(spectro::gCurrentWavelengths[0], 350);
  EXPECT_FLOAT_EQ(program.spectrometers().findings()->position().wavelength(0), 350);
  EXPECT_FLOAT_EQ(elsewhere.spectrometers().findings()->position().wavelength(0), 450);
  EXPECT_TRUE(answers.texts().empty());
}

// Two benches over one board drive the same steppers through one mover: a move asked through the
// second inside the first's wait is refused with the mover's message, and the stepper stands
// where both believe it is.
TEST_F(BenchMonochromators, BenchesOverOneBoardShareItsMover) {
  app::InstrumentBench program;  // over the board in use
  app::InstrumentBench first(own);
  app::InstrumentBench second(own);
  ASSERT_TRUE(first.spectrometers().MoveMonochromator(0, 400));
  ASSERT_EQ(own.stepperPosition(0), 400 * 16);
  QObject context;
  bool asked = false;
  bool secondMoved = true;
  clock.callAfter(50, &context, [&] {
    asked = true;
    secondMoved = second.spectrometers().MoveMonochromator(0, 500);
  });
  // Downwards: the motor settles 250 ms after the change of direction, events running.
  ASSERT_TRUE(first.spectrometers().MoveMonochromator(0, 200));
  ASSERT_TRUE(asked);
  EXPECT_FALSE(secondMoved);
  EXPECT_EQ(answers.texts(), std::vector<std::string>{spectro::kMoveUnderWayText});
  EXPECT_EQ(own.stepperPosition(0), 200 * 16);
  // Where the second bench moves from is where the first left the stepper.
  answers.clear();
  ASSERT_TRUE(second.spectrometers().MoveMonochromator(0, 250));
  EXPECT_EQ(own.stepperPosition(0), 250 * 16);
  EXPECT_FLOAT_EQ(first.spectrometers().findings()->position().wavelength(0), 250);
  EXPECT_TRUE(answers.texts().empty());
}

// A bench that goes inside a move's wait on its drivers (its window closed, the program quitting)
// leaves the move to end on the board's record: the move steps on from where it was and records
// where the stepper stands. Whether another bench over the board stays or not.
TEST_F(BenchMonochromators, ABenchThatGoesInsideAMovesWaitLetsTheMoveEnd) {
  for (const bool anotherStays : {false, true}) {
    SCOPED_TRACE(anotherStays ? "another bench stays" : "the last bench over the board");
    app::InstrumentBench program;  // over the board in use
    auto going = std::make_unique<app::InstrumentBench>(own);
    std::optional<app::InstrumentBench> staying;
    if (anotherStays) staying.emplace(own);
    spectro::SpectrometerServices& drivers = going->spectrometers();
    ASSERT_TRUE(drivers.MoveMonochromator(0, 400));
    QObject context;
    clock.callAfter(50, &context, [&] { going.reset(); });
    // Downwards: the motor settles 250 ms after the change of direction, events running.
    EXPECT_TRUE(drivers.MoveMonochromator(0, 200));
    EXPECT_FALSE(going);
    EXPECT_EQ(own.stepperPosition(0), 200 * 16);
    if (staying) {
      EXPECT_FLOAT_EQ(staying->spectrometers().position().wavelength(0), 200);
      EXPECT_TRUE(staying->spectrometers().MoveMonochromator(0, 300)) << "the move has ended";
      EXPECT_EQ(own.stepperPosition(0), 300 * 16);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.texts().empty());
  }
}

// A bench built over the board of one that went inside a move's wait drives the same stepper as
// the move still under way there: its own move waits for that one or is refused with the mover's
// message, and the stepper stands where the move that ended last says. Whether another bench over
// the board stayed or not.
TEST_F(BenchMonochromators, ABenchBuiltOverTheBoardOfOneGoneInsideAMoveDoesNotStepInsideIt) {
  for (const bool anotherStays : {true, false}) {
    SCOPED_TRACE(anotherStays ? "another bench stays"
                              : "the gone bench was the last over the board");
    app::InstrumentBench program;  // over the board in use
    auto going = std::make_unique<app::InstrumentBench>(own);
    std::optional<app::InstrumentBench> staying;
    if (anotherStays) staying.emplace(own);
    spectro::SpectrometerServices& drivers = going->spectrometers();
    ASSERT_TRUE(drivers.MoveMonochromator(0, 400));
    std::unique_ptr<app::InstrumentBench> next;
    bool asked = false;
    bool nextMoved = true;
    QObject context;
    clock.callAfter(50, &context, [&] {
      going.reset();
      next = std::make_unique<app::InstrumentBench>(own);
      asked = true;
      nextMoved = next->spectrometers().MoveMonochromator(0, 500);
    });
    // Downwards: the motor settles 250 ms after the change of direction, events running.
    EXPECT_TRUE(drivers.MoveMonochromator(0, 200));
    ASSERT_TRUE(asked);
    EXPECT_FALSE(nextMoved) << "a move began inside the wait of the gone bench's move";
    EXPECT_EQ(answers.texts(), std::vector<std::string>{spectro::kMoveUnderWayText});
    EXPECT_EQ(own.stepperPosition(0), 200 * 16)
        << "the stepper is at " << own.stepperPosition(0) / 16.0 << " nm";
    QCoreApplication::processEvents();
    answers.clear();
    next.reset();
    staying.reset();
  }
}

// A bench over a board of its own goes inside a move's wait, and its board right after it (the
// usual order of an owner that holds both): the move kept on its drivers must not step a board
// that is gone. Run apart, since the fault it looks for ends the program under the sanitizers.
TEST_F(BenchMonochromators, ABoardGoneWithItsBenchInsideAMoveIsNotSteppedAfterwards) {
  EXPECT_EXIT(
      {
        app::InstrumentBench program;  // over the board in use
        auto board = std::make_unique<sim::SimBoard>();
        board->setNoiseEnabled(false);
        board->digitalIO().setLineDirections(0, 87);
        auto bench = std::make_unique<app::InstrumentBench>(*board);
        spectro::SpectrometerServices& drivers = bench->spectrometers();
        if (!drivers.MoveMonochromator(0, 400)) std::_Exit(2);
        QObject context;
        clock.callAfter(50, &context, [&] {
          bench.reset();
          board.reset();
        });
        drivers.MoveMonochromator(0, 200);
        QCoreApplication::processEvents();
        std::_Exit(board ? 3 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The program ends right after its bench went inside a move's wait (the move has ended, the event
// loop does not run again): nothing of the bench's drivers is left behind for the leak check at
// exit, and nothing they hold is touched after the board in use is gone. Run apart: the sanitizers
// end the program when either happens.
TEST_F(BenchMonochromators, TheProgramEndingRightAfterItsBenchWentInsideAMoveLeavesNothing) {
  EXPECT_EXIT(
      {
        auto bench = std::make_unique<app::InstrumentBench>(own);  // the program's
        spectro::SpectrometerServices& drivers = bench->spectrometers();
        if (!drivers.MoveMonochromator(0, 400)) std::_Exit(2);
        QObject context;
        clock.callAfter(50, &context, [&] { bench.reset(); });
        if (!drivers.MoveMonochromator(0, 200)) std::_Exit(3);
        std::exit(own.stepperPosition(0) == 200 * 16 ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

// When the program's bench goes, a bench over its board that stays keeps where the drive stands
// as its own: its moves no longer change the program's drive, and the bench built next as the
// program's takes the drive where it then stands.
TEST_F(BenchMonochromators, TheProgramsDriveGoesWithTheProgramsBench) {
  auto program = std::make_unique<app::InstrumentBench>(own);
  app::InstrumentBench staying(own);
  ASSERT_TRUE(staying.spectrometers().MoveMonochromator(0, 400));
  EXPECT_FLOAT_EQ(spectro::gCurrentWavelengths[0], 400);  // the same steppers
  program.reset();
  ASSERT_TRUE(staying.spectrometers().MoveMonochromator(0, 450));
  EXPECT_FLOAT_EQ(staying.spectrometers().position().wavelength(0), 450);
  EXPECT_FLOAT_EQ(spectro::gCurrentWavelengths[0], 400);
  app::InstrumentBench next(own);
  EXPECT_EQ(&app::Spectrometers(), &next.spectrometers());
  EXPECT_FLOAT_EQ(spectro::gCurrentWavelengths[0], 450);
  EXPECT_EQ(own.stepperPosition(0), 450 * 16);
  EXPECT_TRUE(answers.texts().empty());
}

// What the benches over a board share goes with the board: a board built later at the same
// address starts with a drive that knows nothing and a free right to acquire, whatever the
// benches of the board before it left (a move recorded, a hold that outlived them).
TEST_F(BenchMonochromators, ABoardsDriveAndRightGoWithTheBoard) {
  app::InstrumentBench program(own);
  std::optional<sim::SimBoard> board;
  board.emplace();
  const platform::Board* address = &*board;
  board->setNoiseEnabled(false);
  board->digitalIO().setLineDirections(0, 87);
  daq::AcquisitionHold outlived;
  {
    app::InstrumentBench bench(*board);
    ASSERT_TRUE(bench.spectrometers().MoveMonochromator(0, 400));
    outlived = bench.acquisitionRight().take();
    ASSERT_TRUE(outlived);
  }
  board.reset();
  board.emplace();
  ASSERT_EQ(&*board, address);
  app::InstrumentBench again(*board);
  EXPECT_FLOAT_EQ(again.spectrometers().position().wavelength(0), 0);
  EXPECT_EQ(again.spectrometers().position().steps[0], 0);
  EXPECT_FALSE(again.acquisitionRight().held());
  outlived.release();
}

// The program's bench goes while another bench over its board stays and moves the drive; that
// bench goes too, and the program's bench is built again over the same board: it moves from where
// the stepper stands, not from where the program's drive stood when its first bench went.
TEST_F(BenchMonochromators, TheProgramsBenchBackAfterTheStayingBenchMovedAndWent) {
  auto program = std::make_unique<app::InstrumentBench>(own);
  auto staying = std::make_unique<app::InstrumentBench>(own);
  ASSERT_TRUE(staying->spectrometers().MoveMonochromator(0, 400));
  program.reset();
  ASSERT_TRUE(staying->spectrometers().MoveMonochromator(0, 450));
  ASSERT_EQ(own.stepperPosition(0), 450 * 16);
  staying.reset();
  app::InstrumentBench next(own);
  EXPECT_FLOAT_EQ(next.spectrometers().position().wavelength(0), 450);
  ASSERT_TRUE(next.spectrometers().MoveMonochromator(0, 500));
  EXPECT_EQ(own.stepperPosition(0), 500 * 16);
  EXPECT_TRUE(answers.texts().empty());
}

// A board built later at the same address as the program's, under a program bench built again:
// its drive has found no reference on that board.
TEST_F(BenchMonochromators, TheProgramsBenchOverANewBoardAtTheSameAddressHasNoReference) {
  std::optional<sim::SimBoard> board;
  board.emplace();
  const platform::Board* address = &*board;
  {
    app::InstrumentBench program(*board);
    program.spectrometers().position().ready() = core::kTrue;  // its reference found
  }
  board.reset();
  board.emplace();
  ASSERT_EQ(&*board, address);
  app::InstrumentBench program(*board);
  EXPECT_NE(program.spectrometers().position().ready(), core::kTrue);
}

// The driver clock over boards whose steppers take time: each write of a step line lasts 20 us,
// so that a speed measurement on a simulated board finds a factor (a 0 -> 100 nm move at factor
// 5 lasts 320 ms: the factor scaled to a second is 16).
class SteppingClock final : public platform::Clock {
 public:
  SteppingClock(fxtest::ScriptedClock& waits, std::vector<const sim::SimBoard*> boards)
      : waits_(waits), boards_(std::move(boards)) {}
  std::int64_t nowMs() override {
    std::int64_t writes = 0;
    for (const sim::SimBoard* board : boards_) {
      for (const sim::LineWrite& w : board->lineWrites()) writes += w.line == 4 || w.line == 6;
    }
    return waits_.nowMs() + std::llround(0.02 * static_cast<double>(writes));
  }
  void callAfter(int ms, QObject* context, std::function<void()> fn) override {
    waits_.callAfter(ms, context, std::move(fn));
  }
  platform::WaitResult waitUntil(const std::function<bool()>& done, int ms,
                                 bool userInput) override {
    return waits_.waitUntil(done, ms, userInput);
  }
  platform::WaitResult blockUntil(const std::function<bool()>& ready, int ms) override {
    return waits_.blockUntil(ready, ms);
  }

 private:
  fxtest::ScriptedClock& waits_;
  std::vector<const sim::SimBoard*> boards_;
};

// The motor speed factor is the drive's it was measured on: measured through a second bench on
// its board, it is that drive's and is saved from it; the program's drive keeps the factor the
// settings gave it, steps its own board at it, and is what the settings writer saves from it.
TEST_F(BenchMonochromators, ASpeedMeasuredOnOneBoardLeavesTheOthersAsItWas) {
  fxtest::TempDir dir;
  core::gSystemSettingsPath = dir.file("fxsys.ini");
  fxtest::WriteBytes(core::gSystemSettingsPath, "[Spectrometer]\r\nSpeedmotor=9\r\n");
  app::InstrumentBench program(own);
  app::InstrumentBench second(other);
  app::ReadDeviceSettings();
  other.setReferenceSwitch(0, 1000);
  other.setStepperPosition(0, 300 * 16);
  spectro::SetMonochromatorPosition(second.spectrometers().findings(), 0, 300);
  SteppingClock stepping(clock, {&own, &other});
  spectro::SetDriverClock(&stepping);
  spectro::CalibrateMotorSpeed(other, second.spectrometers().findings());
  spectro::SetDriverClock(&clock);

  const auto saved = [](app::InstrumentBench& bench) {
    spectro::WriteMotorSettings(bench.spectrometers().findings());
    return core::ReadIniInt16("Spectrometer", "Speedmotor", -99, core::gSystemSettingsPath);
  };
  EXPECT_EQ(saved(second), 16) << "measured on the second board";
  EXPECT_EQ(saved(program), 9) << "the program's drive";
  EXPECT_EQ(&app::Spectrometers(), &program.spectrometers());
  // Each level of the program's 16 steps is written at its own factor.
  spectro::SetMonochromatorPosition(program.spectrometers().findings(), 0, 300);
  own.setStepperPosition(0, 300 * 16);
  own.clearLog();
  ASSERT_TRUE(program.spectrometers().MoveMonochromator(0, 301));
  EXPECT_EQ(std::count_if(own.lineWrites().begin(), own.lineWrites().end(),
                          [](const sim::LineWrite& w) { return w.line == 4; }),
            16 * 2 * 9);
  EXPECT_EQ(own.stepperPosition(0), 301 * 16);
  EXPECT_TRUE(answers.texts().empty());
  core::gSystemSettingsPath.clear();
}

// A bench that goes inside a speed measurement on its drivers (here in the first reference
// search's wait): nobody is left to take the factor, so the measurement stops as a Cancel would,
// after the move under way, gives the drive back the factor it had and leaves the monochromator
// at 0 nm.
TEST_F(BenchMonochromators, ASpeedMeasurementWhoseBenchGoesStopsThere) {
  app::InstrumentBench program;  // over the board in use
  auto going = std::make_unique<app::InstrumentBench>(own);
  const spectro::HeldFindings found = going->spectrometers().findings();
  found->speedFactor() = 7;
  own.setReferenceSwitch(0, 1000);
  own.setStepperPosition(0, 300 * 16);
  spectro::SetMonochromatorPosition(found, 0, 300);
  QObject context;
  clock.callAfter(50, &context, [&] { going.reset(); });
  int rounds = 0;
  // A measurement that goes on is stopped at its third move all the same.
  spectro::CalibrateMotorSpeed(own, found, [&rounds](int, int) { return ++rounds < 3; });
  EXPECT_FALSE(going);
  EXPECT_EQ(rounds, 0) << "measured on after its drivers went";
  EXPECT_EQ(found->speedFactor(), 7);
  EXPECT_FLOAT_EQ(found->position().wavelength(0), 0);
  EXPECT_EQ(own.stepperPosition(0), 1000);
  EXPECT_TRUE(answers.texts().empty());
}

// The program's bench comes back over a board where another bench's drive stands: with no speed
// measured on those steppers it steps them at the factor the settings gave the program, and that
// is what the settings writer saves again; a factor measured on them stays theirs.
TEST_F(BenchMonochromators, TheProgramsBenchOverAnotherBenchsBoardKeepsTheProgramsFactor) {
  fxtest::TempDir dir;
  core::gSystemSettingsPath = dir.file("fxsys.ini");
  struct Case {
    const char* what;
    std::int16_t measuredThere;  // 0: none
    std::int16_t expected;
  };
  const Case cases[] = {
      {"nothing measured there", 0, 9},
      {"measured there", 16, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fxtest::WriteBytes(core::gSystemSettingsPath, "[Spectrometer]\r\nSpeedmotor=9\r\n");
    sim::SimBoard first;
    sim::SimBoard there;
    auto program = std::make_unique<app::InstrumentBench>(first);
    app::ReadDeviceSettings();
    app::InstrumentBench staying(there);
    if (c.measuredThere != 0) staying.spectrometers().findings()->speedFactor() = c.measuredThere;
    program.reset();
    app::InstrumentBench back(there);
    ASSERT_EQ(&app::Spectrometers(), &back.spectrometers());
    EXPECT_EQ(back.spectrometers().findings()->speedFactor(), c.expected);
    spectro::WriteMotorSettings(back.spectrometers().findings());
    EXPECT_EQ(core::ReadIniInt16("Spectrometer", "Speedmotor", -99, core::gSystemSettingsPath),
              c.expected);
  }
  EXPECT_TRUE(answers.texts().empty());
  core::gSystemSettingsPath.clear();
}

// Two benches over two boards: what a calibration and the spectra's comment are handed of the
// second bench is the second bench's drive; the program's drive stays.
TEST_F(BenchMonochromators, ASecondBenchsDriveHandedToItsReadersLeavesTheProgramsDrive) {
  app::InstrumentBench program(own);
  app::InstrumentBench second(other);
  ASSERT_TRUE(program.spectrometers().MoveMonochromator(0, 300));
  ASSERT_TRUE(second.spectrometers().MoveMonochromator(0, 500));
  EXPECT_EQ(spectra::CurrentCommentInputs(second.spectrometers()).Wavelengths[0], 500.0f);
  EXPECT_EQ(spectra::CurrentCommentInputs(program.spectrometers()).Wavelengths[0], 300.0f);
  core::Installation installed;
  installed.zel450 = true;
  spectro::gCalibrationMonochromator = 0;
  spectro::CalibrationModel model(second.spectrometers().position(), installed);
  EXPECT_EQ(model.shown(), 500.0f);
  model.stepDown();
  model.reset();
  EXPECT_FLOAT_EQ(second.spectrometers().position().wavelength(0), 500);
  EXPECT_FLOAT_EQ(spectro::gCurrentWavelengths[0], 300);
  EXPECT_FLOAT_EQ(program.spectrometers().position().wavelength(0), 300);
  EXPECT_EQ(other.stepperPosition(0), 500 * 16);
  EXPECT_EQ(own.stepperPosition(0), 300 * 16);
}

// A stepped scan over the drivers of a bench with a board of its own walks from where that drive
// left the scanning monochromator, not from where the program's drive stands.
TEST_F(BenchMonochromators, ASteppedScanOverAnotherBoardWalksItsOwnMonochromator) {
  app::InstrumentBench program(own);
  app::InstrumentBench elsewhere(other);
  ASSERT_TRUE(program.spectrometers().MoveMonochromator(0, 300));
  other.setManualClock(true);
  other.setAutoTriggerDelayMs(-1);
  spectro::ScanSetup& setup = spectro::gScanSettings;
  spectro::gWavelengthStep = 0.5f;
  spectro::gCalibrationOffset = {0, 0};
  spectro::gAcquisitionDurations[0] = 0.05f;
  spectro::gZel450ShutterMode = 1;
  setup.ScannigMonochromator = 0;
  setup.FixedMonochromator = 1;
  setup.Mode = 0;
  setup.LowerEnd[0] = 400;
  setup.UpperEnd[0] = 402;
  setup.ScanRepeat[0] = 1;
  setup.FixedWavelength[1] = 300;
  setup.FixedWavelengthNb[1] = 1;
  setup.FixedWavelengthStep[1] = 0;
  setup.AcquisitionDuration[0] = 0;
  setup.Reverse = 0;
  setup.RecordHV = 0;
  setup.Reference = 0;
  spectra::SpectraData data;
  data::PlotSet plots;
  spectra::SteppedInstrumentOnBoard instrument(elsewhere.spectrometers(), other);
  spectra::SteppedScanRun run(data, plots, setup, instrument, elsewhere.acquisitionRight());
  run.setClock(&clock);
  QObject::connect(&other.analogInput(), &platform::AnalogInput::acquiredData, &run,
                   [&](const platform::VoltBlock& b) {
                     if (!run.onData(b)) other.analogInput().stop();
                   });
  std::vector<float> walked;
  QObject::connect(&run, &spectra::SteppedScanRun::pointStored, &run,
                   [&](std::int32_t, double, int) {
                     walked.push_back(elsewhere.spectrometers().findings()->position().wavelength(0));
                   });
  auto openPlot = [&] {
    spectra::ScanPlotRequest r;
    r.StartWavelength = data.StartWavelength;
    r.TracesPerPoint = data.TracesPerPoint;
    spectra::ScanPlotSlots out;
    return spectra::AddScanSlots(plots, r, out, {});
  };
  QObject::connect(&run, &spectra::SteppedScanRun::planReady, &run, [&] {
    if (!openPlot()) run.refuse();
  });
  QObject::connect(&run, &spectra::SteppedScanRun::plotWanted, &run, [&] { openPlot(); });
  ASSERT_TRUE(run.start({}, other.analogInput()));
  for (int i = 0; i < 2000 && run.active(); ++i) {
    const auto s = other.analogInput().state();
    if (s == platform::AnalogInput::State::Running) {
      other.advance(0.05);
    } else if (s == platform::AnalogInput::State::Armed) {
      other.trigger();
      other.advance(0.001);
    } else {
      clock.runFor(10);
    }
  }
  ASSERT_FALSE(run.active());
  EXPECT_EQ(walked, (std::vector<float>{400.5f, 401.f, 401.5f, 402.f, 402.f}));
  EXPECT_EQ(other.stepperPosition(0), 402 * 16);
  EXPECT_FLOAT_EQ(spectro::gCurrentWavelengths[0], 300);
  EXPECT_EQ(own.stepperPosition(0), 300 * 16);
}

// The ZEL-250 adaptor of a bench over a board of its own takes its words on that board, from
// the kinetics set-up and from the spectrometer panels alike: none reach the board in use.
TEST(InstrumentBench, TheAdaptorOfABenchOverItsOwnBoardTakesItsWordsThere) {
  core::SetInstalledDevices(core::kZel250Device);
  spectro::gZel250Connected = core::kTrue;
  sim::SimBoard own;
  own.digitalIO().setLineDirections(0, 0x07);  // the adaptor's serial lines
  auto& inUse = static_cast<sim::SimBoard&>(platform::BoardInUse());
  app::InstrumentBench bench(own);
  EXPECT_EQ(&bench.detectorAdaptor().board(), &own);
  spectro::ResetAdaptorCaches(own);
  inUse.clearLog();
  own.clearLog();

  bench.prepareKineticsDetectors(0.01);  // the kinetics configuration word
  bench.panelAdaptor().writeConfig(2, 1, 0, 0);
  bench.panelAdaptor().writeOutput(3, 2000);
  const std::vector<std::int32_t> words = fxtest::ReceivedWords(own.lineWrites());
  ASSERT_GE(words.size(), 2u);
  EXPECT_EQ(std::vector<std::int32_t>(words.end() - 2, words.end()),
            (std::vector<std::int32_t>{993 * 8, daq::AdaptorDacWord(3, 2000)}));
  EXPECT_TRUE(inUse.log().empty());

  spectro::gZel250Connected = core::kFalse;
  core::ResetInstalledDevices();
}

// The high voltages of a bench's board.
spectro::HighVoltageState& HighVoltagesOf(app::InstrumentBench& bench) {
  return bench.spectrometers().highVoltage();
}

// Each board keeps its own high voltages: a voltage set and the regulation switched on through a
// bench over another board leave the program's as they were, and each adaptor's next HV word
// carries its own board's value.
TEST(InstrumentBench, BenchesOverTwoBoardsKeepEachTheirHighVoltage) {
  core::SetInstalledDevices(core::kZel250Device);
  spectro::gZel250Connected = core::kTrue;
  sim::SimBoard own;
  sim::SimBoard other;
  for (sim::SimBoard* board : {&own, &other}) board->digitalIO().setLineDirections(0, 0x07);
  app::InstrumentBench program(own);
  app::InstrumentBench elsewhere(other);
  // The program's PM at 600 V, switched on, as its panel leaves it.
  HighVoltagesOf(program).volts[0] = 600;
  HighVoltagesOf(program).on = core::kTrue;

  // The other bench's PM goes to 300 V under its own regulation.
  HighVoltagesOf(elsewhere).volts[0] = 300;
  daq::SetAdaptorAutoHV(elsewhere.detectorAdaptor(), true, elsewhere.installation());
  daq::ApplyAdaptorSettings(elsewhere.detectorAdaptor(), graph::kKineticsWindow, 0, 1);
  EXPECT_EQ(fxtest::ReceivedWords(other.lineWrites()),
            std::vector<std::int32_t>{daq::AdaptorDacWord(0, 3000)});

  EXPECT_EQ(HighVoltagesOf(program).volts[0], 600);
  EXPECT_EQ(HighVoltagesOf(program).on, core::kTrue);
  EXPECT_EQ(HighVoltagesOf(program).adaptorAutoHV, 0);
  EXPECT_EQ(HighVoltagesOf(elsewhere).adaptorAutoHV, core::kTrue);
  daq::ApplyAdaptorSettings(program.detectorAdaptor(), graph::kKineticsWindow, 0, 1);
  EXPECT_EQ(fxtest::ReceivedWords(own.lineWrites()),
            std::vector<std::int32_t>{daq::AdaptorDacWord(0, 6000)});

  spectro::gZel250Connected = core::kFalse;
  core::ResetInstalledDevices();
}

// Each adaptor is its own box on its own board: a word that one board's adaptor was last sent
// says nothing of what the other board's adaptor holds, so the same word asked over the other
// board goes out there too.
TEST(InstrumentBench, AWordSentToOneBoardsAdaptorStillGoesToTheOthers) {
  struct Case {
    const char* what;
    void (*ask)(app::InstrumentBench&);
  };
  const Case cases[] = {
      {"the kinetics configuration",
       [](app::InstrumentBench& b) {
         daq::gZel250Settings.PhotodiodeGain = 2;  // a word other than the start-up one
         b.prepareKineticsDetectors(0.01);
       }},
      {"the PM1 high voltage",
       [](app::InstrumentBench& b) {
         HighVoltagesOf(b).volts[0] = 500;
         daq::ApplyAdaptorSettings(b.detectorAdaptor(), graph::kKineticsWindow, 0, 1);
       }},
      {"a panel's configuration",
       [](app::InstrumentBench& b) { b.panelAdaptor().writeConfig(2, 1, 0, 0); }},
      {"a panel's DAC output",
       [](app::InstrumentBench& b) { b.panelAdaptor().writeOutput(3, 2000); }},
  };
  core::SetInstalledDevices(core::kZel250Device);
  spectro::gZel250Connected = core::kTrue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBoard own;
    sim::SimBoard other;
    for (sim::SimBoard* board : {&own, &other}) board->digitalIO().setLineDirections(0, 0x07);
    app::InstrumentBench program(own);
    app::InstrumentBench elsewhere(other);
    for (sim::SimBoard* board : {&own, &other}) spectro::ResetAdaptorCaches(*board);
    own.clearLog();
    other.clearLog();

    c.ask(elsewhere);
    const std::vector<std::int32_t> sentThere = fxtest::ReceivedWords(other.lineWrites());
    EXPECT_FALSE(sentThere.empty());
    c.ask(program);
    EXPECT_EQ(fxtest::ReceivedWords(own.lineWrites()), sentThere);
  }
  daq::gZel250Settings = {};
  spectro::gZel250Connected = core::kFalse;
  core::ResetInstalledDevices();
}

// A bench that comes and goes over another board leaves the program's high voltage, and what a
// spectrum's comment stores, as they were; the other board keeps its own for its next bench.
TEST(InstrumentBench, TheProgramsHighVoltageOutlivesABenchOverAnotherBoard) {
  sim::SimBoard own;
  sim::SimBoard other;
  app::InstrumentBench program(own);
  HighVoltagesOf(program).volts = {600, 550};
  HighVoltagesOf(program).on = core::kTrue;
  {
    app::InstrumentBench elsewhere(other);
    spectro::HighVoltageState& there = HighVoltagesOf(elsewhere);
    EXPECT_EQ(there.volts[0], 0);
    there.volts = {300, 250};
    there.on = core::kTrue;
    there.protectionActive[0] = core::kTrue;
    there.saved[0] = 400;
    EXPECT_EQ(spectra::CurrentCommentInputs(elsewhere.spectrometers()).HighVoltage, 300);
    EXPECT_EQ(spectra::CurrentCommentInputs(program.spectrometers()).HighVoltage, 600);
  }
  const spectro::HighVoltageState& here = HighVoltagesOf(program);
  EXPECT_EQ(here.volts, (std::array<double, 2>{600, 550}));
  EXPECT_EQ(here.on, core::kTrue);
  EXPECT_EQ(here.protectionActive[0], 0);
  EXPECT_EQ(here.saved[0], 0);
  EXPECT_EQ(&app::Spectrometers().highVoltage(), &here);

  app::InstrumentBench again(other);
  EXPECT_EQ(HighVoltagesOf(again).volts[0], 300);
  EXPECT_EQ(HighVoltagesOf(again).protectionActive[0], core::kTrue);
}

TEST(InstalledPeltierOutputs, EachSetPointOutputFollowsItsInstalledDevice) {
  struct Case {
    const char* what;
    std::int16_t* device;  // null: none of the instruments
    bool analogOutput1, dekDac, adaptorDac3;
  };
  const Case cases[] = {
      {"external device", &core::gExternalDeviceInstalled, true, false, false},
      {"J-810", &core::gJ810Installed, true, false, false},
      {"ZEL-450", &core::gZel450Installed, false, true, false},
      {"ZEL-250", &core::gZel250Installed, false, false, true},
      {"diode array alone", &core::gOrvexInstalled, false, false, false},
      {"nothing", nullptr, false, false, false},
  };
  app::InstalledPeltierOutputs link{platform::BoardInUse()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core::ResetInstalledDevices();
    if (c.device) *c.device = -1;
    const titrator::PeltierOutputs o = link.peltierOutputs();
    EXPECT_EQ(o.analogOutput1, c.analogOutput1);
    EXPECT_EQ(o.dekDac, c.dekDac);
    EXPECT_EQ(o.adaptorDac3, c.adaptorDac3);
  }
  // Read when asked: an installation changed meanwhile is what counts.
  core::ResetInstalledDevices();
  core::gZel450Installed = -1;
  core::gZel250Installed = -1;
  EXPECT_TRUE(link.peltierOutputs().dekDac);
  EXPECT_TRUE(link.peltierOutputs().adaptorDac3);
  core::ResetInstalledDevices();
}

}  // namespace

// A run that holds the right with its claim outlives the last bench over its board, and a bench
// is built over the same board meanwhile: the board still acquires for that run, so the new
// bench's right is held and its moves are refused while the run's claim is in force.
TEST_F(BenchMonochromators, ABenchBuiltOverTheBoardOfARunThatOutlivedItsBenchSeesTheRun) {
  app::InstrumentBench program;  // over the board in use
  daq::AcquisitionHold hold;
  std::optional<spectro::MotionClaim> claim;
  {
    app::InstrumentBench bench(own);
    hold = bench.acquisitionRight().take();
    ASSERT_TRUE(hold);
    claim.emplace(&bench.spectrometers().findings()->motion(), hold);
  }
  app::InstrumentBench next(own);
  EXPECT_TRUE(next.acquisitionRight().held()) << "the board acquires for the run";
  EXPECT_FALSE(next.spectrometers().MoveMonochromator(0, 300)) << "moved under the run";
  EXPECT_EQ(answers.texts(), std::vector<std::string>{spectro::kMonochromatorsClaimedText});
  claim.reset();
  hold.release();
}

// A scan's claim on the monochromators kept by its run after the last bench over the board went
// (the run still holds the right, which may outlive the bench): letting it go touches nothing that
// went with the bench.
TEST(BenchClaims, AClaimThatOutlivesItsBenchLetsGoSafely) {
  sim::SimBoard board;
  daq::AcquisitionHold hold;
  std::optional<spectro::MotionClaim> claim;
  {
    app::InstrumentBench bench(board);
    hold = bench.acquisitionRight().take();
    ASSERT_TRUE(hold);
    claim.emplace(&bench.spectrometers().findings()->motion(), hold);
  }
  claim.reset();
  hold.release();
}

namespace {

// What a bench's drivers may be asked that moves a ZEL-450 monochromator for a while: a move, a
// reference search, the search of both, the search for the readiness, a speed measurement (its
// first round only: stopped there, it returns to 0 nm).
struct DriveAsk {
  const char* what;
  std::function<void(platform::Board&, spectro::DriverFindings&)> ask;
};

std::vector<DriveAsk> DriveAsks() {
  return {
      {"a reference search",
       [](platform::Board& b, spectro::DriverFindings& f) {
         spectro::FindMonochromatorReference(b, f, 0);
       }},
      {"the search of both",
       [](platform::Board& b, spectro::DriverFindings& f) {
         f.position().ready() = 0;
         spectro::InitMonochromators(b, f);
       }},
      {"the search for the readiness",
       [](platform::Board& b, spectro::DriverFindings& f) {
         spectro::SearchReferenceForReadiness(b, f, 0);
       }},
      {"a speed measurement",
       [](platform::Board& b, spectro::DriverFindings& f) {
         spectro::CalibrateMotorSpeed(b, f, [](int, int) { return false; });
       }},
  };
}

// The drivers' record of a bench, holding nothing: what is asked of it must keep it itself when
// the bench goes.
spectro::DriverFindings& RecordOf(spectro::SpectrometerServices& drivers) {
  return *drivers.findings().operator->();
}

// Both monochromators of a board at 400 and 300 nm where its driver believes them, their
// reference switches 1000 steps up from the stepper's zero, the last direction up.
void StandAt400And300(sim::SimBoard& board, spectro::DriverFindings& found) {
  spectro::gCalibrationOffset = {0, 0};
  spectro::gCalibrationNegative = 0;
  found.emissionMonoInUse = core::kTrue;
  for (int m : {0, 1}) {
    board.setReferenceSwitch(m, 1000);
    board.setStepperPosition(m, (m == 0 ? 400 : 300) * 16);
    spectro::SetMonochromatorPosition(found, static_cast<std::int16_t>(m), m == 0 ? 400 : 300);
  }
  found.position().direction = {0, 0};
}

}  // namespace

// A bench goes inside the wait of a reference search or a speed measurement on its drivers (not
// only of a move), its board staying: what was asked ends on the board's record, a bench built
// over the board meanwhile is refused with the mover's message, and each stepper stands where the
// drive then says, counted from the reference found.
TEST_F(BenchMonochromators, ABenchGoneInsideASearchOrASpeedMeasurementLetsItEnd) {
  app::InstrumentBench program;  // over the board in use
  for (const DriveAsk& c : DriveAsks()) {
    SCOPED_TRACE(c.what);
    answers.clear();
    auto going = std::make_unique<app::InstrumentBench>(own);
    spectro::DriverFindings& found = RecordOf(going->spectrometers());
    StandAt400And300(own, found);
    std::unique_ptr<app::InstrumentBench> next;
    bool nextMoved = true;
    QObject context;
    clock.callAfter(50, &context, [&] {
      going.reset();
      next = std::make_unique<app::InstrumentBench>(own);
      nextMoved = next->spectrometers().MoveMonochromator(0, 500);
    });
    c.ask(own, found);
    ASSERT_TRUE(next) << "no wait";
    EXPECT_FALSE(nextMoved) << "a move began inside the wait";
    EXPECT_EQ(answers.texts(), std::vector<std::string>{spectro::kMoveUnderWayText});
    const spectro::MonochromatorPosition& at = next->spectrometers().position();
    EXPECT_FALSE(next->spectrometers().findings()->motion().moving());
    EXPECT_EQ(own.stepperPosition(0), 1000 + at.steps[0])
        << "the stepper is at " << own.stepperPosition(0) << ", the drive says " << at.steps[0];
    QCoreApplication::processEvents();
    next.reset();
  }
}

// The same with the board going right after its bench (the usual order of an owner that holds
// both): nothing touches the board once it is gone. Run apart, since the fault it looks for ends
// the program under the sanitizers.
TEST_F(BenchMonochromators, ABoardGoneWithItsBenchInsideASearchOrASpeedMeasurementIsLeftAlone) {
  for (const DriveAsk& c : DriveAsks()) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          app::InstrumentBench program;  // over the board in use
          auto board = std::make_unique<sim::SimBoard>();
          board->setNoiseEnabled(false);
          board->digitalIO().setLineDirections(0, 87);
          auto bench = std::make_unique<app::InstrumentBench>(*board);
          spectro::DriverFindings& found = RecordOf(bench->spectrometers());
          StandAt400And300(*board, found);
          platform::Board& asked = *board;
          QObject context;
          clock.callAfter(50, &context, [&] {
            bench.reset();
            board.reset();
          });
          c.ask(asked, found);
          QCoreApplication::processEvents();
          std::_Exit(board ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// The ZEL-450 configuration confirmed with the emission monochromator put in use searches its
// reference at once; the bench whose drivers it was handed goes inside that search's wait (its
// window closed, the program quitting), the board staying. The search ends on the board's record
// and nothing of the gone drivers is touched. Run apart, since the fault it looks for ends the
// program under the sanitizers.
TEST_F(BenchMonochromators, ABenchGoneInsideTheSearchOfAConfirmedConfigurationIsLeftAlone) {
  EXPECT_EXIT(
      {
        fxtest::TempDir settings;
        core::gSystemSettingsPath = settings.file("fxsys.ini");
        app::InstrumentBench program;  // over the board in use
        auto bench = std::make_unique<app::InstrumentBench>(own);
        spectro::SpectrometerServices& drivers = bench->spectrometers();
        spectro::DriverFindings& found = RecordOf(drivers);
        StandAt400And300(own, found);
        found.emissionMonoInUse = 0;
        found.position().ready() = core::kTrue;  // the excitation side is referenced
        QObject context;
        clock.callAfter(50, &context, [&] { bench.reset(); });
        spectro::ApplyZel450Config(own, found, true, false, "");
        QCoreApplication::processEvents();
        app::InstrumentBench next(own);
        const spectro::MonochromatorPosition& at = next.spectrometers().position();
        std::_Exit(bench ? 3 : own.stepperPosition(1) == 1000 + at.steps[1] ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

// Two benches over two boards: a move, a reference search, the search of both or a speed
// measurement asked on the second board inside the wait of a move on the first goes (the moves
// under way are each board's), and each stepper stands where its own drive says.
TEST_F(BenchMonochromators, TwoBoardsMoveSearchAndMeasureAtOnce) {
  app::InstrumentBench program;  // over the board in use
  std::vector<DriveAsk> asks = DriveAsks();
  asks.push_back({"a move", [](platform::Board& b, spectro::DriverFindings& f) {
                    spectro::MoveMonochromator(b, f, 0, 500);
                  }});
  for (const DriveAsk& c : asks) {
    SCOPED_TRACE(c.what);
    answers.clear();
    app::InstrumentBench first(own);
    app::InstrumentBench second(other);
    spectro::DriverFindings& firstFound = RecordOf(first.spectrometers());
    spectro::DriverFindings& secondFound = RecordOf(second.spectrometers());
    StandAt400And300(own, firstFound);
    StandAt400And300(other, secondFound);
    bool asked = false;
    QObject context;
    clock.callAfter(50, &context, [&] {
      asked = true;
      c.ask(other, secondFound);
    });
    // Downwards: the motor settles 250 ms after the change of direction, events running.
    ASSERT_TRUE(spectro::MoveMonochromator(own, firstFound, 0, 200));
    ASSERT_TRUE(asked);
    EXPECT_TRUE(answers.texts().empty());
    EXPECT_EQ(own.stepperPosition(0), 200 * 16);
    EXPECT_FLOAT_EQ(firstFound.position().wavelength(0), 200);
    if (std::string(c.what) == "a move") {
      EXPECT_EQ(other.stepperPosition(0), 500 * 16);
    } else {
      EXPECT_EQ(other.stepperPosition(0), 1000 + secondFound.position().steps[0]);
      EXPECT_NE(other.stepperPosition(0), 400 * 16) << "nothing was searched";
    }
    EXPECT_FALSE(secondFound.motion().moving());
  }
}

// Two benches over one board, a stepped scan made on each: while the first runs, the second's
// start is refused, having taken neither the right nor the monochromators, and a move asked
// through the second bench's drivers is refused with the claim's message; the first walks its
// scan to its end as if alone.
TEST_F(BenchMonochromators, AStartOverTheSameBoardWhileAnotherBenchsRunWalksTakesNothing) {
  app::InstrumentBench program(own);
  app::InstrumentBench first(other);
  app::InstrumentBench second(other);
  other.setManualClock(true);
  other.setAutoTriggerDelayMs(-1);
  spectro::ScanSetup& setup = spectro::gScanSettings;
  spectro::gWavelengthStep = 0.5f;
  spectro::gCalibrationOffset = {0, 0};
  spectro::gAcquisitionDurations[0] = 0.05f;
  spectro::gZel450ShutterMode = 1;
  setup.ScannigMonochromator = 0;
  setup.FixedMonochromator = 1;
  setup.Mode = 0;
  setup.LowerEnd[0] = 400;
  setup.UpperEnd[0] = 402;
  setup.ScanRepeat[0] = 1;
  setup.FixedWavelength[1] = 300;
  setup.FixedWavelengthNb[1] = 1;
  setup.FixedWavelengthStep[1] = 0;
  setup.AcquisitionDuration[0] = 0;
  setup.Reverse = 0;
  setup.RecordHV = 0;
  setup.Reference = 0;
  // One run over a bench, its plots opened as the window would.
  struct Run {
    Run(app::InstrumentBench& bench, sim::SimBoard& board, spectro::ScanSetup& setup,
        platform::Clock& clock)
        : instrument(bench.spectrometers(), board),
          run(data, plots, setup, instrument, bench.acquisitionRight()) {
      run.setClock(&clock);
      QObject::connect(&run, &spectra::SteppedScanRun::planReady, &run, [this] {
        if (!openPlot()) run.refuse();
      });
      QObject::connect(&run, &spectra::SteppedScanRun::plotWanted, &run, [this] { openPlot(); });
      QObject::connect(&run, &spectra::SteppedScanRun::closing, &run,
                       [this](bool) { closed = true; });
    }
    bool openPlot() {
      spectra::ScanPlotRequest r;
      r.StartWavelength = data.StartWavelength;
      r.TracesPerPoint = data.TracesPerPoint;
      spectra::ScanPlotSlots out;
      return spectra::AddScanSlots(plots, r, out, {});
    }
    spectra::SpectraData data;
    data::PlotSet plots;
    spectra::SteppedInstrumentOnBoard instrument;
    spectra::SteppedScanRun run;
    bool closed = false;
  };
  Run walking(first, other, setup, clock);
  std::optional<Run> late;
  QObject::connect(&other.analogInput(), &platform::AnalogInput::acquiredData, &walking.run,
                   [&](const platform::VoltBlock& b) {
                     if (!walking.run.onData(b)) other.analogInput().stop();
                   });
  std::vector<float> walked;
  QObject::connect(&walking.run, &spectra::SteppedScanRun::pointStored, &walking.run,
                   [&](std::int32_t, double, int) {
                     walked.push_back(first.spectrometers().position().wavelength(0));
                     if (walked.size() != 2) return;
                     // Mid-scan, through the second bench.
                     late.emplace(second, other, setup, clock);
                     EXPECT_FALSE(late->run.start({}, other.analogInput()));
                     EXPECT_TRUE(late->closed);
                     EXPECT_EQ(answers.texts(), std::vector<std::string>{});
                     EXPECT_FALSE(second.spectrometers().MoveMonochromator(0, 300));
                     EXPECT_EQ(answers.texts(),
                               std::vector<std::string>{spectro::kMonochromatorsClaimedText});
                   });
  ASSERT_TRUE(walking.run.start({}, other.analogInput()));
  for (int i = 0; i < 2000 && walking.run.active(); ++i) {
    const auto s = other.analogInput().state();
    if (s == platform::AnalogInput::State::Running) {
      other.advance(0.05);
    } else if (s == platform::AnalogInput::State::Armed) {
      other.trigger();
      other.advance(0.001);
    } else {
      clock.runFor(10);
    }
  }
  ASSERT_FALSE(walking.run.active());
  ASSERT_TRUE(late);
  EXPECT_EQ(walked, (std::vector<float>{400.5f, 401.f, 401.5f, 402.f, 402.f}));
  EXPECT_EQ(other.stepperPosition(0), 402 * 16);
  EXPECT_FALSE(first.acquisitionRight().held());
  // Once the first has ended, the second bench moves again.
  answers.clear();
  EXPECT_TRUE(second.spectrometers().MoveMonochromator(0, 300));
  EXPECT_EQ(other.stepperPosition(0), 300 * 16);
}
