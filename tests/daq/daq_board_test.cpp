/*
 * Checks the board functions against a simulated board: sending words over the digital lines,
 * start-up, a board that is missing, sizing and configuring an acquisition, and single readings. A
 * test usually sets the device flags or builds an Installation, calls the function, then compares
 * the simulator's log or settings and the message boxes shown. InstallationFromProfile takes the
 * flags as they are at the call, so they are set before it. InitDAQBoard has to come before words
 * are sent or single inputs read, and a shot is configured, sized, armed and triggered in that
 * order.
 */
#include "daq/daq_board.h"

#include <gtest/gtest.h>

#include <cmath>

#include "board_fixture.h"
#include "core/installed_devices.h"
#include "core/settings_access.h"
#include "msgbox_answerer.h"
#include "platform/board_in_use.h"
#include "spectro/high_voltage_outputs.h"
#include "test_paths.h"
#include "spectro/spectro_state.h"

namespace {

using platform::MsgResult;
using Strings = std::vector<std::string>;

class DaqBoardTest : public fxtest::BoardFixture {};

using fxtest::ReceivedWords;

TEST_F(DaqBoardTest, ShiftOutWordSendsFifteenBitsMostSignificantFirst) {
  core::gUseBoard = core::kTrue;
  core::gZel250Installed = core::kTrue;
  daq::InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  // Of these words 33 alone changes when its 15 bits are reversed (it would arrive as 0x4200), so
  // it is the one that pins the bit order. The others cover no bits, all bits, alternating bits
  // and the two end bits.
  const std::int32_t words[] = {0, 0x7FFF, 0x5555, 0x2AAA, 33, 0x4001};
  for (std::int32_t word : words) {
    // Drops the writes of start-up and of the previous word, so that the count below belongs to
    // one word.
    board.clearLog();
    ASSERT_EQ(daq::ShiftOutWord(board, word), 0) << word;
    const auto& writes = board.lineWrites();
    // Three writes to bring the lines low, three for each of the 15 bits, and three at the end: 3
    // + 45 + 3 = 51.
    ASSERT_EQ(writes.size(), 51u) << word;
    // All three lines low first; data low, then the latch pulse, last.
    std::vector<sim::LineWrite> head(writes.begin(), writes.begin() + 3);
    std::vector<sim::LineWrite> tail(writes.end() - 3, writes.end());
    EXPECT_EQ(head, (std::vector<sim::LineWrite>{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}));
    EXPECT_EQ(tail, (std::vector<sim::LineWrite>{{0, 2, 0}, {0, 0, 1}, {0, 0, 0}}));
    EXPECT_EQ(ReceivedWords(writes), std::vector<std::int32_t>{word}) << word;
  }
}

TEST_F(DaqBoardTest, ShiftOutWordDropsBitsAbove14AndStopsAtAFailingLine) {
  core::gUseBoard = core::kTrue;
  core::gZel250Installed = core::kTrue;
  daq::InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  board.clearLog();
  // 0x18001 has bits 16, 15 and 0 set; keeping the low 15 bits leaves 1.
  ASSERT_EQ(daq::ShiftOutWord(board, 0x18001), 0);
  EXPECT_EQ(ReceivedWords(board.lineWrites()), std::vector<std::int32_t>{1});

  // Without the adaptor the lines are inputs: the first write fails and nothing follows.
  core::gZel250Installed = core::kFalse;
  daq::InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  board.clearLog();
  EXPECT_EQ(daq::ShiftOutWord(board, 5), platform::kBoardLineIsInput);
  // The log also holds the write that failed, so a single entry shows that the word was given up
  // at once.
  EXPECT_EQ(board.log(), Strings{"dio.write 0.0=0"});
}

// The board operations of a start-up, by the installed device handed (the profile, cleared here,
// is not what decides).
TEST_F(DaqBoardTest, InitDAQBoardConfiguresTheBoardForTheInstalledDevice) {
  // The pieces below are log entries in the order start-up makes them; a case joins the pieces its
  // device needs, so a changed order fails as well as a missing step.
  const Strings test = {"tools.query 1", "tools.reset 1"};
  const std::string fourInputs = "aipoint.add 0:3 [-10,10] mode=1 coupling=1";
  const std::string eightInputs = "aipoint.add 0:7 [-10,10] mode=2 coupling=0";
  // The second output gets a hundredth of the stored volts: 750 set below becomes 7.5. The first
  // is written as 0 although 800 was stored.
  const Strings outputs = {"ao.configure 0,1 upper=10", "ao.write 0=0", "ao.write 1=7.5"};
  const Strings portIn = {"dio.reset", "dio.port 0 input"};
  const Strings monochromators = {"dio.reset", "dio.lines 0 mask=87", "dio.write 0.4=0",
                                  "dio.write 0.6=0"};
  auto join = [](std::initializer_list<Strings> parts) {
    Strings all;
    for (const Strings& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* device;
    std::int32_t mask;
    Strings expected;
  };
  const Case cases[] = {
      {"none", 0, join({test, {fourInputs}, portIn})},
      {"external device", core::kExternalDevice, join({test, {fourInputs}, portIn})},
      {"J-810", core::kJ810Device, join({test, {fourInputs}, portIn})},
      {"ZEL-250", core::kZel250Device, join({test, {fourInputs}, portIn, {"dio.lines 0 mask=7"}})},
      {"Peltier", core::kExternalDevice | core::kPeltierDevice,
       join({test, {fourInputs}, outputs, portIn})},
      {"ZEL-450", core::kZel450Device,
       join({test, {eightInputs}, outputs, portIn, monochromators})},
      {"ZEL-200", core::kZel200Device,
       join({test, {eightInputs}, outputs, portIn, monochromators})},
  };
  for (const Case& c : cases) {
    // Flags and voltages are globals, so without this a case would start from what the previous
    // one left.
    resetAll();
    board.clearLog();
    core::SetInstalledDevices(c.mask);
    core::gUseBoard = core::kTrue;
    // The devices are captured while the flags are set; the flags are then cleared, so a start-up
    // that read them instead of its argument would log the wrong steps.
    const core::Installation installed = core::InstallationFromProfile();
    core::SetInstalledDevices(0);
    core::gUseBoard = core::kFalse;
    spectro::gHighVoltage.volts = {800,
                                           750};  // PM1 goes to 0 at every start-up, PM2 is kept
    daq::InitDAQBoard(platform::BoardInUse(), installed);
    EXPECT_EQ(board.log(), c.expected) << c.device;
    EXPECT_EQ(core::gBoardPresent, core::kTrue) << c.device;
    // Holds for devices without analog outputs too: the stored value is cleared even when no
    // output is written.
    EXPECT_EQ(spectro::gHighVoltage.volts[0], 0) << c.device;
  }
  // The monochromator lines end low and stay outputs for the step pulses.
  EXPECT_EQ(board.lineDirections(0), 87);
  // The board is still as the last case, the ZEL-200, left it: 750 stored volts for the second
  // output read back as 7.5.
  EXPECT_EQ(board.outputVoltage(1), 7.5);
}

// An installation without the board leaves it alone, whatever the profile says.
TEST_F(DaqBoardTest, InitDAQBoardWithoutTheBoardTouchesNothing) {
  // The flags and the 600 volts are leftovers that contradict the empty installation. The board
  // must not be touched, yet the presence flag and the first voltage still have to be cleared.
  core::gUseBoard = core::kTrue;
  core::gBoardPresent = core::kTrue;
  spectro::gHighVoltage.volts[0] = 600;
  daq::InitDAQBoard(platform::BoardInUse(), core::Installation{});
  EXPECT_TRUE(board.log().empty());
  EXPECT_EQ(core::gBoardPresent, core::kFalse);
  EXPECT_EQ(spectro::gHighVoltage.volts[0], 0);
}

// Starts each test with a board that is wanted by the profile and the flags but does not answer,
// so that start-up has to ask the user whether to give it up.
class MissingBoardTest : public DaqBoardTest {
 protected:
  MissingBoardTest() {
    core::gProfilePath = dir.file("fluxora.ini");
    // UseBoard and Devices sit in the same section, which lets a test see that storing the first
    // leaves the second alone.
    fxtest::WriteBytes(core::gProfilePath, "[Install]\r\nUseBoard=-1\r\nDevices=64\r\n");
    core::SetInstalledDevices(core::kZel250Device);
    core::gUseBoard = core::kTrue;
    spectro::gZel250Connected = core::kTrue;
    board.setPresent(false);
  }
  std::int16_t storedUseBoard() {
    // The default of 99 is neither of the stored values 0 and -1, so a key that is absent cannot
    // pass for a choice.
    return core::ReadIniInt16("Install", "UseBoard", 99, core::gProfilePath);
  }
  // The directory lasts as long as the fixture, so the profile can be read back after start-up has
  // changed it.
  fxtest::TempDir dir;
};

// Yes clears the use of the board, the ZEL-250 flag and its connection in memory. In the profile
// UseBoard goes from -1 to 0, while Devices keeps its 64.
TEST_F(MissingBoardTest, YesGivesTheBoardUpAndStoresTheChoice) {
  fxtest::MsgBoxAnswerer answers({MsgResult::Yes});
  daq::InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  ASSERT_EQ(answers.shown().size(), 1u);
  const platform::MsgRequest& q = answers.shown()[0];
  EXPECT_EQ(q.text,
            "Acquisition board not found, do you want to ignore board permanently ? \r\n\r\n"
            "Error description : \r\n\r\nNumber : -10401\r\nContext : " +
                platform::BoardStatusText(platform::kBoardNotFound));
  EXPECT_EQ(q.buttons, platform::MsgButtons::YesNo);
  EXPECT_EQ(q.icon, platform::MsgIcon::Question);
  EXPECT_EQ(core::gUseBoard, core::kFalse);
  EXPECT_EQ(core::gZel250Installed, core::kFalse);
  EXPECT_EQ(spectro::gZel250Connected, core::kFalse);
  EXPECT_EQ(core::gBoardPresent, core::kFalse);
  EXPECT_EQ(storedUseBoard(), 0) << "the next start-up must find the board given up";
  EXPECT_EQ(core::ReadIniInt32("Install", "Devices", 0, core::gProfilePath), 64);

  // With the board given up, a later start-up asks nothing and touches no control.
  board.clearLog();
  // The installation is read again here, after the answer cleared the flag, so this start-up is
  // handed no board. The count of one box includes the earlier question.
  daq::InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  EXPECT_EQ(answers.shown().size(), 1u);
  EXPECT_TRUE(board.log().empty());
}

// No gives up the board for this session alone: it is marked absent, but the flags and the stored
// -1 stay, so the next start-up looks for it again.
TEST_F(MissingBoardTest, NoKeepsTheBoardForTheNextStartUp) {
  fxtest::MsgBoxAnswerer answers({MsgResult::No});
  daq::InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(core::gUseBoard, core::kTrue);
  EXPECT_EQ(core::gZel250Installed, core::kTrue);
  EXPECT_EQ(spectro::gZel250Connected, core::kTrue);
  EXPECT_EQ(core::gBoardPresent, core::kFalse);
  EXPECT_EQ(storedUseBoard(), -1);
}

TEST_F(MissingBoardTest, AControlFailingAfterTheTestAsksTheSameQuestion) {
  // The board answers again, so its test succeeds and the failure comes from a later step. The
  // ZEL-450 is chosen because its start-up configures the analog outputs, where the error is
  // injected.
  board.setPresent(true);
  core::SetInstalledDevices(core::kZel450Device);
  board.failOn("ao.configure", platform::kBoardBadLimits);
  fxtest::MsgBoxAnswerer answers({MsgResult::No});
  daq::InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_NE(answers.shown()[0].text.find("Number : 0\r\n"), std::string::npos)
      << "the number shown is the status of the test";
  EXPECT_EQ(core::gBoardPresent, core::kFalse) << "a half-configured board is not used";
  EXPECT_EQ(core::gUseBoard, core::kTrue);
}

// The fields up to paired are what the function is given; the rest is what it must return or set
// on the analog input. Period and block time are in seconds, the other amounts in scans, apart
// from the number of events and the stop condition.
struct SizingCase {
  const char* name;
  double period;
  std::int32_t base;
  std::int64_t total;
  float blockTime;
  std::int16_t paired;
  std::int32_t perEvent;
  std::int32_t events;
  std::int64_t totalAfter;
  std::int16_t stop;
  std::int32_t buffer;
};

TEST_F(DaqBoardTest, SizeAcquisitionBufferSizesEventsAndBuffer) {
  // An event holds about one block time of scans, in whole multiples of the base and no more than
  // the total needs: 0.5 s at 1 ms is 500 scans, so 3000 scans take 6 events. A base of 1000
  // raises the event to 1000. With pairing, 15 scans at base 10 would fit one event of 20; it is
  // split into two of 10, and the total grows to 20.
  const SizingCase cases[] = {
      {"short run: events capped by the total", 10e-6, 1, 8000, 0.5f, 0, 8000, 1, 8000,
       platform::kStopAfterOneEvent, 40000},
      {"events a multiple of the base", 1e-3, 10, 3000, 0.5f, 0, 500, 6, 3000,
       platform::kStopContinuous, 6000},
      {"base above one block", 1e-3, 1000, 5000, 0.5f, 0, 1000, 5, 5000, platform::kStopContinuous,
       10000},
      {"last event partly used", 10e-3, 1, 1010, 0.5f, 0, 50, 21, 1010, platform::kStopContinuous,
       2020},
      {"paired: a single event is halved", 0.1, 1, 3, 0.5f, -1, 2, 2, 4, platform::kStopContinuous,
       8},
      {"paired: halving keeps a whole base", 1e-3, 10, 15, 0.5f, -1, 10, 2, 20,
       platform::kStopContinuous, 100},
      {"buffer holds at least one event", 1e-3, 1000, 3, 0.5f, 0, 1000, 1, 3,
       platform::kStopAfterOneEvent, 1000},
  };
  for (const SizingCase& c : cases) {
    platform::AnalogInput& ai = board.analogInput();
    // Passed by reference and raised in the paired cases (3 becomes 4), so the function works on a
    // copy and the table keeps the request.
    std::int64_t total = c.total;
    std::int32_t perEvent = -1;
    std::int32_t events = -1;
    ASSERT_TRUE(daq::SizeAcquisitionBuffer(ai, c.period, c.base, total, perEvent, events,
                                           c.blockTime, 0, c.paired))
        << c.name;
    EXPECT_EQ(perEvent, c.perEvent) << c.name;
    EXPECT_EQ(events, c.events) << c.name;
    EXPECT_EQ(total, c.totalAfter) << c.name;
    EXPECT_EQ(ai.stopType(), c.stop) << c.name;
    EXPECT_EQ(ai.scansPerEvent(), c.perEvent) << c.name;
    EXPECT_EQ(ai.bufferSize(), c.buffer) << c.name;
    // The events together must cover the total, even if the last is partly used: 21 events of 50
    // scans give 1050 for a request of 1010.
    EXPECT_GE(static_cast<std::int64_t>(events) * perEvent, total) << c.name;
  }
}

TEST_F(DaqBoardTest, SizeAcquisitionBufferRefusesWhatCannotBeAcquired) {
  platform::AnalogInput& ai = board.analogInput();
  // The limit on the buffer counts bytes over the configured inputs, so the figures below depend
  // on there being two: 100000000 scans x 2 x 8 bytes x 2 inputs is 3.2e9 bytes, shown as 3051 MB.
  ai.addChannels({"0,1", 10, -10, 1, 1});
  struct Case {
    const char* name;
    double period;
    std::int64_t total;
    const char* messageStart;
  };
  const Case cases[] = {
      {"no scan", 1e-3, 0, "There is nothing to acquire"},
      {"more scans than 32 bits count", 1e-5, 3000000000LL, "The acquisition needs 3000000000"},
      {"buffer beyond 1 GiB", 1e-2, 100000000, "The acquisition needs a buffer of 3051 MB"},
      {"no sampling period", 0, 1000, "The sampling period must be"},
  };
  for (const Case& c : cases) {
    // Recognisable values that a refused request must leave in place, as it must the total.
    ai.setScansPerEvent(77);
    ai.setBufferSize(777);
    // A new answerer for each case, so that the count of one message is not mixed with earlier
    // refusals.
    fxtest::MsgBoxAnswerer answers;
    std::int64_t total = c.total;
    std::int32_t perEvent = -1;
    std::int32_t events = -1;
    EXPECT_FALSE(daq::SizeAcquisitionBuffer(ai, c.period, 1, total, perEvent, events, 0.5f, 0, 0))
        << c.name;
    ASSERT_EQ(answers.shown().size(), 1u) << c.name;
    EXPECT_EQ(answers.shown()[0].text.rfind(c.messageStart, 0), 0u) << answers.shown()[0].text;
    EXPECT_EQ(total, c.total) << c.name;
    EXPECT_EQ(ai.scansPerEvent(), 77) << c.name;
    EXPECT_EQ(ai.bufferSize(), 777) << c.name;
  }
  // Just under the bound is accepted: 2 inputs x 8 bytes x 2 x 33554432 scans = 1 GiB.
  fxtest::MsgBoxAnswerer none;
  std::int64_t total = 33554432;
  std::int32_t perEvent = 0;
  std::int32_t events = 0;
  EXPECT_TRUE(daq::SizeAcquisitionBuffer(ai, 1e-2, 1, total, perEvent, events, 0.5f, 0, 0));
  EXPECT_TRUE(none.shown().empty());
}

// Inputs are numbered from 1 in the list and channels from 0 on the board, so input 3 is channel
// 2. A single input brings a second channel after it: 8 gives channels 7 and 6, and 3 gives 2 and
// 3. Two or more inputs are taken as listed, without an addition.
TEST_F(DaqBoardTest, ConfigureAnalogInputReadsASingleInputWithItsNeighbour) {
  auto channelsOf = [](const platform::AnalogInput& ai) {
    Strings texts;
    for (const auto& spec : ai.channels()) texts.push_back(spec.channels);
    return texts;
  };
  platform::AnalogInput& ai = board.analogInput();
  // The profile's ZEL-450 would read the inputs in mode 2: the devices handed have none.
  core::SetInstalledDevices(core::kZel450Device);
  const core::Installation installed{.zel200 = true};
  struct Case {
    std::vector<std::int16_t> inputs;
    Strings expected;
  };
  const Case cases[] = {
      {{8}, {"7", "6"}},
      {{3}, {"2", "3"}},
      {{1, 4}, {"0", "3"}},
      {{2, 1, 8}, {"1", "0", "7"}},
  };
  for (const Case& c : cases) {
    // Element 0 of the list is not an input; the inputs start at index 1 and the count passed
    // leaves that element out.
    std::vector<std::int16_t> list = {0};
    list.insert(list.end(), c.inputs.begin(), c.inputs.end());
    ASSERT_EQ(daq::ConfigureAnalogInput(installed, ai, list,
                                        static_cast<std::int16_t>(c.inputs.size()), 1e-3, 0),
              0);
    EXPECT_EQ(channelsOf(ai), c.expected);
    for (const auto& spec : ai.channels()) EXPECT_EQ(spec.inputMode, 1) << spec.channels;
  }
  // Out-of-range inputs from a damaged profile name no input: the list stays as it was.
  std::vector<std::int16_t> bad = {0, 9};
  EXPECT_EQ(daq::ConfigureAnalogInput(installed, ai, bad, 1, 1e-3, 0), platform::kBoardBadChannel);
  // The second input is 0, below the first valid number. The next call keeps this list but claims
  // 5 inputs, more than it has elements for.
  bad = {0, 1, 0};
  EXPECT_EQ(daq::ConfigureAnalogInput(installed, ai, bad, 2, 1e-3, 0), platform::kBoardBadChannel);
  EXPECT_EQ(daq::ConfigureAnalogInput(installed, ai, bad, 5, 1e-3, 0), platform::kBoardBadChannel);
  // Still the channels of the last good case, inputs 2, 1 and 8: a refused list must be found out
  // before the old channels are removed.
  EXPECT_EQ(channelsOf(ai), (Strings{"1", "0", "7"}));
}

// The whole road of a triggered shot: configure, size, arm, trigger, data in input order. The
// ZEL-450 handed reads its inputs in mode 2 (the profile, cleared, has none).
TEST_F(DaqBoardTest, ConfiguredShotDeliversTheRequestedInputFirst) {
  const core::Installation zel450{.zel450 = true};
  // Channel 7 is input 8, the one requested; channel 6 is the neighbour read with it. Their
  // signals differ, so swapped columns would show.
  board.setSignal(7, sim::SimSignal::FirstOrder(0.0, 4.0, 30.0));
  board.setSignal(6, sim::SimSignal::Constant(-2.0));
  platform::AnalogInput& ai = board.analogInput();
  std::vector<platform::VoltBlock> blocks;
  QObject::connect(&ai, &platform::AnalogInput::acquiredData,
                   [&](const platform::VoltBlock& b) { blocks.push_back(b); });
  std::vector<std::int16_t> list = {0, 8};
  // The last argument of -1 asks for an external start, seen below as PFI1. The period of 1 ms
  // becomes a rate of 1000 scans per second.
  ASSERT_EQ(daq::ConfigureAnalogInput(zel450, ai, list, 1, 1e-3, -1), 0);
  EXPECT_EQ(ai.channels()[0].inputMode, 2);
  EXPECT_EQ(ai.startSource(), "PFI1");
  EXPECT_DOUBLE_EQ(ai.scanRate(), 1000);
  std::int64_t total = 1200;
  std::int32_t perEvent = 0;
  std::int32_t events = 0;
  // Blocks of 0.5 s at 1 ms are 500 scans, so 1200 scans need three events.
  ASSERT_TRUE(daq::SizeAcquisitionBuffer(ai, 1e-3, 1, total, perEvent, events, 0.5f, 0, 0));
  ASSERT_EQ(ai.configure(), 0);
  ASSERT_EQ(ai.start(), 0);
  // A second passes on the manual clock while the input is armed; with no trigger it must not
  // count towards the shot.
  board.advance(1.0);
  EXPECT_TRUE(blocks.empty()) << "armed: nothing before the trigger";
  ASSERT_TRUE(board.trigger());
  board.advance(1.2);
  // 1.2 s gives 1200 scans, which fill two blocks of 500; the last 200 do not complete a third.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].inputCount(), 2);
  // Scan 100 of the second block is scan 600 of the shot, 0.6 s after the trigger. Time counted
  // from arming would give another value.
  EXPECT_NEAR(blocks[1](0, 100), 4.0 * (1 - std::exp(-30.0 * 0.6)), 1e-12);
  EXPECT_EQ(blocks[1](1, 100), -2.0);
}

TEST_F(DaqBoardTest, TemperatureInputDependsOnTheInstalledDevices) {
  struct Case {
    std::int32_t mask;
    std::int16_t input;
  };
  // Input 8 is used with the ZEL-450 on its own. Adding the ZEL-250, the external device or the
  // J-810 moves the temperature back to input 4.
  const Case cases[] = {
      {0, 4},
      {core::kZel450Device, 8},
      {core::kZel450Device | core::kZel250Device, 4},
      {core::kZel450Device | core::kExternalDevice, 4},
      {core::kZel450Device | core::kJ810Device, 4},
      {core::kZel200Device, 4},
  };
  // The devices handed decide; the profile says otherwise each time.
  for (const Case& c : cases) {
    core::SetInstalledDevices(c.mask);
    const core::Installation installed = core::InstallationFromProfile();
    // Sets the flags to a state that would give the other answer, so reading them in place of the
    // argument fails in each case.
    core::SetInstalledDevices(c.input == 8 ? 0 : core::kZel450Device);
    EXPECT_EQ(daq::TemperatureInputChannel(installed), c.input) << c.mask;
  }
  core::SetInstalledDevices(0);
  const core::Installation zel450{.zel450 = true};
  // Element 0 is unused here too: the list holds inputs 1 and 3, and the next free place is index
  // 3.
  std::array<std::int16_t, 9> list = {0, 1, 3};
  std::int16_t count = 2;
  daq::AddTemperatureChannel(zel450, count, list);
  // The second call finds input 8 already listed and changes nothing: the count stays 3 and index
  // 4 stays 0.
  daq::AddTemperatureChannel(zel450, count, list);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(list[3], 8);
  EXPECT_EQ(list[4], 0);
  EXPECT_TRUE(daq::SamplesTemperatureInput(zel450, count, list));
  // Without the ZEL-450 the temperature is on input 4, which this list of 1, 3 and 8 does not
  // sample.
  EXPECT_FALSE(daq::SamplesTemperatureInput(core::Installation{}, count, list));
  // A full list has no room for it.
  std::array<std::int16_t, 9> full = {0, 1, 2, 3, 4, 5, 6, 7, 1};
  count = 8;
  daq::AddTemperatureChannel(zel450, count, full);
  EXPECT_EQ(count, 8);
}

// Both bounds belong to the range. Outside it there is a beep each time, and a message box as well
// when the last argument is -1; with 0 the refusal is silent apart from the beep.
TEST_F(DaqBoardTest, CheckWavelengthRangeAcceptsItsBoundsAndWarnsOutside) {
  fxtest::MsgBoxAnswerer answers;
  EXPECT_TRUE(daq::CheckWavelengthRange(200, 200, 800.5f, -1));
  EXPECT_TRUE(daq::CheckWavelengthRange(800.5f, 200, 800.5f, -1));
  EXPECT_EQ(beeps, 0);
  EXPECT_FALSE(daq::CheckWavelengthRange(199.9f, 200, 800.5f, 0));
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(answers.shown().empty());
  EXPECT_FALSE(daq::CheckWavelengthRange(900, 200, 800.5f, -1));
  EXPECT_EQ(beeps, 2);
  // One text for two refusals: the 199.9 call was made without the message.
  EXPECT_EQ(answers.texts(), Strings{"Wavelength must be within [200, 800.5]"});
  EXPECT_EQ(answers.shown()[0].icon, platform::MsgIcon::Exclamation);
}

TEST_F(DaqBoardTest, ReadInputVoltageReadsOnePositionOfTheSinglePointList) {
  core::gUseBoard = core::kTrue;
  board.setSignal(2, sim::SimSignal::Constant(-3.25));
  board.setSignal(3, sim::SimSignal::Constant(11.0));
  // With no device flagged, start-up puts channels 0 to 3 in the single-point list, each limited
  // to 10 V either way. That is why 11 V reads as 10, and why position 4 is refused.
  daq::InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  double v = 0;
  ASSERT_EQ(daq::ReadInputVoltage(board.analogInputPoint(), 2, v), 0);
  EXPECT_EQ(v, -3.25);
  ASSERT_EQ(daq::ReadInputVoltage(board.analogInputPoint(), 3, v), 0);
  EXPECT_EQ(v, 10.0) << "a saturated input reads its limit";
  EXPECT_EQ(daq::ReadInputVoltage(board.analogInputPoint(), 4, v), platform::kBoardBadChannel);
  EXPECT_EQ(daq::ReadInputVoltage(board.analogInputPoint(), -1, v), platform::kBoardBadChannel);
}

// The format is 1 when the ZEL-450 is installed and the Dek450 is on set 1, otherwise 2. The last
// step leaves the set flag on and swaps the device for the ZEL-200, so the flag by itself is not
// enough.
TEST_F(DaqBoardTest, AnisotropyFormatFollowsTheDek450) {
  core::Installation installed;
  spectro::DekSetPresence sets;
  EXPECT_EQ(daq::AnisotropyFormat(installed, sets), 2);
  installed.zel450 = true;
  EXPECT_EQ(daq::AnisotropyFormat(installed, sets), 2);
  sets.Dek450OnSet1 = core::kTrue;
  EXPECT_EQ(daq::AnisotropyFormat(installed, sets), 1);
  installed.zel450 = false;
  installed.zel200 = true;
  EXPECT_EQ(daq::AnisotropyFormat(installed, sets), 2);
}

}  // namespace
