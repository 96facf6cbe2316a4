// The ZEL-250 driver against the simulated instrument on a pseudo-terminal: exact commands and
// their order, the replies it accepts, and every wait ending by its deadline. The driver and the
// instrument share a scripted clock; the bench test at the end runs on the real one.

#include "spectro/zel250_driver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "core/app_state.h"
#include "core_app.h"
#include "msgbox_answerer.h"
#include "platform/board_in_use.h"
#include "scripted_clock.h"
#include "sim/sim_board.h"
#include "sim/spectrometer_bench.h"
#include "sim/zel250_sim.h"
#include "spectro/adaptor_words.h"
#include "spectro/j810_driver.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_port.h"
#include "spectro/spectrometer_services.h"
#include "spectro/wave_pulse_table.h"
#include "spectro/zel250_panel.h"

namespace {

using namespace spectro;
using core::kSerialAccepted;
using core::kSerialBadReply;
using core::kSerialTimeOut;
using platform::MsgResult;
using Commands = std::vector<std::string>;

constexpr const char* kNoResponse = "ZEL-250 doesn't respond. Check the serial link.";

class Zel250Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    setenv("FLUXORA_COM7", sim.device().c_str(), 1);
    gScanSettings.ComNumber = 7;
    sim.setMoveMs(300);
    port.setClock(&clock);
    sim.setClock(&clock);
    clock.settleOn(port.MSComm, sim);
    previous = spectro::SetCurrentSpectrometerPort(&port);
  }
  void TearDown() override {
    port.MSComm.close();
    clock.setSettled({});
    spectro::SetCurrentSpectrometerPort(previous);
    unsetenv("FLUXORA_COM7");
    gWavePulseTable = {};
  }
  // The link open and connected, the commands so far forgotten.
  void connect() {
    OpenZel250Link();
    ASSERT_EQ(gZel250Connected, core::kTrue);
    sim.clearCommands();
  }

  fxtest::ScopedCoreApp coreApp;
  fxtest::ScriptedClock clock;
  sim::Zel250Sim sim;
  spectro::SpectrometerPort port;
  spectro::SpectrometerPort* previous = nullptr;
  fxtest::MsgBoxAnswerer answers;
  // The driver's record, its mover with it.
  const std::unique_ptr<spectro::DriverRecord> record =
      std::make_unique<spectro::DriverRecord>();
  spectro::DriverRecord& found = *record;
};

TEST_F(Zel250Test, ConnectPaths) {
  struct Case {
    const char* what;
    const char* identity;
    const char* init;
    bool silent;
    std::vector<MsgResult> answers;
    bool connected;
    Commands commands;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"ready", "FP2501", "0", false, {}, true, {"prod load p", "init load p"}, {}},
      {"asks for initialisation",
       "FP2501",
       "-1",
       false,
       {},
       true,
       {"prod load p", "init load p", "0 init set", "1 resp set", "1cyno set", "0cytime set",
        "1nosamp set"},
       {}},
      {"internal error",
       "FP2501",
       "E7",
       false,
       {},
       true,
       {"prod load p", "init load p"},
       {"The ZEL-250 has detected an internal error (err : E7)"}},
      {"silent, cancelled",
       "FP2501",
       "0",
       true,
       {MsgResult::Cancel},
       false,
       {"prod load p"},
       {kNoResponse}},
      // Another identity is asked for again three times before the user is asked.
      {"wrong identity",
       "XX-999",
       "0",
       false,
       {MsgResult::Cancel},
       false,
       Commands(4, "prod load p"),
       {kNoResponse}},
  };
  for (const Case& c : cases) {
    ResetSpectroState();
    gScanSettings.ComNumber = 7;
    sim.clearCommands();
    sim.setIdentity(c.identity);
    sim.setInitState(c.init);
    sim.setSilent(c.silent);
    answers.clear();
    for (MsgResult r : c.answers) answers.answer(r);
    port.MSComm.close();
    port.MSComm.setCommPort(7);
    ASSERT_TRUE(port.MSComm.setSettings("4800,n,8,2"));
    ASSERT_TRUE(port.MSComm.open());
    SendZel250Command(kZelConnect, 1);
    EXPECT_EQ(gZel250Connected, c.connected ? core::kTrue : core::kFalse) << c.what;
    EXPECT_EQ(sim.commands(), c.commands) << c.what;
    EXPECT_EQ(answers.texts(), c.messages) << c.what;
  }
}

