// Framing of spectrometer replies on MSComm against a pseudo-terminal peer: a reply is complete
// after 150 ms without a byte or at once when more than 250 bytes wait, a silent instrument ends
// in the time-out status, and a reply that never stops cannot hold the command. A peer's steady
// stream, whose pace the framing judges, runs on a scripted clock: on the real one a busy machine
// can hold the stream past the quiet time and the port rightly frames a reply there.

#include "spectro/spectrometer_port.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <optional>
#include <vector>

#include "absent_board.h"
#include "core/app_state.h"
#include "core_app.h"
#include "msgbox_answerer.h"
#include "pty_peer.h"
#include "scripted_clock.h"
#include "spectro/j810_driver.h"
#include "spectro/serial_link.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel250_driver.h"

namespace {

using namespace core;
using namespace spectro;

class SpectrometerPortTest : public ::testing::Test {
 protected:
  struct Parse {
    std::size_t bytes;
    qint64 at;
  };

  void SetUp() override {
    ASSERT_TRUE(peer.ok());
    link.MSComm.setDevice(peer.device());
    ASSERT_TRUE(link.MSComm.setSettings("4800,n,8,1"));
    ASSERT_TRUE(link.MSComm.open()) << link.MSComm.errorText();
    // A parser that takes the whole buffer and accepts it, as the instrument parsers do.
    link.setParser(kSerialZel250, [this] {
      const std::string reply = link.MSComm.Input();
      parses.push_back({reply.size(), now()});
      gSerialReply = reply;
      gSerialStatus = kSerialAccepted;
    });
    gSerialDevice = kSerialZel250;
    gSerialCommand = "WL?\r";
    previous = SetCurrentSpectrometerPort(&link);
    clock.start();
  }
  void TearDown() override {
    link.setClock(nullptr);
    SetCurrentSpectrometerPort(previous);
  }

  // The peer sends `chunks` pieces of `size` bytes (0: until stopStream), one every `everyMs`,
  // starting after `afterMs`, on the scripted clock that the port then runs on: the stream keeps
  // its pace however long the process waits for a processor, and time moves on only once every
  // byte sent has arrived at the port.
  void stream(int afterMs, int chunks, int size, int everyMs) {
    useScriptedClock();
    streaming = true;
    nextChunk = [this, chunks, size, everyMs] {
      if (!streaming) return;
      peer.send(std::string(static_cast<std::size_t>(size), 'x'));
      lastByte = now();
      sent += size;
      if (chunks > 0 && ++chunksSent >= chunks) {
        streaming = false;
        return;
      }
      scripted.callAfter(everyMs, &link, nextChunk);
    };
    scripted.callAfter(afterMs, &link, nextChunk);
  }
  void stopStream() { streaming = false; }

  // The port's timers and waits, and the times the test notes, on the scripted clock.
  void useScriptedClock() {
    if (onScriptedClock) return;
    onScriptedClock = true;
    link.setClock(&scripted);
    scripted.setSettled(
        [this] { return link.MSComm.bytesArrived() >= static_cast<std::uint64_t>(sent); });
  }
  qint64 now() { return onScriptedClock ? scripted.nowMs() : clock.elapsed(); }

