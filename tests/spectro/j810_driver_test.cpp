// The J-810 driver against the simulated instrument on a pseudo-terminal: the start-up checks
// and their messages, exact set and read commands, numbers with "." in a comma locale, the
// meters, the grating move and a measurement streamed to its requester. The driver and the
// instrument share a scripted clock; the link start also runs on the steady one.

#include "spectro/j810_driver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <fstream>
#include <locale>
#include <memory>
#include <optional>

#include "comma_locale.h"
#include "core/app_state.h"
#include "core_app.h"
#include "msgbox_answerer.h"
#include "scripted_clock.h"
#include "sim/j810_sim.h"
#include "spectro/j810_panel.h"
#include "spectro/serial_link.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/spectrometer_port.h"
#include "test_paths.h"

namespace {

using namespace spectro;
using core::kSerialAccepted;
using core::kSerialBadReply;
using core::kSerialTimeOut;
using platform::MsgResult;
using Commands = std::vector<std::string>;

const Commands kStartUp = {"AZ", "SJ1", "AE", "CA", "CB", "CJ", "CH", "PMTscan", "PR1"};

// The taker of a measurement's records: it keeps them and ends the measurement's wait when the
// final status arrives.
struct RecordTaker {
  J810RecordSink sink() {
    return [this](const std::string& recep) {
      records += recep;
      if (records.find('Z') != std::string::npos) core::gSerialStatus = core::kSerialAccepted;
    };
  }
  std::string records;
};

class J810Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    setenv("FLUXORA_COM3", sim.device().c_str(), 1);
    gScanSettings.ComNumber = 3;
    sim.setMoveMs(300);
    useClock(&clock);
    previous = spectro::SetCurrentSpectrometerPort(&port);
  }
  void TearDown() override {
    port.MSComm.close();
    clock.setSettled({});
    spectro::SetCurrentSpectrometerPort(previous);
    unsetenv("FLUXORA_COM3");
  }
  // The clock of the port and the instrument (null: the steady clock).
  void useClock(platform::Clock* c, sim::J810Sim* instrument = nullptr) {
    sim::J810Sim& s = instrument ? *instrument : sim;
    port.setClock(c);
    s.setClock(c);
    clock.settleOn(port.MSComm, s);
  }
  void connect() {
    OpenJ810Link(found);
    ASSERT_EQ(found.j810Connected(), core::kTrue);
    sim.clearCommands();
    answers.clear();
  }

  fxtest::ScopedCoreApp coreApp;
  fxtest::ScriptedClock clock;
  sim::J810Sim sim;
  spectro::SpectrometerPort port;
  spectro::SpectrometerPort* previous = nullptr;
  fxtest::MsgBoxAnswerer answers;
  // What the driver found: its link state.
  const std::unique_ptr<DriverRecord> record = std::make_unique<DriverRecord>();
  DriverRecord& found = *record;
};

TEST_F(J810Test, LinkStartRunsTheChecksThenReadsTheInstrument) {
  Commands expected = kStartUp;
  for (const char* c : {"PG3", "PDCD,DC,HT,AUX1", "AB", "BW", "AF"}) expected.push_back(c);
  // On the scripted clock, then on the real one: the same exchanges, each framed by its quiet
  // time.
  for (platform::Clock* c : {static_cast<platform::Clock*>(&clock), &platform::SteadyClock()}) {
    useClock(c);
    sim.clearCommands();
    found.j810Connected() = core::kFalse;
    const std::int64_t start = c->nowMs();
    OpenJ810Link(found);
    EXPECT_GE(c->nowMs() - start, static_cast<std::int64_t>(expected.size()) * kReplySilenceMs);
    EXPECT_EQ(found.j810Connected(), core::kTrue);
    EXPECT_EQ(sim.commands(), expected);
    EXPECT_EQ(gScanSettings.J810Bandwidth, 1.0f);
    EXPECT_EQ(gCurrentWavelengths[0], 500.0f);
    EXPECT_TRUE(answers.texts().empty());
  }
}

