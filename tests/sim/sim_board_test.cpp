/*
 * Drives a simulated acquisition board through its input, output and device interfaces and checks
 * the blocks, errors, states and call records that come back. Most tests share a fixture that puts
 * the board on a manual clock, so simulated time passes by advance() and not by waiting, and what
 * the buffered input emits lands in vectors. A buffered run goes in a fixed order: signals and
 * setUp(), then start(), then trigger() if a trigger was asked for, then time. The last two tests
 * build boards of their own, one set through environment variables and one running on real timers
 * in an event loop.
 */
#include "sim/sim_board.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using platform::AnalogInput;
using platform::BoardStatus;
using platform::VoltBlock;
using sim::SimBoard;
using sim::SimSignal;

// A board on the manual clock with a listener recording what the buffered input emits.
class SimBoardTest : public ::testing::Test {
 protected:
  // With noise off, samples can be compared exactly. A delay of -1 turns the automatic trigger
  // off, so a triggered run stays armed until the test calls trigger().
  SimBoardTest() {
    board.setManualClock(true);
    board.setNoiseEnabled(false);
    board.setAutoTriggerDelayMs(-1);
    QObject::connect(&board.analogInput(), &AnalogInput::acquiredData,
                     [this](const VoltBlock& b) { blocks.push_back(b); });
    QObject::connect(&board.analogInput(), &AnalogInput::acquisitionError,
                     [this](BoardStatus s, const std::string& context) {
                       // Each status is kept, but only the context of the latest error.
                       errors.push_back(s);
                       errorContext = context;
                     });
  }

  // Inputs by channel text, rate in Hz, scans per event, buffer, PFI1 trigger, continuous.
  BoardStatus setUp(const std::string& channels, double rate, int perEvent, int buffer,
                    bool trigger, bool continuous) {
    AnalogInput& ai = board.analogInput();
    // A test may call setUp() more than once on the same board, so the channels of the previous
    // call are dropped first.
    ai.clearChannels();
    // The upper limit comes before the lower one.
    ai.addChannels({channels, 10.0, -10.0, 1, 1});
    ai.setScanRate(rate);
    ai.setScansPerEvent(perEvent);
    ai.setBufferSize(buffer);
    if (trigger) {
      ai.setStartCondition(platform::kStartDigitalEdge, platform::kTriggerLine);
    } else {
      ai.setStartCondition(platform::kStartImmediate);
    }
    ai.setStopCondition(continuous ? platform::kStopContinuous : platform::kStopAfterOneEvent);
    // The status is returned and not asserted here, so that a test can also expect a refusal.
    return ai.configure();
  }

  SimBoard board;
  std::vector<VoltBlock> blocks;
  std::vector<BoardStatus> errors;
  std::string errorContext;
};

TEST_F(SimBoardTest, TriggeredShotFollowsTheKineticFromTheTrigger) {
  // The signal is 3 - 2 exp(-50 t): it starts at 1.0, rises by 2.0 and has a rate constant of 50
  // per second.
  board.setSignal(0, SimSignal::FirstOrder(1.0, 2.0, 50.0));
  board.setSignal(1, SimSignal::Constant(5.0));
  ASSERT_EQ(setUp("0,1", 1000, 100, 1000, true, true), 0);
  ASSERT_EQ(board.analogInput().start(), 0);
  EXPECT_EQ(board.analogInput().state(), AnalogInput::State::Armed);

  // Nothing arrives while the board waits for its trigger, however long.
  board.advance(5.0);
  EXPECT_TRUE(blocks.empty());
  EXPECT_FALSE(board.deliverBlock());

  ASSERT_TRUE(board.trigger());
  EXPECT_FALSE(board.trigger()) << "a second edge while running starts nothing";
  board.advance(0.25);  // 250 scans: two whole events, the third not complete
  ASSERT_EQ(blocks.size(), 2u);
  const VoltBlock& first = blocks[0];
  ASSERT_EQ(first.inputCount(), 2);
  ASSERT_EQ(first.scanCount(), 100);
  EXPECT_DOUBLE_EQ(first(0, 0), 1.0) << "scan 0 is the trigger instant";
  // Blocks are indexed by input, then scan: row 1 is the constant 5 V signal.
  EXPECT_DOUBLE_EQ(first(1, 57), 5.0);
  // Scan j of event e lies at (100 e + j) / 1000 s: recover the rate constant from it.
  const VoltBlock& second = blocks[1];
  // Event 1, scan 37 gives (100 x 1 + 37) / 1000 = 0.137 s. A shot whose time restarted with each
  // event would put this scan at 0.037 s and give a wrong constant.
  double t = 0.137;
  // Solving 3 - 2 exp(-k t) for the exponential; its negative logarithm over t is then k.
  double remaining = (3.0 - second(0, 37)) / 2.0;
  EXPECT_NEAR(-std::log(remaining) / t, 50.0, 1e-9);
}