  fxtest::ScopedCoreApp app;
  fxtest::PtyPeer peer;
  SpectrometerPort link;
  QElapsedTimer clock;
  std::vector<Parse> parses;
  fxtest::ScriptedClock scripted;
  bool onScriptedClock = false;
  std::function<void()> nextChunk;
  bool streaming = false;
  int chunksSent = 0;
  int sent = 0;
  qint64 lastByte = -1;
  SpectrometerPort* previous = nullptr;
};

TEST_F(SpectrometerPortTest, AReplyInOneBurstIsParsedOnce150msAfterItsLastByte) {
  QTimer::singleShot(50, [this] {
    peer.send(std::string(100, 'r'));
    lastByte = clock.elapsed();
  });
  SendSerialCommand(2000, 1);

  EXPECT_EQ(peer.received(), "WL?\r");
  EXPECT_EQ(gSerialStatus, kSerialAccepted);
  EXPECT_EQ(gSerialBusy, kFalse);
  EXPECT_EQ(gSerialReply, std::string(100, 'r'));
  ASSERT_EQ(parses.size(), 1u);
  EXPECT_EQ(parses[0].bytes, 100u);
  EXPECT_GE(parses[0].at - lastByte, 140);

  fxtest::RunEventsFor(250);  // nothing more comes, nothing more is parsed
  EXPECT_EQ(parses.size(), 1u);
}

TEST_F(SpectrometerPortTest, ALongReplyIsParsedWheneverMoreThan250BytesWaitAndOnceAtItsEnd) {
  stream(20, 20, 30, 20);  // 600 bytes, steadily
  SendSerialCommand(2000, 1);
  // The command ends with the first piece; the rest is framed as it comes.
  EXPECT_EQ(gSerialStatus, kSerialAccepted);
  ASSERT_FALSE(parses.empty());
  EXPECT_GT(parses[0].bytes, 250u);
  ASSERT_TRUE(scripted.runUntil([this] { return !streaming; }, 5000));
  scripted.runFor(400);

  std::size_t total = 0;
  for (const Parse& p : parses) total += p.bytes;
  EXPECT_EQ(total, 600u);
  ASSERT_GE(parses.size(), 3u);
  for (std::size_t i = 0; i + 1 < parses.size(); ++i) EXPECT_GT(parses[i].bytes, 250u) << i;
  EXPECT_LE(parses.back().bytes, 250u);
  EXPECT_GE(parses.back().at - lastByte, kReplySilenceMs);
}

TEST_F(SpectrometerPortTest, ASilentInstrumentEndsTheCommandWithTheTimeOutStatus) {
  SendSerialCommand(300, 1);
  EXPECT_EQ(gSerialStatus, kSerialTimeOut);
  EXPECT_EQ(gSerialBusy, kFalse);
  EXPECT_GE(clock.elapsed(), 290);
  EXPECT_LT(clock.elapsed(), 1500);
  EXPECT_TRUE(parses.empty());
}

TEST_F(SpectrometerPortTest, AReplyThatNeverPausesIsCutOffAtTheCommandsTimeOut) {
  // One byte every 20 ms: never 150 ms of silence, and 250 bytes would take 5 s.
  stream(0, 0, 1, 20);
  SendSerialCommand(500, 1);
  const qint64 endedAt = now();
  stopStream();
  EXPECT_EQ(gSerialStatus, kSerialTimeOut);
  EXPECT_EQ(gSerialBusy, kFalse);
  // Cut off once the limit has passed since the first byte, and not long after.
  EXPECT_GT(endedAt, 500);
  EXPECT_LE(endedAt, 540);
  EXPECT_TRUE(parses.empty());
}

TEST_F(SpectrometerPortTest, ACommandOnAClosedPortEndsAtOnce) {
  link.MSComm.close();
  SendSerialCommand(5000, 1);
  EXPECT_EQ(gSerialStatus, kSerialTimeOut);
  EXPECT_EQ(gSerialBusy, kFalse);
  EXPECT_LT(clock.elapsed(), 1000);
}

}  // namespace

