// The exports over the serial link, against the simulated instrument on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstring>

#include "ptx2_fixture.h"

namespace {

using namespace ptx2;

// Gives each test a simulated instrument of its own on a pseudo-terminal; the library finds it
// through FLUXORA_COM3, the variable that maps the port name COM3 to a device. serial_ is a
// member, so it exists before SetUp reads its device path and is destroyed only after TearDown has
// unloaded the library.
class Ptx2Serial : public fxtest::Ptx2Test {
 protected:
  void SetUp() override {
    Ptx2Test::SetUp();
    ASSERT_TRUE(serial_.ok());
    ::setenv("FLUXORA_COM3", serial_.device().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("FLUXORA_COM3");
    Ptx2Test::TearDown();
  }
  // The 4 is the length of the port name. The kind stays 255 on this link whether or not the
  // connect succeeds, so it is checked here for each caller.
  int32_t open() {
    uint8_t kind = 0;
    const int32_t r = Ptx2_Connect("COM3", 4, &kind);
    EXPECT_EQ(kind, 255);
    return r;
  }
  sim::PotentiostatSerialSim serial_;
};

TEST_F(Ptx2Serial, ConnectIdentifiesInstrument) {
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(gLocalInfo.LinkKind, kLinkSerial);
  // The identification frame: 02 00 49 23 4B 23.
  ASSERT_FALSE(serial_.frames().empty());
  // 9033 is 0x2349, sent low byte first, and the last word is the checksum: 2 + 9033 = 9035.
  EXPECT_EQ(serial_.frames()[0], (std::vector<uint16_t>{2, 9033, 9035}));
  EXPECT_EQ(Ptx2_ChannelPlugged(0), 1);
  EXPECT_EQ(Ptx2_ChannelPlugged(1), 0);
  uint8_t flags[4] = {9, 9, 9, 9};
  EXPECT_EQ(Ptx2_GetChPlugged(flags, 4), 0);
  EXPECT_EQ(std::vector<uint8_t>(flags, flags + 4), (std::vector<uint8_t>{1, 0, 0, 0}));
  int32_t results[2];
  uint8_t sel[2] = {1, 0};
  EXPECT_EQ(Ptx2_StartChannels(sel, results, 2), -1);
  EXPECT_EQ(Ptx2_Disconnect(), 0);
  // After a disconnect the query still returns 0, but with the flags cleared.
  EXPECT_EQ(Ptx2_GetChPlugged(flags, 4), 0);
  EXPECT_EQ(flags[0], 0);
}

TEST_F(Ptx2Serial, OnlyStatesZeroAndFiveConnect) {
  // Each pass connects again without a disconnect. The refused state 3 comes last, so it must also
  // close the port that the pass before left open.
  for (int state : {0, 5, 3}) {
    serial_.setIdentState(state);
    EXPECT_EQ(open(), state == 3 ? -11 : 0) << state;
    EXPECT_EQ(gSerial.PortOpen(), state != 3);
  }
}

TEST_F(Ptx2Serial, EchoAndChecksums) {
  ASSERT_EQ(open(), 0);
  int16_t words[2045] = {2, 0x1111, 0x2222, 0x3333, 0x4444};
  EXPECT_EQ(Serial_Echo(words), 1);
  // words[0] counts pairs of 16-bit words, so 2 sends four. The frame's first word is 2 + 4 = 6,
  // which leaves out the checksum, the 16-bit sum of all words before it.
  EXPECT_EQ(serial_.frames().back(),
            (std::vector<uint16_t>{6, 2058, 0x1111, 0x2222, 0x3333, 0x4444,
                                   static_cast<uint16_t>(6 + 2058 + 0xAAAA)}));
  serial_.setBadChecksum(true);
  EXPECT_EQ(Serial_Echo(words), 0);
  int32_t msg[4] = {7};
  int32_t count = 1;
  EXPECT_EQ(Ptx2_SendMsg(0, msg, &count, 4), -10);
  serial_.setBadChecksum(false);
  words[0] = 1023;  // more than a frame holds
  EXPECT_EQ(Serial_Echo(words), 0);
  EXPECT_EQ(Serial_Echo(nullptr), 0);
}

TEST_F(Ptx2Serial, MessagesAndTheirLimits) {
  ASSERT_EQ(open(), 0);
  std::vector<int32_t> msg(1023, 0);
  msg[0] = 5;
  int32_t count = 1;
  // The capacity alone is refused: one word would fit, and the same call form passes below with
  // 1022.
  EXPECT_EQ(Ptx2_SendMsg(0, msg.data(), &count, 1023), -4);
  const size_t before = serial_.frames().size();
  count = 1023;
  EXPECT_EQ(Ptx2_SendMsg(0, msg.data(), &count, 1022), -4);
  EXPECT_EQ(serial_.frames().size(), before);  // nothing written
  // 1022 words: a frame of L = 2046 without checksum, 4092 bytes.
  msg[0] = 99;
  count = 1022;
  EXPECT_EQ(Ptx2_SendMsg(0, msg.data(), &count, 1022), 0);
  EXPECT_EQ(serial_.frames().back().size(), 2046u);
  EXPECT_EQ(serial_.frames().back()[0], 2046);
  EXPECT_EQ(count, 0);
  // The version message: the reply's words over the start of the buffer.
  msg[0] = 5;
  msg[1] = 1234;
  count = 2;
  EXPECT_EQ(Ptx2_SendMsg(0, msg.data(), &count, 10), 0);
  // Two words went out and one came back, so only msg[0] is overwritten and msg[1] keeps what was
  // sent.
  EXPECT_EQ(count, 1);
  EXPECT_EQ(msg[1], 1234);
  EXPECT_EQ(serial_.messages().back(), (std::vector<uint32_t>{5, 1234}));
}

TEST_F(Ptx2Serial, ChannelInfos) {
  ASSERT_EQ(open(), 0);
  PtxChannelInfo info;
  EXPECT_EQ(Ptx2_GetChannelInfos(1, &info), -3);
  ASSERT_EQ(Ptx2_GetChannelInfos(0, &info), 0);
  EXPECT_EQ(info.State, 5);
  EXPECT_EQ(info.InfoByte, 0x34);
  EXPECT_EQ(info.InfoWord2, 22);
  serial_.withChannel([](sim::SimChannel& c) { c.state = 0; });
  ASSERT_EQ(Ptx2_GetChannelInfos(0, &info), 0);
  EXPECT_EQ(info.State, 0);
  EXPECT_EQ(info.InfoWord2, 0);
}

TEST_F(Ptx2Serial, SilentShortAndLateRepliesFail) {
  ASSERT_EQ(open(), 0);
  struct Fault {
    const char* name;
    std::function<void(bool)> set;
  };
  const Fault faults[] = {
      {"silent", [&](bool on) { serial_.setSilent(on); }},
      {"short", [&](bool on) { serial_.setShortReplies(on); }},
      {"late", [&](bool on) { serial_.setLateReplyMs(on ? 600 : 0); }},
  };
  for (const auto& f : faults) {
    f.set(true);
    int32_t msg[4] = {6};
    int32_t count = 1;
    EXPECT_EQ(Ptx2_SendMsg(0, msg, &count, 4), -10) << f.name;
    PtxChannelInfo info;
    // Unlike a message, the channel query hides the failed exchange: it returns 0 and reports
    // state 4.
    EXPECT_EQ(Ptx2_GetChannelInfos(0, &info), 0) << f.name;
    EXPECT_EQ(info.State, 4) << f.name;
    f.set(false);
    // A late reply is out before the next exchange starts.
    EXPECT_TRUE(serial_.waitAllAnswered(10000)) << f.name;
  }
  // No reconnect took place after the faults, so the link itself must have survived them.
  int32_t msg[4] = {6};
  int32_t count = 1;
  EXPECT_EQ(Ptx2_SendMsg(0, msg, &count, 4), 0);
}

}  // namespace