TEST_F(SimBoardTest, TwoStepKineticRisesThroughItsIntermediate) {
  SimSignal s = SimSignal::TwoStep(0.0, 4.0, 1.0, 100.0, 5.0);
  EXPECT_DOUBLE_EQ(s.at(0), 0.0);
  EXPECT_NEAR(s.at(100.0), 1.0, 1e-12);
  // The intermediate peaks at ln(k1/k2)/(k1-k2): the signal passes well above its end value.
  double peak = std::log(100.0 / 5.0) / 95.0;
  // The peak time is ln(20) / 95, about 0.032 s. The bound of 2.5 is loose, but well above the end
  // value of 1, which a single rise from 0 to 1 would never pass.
  EXPECT_GT(s.at(peak), 2.5);
  // Equal rate constants take the limit form without a division by zero.
  SimSignal equal = SimSignal::TwoStep(0.0, 4.0, 1.0, 20.0, 20.0);
  // The rate constants differ by only 2e-6 here, so the curve must agree closely with the one for
  // equal constants; a jump between them would show a wrong limit form.
  SimSignal near = SimSignal::TwoStep(0.0, 4.0, 1.0, 20.0, 20.0 * (1 + 1e-7));
  EXPECT_NEAR(equal.at(0.05), near.at(0.05), 1e-5);
  EXPECT_TRUE(std::isfinite(equal.at(0.05)));
}

TEST_F(SimBoardTest, SaturatedInputsReadExactlyTheLimit) {
  board.setSignal(2, SimSignal::Constant(12.5));
  board.setSignal(3, SimSignal::Constant(-30.0));
  board.setSignal(4, SimSignal::Constant(9.999));
  // The range 2:4 opens three inputs, which become rows 0 to 2 of the block: a row is a position
  // in the list, not a channel number.
  ASSERT_EQ(setUp("2:4", 10000, 10, 100, false, false), 0);
  ASSERT_EQ(board.analogInput().start(), 0);
  // Hands over one event without the test advancing the clock.
  ASSERT_TRUE(board.deliverBlock());
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0](0, 3), 10.0);
  EXPECT_EQ(blocks[0](1, 3), -10.0);
  EXPECT_EQ(blocks[0](2, 3), 9.999);

  // Noise does not push a saturated input past its limit either.
  board.setNoiseEnabled(true);
  // The level lies 0.0001 V under the limit, so noise would carry many of the 50 readings past 10
  // V if the limit were applied before the noise and not after it.
  board.setSignal(2, SimSignal::Constant(9.9999, 0.5));
  std::vector<double> v;
  board.analogInputPoint().clearChannels();
  ASSERT_EQ(board.analogInputPoint().addChannels({"2", 10, -10, 1, 1}), 0);
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(board.analogInputPoint().read(v), 0);
    EXPECT_LE(v[0], 10.0);
  }
}

TEST_F(SimBoardTest, SingleEventEndsByItselfAndContinuousRunsUntilStopped) {
  ASSERT_EQ(setUp("0", 1000, 50, 500, false, false), 0);
  ASSERT_EQ(board.analogInput().start(), 0);
  // One second would hold 20 events of 50 scans; the single-event stop condition lets just the
  // first through.
  board.advance(1.0);
  EXPECT_EQ(blocks.size(), 1u);
  EXPECT_EQ(board.analogInput().state(), AnalogInput::State::Idle);

  blocks.clear();
  ASSERT_EQ(setUp("0", 1000, 50, 500, false, true), 0);
  ASSERT_EQ(board.analogInput().start(), 0);
  // Each step of 0.05 s is 50 scans, exactly one event, so ten steps give ten blocks.
  for (int i = 0; i < 10; ++i) board.advance(0.05);
  EXPECT_EQ(blocks.size(), 10u);
  EXPECT_EQ(board.analogInput().state(), AnalogInput::State::Running);
  ASSERT_EQ(board.analogInput().stop(), 0);
  // Were the input still running, these 1000 scans would exceed its buffer of 500 and show up as
  // an error.
  board.advance(1.0);
  EXPECT_EQ(blocks.size(), 10u);
  EXPECT_TRUE(errors.empty());
}