namespace {

using namespace core;
using namespace spectro;

class SpectrometerPortMendsTest : public SpectrometerPortTest {
 protected:
  struct LateRecord {
    int afterMs;  // from the move's time-out
    std::string text;
  };
  struct LateMove {
    qint64 lastRecordAt;
    qint64 nextAt;  // when the command after the move went out
  };
  // A J-810 grating move ("JW": 30 s to its first byte, 60 s in all) that times out, its records
  // coming after that, then a status command whose own reply comes as soon as the peer has it.
  // The command must not go out before every late record has come, nor take one for its reply.
  // `posted`, when given, is a command whose reply nobody waits for, written once the move has
  // timed out (its reply among the records). With `stopInDrain`, a command asked first is
  // stopped while it waits for the late reply, and sends nothing.
  LateMove lateJ810MoveThenNext(const std::vector<LateRecord>& records,
                                const std::string& posted = {}, bool stopInDrain = false) {
    useScriptedClock();
    gSerialDevice = kSerialJ810;
    EXPECT_EQ(link::exchange("JW420", 17, 30000, 1, kJ810MoveCapMs), kSerialTimeOut);
    if (!posted.empty()) link.postCommand(posted, 2000);
    if (stopInDrain) {
      scripted.callAfter(500, &link, [] { AbortSerialCommand(); });
      EXPECT_EQ(link::exchange("PW400", 16, 2000), kSerialTimeOut);
      EXPECT_EQ(peer.received().find("PW"), std::string::npos);
    }
    LateMove move{-1, -1};
    std::size_t recordsSent = 0;
    for (const LateRecord& record : records) {
      scripted.callAfter(record.afterMs, &link, [this, &move, &recordsSent, record] {
        EXPECT_EQ(peer.received().find("PW"), std::string::npos)
            << "the next command went out before the late record " << record.text;
        peer.send(record.text);
        sent += static_cast<int>(record.text.size());
        move.lastRecordAt = now();
        ++recordsSent;
      });
    }
    std::function<void()> answer = [&] {
      if (peer.received().find("PW") != std::string::npos) {
        move.nextAt = now();
        peer.send("Z05\r");
        sent += 4;
        return;
      }
      scripted.callAfter(50, &link, answer);
    };
    scripted.callAfter(50, &link, answer);
    EXPECT_EQ(link::exchange("PW500", 16, 2000), kSerialAccepted);
    EXPECT_EQ(gSerialReply, "05");
    // Records still due once the command has gone would have come in its place.
    EXPECT_TRUE(scripted.runUntil([&] { return recordsSent == records.size(); }, 10000));
    EXPECT_GE(move.nextAt, move.lastRecordAt);
    return move;
  }
};

TEST_F(SpectrometerPortMendsTest, ABacklogParsedAtOnceIsNotParsedAgainWhenTheQuietTimeEnds) {
  QTimer::singleShot(30, [this] { peer.send(std::string(300, 'r')); });
  SendSerialCommand(2000, 1);
  fxtest::RunEventsFor(300);  // the quiet time passes with nothing waiting
  ASSERT_EQ(parses.size(), 1u);
  EXPECT_EQ(parses[0].bytes, 300u);
}

TEST_F(SpectrometerPortMendsTest, ACommandAskedForWhileAnotherWaitsSendsNothing) {
  std::int16_t nested = -1;
  QTimer::singleShot(50, [&] {
    gSerialCommand = "NESTED\r";
    nested = SendSerialCommand(2000, 1);
    gSerialCommand = "WL?\r";
  });
  QTimer::singleShot(200, [this] { peer.send("ok"); });
  EXPECT_EQ(SendSerialCommand(2000, 1), kSerialAccepted);
  EXPECT_EQ(nested, core::kSerialPortBusy);
  EXPECT_EQ(peer.received(), "WL?\r");
}

TEST_F(SpectrometerPortMendsTest, IncompleteChunksRestartTheTimeOutUpToTheOverallLimitAndStopEnds) {
  // A parser that never judges a chunk complete, as a grating move before its final line.
  link.setParser(kSerialZel250, [this] {
    link.MSComm.Input();
    parses.push_back({0, now()});
    link.restartReplyTimeout();
  });
  stream(0, 0, 5, 400);  // a chunk every 400 ms, each within the 500 ms time-out
  EXPECT_EQ(SendSerialCommand(500, 1, 1500), kSerialTimeOut);
  EXPECT_GE(now(), 1500);
  EXPECT_LT(now(), 2200);
  EXPECT_GE(parses.size(), 2u);

  stopStream();
  const qint64 stoppedAt = now();
  scripted.callAfter(200, &link, [] { AbortSerialCommand(); });
  EXPECT_EQ(SendSerialCommand(60000, 1, 60000), kSerialTimeOut);
  EXPECT_LT(now() - stoppedAt, 1000);
}

// A peer that answers late: the reply that comes after its command timed out is thrown away,
// and the next command gets its own reply, not that one.
TEST_F(SpectrometerPortMendsTest, AReplyAfterItsTimeOutIsNotTakenForTheNextCommands) {
  EXPECT_EQ(SendSerialCommand(300, 1), kSerialTimeOut);
  // The late reply comes once its command has timed out, while the next one waits to go.
  QTimer::singleShot(150, [this] { peer.send("400\r\n"); });

  // The second command is answered 20 ms after the peer has it.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (peer.received().find("EM?") != std::string::npos) {
      answer.stop();
      QTimer::singleShot(20, [this] { peer.send("600\r\n"); });
    }
  });
  answer.start(5);
  gSerialCommand = "EM?\r";
  EXPECT_EQ(SendSerialCommand(1000, 1), kSerialAccepted);
  EXPECT_EQ(gSerialReply, "600\r\n");
  ASSERT_EQ(parses.size(), 1u);
}