TEST_F(J810Test, EachSelfCheckFaultShowsItsMessageAndTheStartUpGoesOn) {
  struct Case {
    const char* command;
    const char* reply;
    const char* text;
    const char* title;
  };
  const Case cases[] = {
      {"CA", "51", "Result under normal range.", " A/D Check"},
      {"CB", "52", "Could not get result.", " Amp Check"},
      {"CJ", "0", "Lamp is OFF.", " Lamp Check"},
      {"CH", "72", "Did not detect fine adjustment sensor.", " Wavelength initialization"},
      {"AE", "3", "Abnormal lamp temperature\r\nInsufficient lamp coolant flow\r\n", " Warning"},
      {"AE", "4", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    sim::J810Sim fresh;
    useClock(&clock, &fresh);
    setenv("FLUXORA_COM3", fresh.device().c_str(), 1);
    fresh.setCheckReply(c.command, c.reply);
    answers.clear();
    found.j810Connected() = 0;
    OpenJ810Link(found);
    port.MSComm.close();
    const Commands sent = fresh.commands();
    ASSERT_GE(sent.size(), kStartUp.size()) << c.command;
    EXPECT_EQ(Commands(sent.begin(), sent.begin() + 9), kStartUp) << c.command;
    if (!c.text) {
      EXPECT_TRUE(answers.shown().empty()) << c.command;
      continue;
    }
    ASSERT_EQ(answers.shown().size(), 1u) << c.command << " " << c.reply;
    EXPECT_EQ(answers.shown()[0].text, c.text);
    EXPECT_EQ(answers.shown()[0].title, c.title);
  }
  clock.setSettled({});
}

TEST_F(J810Test, ConnectFailuresAskToRetry) {
  sim.setConnectStatus("05");
  answers.answer(MsgResult::Cancel);
  OpenJ810Link(found);
  EXPECT_EQ(answers.texts(), (std::vector<std::string>{"J810 initialization error ."}));
  EXPECT_EQ(found.j810Connected(), core::kFalse);
  sim.setSilent(true);
  answers.clear();
  answers.answer(MsgResult::Retry);
  answers.answer(MsgResult::Cancel);
  OpenJ810Link(found);
  EXPECT_EQ(answers.texts(),
            (std::vector<std::string>(2, "J810 doesn't respond. Check the serial link.")));
  EXPECT_EQ(found.j810Connected(), core::kFalse);
}

// Whether the J-810 answered is the record's that the driver is handed: a record that has not
// seen it answer connects before its first command, and a connected one sends the command alone.
TEST_F(J810Test, ARecordThatHasNotSeenTheLinkConnectsFirst) {
  connect();
  const std::unique_ptr<DriverRecord> freshRecord = std::make_unique<DriverRecord>();
  DriverRecord& fresh = *freshRecord;
  EXPECT_EQ(SetJ810Shutter(fresh, 1), kSerialAccepted);
  EXPECT_EQ(fresh.j810Connected(), core::kTrue);
  Commands expected = kStartUp;
  expected.push_back("PF1");
  EXPECT_EQ(sim.commands(), expected);

  sim.clearCommands();
  EXPECT_EQ(SetJ810Shutter(found, 0), kSerialAccepted);
  EXPECT_EQ(sim.commands(), Commands{"PF0"});
}

TEST_F(J810Test, SettersAndReadersSpeakDotNumbersInACommaLocale) {
  connect();
  {
    // The C library's locale and the C++ one both write a decimal comma.
    fxtest::CommaLocale comma;
    if (!comma.ok()) GTEST_SKIP() << fxtest::kNoCommaLocaleText;
    const std::locale previousLocale = std::locale::global(std::locale(fxtest::kCommaLocale));
    EXPECT_EQ(SetJ810AcquisitionParams(found, 0.0001, 500, 0), kSerialAccepted);
    EXPECT_EQ(SetJ810AcquisitionParams(found, 40, 40, 1), kSerialAccepted);
    EXPECT_EQ(SetJ810HighVoltage(found, 612.5), kSerialAccepted);
    EXPECT_EQ(SetJ810Shutter(found, 1), kSerialAccepted);
    EXPECT_EQ(SetJ810Sensitivity(found, 200), kSerialAccepted);
    // Read back in the same locale.
    EXPECT_EQ(ReadJ810HighVoltage(found), 612.5f);
    EXPECT_EQ(ReadJ810Shutter(found), 1);
    EXPECT_EQ(ReadJ810LampState(found), 1);
    std::locale::global(previousLocale);
  }
  EXPECT_EQ(sim.commands(),
            (Commands{"PY0.0001", "PT0.0005", "PO500", "PNnone", "PY40", "PT32.768", "PO40",
                      "PNext", "PH612.5", "PF1", "PS200", "AH", "AF", "CJ"}));
}

TEST_F(J810Test, AFailedReadGivesNothingAndTheMetersAreKept) {
  connect();
  sim.setMeterRecord("8000,FFFF,0010,0002");
  ASSERT_TRUE(ReadJ810Meters(found));
  EXPECT_EQ(gJ810Meters, (std::array<double, 3>{-16384, -0.5, -32760}));
  sim.setGarbage(true);
  EXPECT_FALSE(ReadJ810Meters(found));
  EXPECT_EQ(gJ810Meters[0], -16384);
  EXPECT_EQ(ReadJ810Wavelength(found), std::nullopt);
  sim.setGarbage(false);
  sim.setSilent(true);
  const std::int64_t start = clock.nowMs();
  EXPECT_EQ(ReadJ810Bandwidth(found), std::nullopt);
  // The 2 s time-out, and the late reply's drain no more.
  EXPECT_GE(clock.nowMs() - start, 2000);
  EXPECT_LT(clock.nowMs() - start, 3500);
}

TEST_F(J810Test, AWavelengthMoveSurvivesAShortChunk) {
  connect();
  sim.setMoveMs(600);  // "*" first, the status 300 ms later
  float nm = 222.5f;
  EXPECT_EQ(MoveJ810Wavelength(found, nm), J810Move::Taken);
  EXPECT_EQ(sim.commands(), (Commands{"PW222.5", "JW222.5"}));
  EXPECT_EQ(sim.wavelength(), 222.5f);
}

// A move records where the J-810's monochromator stands itself: where it was sent once the
// instrument acknowledged it, where the instrument then says it stands when it did not, nothing
// while nobody knows. The read-back of a move not acknowledged belongs to the move: another move
// asked meanwhile is refused by the mover, whatever holds the port.
TEST_F(J810Test, AMoveRecordsWhereTheGratingStandsAndHoldsTheMoverThroughItsReadBack) {
  struct Case {
    const char* what;
    int moveMs;    // past the move's 30 s time-out: not acknowledged
    bool garbage;  // every reply unreadable, the read-back's too
    J810Move move;
    float recorded;
    bool known;
  };
  const Case cases[] = {
      {"acknowledged", 300, false, J810Move::Taken, 360, true},
      {"not acknowledged", 70000, false, J810Move::Unconfirmed, 360, true},
      {"not acknowledged, where it stands unknown", 70000, true, J810Move::Unknown, 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock.runFor(80000);  // the last case's move has ended on the instrument
    connect();
    found.position().wavelengths()[0] = 300;
    found.j810WavelengthKnown() = true;
    sim.setMoveMs(c.moveMs);
    sim.setGarbage(c.garbage);
    sim.setReplyDelayMs(500);
    sim.clearCommands();
    // Inside the read-back ("BW") another move is asked for, as a ZEL-450 move on the same
    // mover would be.
    std::optional<bool> refusedInReadBack;
    QObject context;
    std::function<void()> watch = [&] {
      const Commands sent = sim.commands();
      if (link::exchangeWaiting() && std::find(sent.begin(), sent.end(), "BW") != sent.end()) {
        answers.clear();
        refusedInReadBack = !found.beginMove().has_value();
        EXPECT_EQ(answers.texts(), std::vector<std::string>{kMoveUnderWayText});
        return;
      }
      clock.callAfter(5, &context, watch);
    };
    clock.callAfter(5, &context, watch);
    float nm = 360;
    EXPECT_EQ(MoveJ810Wavelength(found, nm), c.move);
    EXPECT_EQ(found.position().wavelength(0), c.recorded);
    EXPECT_EQ(found.j810WavelengthKnown(), c.known);
    EXPECT_EQ(refusedInReadBack, c.move == J810Move::Taken ? std::nullopt
                                                            : std::optional<bool>(true));
    EXPECT_FALSE(found.motion().moving());
    sim.setGarbage(false);
    sim.setReplyDelayMs(0);
  }
}

// The records go to whoever started the measurement; a later exchange takes none of them.
TEST_F(J810Test, AReplyJudgedWithNoByteIsRefusedForEveryCommand) {
  connect();
  // Every status, value and field reply; 17 (a move) waits on, 30 and 31 take anything.
  for (std::int16_t id = 1; id <= 33; ++id) {
    if (id == 17 || id == 30 || id == 31 || (id > 28 && id < 32)) continue;
    core::gSerialExpectedReply = id;
    core::gSerialStatus = core::kSerialWaiting;
    core::gSerialReply = "kept";
    ParseJ810Reply();  // nothing waits on the port
    EXPECT_EQ(core::gSerialStatus, kSerialBadReply) << id;
    EXPECT_EQ(core::gSerialReply, "kept") << id;
  }
}

TEST_F(J810Test, AMeasurementFeedsItsRequesterUntilItEnds) {
  connect();
  RecordTaker requester;
  ASSERT_EQ(SetJ810AcquisitionParams(found, 0.02, 10, 1), kSerialAccepted);
  // Armed for the trigger, the instrument waits for the shot (here 5 s on).
  clock.callAfter(5000, &port, [this] { sim.trigger(); });
  EXPECT_EQ(StartJ810Measurement(found, requester.sink()), kSerialAccepted);
  EXPECT_EQ(requester.records.rfind("Y\r", 0), 0u);  // the trigger first
  std::size_t records = 0;
  for (char c : requester.records) records += c == 'W';
  EXPECT_EQ(records, 10u);
  const std::string kept = requester.records;
  EXPECT_EQ(StopJ810Measurement(found), kSerialAccepted);
  EXPECT_EQ(requester.records, kept);
}

TEST_F(J810Test, StopEndsAMeasurementsWait) {
  connect();
  ASSERT_EQ(SetJ810AcquisitionParams(found, 1, 1000, 0), kSerialAccepted);  // a 1000 s run
  clock.callAfter(300, &port, [] { spectro::AbortSerialCommand(); });
  const std::int64_t start = clock.nowMs();
  EXPECT_EQ(StartJ810Measurement(found, nullptr), kSerialTimeOut);  // no one takes the records
  EXPECT_LT(clock.nowMs() - start, 2000);
  EXPECT_EQ(StopJ810Measurement(found), kSerialAccepted);
  EXPECT_FALSE(sim.measuring());
}

// Stop asked for while the measurement's wait holds the port: the wait ends and "JB" follows.
TEST_F(J810Test, StopDuringAMeasurementSendsTheStopOnceTheWaitHasEnded) {
  connect();
  ASSERT_EQ(SetJ810AcquisitionParams(found, 1, 1000, 0), kSerialAccepted);  // a 1000 s run
  RecordTaker requester;
  std::int16_t stop = -1;
  clock.callAfter(2500, &port, [this, &stop] { stop = StopJ810Measurement(found); });
  const std::int64_t start = clock.nowMs();
  EXPECT_EQ(StartJ810Measurement(found, requester.sink()), kSerialTimeOut);
  EXPECT_EQ(stop, core::kSerialWaiting);
  EXPECT_LT(clock.nowMs() - start, 4000);
  EXPECT_FALSE(sim.measuring());
  const Commands sent = sim.commands();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 2], "JS");
  EXPECT_EQ(sent.back(), "JB");
  EXPECT_NE(requester.records.find('W'), std::string::npos);
}