TEST_F(SimBoardTest, DataLeftUnreadBeyondTheBufferEndWithAnOverrun) {
  ASSERT_EQ(setUp("0,1", 1000, 100, 200, false, true), 0);
  ASSERT_EQ(board.analogInput().start(), 0);
  board.advance(0.1);
  EXPECT_EQ(blocks.size(), 1u);
  board.advance(0.25);  // 250 scans waiting do not fit in a buffer of 200
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], platform::kBoardOverrun);
  EXPECT_FALSE(errorContext.empty());
  EXPECT_EQ(board.analogInput().state(), AnalogInput::State::Idle);
  // The 250 waiting scans held two complete events, yet neither is delivered once the overrun ends
  // the run.
  EXPECT_EQ(blocks.size(), 1u);
}

TEST_F(SimBoardTest, AutomaticTriggerFiresItsDelayAfterArming) {
  board.setSignal(0, SimSignal::FirstOrder(0.0, 1.0, 10.0));
  board.setAutoTriggerDelayMs(200);
  ASSERT_EQ(setUp("0", 1000, 100, 1000, true, false), 0);
  board.advance(3.0);  // time before arming does not count
  ASSERT_EQ(board.analogInput().start(), 0);
  board.advance(0.199);
  EXPECT_EQ(board.analogInput().state(), AnalogInput::State::Armed);
  board.advance(0.051);  // 50 ms after the trigger was due: half an event
  EXPECT_EQ(board.analogInput().state(), AnalogInput::State::Running);
  EXPECT_TRUE(blocks.empty());
  // Time since arming is now 300 ms, so 100 scans have passed since the trigger was due at 200 ms.
  // Counted from the step that noticed the trigger, at 250 ms, the event would still be
  // incomplete.
  board.advance(0.05);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_DOUBLE_EQ(blocks[0](0, 0), 0.0) << "the shot starts when the trigger was due";
}

TEST_F(SimBoardTest, DataHandlerMayStopAndRearmTheInput) {
  ASSERT_EQ(setUp("0", 1000, 100, 1000, true, true), 0);
  int events = 0;
  QObject::connect(&board.analogInput(), &AnalogInput::acquiredData, [&](const VoltBlock&) {
    // Two events make a shot; then re-arm for the next one, as an acquisition window does.
    if (++events % 2 == 0) {
      // This runs inside the board's own delivery, so advance() has to notice that the run it was
      // delivering has ended and a new one is waiting.
      board.analogInput().stop();
      board.analogInput().start();
    }
  });
  ASSERT_EQ(board.analogInput().start(), 0);
  ASSERT_TRUE(board.trigger());
  board.advance(1.0);  // ten events due, but the shot ends after two
  // The other eight events due in that second are dropped, because the re-armed input needs a
  // trigger of its own.
  EXPECT_EQ(events, 2);
  EXPECT_EQ(board.analogInput().state(), AnalogInput::State::Armed);
  ASSERT_TRUE(board.trigger());
  board.advance(0.2);
  EXPECT_EQ(events, 4);
  EXPECT_TRUE(errors.empty());
}

TEST_F(SimBoardTest, ConfigurationIsCheckedLikeTheHardware) {
  struct Case {
    const char* name;
    std::string channels;
    double rate;
    int perEvent;
    int buffer;
    BoardStatus expected;
  };
  // The rate limit applies to all inputs together: eight at 100000 Hz make 800000 samples per
  // second and pass, eight at 200000 Hz make 1600000 and are refused.
  const Case cases[] = {
      {"valid", "0:7", 100000, 1000, 5000, 0},
      {"input beyond the board", "8", 1000, 10, 100, platform::kBoardBadChannel},
      {"malformed text", "0;1", 1000, 10, 100, platform::kBoardBadChannel},
      {"zero rate", "0", 0, 10, 100, platform::kBoardBadRate},
      {"rate beyond the aggregate", "0:7", 200000, 10, 100, platform::kBoardBadRate},
      {"no scans per event", "0", 1000, 0, 100, platform::kBoardBadBuffer},
      {"buffer smaller than an event", "0", 1000, 100, 99, platform::kBoardBadBuffer},
      {"buffer beyond memory", "0:7", 1000, 100, 2000000000, platform::kBoardNoMemory},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setUp(c.channels, c.rate, c.perEvent, c.buffer, true, true), c.expected) << c.name;
  }
  // A valid configuration comes first, to show that a later refusal also discards what was
  // accepted before.
  ASSERT_EQ(setUp("0", 1000, 10, 100, false, false), 0);
  board.analogInput().setStopCondition(3);
  EXPECT_EQ(board.analogInput().configure(), platform::kBoardBadCondition);
  EXPECT_EQ(board.analogInput().start(), platform::kBoardNotConfigured)
      << "a refused configuration leaves nothing to start";
}