// A command waits for the late reply of the one before it; another asked for meanwhile (by an
// event that wait ran) is refused as during any exchange, and the waiting one goes as asked.
TEST_F(SpectrometerPortMendsTest, ACommandAskedForWhileAnotherDrainsSendsNothing) {
  EXPECT_EQ(SendSerialCommand(100, 1), kSerialTimeOut);
  std::int16_t nested = -1;
  bool busySeen = false, waitingSeen = false;
  QTimer::singleShot(20, [&] {
    busySeen = gSerialBusy != kFalse;
    waitingSeen = link.exchangeWaiting();
    nested = link::exchange("NESTED", 7, 2000);
  });
  // The second command is answered once the peer has it.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (peer.received().find("EM?") != std::string::npos) {
      answer.stop();
      peer.send("600\r\n");
    }
  });
  answer.start(5);
  EXPECT_EQ(link::exchange("EM?", 3, 1000), kSerialAccepted);
  EXPECT_EQ(nested, core::kSerialPortBusy);
  EXPECT_EQ(gSerialExpectedReply, 3);
  EXPECT_TRUE(busySeen) << "the port looked free while a command waited to go";
  EXPECT_TRUE(waitingSeen);
  EXPECT_EQ(peer.received(), "WL?\rEM?\r");
  EXPECT_EQ(gSerialReply, "600\r\n");
  EXPECT_FALSE(gSerialBusy);
}