// A second measurement asked for while the first's wait holds the port is refused, and takes
// nothing of the first: its records still go to the first's requester, and Stop still ends the
// first's wait before "JB" goes.
TEST_F(J810Test,
       AMeasurementAskedForDuringAnothersWaitIsRefusedAndLeavesTheFirstItsRecordsAndItsStop) {
  connect();
  ASSERT_EQ(SetJ810AcquisitionParams(found, 1, 1000, 0), kSerialAccepted);  // a 1000 s run
  sim.clearCommands();
  RecordTaker first, second;
  std::int16_t refused = -1, stop = -1;
  std::size_t firstsAtSecond = 0;
  clock.callAfter(1500, &port, [&] {
    firstsAtSecond = first.records.size();
    refused = StartJ810Measurement(found, second.sink());
  });
  clock.callAfter(3500, &port, [&] { stop = StopJ810Measurement(found); });
  EXPECT_EQ(StartJ810Measurement(found, first.sink()), kSerialTimeOut);
  EXPECT_EQ(refused, core::kSerialPortBusy);
  EXPECT_EQ(stop, core::kSerialWaiting) << "Stop did not know the first measurement waits";
  EXPECT_GT(first.records.size(), firstsAtSecond) << "the first's later records went elsewhere";
  EXPECT_EQ(second.records, "");
  EXPECT_EQ(sim.commands(), (Commands{"JS", "JB"}));
  EXPECT_FALSE(sim.measuring());
}