TEST_F(SimBoardTest, DigitalLinesAreWrittenOnlyAsOutputsAndRecorded) {
  platform::DigitalIO& dio = board.digitalIO();
  ASSERT_EQ(dio.reset(), 0);
  EXPECT_EQ(dio.writeLine(0, 1, 1), platform::kBoardLineIsInput);
  ASSERT_EQ(dio.setLineDirections(0, 87), 0);
  EXPECT_EQ(dio.writeLine(0, 4, 1), 0);
  EXPECT_EQ(dio.writeLine(0, 6, 5), 0) << "any non-zero value is a high level";
  EXPECT_EQ(dio.writeLine(0, 5, 1), platform::kBoardLineIsInput);
  EXPECT_EQ(dio.writeLine(1, 0, 1), platform::kBoardBadLine);
  EXPECT_EQ(dio.writeLine(0, 8, 1), platform::kBoardBadLine);
  // Refused writes leave no record, and the value 5 is recorded as level 1.
  std::vector<sim::LineWrite> expected = {{0, 4, 1}, {0, 6, 1}};
  EXPECT_EQ(board.lineWrites(), expected);
  board.setInputLine(0, 5, 1);
  int level = -1;
  ASSERT_EQ(dio.readLine(0, 5, level), 0);
  EXPECT_EQ(level, 1);
  ASSERT_EQ(dio.readLine(0, 4, level), 0);
  EXPECT_EQ(level, 1) << "an output line reads back its latch";
}

// A board that runs for hours (the bench, a reference recording reading its input as fast as it
// can) keeps the latest calls of its records, not every call since it started.
TEST_F(SimBoardTest, RecordsKeepTheirLatestEntriesOnly) {
  platform::DigitalIO& dio = board.digitalIO();
  ASSERT_EQ(dio.setLineDirections(0, 87), 0);
  // Empties the records, so that the direction call above is not among them.
  board.clearLog();
  const std::size_t writes = sim::SimBoard::kLogLimit + 10;
  for (std::size_t i = 0; i < writes; ++i) ASSERT_EQ(dio.writeLine(0, 4, int(i % 2)), 0);
  EXPECT_LE(board.log().size(), sim::SimBoard::kLogLimit);
  EXPECT_LE(board.lineWrites().size(), sim::SimBoard::kLogLimit);
  // The lower bound leaves the board free to drop old entries in batches, up to half the limit,
  // and not one at a time.
  EXPECT_GE(board.lineWrites().size(), sim::SimBoard::kLogLimit / 2);
  EXPECT_EQ(board.log().back(), "dio.write 0.4=" + std::to_string((writes - 1) % 2));
  EXPECT_EQ(board.lineWrites().back(), (sim::LineWrite{0, 4, int((writes - 1) % 2)}));
}

TEST_F(SimBoardTest, AnalogOutputsRefuseValuesOutsideTheirRange) {
  platform::AnalogOutputPoint& ao = board.analogOutputPoint();
  ao.setChannels("0,1");
  ao.setUpperLimit(10);
  ASSERT_EQ(ao.configure(), 0);
  ASSERT_EQ(ao.write(2.5), 0);
  // A new channel list applies to the next write without another configure().
  ao.setChannels("1");
  EXPECT_EQ(ao.write(10.5), platform::kBoardValueOutOfRange);
  // NaN compares false with both limits, so a plain test for being above or below them would let
  // it through.
  EXPECT_EQ(ao.write(NAN), platform::kBoardValueOutOfRange);
  ao.setChannels("2");
  EXPECT_EQ(ao.write(1.0), platform::kBoardBadChannel);
  // One write puts the same voltage on each listed channel, in list order; the refused values are
  // neither recorded nor output.
  std::vector<sim::AnalogWrite> expected = {{0, 2.5}, {1, 2.5}};
  EXPECT_EQ(board.analogWrites(), expected);
  EXPECT_EQ(board.outputVoltage(1), 2.5);
}