// Every J-810 and ZEL-250 command asked for (by an event that wait ran) while a command waits for
// the late reply of the one before it: nothing goes out, the call comes back refused, and the
// waiting command goes as asked, the exchange globals still its own.
TEST_F(SpectrometerPortMendsTest, EveryInstrumentCommandAskedForWhileAnotherDrainsSendsNothing) {
  const std::unique_ptr<DriverRecord> record = std::make_unique<DriverRecord>();
  DriverRecord& found = *record;
  SpectrometerServices drivers(fxtest::AbsentBoard());
  const auto busy = [](std::int16_t st) { return st == kSerialPortBusy; };
  const struct {
    const char* what;
    std::function<bool()> refused;  // asks for the command; whether it came back refused
    std::int16_t waiting;           // the device of the command that waits: the other one
  } cases[] = {
      {"J-810 high voltage", [&] { return busy(SetJ810HighVoltage(found, 500)); }, kSerialZel250},
      {"J-810 bandwidth", [&] { return busy(SetJ810Bandwidth(found)); }, kSerialZel250},
      {"J-810 shutter", [&] { return busy(SetJ810Shutter(found, 1)); }, kSerialZel250},
      {"J-810 sensitivity", [&] { return busy(SetJ810Sensitivity(found, 1)); }, kSerialZel250},
      {"J-810 lamp", [&] { return busy(SetJ810Lamp(found, 1)); }, kSerialZel250},
      {"J-810 data channels", [&] { return busy(SetJ810DataChannels(found, "CD,DC")); },
       kSerialZel250},
      {"J-810 PG value", [&] { return busy(SetJ810PgValue(found, 3)); }, kSerialZel250},
      {"J-810 acquisition", [&] { return busy(SetJ810AcquisitionParams(found, 0.01, 100, 0, {})); },
       kSerialZel250},
      {"J-810 meters", [&] { return !ReadJ810Meters(found); }, kSerialZel250},
      {"J-810 wavelength read", [&] { return !ReadJ810Wavelength(found).has_value(); },
       kSerialZel250},
      {"J-810 measurement start",
       [&] { return busy(StartJ810Measurement(found, nullptr)) && !found.j810MeasurementWaits; },
       kSerialZel250},
      {"J-810 measurement stop", [&] { return busy(StopJ810Measurement(found)); }, kSerialZel250},
      // Opening a link closes the port first (`link::openPort`): the command that waits would
      // lose it.
      {"J-810 link opened",
       [&] {
         fxtest::MsgBoxAnswerer answers;
         OpenJ810Link(found);
         return answers.texts() == std::vector<std::string>{
                                       "Unable to open serial port. J-810 initialization canceled"};
       },
       kSerialZel250},
      // The read every spectrometer window asks for: where the monochromators stand stays known.
      {"the wavelengths shown",
       [&] {
         drivers.findings().j810Connected() = kTrue;
         drivers.findings().position().wavelengths()[0] = 420.0f;
         UpdateWaveLengths(drivers);
         return drivers.findings().position().wavelength(0) == 420.0f;
       },
       kSerialZel250},
      {"ZEL-250 wavelength read", [&] { return busy(SendZel250Command(kZelReadExcitation, 0)); },
       kSerialJ810},
      {"ZEL-250 stop", [&] { return busy(SendZel250Command(kZelStop, 0)); }, kSerialJ810},
  };
  // Either device's reply accepted whole, as the fixture's parser does.
  link.setParser(kSerialJ810, [this] {
    gSerialReply = link.MSComm.Input();
    gSerialStatus = kSerialAccepted;
  });
  useScriptedClock();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    found.j810Connected() = kTrue;
    gZel250Connected = kTrue;
    gSerialDevice = c.waiting;
    const std::size_t earlier = peer.received().size();
    gSerialCommand = "WL?\r";
    EXPECT_EQ(SendSerialCommand(100, 1), kSerialTimeOut);
    std::optional<bool> refused;
    scripted.callAfter(20, &link, [&] {
      EXPECT_TRUE(link.exchangeWaiting()) << "the command was not waiting for the late reply";
      refused = c.refused();
    });
    // The waiting command is answered once the peer has it.
    std::function<void()> answer = [&] {
      if (peer.received().find("EM?", earlier) == std::string::npos) {
        scripted.callAfter(5, &link, answer);
        return;
      }
      peer.send("600\r\n");
      sent += 5;
    };
    scripted.callAfter(5, &link, answer);
    EXPECT_EQ(link::exchange("EM?", 3, 1000), kSerialAccepted);
    EXPECT_EQ(refused, std::optional<bool>(true));
    EXPECT_EQ(peer.received().substr(earlier), "WL?\rEM?\r");
    EXPECT_EQ(gSerialExpectedReply, 3);
    EXPECT_EQ(gSerialDevice, c.waiting);
    EXPECT_EQ(gSerialReply, "600\r\n");
    EXPECT_FALSE(gSerialBusy);
  }
  gZel250Connected = kFalse;
}