// A stop posted (for a caller that can let no events run) during a measurement's wait ends the
// wait and goes once; posted once the wait has given up, while the instrument measures on, it
// goes at once. Neither waits, and the next command gets its own reply, not the stop's late
// one. A J-810 that never answered is sent nothing.
TEST_F(J810Test, APostedStopWaitsForNothingAndItsReplyIsNotTheNextCommands) {
  connect();
  for (const bool duringWait : {true, false}) {
    SCOPED_TRACE(duringWait ? "during the measurement's wait" : "after the wait gave up");
    ASSERT_EQ(SetJ810AcquisitionParams(found, 1, 1000, 0), kSerialAccepted);  // a 1000 s run
    sim.clearCommands();
    std::int64_t postMs = -1;
    const auto post = [&] {
      const std::int64_t before = clock.nowMs();
      PostJ810Stop(found);
      postMs = clock.nowMs() - before;
    };
    if (duringWait) {
      clock.callAfter(2500, &port, post);
    } else {
      clock.callAfter(2500, &port, [] { AbortSerialCommand(); });
    }
    EXPECT_EQ(StartJ810Measurement(found, nullptr), kSerialTimeOut);
    if (!duringWait) {
      ASSERT_TRUE(sim.measuring());
      post();
    }
    EXPECT_EQ(postMs, 0);
    const std::optional<float> nm = ReadJ810Wavelength(found);
    ASSERT_TRUE(nm.has_value());
    EXPECT_FLOAT_EQ(*nm, sim.wavelength());
    EXPECT_EQ(sim.commands(), (Commands{"JS", "JB", "BW"}));
    EXPECT_FALSE(sim.measuring());
  }
  found.j810Connected() = core::kFalse;
  sim.clearCommands();
  PostJ810Stop(found);
  clock.runFor(500);
  EXPECT_TRUE(sim.commands().empty());
  EXPECT_TRUE(answers.shown().empty());
}

