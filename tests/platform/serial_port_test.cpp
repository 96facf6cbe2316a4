// The serial layer against a pseudo-terminal peer: settings, input buffer, receive events,
// blocking reads with their time-out, writes, and the refusals of a port that cannot open.

#include "platform/serial_port.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdlib>
#include <string>
#include <vector>

#include "core_app.h"
#include "pty_peer.h"

namespace {

using platform::SerialPort;

// Ports count from 1 and device names from 0, so port 4 is ttyS3, and port 0 has no device and
// gives an empty name. Each call looks at the environment afresh: the same port answers
// differently before and after setenv.
TEST(ComPortDeviceTest, NumbersMapToSerialDevicesUnlessTheEnvironmentNamesOne) {
  unsetenv("FLUXORA_COM1");
  unsetenv("FLUXORA_COM4");
  EXPECT_EQ(platform::ComPortDevice(1), "/dev/ttyS0");
  EXPECT_EQ(platform::ComPortDevice(4), "/dev/ttyS3");
  EXPECT_EQ(platform::ComPortDevice(0), "");
  setenv("FLUXORA_COM4", "/dev/pts/77", 1);
  EXPECT_EQ(platform::ComPortDevice(4), "/dev/pts/77");
  EXPECT_EQ(platform::ComPortDevice(1), "/dev/ttyS0");
  setenv("FLUXORA_COM4", "", 1);  // an empty name does not count
  EXPECT_EQ(platform::ComPortDevice(4), "/dev/ttyS3");
  // The environment belongs to the whole process, so a name left here would reach later tests.
  unsetenv("FLUXORA_COM4");
}

TEST(SerialSettingsTest, TextsOfTheSettingsAreReadOrRefusedWhole) {
  struct Case {
    const char* text;
    bool ok;
    int baud;
    platform::SerialParity parity;
    int data;
    int stop;
  };
  const Case cases[] = {
      {"4800,n,8,1", true, 4800, platform::SerialParity::None, 8, 1},
      {"19200,E,8,1", true, 19200, platform::SerialParity::Even, 8, 1},
      {" 38400 , o , 7 , 2 ", true, 38400, platform::SerialParity::Odd, 7, 2},
      {"4800,n,8", false, 0, platform::SerialParity::None, 0, 0},
      {"4800,x,8,1", false, 0, platform::SerialParity::None, 0, 0},
      {"fast,n,8,1", false, 0, platform::SerialParity::None, 0, 0},
      {"4800,n,9,1", false, 0, platform::SerialParity::None, 0, 0},
      {"4800,n,8,3", false, 0, platform::SerialParity::None, 0, 0},
      {"", false, 0, platform::SerialParity::None, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SerialPort port;
    // No row uses 1200, so a refused text that had been taken in part would show: "4800,n,8,3"
    // fails at its last field, after a valid speed, and the port must still say 1200.
    port.setBaudRate(1200);
    EXPECT_EQ(port.setSettings(c.text), c.ok);
    if (c.ok) {
      EXPECT_EQ(port.baudRate(), c.baud);
      EXPECT_EQ(port.parity(), c.parity);
      EXPECT_EQ(port.dataBits(), c.data);
      EXPECT_EQ(port.stopBits(), c.stop);
    } else {
      EXPECT_EQ(port.baudRate(), 1200);
    }
  }
}

// Members are destroyed in reverse order, so the port goes first, while its peer and the
// application object still exist. Opening is left to each test, which can choose settings
// beforehand.
class SerialPortPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.ok());
    port.setDevice(peer.device());
  }
  fxtest::ScopedCoreApp app;
  fxtest::PtyPeer peer;
  SerialPort port;
};

TEST_F(SerialPortPtyTest, EvenParityChosenBeforeOpeningIsTakenByThePseudoTerminal) {
  ASSERT_TRUE(port.setSettings("19200,e,8,1"));
  ASSERT_TRUE(port.open()) << port.errorText();
  EXPECT_TRUE(port.isOpen());
}

TEST_F(SerialPortPtyTest, BytesComeAndGoThroughTheBuffers) {
  ASSERT_TRUE(port.setSettings("4800,n,8,1"));
  ASSERT_TRUE(port.open()) << port.errorText();

  ASSERT_TRUE(port.Output("CMD\r"));
  ASSERT_TRUE(fxtest::RunEventsUntil([&] { return peer.received() == "CMD\r"; }, 2000));

  peer.send("hello");
  ASSERT_TRUE(fxtest::RunEventsUntil([&] { return port.InBufferCount() == 5; }, 2000));
  EXPECT_EQ(port.Input(), "hello");
  EXPECT_EQ(port.InBufferCount(), 0);

  peer.send("stale");
  ASSERT_TRUE(fxtest::RunEventsUntil([&] { return port.InBufferCount() == 5; }, 2000));
  // Setting the count to 0 throws away the five waiting bytes, so the Input below finds nothing.
  port.setInBufferCount(0);
  EXPECT_EQ(port.InBufferCount(), 0);
  EXPECT_EQ(port.Input(), "");
}