// A stop posted (a run that went stops its instrument without waiting) while a command waits for
// the late reply of the one before it: nothing goes out in the middle of that wait, and the stop
// follows the waiting command's exchange. The J-810's stop posted while its measurement's start
// waits there ends that start instead: the start is not sent, the stop is.
TEST_F(SpectrometerPortMendsTest, AStopPostedWhileAnotherCommandDrainsGoesAfterIt) {
  const std::unique_ptr<DriverRecord> record = std::make_unique<DriverRecord>();
  DriverRecord& found = *record;
  found.j810Connected() = kTrue;
  gZel250Connected = kTrue;
  const struct {
    const char* what;
    std::function<void()> post;
    std::string posted;  // as it goes on the wire
    bool endsTheWaiting;
  } cases[] = {
      {"the J-810's stop", [&] { PostJ810Stop(found); }, "JB\r", false},
      {"the J-810's stop while its measurement's start waits",
       [&] {
         found.j810MeasurementWaits = true;
         PostJ810Stop(found);
       },
       "JB\r", true},
      {"the ZEL-250's stop", [] { PostZel250Stop(); }, "stop \r", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    found.j810MeasurementWaits = false;
    const std::size_t earlier = peer.received().size();
    gSerialCommand = "WL?\r";
    EXPECT_EQ(SendSerialCommand(100, 1), kSerialTimeOut);
    // Posted 20 ms into the next command's wait for the late reply, and looked at 100 ms later,
    // still within that wait.
    bool waited = false, stillWaiting = false;
    std::string sentInTheWait;
    QTimer::singleShot(20, [&] {
      waited = link.exchangeWaiting();
      c.post();
    });
    QTimer::singleShot(120, [&] {
      stillWaiting = link.exchangeWaiting();
      sentInTheWait = peer.received().substr(earlier);
    });
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      if (peer.received().find("EM?", earlier) != std::string::npos) {
        answer.stop();
        peer.send("600\r\n");
      }
    });
    answer.start(5);
    gSerialCommand = "EM?\r";
    const std::int16_t st = SendSerialCommand(1000, 1);
    answer.stop();
    fxtest::RunEventsFor(200);
    EXPECT_TRUE(waited) << "the command was not waiting for the late reply";
    EXPECT_EQ(stillWaiting, !c.endsTheWaiting);
    if (c.endsTheWaiting) {
      EXPECT_EQ(st, kSerialTimeOut);
      EXPECT_EQ(peer.received().substr(earlier), "WL?\r" + c.posted);
    } else {
      EXPECT_EQ(sentInTheWait, "WL?\r") << "sent in the middle of the wait for the late reply";
      EXPECT_EQ(st, kSerialAccepted);
      EXPECT_EQ(gSerialReply, "600\r\n");
      EXPECT_EQ(peer.received().substr(earlier), "WL?\rEM?\r" + c.posted);
    }
    EXPECT_FALSE(gSerialBusy);
    // The instrument answers its stop: the next case's command does not wait out the stop's time.
    peer.send("\r\n");
  }
  found.j810MeasurementWaits = false;
  gZel250Connected = kFalse;
}

// A typed J-810 wavelength asked for while another command holds the port: waiting for its reply,
// or for the late reply of the one before it. Nothing goes out; the move comes back refused with
// the port's reason said, not as a move the instrument left unconfirmed, and the wavelength
// known stays known.
TEST_F(SpectrometerPortMendsTest,
       ATypedJ810WavelengthWhileAnotherCommandHoldsThePortIsRefusedAsBusy) {
  for (const bool draining : {true, false}) {
    SCOPED_TRACE(draining ? "draining a late reply" : "waiting for its reply");
    fxtest::MsgBoxAnswerer answers;
    const std::size_t earlier = peer.received().size();
    std::string sentBefore;
    if (draining) {
      EXPECT_EQ(SendSerialCommand(100, 1), kSerialTimeOut);
      sentBefore = "WL?\r";
    }
    const std::unique_ptr<DriverRecord> record = std::make_unique<DriverRecord>();
    DriverRecord& found = *record;
    found.j810Connected() = kTrue;
    found.j810WavelengthKnown() = true;
    found.position().wavelengths()[0] = 420.0f;
    std::optional<J810Move> move;
    float nm = 500.0f;
    QTimer::singleShot(20, [&] { move = MoveJ810Wavelength(found, nm); });
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      if (move && peer.received().find("EM?", earlier) != std::string::npos) {
        answer.stop();
        peer.send("600\r\n");
      }
    });
    answer.start(5);
    EXPECT_EQ(link::exchange("EM?", 3, 2000), kSerialAccepted);
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(peer.received().substr(earlier), sentBefore + "EM?\r") << "the typed move went out";
    EXPECT_EQ(*move, J810Move::Refused);
    EXPECT_TRUE(found.j810WavelengthKnown()) << "a move that never went out lost the wavelength";
    EXPECT_EQ(found.position().wavelength(0), 420.0f);
    EXPECT_EQ(answers.texts(),
              std::vector<std::string>{"The J-810 is busy with another command: the wavelength is "
                                       "unchanged."});
    gSerialDevice = kSerialZel250;
  }
}