TEST_F(J810Test, RangeChecks) {
  EXPECT_TRUE(CheckJ810Wavelength(165));
  EXPECT_TRUE(CheckJ810Wavelength(1100));
  EXPECT_TRUE(CheckJ810Bandwidth(1));
  EXPECT_TRUE(CheckJ810Bandwidth(20));
  EXPECT_TRUE(answers.texts().empty());
  EXPECT_FALSE(CheckJ810Wavelength(164.9f));
  EXPECT_FALSE(CheckJ810Bandwidth(0.5f));
  EXPECT_FALSE(CheckJ810Bandwidth(21));
  EXPECT_EQ(answers.texts().size(), 3u);
  EXPECT_EQ(answers.texts()[0], "Wavelength out of range [165...1100]");
}

}  // namespace

namespace {

// The sensitivity code divides the CD: a value the instrument does not have reads as standard.
TEST(J810Settings, ASensitivityCodeOtherThan200_10Or1ReadsAs10) {
  core::ResetAppState();
  spectro::ResetSpectroState();
  fxtest::TempDir dir;
  const std::string path = dir.file("profile.ini");
  for (const auto& [text, expected] :
       std::vector<std::pair<std::string, int>>{{"0", 10}, {"5", 10}, {"200", 200}, {"1", 1}}) {
    std::ofstream(path, std::ios::binary) << "[J810]\r\nCDGain=" << text << "\r\n";
    core::gProfilePath = path;
    const std::unique_ptr<spectro::DriverRecord> record =
        std::make_unique<spectro::DriverRecord>();
    spectro::DriverRecord& found = *record;
    found.emissionMonoInUse = core::kTrue;
    spectro::ReadJ810Settings(found, false);
    EXPECT_EQ(spectro::gScanSettings.CDGain, expected) << text;
    EXPECT_EQ(found.emissionMonoInUse, 0) << "the J-810 has no emission monochromator";
  }
  spectro::ResetSpectroState();
  core::ResetAppState();
}

}  // namespace