TEST_F(SimBoardTest, DetectionAndInjectedFailures) {
  std::string type;
  EXPECT_EQ(board.deviceTools().queryDeviceType(1, type), 0);
  EXPECT_EQ(type, sim::kSimBoardType);
  EXPECT_EQ(board.deviceTools().queryDeviceType(2, type), platform::kBoardNotFound);
  board.setPresent(false);
  EXPECT_EQ(board.deviceTools().queryDeviceType(1, type), platform::kBoardNotFound);
  board.setPresent(true);

  // The call is named as in the board's log, followed by the status to return and the number of
  // times to fail.
  board.failOn("ao.write", -200, 1);
  board.analogOutputPoint().setChannels("0");
  EXPECT_EQ(board.analogOutputPoint().write(1.0), -200);
  EXPECT_EQ(board.analogOutputPoint().write(1.0), 0) << "a one-time failure passes";
  // Leaving out the first letter lets the text begin with a capital or not.
  EXPECT_NE(board.deviceTools().errorText(platform::kBoardOverrun).find("verrun"),
            std::string::npos);
  EXPECT_EQ(board.deviceTools().errorText(-1), "Unknown board status -1");
}

TEST(SimBoardEnvironment, SettingsComeFromTheEnvironment) {
  ::setenv("FLUXORA_SIMBOARD_AUTOTRIGGER_MS", "150", 1);
  ::setenv("FLUXORA_SIMBOARD_ABSENT", "1", 1);
  SimBoard configured;
  EXPECT_EQ(configured.autoTriggerDelayMs(), 150);
  EXPECT_FALSE(configured.present());
  ::setenv("FLUXORA_SIMBOARD_AUTOTRIGGER_MS", "soon", 1);
  ::unsetenv("FLUXORA_SIMBOARD_ABSENT");
  // A new board is built after the variables change. They belong to the whole process, so both are
  // unset by the end, or later tests would inherit them.
  SimBoard fallback;
  EXPECT_EQ(fallback.autoTriggerDelayMs(), -1) << "an unreadable delay turns it off";
  EXPECT_TRUE(fallback.present());
  ::unsetenv("FLUXORA_SIMBOARD_AUTOTRIGGER_MS");
}

// The board on the real clock, as the program runs it: its own timers trigger it and deliver.
TEST(SimBoardRealTime, TimersTriggerAndDeliverWithinTheEventLoop) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  SimBoard board;
  ASSERT_FALSE(board.manualClock());
  board.setAutoTriggerDelayMs(20);
  AnalogInput& ai = board.analogInput();
  ai.addChannels({"0,1", 10, -10, 1, 1});
  ai.setScanRate(2000);
  // 40 scans at 2000 Hz take 20 ms, so three events are due about 80 ms after the start, trigger
  // delay included.
  ai.setScansPerEvent(40);
  ai.setBufferSize(400);
  ai.setStartCondition(platform::kStartDigitalEdge, platform::kTriggerLine);
  ai.setStopCondition(platform::kStopContinuous);
  ASSERT_EQ(ai.configure(), 0);
  QEventLoop loop;
  int events = 0;
  QObject::connect(&ai, &AnalogInput::acquiredData, [&](const VoltBlock& b) {
    EXPECT_EQ(b.scanCount(), 40);
    if (++events == 3) loop.quit();
  });
  QObject::connect(&ai, &AnalogInput::acquisitionError,
                   [&](BoardStatus s, const std::string&) { ADD_FAILURE() << s; });
  // If blocks stop coming, the loop still ends and the count below fails, where the test would
  // otherwise hang.
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // deadline
  ASSERT_EQ(ai.start(), 0);
  loop.exec();
  // A loaded machine may deliver one more block before the loop returns.
  EXPECT_GE(events, 3);
  // The handlers refer to loop and events, which are destroyed before the board, so no block may
  // arrive after this point.
  ai.stop();
}

}  // namespace