TEST_F(SerialPortPtyTest, ReceiveEventsFollowTheThreshold) {
  ASSERT_TRUE(port.open()) << port.errorText();
  int events = 0;
  QObject::connect(&port, &SerialPort::OnComm, [&] {
    EXPECT_EQ(port.CommEvent(), platform::kComEvReceive);
    ++events;
  });

  peer.send("ab");  // no threshold: no event
  ASSERT_TRUE(fxtest::RunEventsUntil([&] { return port.InBufferCount() == 2; }, 2000));
  // The count can reach 2 before a wrongly raised event would be delivered; these 50 ms give it
  // time to show.
  fxtest::RunEventsFor(50);
  EXPECT_EQ(events, 0);

  // Without this the first "ab" would still be waiting, and the second would make four bytes, past
  // the threshold of 3.
  port.setInBufferCount(0);
  port.setRThreshold(3);
  peer.send("ab");  // below the threshold
  fxtest::RunEventsFor(100);
  EXPECT_EQ(events, 0);
  peer.send("c");
  ASSERT_TRUE(fxtest::RunEventsUntil([&] { return events > 0; }, 2000));
  // The two bytes that raised no event were kept, and come out together with the third.
  EXPECT_EQ(port.Input(), "abc");
}

TEST_F(SerialPortPtyTest, BlockingReadsEndOnTheirCountOrTheirTimeOut) {
  ASSERT_TRUE(port.open()) << port.errorText();
  peer.send("12345");
  // All five bytes were sent at once; a read takes no more than its count and leaves "45" for the
  // next.
  EXPECT_EQ(port.read(3, 1000), "123");
  EXPECT_EQ(port.read(2, 1000), "45");

  // A silent peer: the read gives up at its time-out, with what it has.
  peer.send("6");
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(port.read(4, 200), "6");
  // The lower bound sits 10 ms under the time-out to allow for timer rounding; the upper one is
  // wide, for a busy machine.
  EXPECT_GE(clock.elapsed(), 190);
  EXPECT_LT(clock.elapsed(), 1500);
}

TEST_F(SerialPortPtyTest, ALoopThatNeverYieldsSeesWhatHasArrived) {
  ASSERT_TRUE(port.open()) << port.errorText();
  peer.send("hello");
  // Polling without letting events run, as a link's busy wait does.
  QElapsedTimer clock;
  clock.start();
  // No events run in this empty loop, so the count itself must fetch what has arrived; otherwise
  // it would stay at 0 until the 2000 ms are over.
  while (port.InBufferCount() < 5 && clock.elapsed() < 2000) {
  }
  EXPECT_EQ(port.InBufferCount(), 5);
  EXPECT_EQ(port.read(5, 0), "hello");

  peer.send("ab");
  clock.restart();
  // A read with time-out 0 may return fewer bytes than asked, so the loop asks just for the rest:
  // after "a", one more.
  std::string got;
  while (got.size() < 2 && clock.elapsed() < 2000) got += port.read(2 - got.size(), 0);
  EXPECT_EQ(got, "ab");
}

TEST_F(SerialPortPtyTest, NoReceiveEventInsideABlockingRead) {
  ASSERT_TRUE(port.open()) << port.errorText();
  port.setRThreshold(1);
  // A receive handler that takes everything, as the reply framing does.
  std::vector<std::string> taken;
  // Run during a read, this handler would take the very bytes the read is waiting for.
  QObject::connect(&port, &SerialPort::OnComm, [&] { taken.push_back(port.Input()); });

  peer.send("1234567");
  EXPECT_EQ(port.read(5, 1000), "12345");
  EXPECT_TRUE(taken.empty());
  // The bytes left over raise their event once the read is over.
  ASSERT_TRUE(fxtest::RunEventsUntil([&] { return !taken.empty(); }, 2000));
  // One entry, not two: both leftover bytes are taken by a single event.
  EXPECT_EQ(taken, std::vector<std::string>{"67"});

  // Bytes a read takes whole raise no event afterwards.
  taken.clear();
  peer.send("89");
  EXPECT_EQ(port.read(2, 1000), "89");
  fxtest::RunEventsFor(50);
  EXPECT_TRUE(taken.empty());

  // Bytes found by a count raise theirs too.
  peer.send("x");
  QElapsedTimer clock;
  clock.start();
  while (port.InBufferCount() < 1 && clock.elapsed() < 2000) {
  }
  // The count found the byte but did not call the handler itself; the event waits until the loop
  // runs.
  EXPECT_TRUE(taken.empty());
  ASSERT_TRUE(fxtest::RunEventsUntil([&] { return !taken.empty(); }, 2000));
  EXPECT_EQ(taken, std::vector<std::string>{"x"});
}

TEST_F(SerialPortPtyTest, APortThatCannotOpenSaysWhyAndRefusesOutput) {
  // SetUp has named a device, but nothing has opened it yet.
  EXPECT_FALSE(port.Output("x"));
  EXPECT_EQ(port.errorText(), "Port not open");

  SerialPort missing;
  missing.setDevice("/dev/fluxora-no-such-port");
  EXPECT_FALSE(missing.open());
  EXPECT_NE(missing.errorText().find("/dev/fluxora-no-such-port"), std::string::npos);

  // No device was ever set here, so there is nothing to open.
  SerialPort none;
  EXPECT_FALSE(none.open());

  // The device is in use by the first port: the second is refused.
  ASSERT_TRUE(port.open()) << port.errorText();
  SerialPort second;
  second.setDevice(peer.device());
  EXPECT_FALSE(second.open());
  EXPECT_FALSE(second.errorText().empty());
}

}  // namespace