// A J-810 grating move ("JW": 30 s to its first byte, 60 s in all) answered after its time-out
// in one record: once that record has come and the port is quiet, the next command goes. Held
// until the move's whole 60 s had passed, every J-810 command asked meanwhile (a typed
// wavelength, the meters) is refused as busy though the instrument has long answered.
TEST_F(SpectrometerPortMendsTest,
       AJ810MoveAnsweredLateInOneRecordDoesNotHoldThePortForItsWholeLimit) {
  const LateMove move = lateJ810MoveThenNext({{1000, "Z00\r"}});
  EXPECT_LT(move.nextAt - move.lastRecordAt, 2000)
      << "the next command waited " << (move.nextAt - move.lastRecordAt)
      << " ms after the late record had come whole";
}

// The same move answered late in its progress record, then seconds later in its status record:
// the move is not over at the first, and the next command goes only after the second, which is
// not taken for its reply.
TEST_F(SpectrometerPortMendsTest, AJ810MoveAnsweredLateInTwoRecordsHoldsThePortUntilItsLast) {
  const LateMove move = lateJ810MoveThenNext({{1000, "*\r"}, {4000, "Z00\r"}});
  EXPECT_LT(move.nextAt - move.lastRecordAt, 2000);
}

// The same move with a command posted after its time-out (a run that went sent the J-810 its
// stop, "JB"), answered at once in a status record like the move's last: that record ends
// neither the move's late reply nor the wait for it, and the next command goes only after the
// move's last record.
TEST_F(SpectrometerPortMendsTest,
       AJ810MoveAnsweredLateHoldsThePortUntilItsLastThoughACommandWasPostedMeanwhile) {
  lateJ810MoveThenNext({{100, "Z00\r"}, {1000, "*\r"}, {4000, "Z00\r"}}, "JB\r");
}

// The same move, a command asked meanwhile and stopped while it waited for the late reply: Stop
// ends that command, not the move, whose last record the next command still waits for.
TEST_F(SpectrometerPortMendsTest,
       AJ810MoveAnsweredLateHoldsThePortUntilItsLastThoughACommandWaitingForItWasStopped) {
  const LateMove move = lateJ810MoveThenNext({{1000, "*\r"}, {4000, "Z00\r"}}, {}, true);
  EXPECT_LT(move.nextAt - move.lastRecordAt, 2000);
}

// A ZEL-250 go (2 s to wait after each line, a minute in all) whose progress line comes in time,
// the grating then turning on past the go's time-out and its final line coming seconds later: the
// reply had begun, so the next command goes only after that line, and does not take it for its
// own reply.
TEST_F(SpectrometerPortMendsTest,
       AZel250GoWhoseProgressLineCameInTimeHoldsThePortUntilItsFinalLine) {
  useScriptedClock();
  link.setParser(kSerialZel250, ParseZel250Reply);
  gSerialDevice = kSerialZel250;
  int linesSent = 0;
  qint64 finalLineAt = -1, nextAt = -1;
  const auto line = [&](int afterMs, std::string text) {
    scripted.callAfter(afterMs, &link, [&, text] {
      EXPECT_EQ(peer.received().find("crem"), std::string::npos)
          << "the next command went out before the go's line " << text;
      peer.send(text);
      sent += static_cast<int>(text.size());
      finalLineAt = now();
      ++linesSent;
    });
  };
  line(1000, "  4200 b\r\n");
  line(8000, "  4200 r\r\n");
  EXPECT_EQ(link::exchange("0 go", 7, 2000, 6, kZel250LongReplyCapMs), kSerialTimeOut);
  std::function<void()> answer = [&] {
    if (peer.received().find("crem") != std::string::npos) {
      nextAt = now();
      peer.send("  3220\r\n");
      sent += 8;
      return;
    }
    scripted.callAfter(50, &link, answer);
  };
  scripted.callAfter(50, &link, answer);
  EXPECT_EQ(link::exchange("crem load p", 13, 2000), kSerialAccepted);
  EXPECT_EQ(gSerialReply, "  3220");
  EXPECT_TRUE(scripted.runUntil([&] { return linesSent == 2; }, 10000));
  EXPECT_GE(nextAt, finalLineAt);
}