TEST_F(Zel250Test, LinkStartOpensClosedSlitsAtTenNanometresEmissionFirst) {
  sim.setShutterClosed(0, true);
  sim.setShutterClosed(1, true);
  OpenZel250Link();
  EXPECT_EQ(sim.commands(), (Commands{"prod load p", "init load p", "shem load p", "shex load p",
                                      "0 shem set", "1 bwem set", "0 shex set", "1 bwex set"}));
  EXPECT_EQ(gScanSettings.SlitState, (std::array<std::int16_t, 2>{2, 2}));
  EXPECT_FALSE(sim.shutterClosed(0));
  EXPECT_EQ(sim.bandwidth(1), 1);
}

// Both commands of an open slit are sent; the first one the instrument does not acknowledge
// gives the result, whichever it is.
TEST_F(Zel250Test, ASlitIsSetOnlyWhenBothItsCommandsAreAcknowledged) {
  connect();
  struct Case {
    const char* lost;
    std::int16_t status;
  };
  const Case cases[] = {
      {"", kSerialAccepted}, {"0 shex set", kSerialTimeOut}, {"0 bwex set", kSerialTimeOut}};
  for (const Case& c : cases) {
    gScanSettings.SlitState[1] = 1;
    sim.setUnanswered({c.lost});
    sim.clearCommands();
    EXPECT_EQ(ConfigureZel250ExcitationSlit(), c.status) << c.lost;
    EXPECT_EQ(sim.commands(), (Commands{"0 shex set", "0 bwex set"})) << c.lost;
  }
  sim.setUnanswered({});
}

// A closed slit the link start could not open stays known as closed.
TEST_F(Zel250Test, LinkStartKeepsAClosedSlitItCouldNotOpen) {
  sim.setShutterClosed(0, true);
  sim.setShutterClosed(1, true);
  sim.setUnanswered({"0 shem set"});
  OpenZel250Link();
  sim.setUnanswered({});
  EXPECT_EQ(gScanSettings.SlitState, (std::array<std::int16_t, 2>{0, 2}));
}

TEST_F(Zel250Test, SlitReadsAndAFailedReadKeepsTheState) {
  connect();
  sim.setBandwidth(0, 2);
  EXPECT_EQ(ReadZel250SlitState(0), 3);
  EXPECT_EQ(sim.commands(), (Commands{"shex load p", "bwex load p"}));
  sim.setShutterClosed(1, true);
  EXPECT_EQ(ReadZel250SlitState(1), 0);
  sim.setGarbage(true);
  EXPECT_EQ(ReadZel250SlitState(1), std::nullopt);
}

TEST_F(Zel250Test, WavelengthsCarryTheOffsetAndTheLimits) {
  connect();
  gCalibrationOffset = {2.4f, 3.0f};
  struct Case {
    std::int16_t nm;
    bool emission;
    Commands sent;
  };
  const Case cases[] = {
      {500, false, {" 5020 wlsx set", "goex"}},
      {1009, false, {" 10100 wlsx set", "goex"}},
      {0, false, {" 0 wlsx set", "goex"}},
      {150, true, {"crem load p", " 2000 wlsm set", "goem"}},
  };
  for (const Case& c : cases) {
    sim.clearCommands();
    const std::int16_t st = c.emission ? SetZel250EmissionWavelength(found, c.nm)
                                       : SetZel250ExcitationWavelength(found, c.nm);
    EXPECT_EQ(st, kSerialAccepted) << c.nm;
    EXPECT_EQ(sim.commands(), c.sent) << c.nm;
  }
  // Both at 0: the emission wavelength is read and nothing is moved.
  sim.setPosition(1, 0);
  sim.clearCommands();
  EXPECT_EQ(SetZel250EmissionWavelength(found, 0), kSerialAccepted);
  EXPECT_EQ(sim.commands(), (Commands{"crem load p"}));
}