namespace {

// The J-810 panel applied while a run's measurement holds the port: nothing of it goes out, what
// the program keeps of the instrument's settings is still what the instrument has, and the user
// is told that the instrument is busy.
TEST_F(J810Test, APanelAppliedWhileAMeasurementHoldsThePortStoresNothingItDidNotSend) {
  connect();
  ASSERT_EQ(SetJ810AcquisitionParams(found, 1, 1000, 0), kSerialAccepted);  // a 1000 s run
  const float bandwidth = gScanSettings.J810Bandwidth;
  const std::int16_t shutter = gScanSettings.J810Shutter;
  const std::int16_t gain = gScanSettings.CDGain;
  const float nm = found.position().wavelength(0);
  ASSERT_EQ(bandwidth, sim.bandwidth());
  ASSERT_EQ(shutter, sim.shutter());
  J810PanelValues values;
  values.bandwidth = bandwidth == 2.0f ? 4.0f : 2.0f;
  values.wavelength = nm + 20;
  values.shutterClosed = shutter == 1 ? 0 : 1;
  values.sensitivity = gain == 200 ? 1 : 200;
  values.lampOn = 1;
  bool inside = false;
  std::size_t sentBefore = 0, sentAfter = 0;
  clock.callAfter(2500, &port, [&] {
    inside = J810MeasurementWaits(found);
    sentBefore = sim.commands().size();
    ApplyJ810Panel(found, values);
    sentAfter = sim.commands().size();
    AbortSerialCommand();
  });
  StartJ810Measurement(found, nullptr);
  clock.runFor(500);
  ASSERT_TRUE(inside) << "the panel was not applied inside the measurement's wait";
  EXPECT_EQ(sentAfter, sentBefore) << "the panel's settings went out during the measurement";
  EXPECT_EQ(gScanSettings.J810Bandwidth, bandwidth);
  EXPECT_EQ(sim.bandwidth(), bandwidth);
  EXPECT_EQ(gScanSettings.J810Shutter, shutter);
  EXPECT_EQ(sim.shutter(), shutter);
  EXPECT_EQ(gScanSettings.CDGain, gain);
  EXPECT_EQ(found.position().wavelength(0), nm);
  EXPECT_EQ(answers.texts(),
            std::vector<std::string>{
                "The J-810 is busy with another command: the bandwidth, wavelength, shutter, "
                "sensitivity and lamp are unchanged."});
}

}  // namespace

namespace {

// The panel applied while a run's measurement holds the port sends nothing, and what it gives the
// box to show is where the monochromator stands, not the typed wavelength that never went out;
// once the measurement has ended, the same Apply goes out and is kept.
TEST_F(J810Test, APanelRefusedDuringAMeasurementShowsTheWavelengthThatStandsThenGoesOutAfter) {
  connect();
  ASSERT_EQ(SetJ810AcquisitionParams(found, 1, 1000, 0), kSerialAccepted);  // a 1000 s run
  const float nm = found.position().wavelength(0);
  J810PanelValues values;
  values.bandwidth = gScanSettings.J810Bandwidth == 2.0f ? 4.0f : 2.0f;
  values.wavelength = nm + 20;
  values.shutterClosed = 0;
  values.lampOn = 1;
  std::optional<float> shownDuring;
  clock.callAfter(2500, &port, [&] {
    shownDuring = ApplyJ810Panel(found, values);
    AbortSerialCommand();
  });
  StartJ810Measurement(found, nullptr);
  clock.runFor(500);
  ASSERT_TRUE(shownDuring.has_value());
  EXPECT_EQ(*shownDuring, nm) << "the box shows a wavelength the instrument was never sent";
  // The measurement is over: the Apply goes.
  PostJ810Stop(found);
  clock.runFor(500);
  answers.clear();
  sim.clearCommands();
  EXPECT_EQ(ApplyJ810Panel(found, values), values.wavelength);
  EXPECT_EQ(gScanSettings.J810Bandwidth, values.bandwidth);
  EXPECT_EQ(sim.bandwidth(), values.bandwidth);
  EXPECT_EQ(sim.wavelength(), values.wavelength);
  EXPECT_TRUE(answers.texts().empty());
}

// A wavelength typed while another command waits for its reply is refused as busy and the known
// wavelength stays; once that command has ended, the next typed one goes out and is kept.
TEST_F(J810Test, ATypedWavelengthAfterABusyRefusalGoesOutOnceThePortIsFree) {
  connect();
  const float nm = found.position().wavelength(0);
  sim.setSilent(true);
  std::optional<J810Move> during;
  bool waiting = false;
  clock.callAfter(1000, &port, [&] {
    waiting = link::exchangeWaiting();
    float typed = nm + 10;
    during = MoveJ810Wavelength(found, typed);
  });
  EXPECT_EQ(ReadJ810Bandwidth(found), std::nullopt);
  ASSERT_TRUE(waiting);
  ASSERT_TRUE(during.has_value());
  EXPECT_EQ(*during, J810Move::Refused);
  EXPECT_TRUE(found.j810WavelengthKnown());
  EXPECT_EQ(found.position().wavelength(0), nm);
  sim.setSilent(false);
  clock.runFor(2000);
  answers.clear();
  sim.clearCommands();
  float typed = nm + 20;
  EXPECT_EQ(MoveJ810Wavelength(found, typed), J810Move::Taken);
  EXPECT_EQ(sim.wavelength(), nm + 20);
  EXPECT_TRUE(answers.texts().empty());
}

}  // namespace