// The port deleted (its bench or its window gone) while a command waits in it: the command ends
// as timed out, the port free, nothing more goes out and nothing touches the port.
class SpectrometerPortGoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.ok());
    previous = CurrentSpectrometerPort();
    openPort();
  }
  void openPort() {
    port = new SpectrometerPort;
    port->MSComm.setDevice(peer.device());
    ASSERT_TRUE(port->MSComm.setSettings("4800,n,8,1"));
    ASSERT_TRUE(port->MSComm.open()) << port->MSComm.errorText();
    SetCurrentSpectrometerPort(port);
    gSerialDevice = kSerialZel250;
    gSerialCommand = "WL?\r";
  }
  void TearDown() override {
    delete port;  // null once a case has deleted it
    SetCurrentSpectrometerPort(previous);
  }
  // Sends the command, the port deleted 20 ms into its wait.
  std::int16_t sendDeletingThePort(std::int32_t timeout, std::int32_t overallMs = 0) {
    QTimer::singleShot(20, [this] {
      delete port;
      port = nullptr;
    });
    return SendSerialCommand(timeout, 1, overallMs);
  }

  fxtest::ScopedCoreApp app;
  fxtest::PtyPeer peer;
  SpectrometerPort* port = nullptr;
  SpectrometerPort* previous = nullptr;
};

TEST_F(SpectrometerPortGoneTest, APortDeletedWhileItDrainsALateReplyEndsTheCommand) {
  EXPECT_EQ(SendSerialCommand(100, 1), kSerialTimeOut);
  gSerialCommand = "EM?\r";
  EXPECT_EQ(sendDeletingThePort(2000), kSerialTimeOut);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(gSerialBusy, kFalse);
  fxtest::RunEventsFor(50);
  EXPECT_EQ(peer.received(), "WL?\r");
}

TEST_F(SpectrometerPortGoneTest, APortDeletedWhileACommandWaitsForItsReplyEndsTheCommand) {
  struct Case {
    const char* what;
    std::int32_t timeout;
    std::int32_t overallMs;
  };
  const Case cases[] = {
      {"timed", 2000, 0},
      {"with an overall limit", 2000, 5000},
      {"untimed until its first byte", kNoFirstByteTimeOut, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!port) openPort();
    const std::size_t earlier = peer.received().size();
    EXPECT_EQ(sendDeletingThePort(c.timeout, c.overallMs), kSerialTimeOut);
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(gSerialBusy, kFalse);
    EXPECT_EQ(CurrentSpectrometerPort(), nullptr);
    EXPECT_EQ(peer.received().substr(earlier), "WL?\r");
  }
}

// Stop while the port drains after a time-out: the next command is not sent.
TEST_F(SpectrometerPortMendsTest, StopWhileDrainingSendsNothing) {
  EXPECT_EQ(SendSerialCommand(100, 1), kSerialTimeOut);
  EXPECT_EQ(peer.received(), "WL?\r");
  QTimer::singleShot(20, [] { AbortSerialCommand(); });
  gSerialCommand = "EM?\r";
  EXPECT_EQ(SendSerialCommand(2000, 1), kSerialTimeOut);
  fxtest::RunEventsFor(50);
  EXPECT_EQ(peer.received(), "WL?\r");
}

}  // namespace