// Each move the instrument took records where its monochromator then stands, and does so before
// the move ends: what waits for the moves to end finds it there. A move the instrument did not
// acknowledge leaves the record as it was.
TEST_F(Zel250Test, AMoveRecordsWhereTheInstrumentTookItBeforeItEnds) {
  connect();
  struct Case {
    const char* what;
    std::function<std::int16_t()> move;
    const char* lost;  // the command the instrument leaves unanswered, or none
    std::array<float, 2> recorded;
  };
  const Case cases[] = {
      {"excitation", [&] { return SetZel250ExcitationWavelength(found, 420); }, "", {420, 322}},
      {"emission", [&] { return SetZel250EmissionWavelength(found, 530); }, "", {311, 530}},
      {"fixed emission", [&] { return SetZel250FixedWavelength(found, 1, 450); }, "", {311, 450}},
      {"fixed excitation", [&] { return SetZel250FixedWavelength(found, 0, 350); }, "",
       {350, 322}},
      {"excitation not acknowledged", [&] { return SetZel250ExcitationWavelength(found, 420); },
       "goex", {311, 322}},
      {"fixed emission not acknowledged",
       [&] { return SetZel250FixedWavelength(found, 1, 450); }, " 4500 wlem set", {311, 322}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    found.position().wavelengths() = {311, 322};
    sim.setPosition(0, 3110);
    sim.setPosition(1, 3220);
    sim.setUnanswered({c.lost});
    std::optional<std::array<float, 2>> atEnd;
    QObject watcher;
    QObject::connect(&found.motion().events(), &MotionEvents::stopped, &watcher,
                     [&] { atEnd = found.position().wavelengths(); });
    const std::int16_t status = c.move();
    EXPECT_EQ(status == kSerialAccepted, !*c.lost);
    EXPECT_EQ(found.position().wavelengths(), c.recorded);
    EXPECT_EQ(atEnd, c.recorded) << "recorded after the move had ended";
  }
  sim.setUnanswered({});
}

// A go the instrument answers only after its time-out has still turned the grating: the move
// records where the instrument then says the monochromator stands, not where the move began.
// One it never carried out leaves the record where the grating still stands. A caller that
// stopped during the go ends the run, not the grating's move: the record still follows it.
TEST_F(Zel250Test, AMoveAnsweredAfterItsTimeOutRecordsWhereTheGratingStands) {
  connect();
  struct Case {
    const char* what;
    std::int16_t monochromator;
    int moveMs;   // the progress line comes half-way, past the go's time-out
    bool stalls;  // the grating never moves: nothing but the progress line
    bool stops;   // the caller stops during the go
    std::array<float, 2> recorded;
  };
  const Case cases[] = {
      {"excitation", 0, 12000, false, false, {420, 322}},
      {"emission", 1, 5000, false, false, {311, 530}},
      {"excitation stalled", 0, 12000, true, false, {311, 322}},
      {"excitation stopped during its go", 0, 12000, false, true, {420, 322}},
      {"emission stopped during its go", 1, 5000, false, true, {311, 530}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.setPosition(0, 3110);
    sim.setPosition(1, 3220);
    found.position().wavelengths() = {311, 322};
    sim.setMoveMs(c.moveMs);
    sim.setMoveStalls(c.stalls);
    const Zel250Road stopsInGo = [&](const std::function<void()>& exchange) {
      exchange();
      return core::gSerialCommand.rfind("go", 0) != 0;  // the text the exchange sent
    };
    const Zel250Road& road = c.stops ? stopsInGo : Zel250Road{};
    const std::int16_t status = c.monochromator == 0
                                    ? SetZel250ExcitationWavelength(found, 420, nullptr, road)
                                    : SetZel250EmissionWavelength(found, 530, nullptr, road);
    EXPECT_NE(status, kSerialAccepted);
    EXPECT_EQ(found.position().wavelengths(), c.recorded);
    EXPECT_EQ(found.position().wavelength(c.monochromator),
              sim.position(c.monochromator) / 10.0f);
    clock.runFor(2 * kZel250LongReplyCapMs);
  }
  sim.setMoveStalls(false);
}

// A go late past its time-out answers in two lines, its progress line then its final one. The
// move's read-back and the command after it wait for the whole late reply: neither is sent on the
// progress line alone, and none takes the final line, arriving later, for its own reply. The
// final line may come long after the go's own time-out (the emission go's is 2 s): it comes
// within the go's overall limit all the same.
TEST_F(Zel250Test, ALateGosFinalLineIsNotTakenForTheReadBackNorTheNextCommand) {
  connect();
  struct Case {
    const char* what;
    std::int16_t monochromator;
    int moveMs;  // the progress line comes half-way, past the go's time-out
  };
  const Case cases[] = {
      {"excitation, final line at 11 s", 0, 11000},
      {"excitation, final line at 14 s", 0, 14000},
      {"emission, final line at 8 s", 1, 8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.setPosition(0, 3110);
    sim.setPosition(1, 3220);
    found.position().wavelengths() = {311, 322};
    sim.setMoveMs(c.moveMs);
    std::int64_t goSentAt = -1;
    int exchanges = 0;
    const Zel250Road timed = [&](const std::function<void()>& exchange) {
      // The emission move reads where it stands first: its go is the third exchange.
      if (++exchanges == (c.monochromator == 0 ? 2 : 3)) goSentAt = clock.nowMs();
      exchange();
      return true;
    };
    EXPECT_NE(c.monochromator == 0 ? SetZel250ExcitationWavelength(found, 420, nullptr, timed)
                                   : SetZel250EmissionWavelength(found, 530, nullptr, timed),
              kSerialAccepted);
    ASSERT_GE(goSentAt, 0);
    EXPECT_EQ(found.position().wavelengths(),
              c.monochromator == 0 ? (std::array<float, 2>{420, 322})
                                   : (std::array<float, 2>{311, 530}));
    // The next command just before the go's final line comes.
    const std::int64_t finalAt = goSentAt + c.moveMs;
    if (clock.nowMs() < finalAt - 20) clock.runFor(static_cast<int>(finalAt - 20 - clock.nowMs()));
    const std::int16_t other = c.monochromator == 0 ? 1 : 0;
    EXPECT_EQ(ReadZel250Wavelength(other), other == 0 ? 311 : 322)
        << "read at " << clock.nowMs() - goSentAt << " ms";
    EXPECT_EQ(ReadZel250Wavelength(c.monochromator), c.monochromator == 0 ? 420 : 530);
    clock.runFor(2 * kZel250LongReplyCapMs);
  }
}

TEST_F(Zel250Test, ReadBacksRemoveTheOffset) {
  EXPECT_EQ(ReadZel250Wavelength(0), 200);  // not connected: no exchange
  EXPECT_TRUE(sim.commands().empty());
  connect();
  gCalibrationOffset = {2.4f, 0};
  sim.setPosition(0, 5020);
  EXPECT_EQ(ReadZel250Wavelength(0), 500);
  sim.setPosition(0, 0);
  EXPECT_EQ(ReadZel250Wavelength(0), 0);
  sim.setPosition(1, 10200);
  EXPECT_EQ(ReadZel250Wavelength(1), 1010);
  sim.setSilent(true);
  EXPECT_EQ(ReadZel250Wavelength(1), 200);
  EXPECT_EQ(gZel250Connected, core::kTrue);  // a failed read does not drop the link
}

// A reply that comes well after its command timed out is drained before the next command is
// sent: the next read gets its own reply.
TEST_F(Zel250Test, AReplyLongAfterItsTimeOutIsNotTakenForTheNextCommands) {
  connect();
  sim.setPosition(0, 4000);
  sim.setPosition(1, 6000);
  // The read's time-out is 2 s: its reply comes 1.5 s, then 3 s after it.
  for (int lateMs : {1500, 3000}) {
    sim.setReplyDelayMs(2000 + lateMs);
    EXPECT_EQ(ReadZel250Wavelength(0), 200) << lateMs;  // timed out
    sim.setReplyDelayMs(0);
    EXPECT_EQ(ReadZel250Wavelength(1), 600) << lateMs;
    EXPECT_EQ(ReadZel250Wavelength(0), 400) << lateMs;
  }
}

TEST_F(Zel250Test, ScanSetUpInBothOrdersThenMeasureAndStop) {
  connect();
  SetZel250ScanSpeed(3);
  SetZel250ScanMode(1);
  SetZel250ScanMode(0);
  EXPECT_EQ(SetZel250FixedWavelength(found, 1, 450), core::kSerialAccepted);
  SetZel250StartWavelength(1, 300);
  SetZel250EndWavelength(0, 600);
  EXPECT_EQ(sim.commands(),
            (Commands{" 3 wlscan set", "1 mode set", "2 mode set", " 4500 wlem set",
                      " 3000 exst set", " 3000 emst set", " 6000 emed set", " 6000 exed set"}));
  sim::SimBoard board;
  board.setNoiseEnabled(false);
  sim.setBoard(&board);
  const sim::SimSignal::Kind before = board.signal(2).kind;
  ASSERT_NE(before, sim::SimSignal::Kind::Custom);
  EXPECT_EQ(StartZel250Scan(), kSerialAccepted);
  EXPECT_TRUE(sim.scanning());
  EXPECT_EQ(board.signal(2).kind, sim::SimSignal::Kind::Custom);
  EXPECT_EQ(StopZel250Scan(), kSerialAccepted);
  EXPECT_FALSE(sim.scanning());
  // The scan-position pulses end with the scan: the input carries what it did before.
  EXPECT_EQ(board.signal(2).kind, before);
  sim.setBoard(nullptr);
}

TEST_F(Zel250Test, AMoveIsAcceptedOnlyOnItsFinalChunk) {
  connect();
  sim.setMoveMs(700);  // progress line at 350 ms, parsed apart from the final line
  const std::int64_t start = clock.nowMs();
  EXPECT_EQ(SetZel250ExcitationWavelength(found, 400), kSerialAccepted);
  EXPECT_GE(clock.nowMs() - start, 700);
  EXPECT_EQ(sim.position(0), 4000);
}

TEST_F(Zel250Test, SilenceMidReplyEndsTheWaitByItsDeadline) {
  connect();
  sim.setMoveMs(200);
  sim.setMoveStalls(true);
  const std::int64_t start = clock.nowMs();
  // When each exchange of the move ended: the read, the target, the go (then the read of where
  // the grating stands).
  std::vector<std::int64_t> ended;
  const Zel250Road timed = [&](const std::function<void()>& exchange) {
    exchange();
    ended.push_back(clock.nowMs());
    return true;
  };
  EXPECT_EQ(SetZel250EmissionWavelength(found, 400, nullptr, timed), kSerialTimeOut);
  // The progress line restarts the 2 s time-out of the go once; nothing else keeps its wait.
  ASSERT_GE(ended.size(), 3u);
  EXPECT_GE(ended[2] - start, 2000);
  EXPECT_LT(ended[2] - start, 4000);
  EXPECT_EQ(core::gSerialBusy, core::kFalse);
}

TEST_F(Zel250Test, ACommandAskedForWhileAnotherWaitsIsRefused) {
  connect();
  sim.setMoveMs(600);
  std::int16_t nested = -1;
  clock.callAfter(100, &port, [&] { nested = SetZel250ScanSpeed(2); });
  EXPECT_EQ(SetZel250ExcitationWavelength(found, 300), kSerialAccepted);
  EXPECT_EQ(nested, core::kSerialPortBusy);
  EXPECT_EQ(sim.commands(), (Commands{" 3000 wlsx set", "goex"}));
}

TEST_F(Zel250Test, RangeCheck) {
  gCalibrationOffset = {0, 2.5f};
  EXPECT_TRUE(CheckZel250Wavelength(0, 1, 0, 1));
  EXPECT_TRUE(CheckZel250Wavelength(1008, 1, 1, 0));  // 1010.5 rounds to 1010
  EXPECT_TRUE(answers.texts().empty());
  EXPECT_FALSE(CheckZel250Wavelength(199, 0, 0, 0));
  EXPECT_FALSE(CheckZel250Wavelength(0, 1, 0, 0));
  EXPECT_EQ(answers.texts(),
            (std::vector<std::string>{"Illumination wavelength out of range [0,200...1010]",
                                      "Detection wavelength out of range [0,200...1010]"}));
}

// The start-up also takes the adaptor words as the adaptor's own (configuration 33, every DAC at
// full scale), whatever they were.
TEST_F(Zel250Test, InitialisationFillsTheWavelengthTableAndSetsTheAdaptorWords) {
  sim::SimBoard board;
  gAdaptorWords = AdaptorWords{897, {4500, 0, 0, 2000}};
  InitZel250(board);
  EXPECT_EQ(gZel250Connected, core::kTrue);
  EXPECT_EQ(gWavePulseTable[0].PulseIndex, 200);
  EXPECT_EQ(gAdaptorWords.config, 33);
  EXPECT_EQ(gAdaptorWords.dac, (std::array<std::int16_t, 4>{10000, 10000, 10000, 10000}));
}

}  // namespace

namespace {

// The bench runs the simulator on a thread of its own; the driver reaches it through the port
// that the bench routes, on the real clock.
class SpectrometerBenchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAppState();
    spectro::ResetSpectroState();
    previous = spectro::SetCurrentSpectrometerPort(&port);
    spectro::gScanSettings.ComNumber = 8;
  }
  void TearDown() override {
    port.MSComm.close();
    EXPECT_TRUE(answers.texts().empty());
    unsetenv("FLUXORA_COM8");
    spectro::SetCurrentSpectrometerPort(previous);
    spectro::ResetSpectroState();
    core::ResetAppState();
  }

  fxtest::ScopedCoreApp coreApp;
  spectro::SpectrometerPort port;
  spectro::SpectrometerPort* previous = nullptr;
  fxtest::MsgBoxAnswerer answers;
  // What the J-810 driver found.
  const std::unique_ptr<spectro::DriverRecord> record =
      std::make_unique<spectro::DriverRecord>();
  spectro::DriverRecord& found = *record;
};

TEST_F(SpectrometerBenchTest, TheZel250DriverConnectsToTheBenchSimulator) {
  sim::SpectrometerBench bench(sim::BenchSpectrometer::Zel250, nullptr);
  ASSERT_TRUE(bench.ok());
  bench.routeComPort(8);
  spectro::InitZel250(platform::BoardInUse());
  EXPECT_EQ(spectro::gZel250Connected, core::kTrue);
  EXPECT_EQ(spectro::SetZel250ExcitationWavelength(found, 350), core::kSerialAccepted);
  EXPECT_EQ(spectro::ReadZel250Wavelength(0), 350);
  port.MSComm.close();
}

TEST_F(SpectrometerBenchTest, TheJ810DriverConnectsToTheBenchSimulator) {
  sim::SpectrometerBench bench(sim::BenchSpectrometer::J810, nullptr);
  ASSERT_TRUE(bench.ok());
  bench.routeComPort(8);
  spectro::InitJ810(found);
  EXPECT_EQ(found.j810Connected(), core::kTrue);
  port.MSComm.close();
}

// The J-810 of the bench streams a kinetics measurement from its own thread: its records reach
// the driver, which ends the measurement's wait once the final status has come.
TEST_F(SpectrometerBenchTest, TheBenchJ810StreamsAKineticsMeasurement) {
  sim::SpectrometerBench bench(sim::BenchSpectrometer::J810, nullptr);
  ASSERT_TRUE(bench.ok());
  bench.routeComPort(8);
  spectro::InitJ810(found);
  ASSERT_EQ(found.j810Connected(), core::kTrue);
  ASSERT_EQ(spectro::SetJ810AcquisitionParams(found, 0.02, 5, 0), kSerialAccepted);
  std::string records;
  const std::int16_t status =
      spectro::StartJ810Measurement(found, [&records](const std::string& r) {
        records += r;
        if (records.find("Z00\r") != std::string::npos) core::gSerialStatus = kSerialAccepted;
      });
  EXPECT_EQ(status, kSerialAccepted);
  int points = 0;
  for (std::size_t at = records.find('W'); at != std::string::npos; at = records.find('W', at + 1))
    ++points;
  EXPECT_EQ(points, 5) << records;
  port.MSComm.close();
}

}  // namespace
