// The exports over the network link, against the simulated potentiostat.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstring>

#include "libs/ptx2lib/dsp_float.h"
#include "ptx2_fixture.h"

namespace {

using fxtest::Ptx2Test;
using namespace ptx2;

struct LinkCase {
  bool littleEndian;
  uint16_t version;
};

class Ptx2Channels : public Ptx2Test, public ::testing::WithParamInterface<LinkCase> {};

// The whole calling order of the program, in both byte orders and both message layouts.
TEST_P(Ptx2Channels, ChannelCallsAgainstSimulator) {
  sim::PotentiostatSimConfig cfg;
  cfg.littleEndian = GetParam().littleEndian;
  cfg.version = GetParam().version;
  cfg.kind = 4;
  cfg.channels = 3;
  auto& s = startSim(cfg);
  s.withChannel(2, [](sim::SimChannel& c) { c.state = 0; });
  s.withChannel(1, [](sim::SimChannel& c) {
    c.rows = 2;
    c.columns = 3;
    c.timeBase = 0.5f;
    c.dataWords = {10, sim::toInstrumentFloat(1.25f), sim::toInstrumentFloat(-3.0f),
                   20, sim::toInstrumentFloat(2.5f),  sim::toInstrumentFloat(100.0f)};
    c.message = "Hi";
  });
  uint8_t kind = 0;
  ASSERT_EQ(connect(&kind), 0);
  EXPECT_EQ(kind, 4);
  EXPECT_EQ(gLink.LittleEndianInstrument, cfg.littleEndian);
  EXPECT_EQ(controllerVersion(), cfg.version);
  EXPECT_EQ(gLink.record[243], 1);  // HT display on

  uint8_t flags[16];
  ASSERT_EQ(Ptx2_GetChPlugged(flags, 16), 0);
  EXPECT_EQ(std::vector<uint8_t>(flags, flags + 5), (std::vector<uint8_t>{1, 1, 1, 0, 0}));
  EXPECT_EQ(Ptx2_ChannelPlugged(0), 1);
  EXPECT_EQ(Ptx2_ChannelPlugged(3), 0);
  EXPECT_EQ(Ptx2_ChannelPlugged(16), 0);

  PtxChannelInfo info;
  ASSERT_EQ(Ptx2_GetChannelInfos(0, &info), 0);
  EXPECT_EQ(info.State, 5);
  EXPECT_EQ(info.InfoByte, 0x34);
  EXPECT_EQ(info.InfoWord1, 11);
  EXPECT_EQ(info.InfoWord3, 33);
  ASSERT_EQ(Ptx2_GetChannelInfos(1, &info), 0);
  EXPECT_EQ(info.State, 0);
  EXPECT_EQ(info.InfoWord1, 0);
  ASSERT_EQ(Ptx2_GetChannelInfos(20, &info), 0);
  EXPECT_EQ(info.State, 4);

  EXPECT_EQ(Ptx2_StartChannel(0), 0);
  s.withChannel(1, [](sim::SimChannel& c) { EXPECT_TRUE(c.running); });
  EXPECT_EQ(Ptx2_StartChannel(4), -3);  // not plugged

  float values[8];
  PtxDataHeader h;
  ASSERT_EQ(Ptx2_GetData(0, values, 8, &h), 0);
  EXPECT_EQ(h.Rows, 2u);
  EXPECT_EQ(h.Columns, 3u);
  EXPECT_EQ(h.Technique, 3u);
  EXPECT_EQ(h.TimeBase, 0.5f);
  EXPECT_EQ(h.HeaderByte8, 0xAB);
  EXPECT_EQ(h.HeaderByte10, 0xCD);
  EXPECT_EQ(h.Flag1, 0);
  EXPECT_EQ(h.Flag2, 1);
  EXPECT_EQ(h.Value6, 1.5f);
  EXPECT_EQ(h.Value7, -2.0f);
  EXPECT_EQ(h.Value11, 100.0f);
  EXPECT_EQ(std::vector<float>(values, values + 7),
            (std::vector<float>{5.0f, 1.25f, -3.0f, 10.0f, 2.5f, 100.0f, 0.0f}));
  // A smaller buffer is filled exactly.
  values[2] = 99.0f;
  ASSERT_EQ(Ptx2_GetData(0, values, 2, &h), 0);
  EXPECT_EQ(values[1], 1.25f);
  EXPECT_EQ(values[2], 99.0f);

  char text[8];
  uint32_t cap = 7;
  ASSERT_EQ(Ptx2_GetMessage(0, text, &cap), 0);
  EXPECT_STREQ(text, "Hi");
  EXPECT_EQ(cap, 2u);
  cap = 1;
  ASSERT_EQ(Ptx2_GetMessage(0, text, &cap), 0);
  EXPECT_STREQ(text, "H");

  EXPECT_EQ(Ptx2_StopChannel(0), 0);
  s.withChannel(1, [](sim::SimChannel& c) { EXPECT_FALSE(c.running); });
  ASSERT_EQ(Ptx2_GetData(0, values, 8, &h), 0);
  EXPECT_EQ(h.Technique, 0u);

  uint8_t sel[3] = {1, 2, 1};  // a selected byte of 2 does not select
  int32_t results[3] = {9, 9, 9};
  EXPECT_EQ(Ptx2_StartChannels(sel, results, 3), 0);
  EXPECT_EQ(std::vector<int32_t>(results, results + 3), (std::vector<int32_t>{0, 0, 0}));
  s.withChannel(1, [](sim::SimChannel& c) { EXPECT_TRUE(c.running); });
  s.withChannel(2, [](sim::SimChannel& c) { EXPECT_FALSE(c.running); });
  EXPECT_EQ(Ptx2_StopChannels(sel, results, 3), 0);
  s.withChannel(1, [](sim::SimChannel& c) { EXPECT_FALSE(c.running); });

  EXPECT_EQ(Ptx2_Disconnect(), 0);
  EXPECT_TRUE(pumpUntil([&] { return !s.clientConnected(0); }));
  EXPECT_EQ(Ptx2_Disconnect(), -1);
  EXPECT_EQ(Ptx2_ChannelPlugged(0), 0);
}

INSTANTIATE_TEST_SUITE_P(ByteOrdersAndLayouts, Ptx2Channels,
                         ::testing::Values(LinkCase{true, 900}, LinkCase{false, 900},
                                           LinkCase{true, 850}, LinkCase{false, 850}));

TEST_F(Ptx2Test, ControllerAcceptance) {
  struct Case {
    uint16_t version;
    uint8_t kind, typeByte;
    int32_t code;
    uint8_t kindOut;
  };
  const Case cases[] = {
      {900, 1, 1, 0, 1},     {650, 4, 1, -16, 3}, {839, 1, 1, -16, 1}, {900, 2, 1, -16, 2},
      {900, 11, 1, -16, 11}, {900, 1, 9, -17, 1}, {650, 2, 9, -17, 1},
  };
  for (const auto& c : cases) {
    sim::PotentiostatSimConfig cfg;
    cfg.version = c.version;
    cfg.kind = c.kind;
    cfg.typeByte = c.typeByte;
    startSim(cfg);
    uint8_t kind = 0;
    EXPECT_EQ(connect(&kind), c.code) << c.version << " " << int(c.kind);
    EXPECT_EQ(kind, c.kindOut);
    // Below version 660 the kind is one less: 4 is read as 3, which is a kind accepted.
    if (c.version == 650 && c.kind == 4) {
      EXPECT_TRUE(gLink.KindAccepted);
    }
    int32_t code;
    EXPECT_EQ(CheckReady(code), c.code == 0);
    if (c.code != 0) {
      EXPECT_FALSE(gLink.Connected);  // closed again
    } else {
      EXPECT_EQ(Ptx2_Disconnect(), 0);
    }
  }
}

TEST(Ptx2Address, DottedNumbersUpTo999) {
  for (const char* ok : {"127.0.0.1", "1.2.3.4", "999.999.999.999", "0.0.0.0"})
    EXPECT_TRUE(IsValidAddress(ok)) << ok;
  for (const char* bad : {"1.2.3", "1..2.3", "1.2.3.4444", "1234.1.1.1", "1.2.3.4.5", "", "a.b.c.d",
                          "1.2.3.4 ", "127.000.000.0001", "1.2.3.-4"})
    EXPECT_FALSE(IsValidAddress(bad)) << bad;
}

TEST_F(Ptx2Test, ConnectRoutesByAddressText) {
  struct Case {
    const char* text;
    uint8_t length;
    int32_t code;
    uint8_t link;
  };
  // None of these ports exist; port names go to the serial link, everything else to TCP.
  ::setenv("FLUXORA_COM3", dir_.file("no-port").c_str(), 1);
  const Case cases[] = {
      {"COM3", 4, -11, kLinkSerial}, {"com3", 4, -13, kLinkTcp}, {"COM0", 4, -13, kLinkTcp},
      {"COM10", 5, -13, kLinkTcp},   {"COM3", 5, -13, kLinkTcp}, {"1.2.3", 5, -13, kLinkTcp},
  };
  for (const auto& c : cases) {
    uint8_t kind = 0;
    EXPECT_EQ(Ptx2_Connect(c.text, c.length, &kind), c.code) << c.text;
    EXPECT_EQ(kind, 255) << c.text;
    EXPECT_EQ(gLocalInfo.LinkKind, c.link) << c.text;
  }
  ::unsetenv("FLUXORA_COM3");
}

// A silent instrument: the connect waits its 5 s; a host timer firing meanwhile is refused by
// the guarded exports while the plugged query answers.
TEST_F(Ptx2Test, SilentInstrumentTimesOutWhileHostEventsRun) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  auto& s = startSim();
  s.setSilent(true);
  int32_t duringCall = 0;
  int plugged = -1;
  QTimer::singleShot(100, [&] {
    uint8_t flags[16];
    duringCall = Ptx2_GetChPlugged(flags, 16);
    plugged = Ptx2_ChannelPlugged(0);
  });
  uint8_t kind = 9;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(connect(&kind), -11);
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(gLink.connectWaitMs - 100));
  EXPECT_EQ(kind, 0);  // no controller seen since load
  EXPECT_EQ(duringCall, -41);
  EXPECT_EQ(plugged, 0);
}

TEST_F(Ptx2Test, ShortControllerRecordFailsConnect) {
  auto& s = startSim();
  s.setShortControllerRecord(true);
  EXPECT_EQ(connect(), -11);
  EXPECT_EQ(controllerKind(), 0);
}

TEST_F(Ptx2Test, SendMessageRulesAndInstrumentStatus) {
  auto& s = startSim();
  ASSERT_EQ(connect(), 0);
  int32_t words[1024] = {5};
  int32_t count = 1;
  EXPECT_EQ(Ptx2_SendMsg(0, words, &count, 1024), -4);
  count = 10;
  EXPECT_EQ(Ptx2_SendMsg(0, words, &count, 5), -4);
  count = 1;
  EXPECT_EQ(Ptx2_SendMsg(16, words, &count, 10), -4);
  EXPECT_TRUE(s.messages(1).empty());
  // Capacity 1023 is accepted over TCP.
  EXPECT_EQ(Ptx2_SendMsg(0, words, &count, 1023), 0);
  EXPECT_EQ(count, 1);
  // The instrument's status comes back unchanged, the words stay.
  s.withChannel(1, [](sim::SimChannel& c) { c.forcedStatus = 5; });
  words[0] = 5;
  words[1] = 77;
  count = 2;
  EXPECT_EQ(Ptx2_SendMsg(0, words, &count, 10), 5);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(words[1], 77);
  s.withChannel(1, [](sim::SimChannel& c) { c.forcedStatus = -2; });
  EXPECT_EQ(Ptx2_StartChannel(0), -2);
}

TEST_F(Ptx2Test, GroupedCallsLeaveOutUnpluggedChannels) {
  sim::PotentiostatSimConfig cfg;
  cfg.channels = 4;
  auto& s = startSim(cfg);
  ASSERT_EQ(connect(), 0);
  uint8_t sel[6] = {0, 1, 0, 0, 1, 0};  // channels 2 and 5; 5 is not plugged
  int32_t results[6];
  EXPECT_EQ(Ptx2_StartChannels(sel, results, 6), 0);
  EXPECT_EQ(results[1], 0);
  EXPECT_EQ(results[4], -3);
  EXPECT_EQ(s.messages(2).size(), 1u);
  const auto group = s.packets(0).back();
  EXPECT_EQ(group[12 + 8 * 1], 1);
  EXPECT_EQ(group[12 + 8 * 4], 0);
  s.clearReceived();
  uint8_t none[6] = {0, 0, 0, 0, 1, 0};
  EXPECT_EQ(Ptx2_StartChannels(none, results, 6), -7);
  EXPECT_EQ(results[4], -3);
  EXPECT_TRUE(s.packets(0).empty());
  EXPECT_EQ(Ptx2_StartChannels(sel, results, 17), -4);
  EXPECT_EQ(Ptx2_StartChannels(nullptr, results, 6), -4);
}

TEST_F(Ptx2Test, GetMessageWithOneWordReply) {
  startSim();
  ASSERT_EQ(connect(), 0);
  char text[8] = "xx";
  uint32_t cap = 7;
  EXPECT_EQ(Ptx2_GetMessage(0, text, &cap), 0);
  EXPECT_EQ(cap, 0u);
}

// The receive path: packets cut anywhere, several per read, corrupt ones.
class Ptx2Receive : public Ptx2Test {
 protected:
  void SetUp() override {
    Ptx2Test::SetUp();
    startSim();
    ASSERT_EQ(connect(), 0);
    ASSERT_TRUE(pumpUntil([&] { return sim_->clientConnected(2); }));
    sim_->clearReceived();
  }
  // How many test-connection answers the simulator got on `connection`.
  size_t answers(int connection) {
    size_t n = 0;
    for (auto [c, cmd] : sim_->received())
      if (c == connection && cmd == 28) ++n;
    return n;
  }
  std::vector<uint8_t> testConn(uint16_t value) {
    // Longer than a header so that it is handled.
    return sim_->packet(28, value, {0, 0});
  }
};

TEST_F(Ptx2Receive, TwoPacketsInOneRead) {
  auto two = testConn(1);
  auto second = testConn(2);
  two.insert(two.end(), second.begin(), second.end());
  sim_->sendRaw(0, two);
  EXPECT_TRUE(pumpUntil([&] { return answers(0) == 2; }));
}

TEST_F(Ptx2Receive, PacketSplitAtAnyByte) {
  const auto p = testConn(1);
  for (size_t cut = 1; cut < p.size(); ++cut) {
    sim_->clearReceived();
    sim_->sendRaw(0, std::vector<uint8_t>(p.begin(), p.begin() + static_cast<long>(cut)));
    pumpUntil([] { return false; }, 20);
    sim_->sendRaw(0, std::vector<uint8_t>(p.begin() + static_cast<long>(cut), p.end()));
    EXPECT_TRUE(pumpUntil([&] { return answers(0) == 1; }, 1000)) << "cut at " << cut;
  }
}

TEST_F(Ptx2Receive, CorruptAndImpossiblePacketsAreSkipped) {
  // A marker inside a packet's declared length: skipped; a buffer packet is asked again.
  auto buffer = sim_->packet(21, 4, std::vector<uint8_t>(30, 0));
  const auto marker = std::string("PTX Cmde");
  std::copy(marker.begin(), marker.end(), buffer.begin() + 20);
  sim_->sendRaw(0, buffer);
  EXPECT_TRUE(pumpUntil([&] {
    for (auto [c, cmd] : sim_->received())
      if (c == 0 && cmd == 29) return true;
    return false;
  }));
  // Lengths no packet can have are skipped, and the link goes on.
  for (uint16_t length : {uint16_t(5), uint16_t(40000)}) {
    auto bad = testConn(1);
    bad[10] = static_cast<uint8_t>(length & 0xFF);
    bad[11] = static_cast<uint8_t>(length >> 8);
    auto good = testConn(2);
    bad.insert(bad.end(), good.begin(), good.end());
    sim_->clearReceived();
    sim_->sendRaw(0, bad);
    EXPECT_TRUE(pumpUntil([&] { return answers(0) == 1; })) << length;
  }
  EXPECT_TRUE(gLink.Connected);
}

TEST_F(Ptx2Receive, HeaderOnlyTestConnectionIsAnswered) {
  const auto shortest = sim_->packet(28, 5, {});
  ASSERT_EQ(shortest.size(), 14u);
  sim_->sendRaw(0, shortest);
  EXPECT_TRUE(pumpUntil([&] { return answers(0) == 1; }));
  sim_->sendRaw(2, shortest);
  EXPECT_TRUE(pumpUntil([&] { return answers(2) == 1; }));
}

// The refusal mark is read only from a packet long enough to hold it: a display packet one byte
// past its header, the last bytes of a read, is taken as accepted.
TEST_F(Ptx2Receive, RefusalMarkIsReadOnlyWithinThePacket) {
  struct Case {
    uint16_t command;
    std::vector<uint8_t> body;
    uint8_t display;  // the HT display flag afterwards
  };
  const Case cases[] = {
      {43, {0}, 0},     // display off, one byte: nothing to refuse with
      {42, {0}, 1},     // display on, one byte
      {43, {0, 1}, 1},  // display off refused: the display stays on
      {43, {0, 0}, 0},  // display off accepted
  };
  for (const Case& c : cases) {
    gLink.record[243] = c.command == 43 ? 1 : 0;
    sim_->clearReceived();
    sim_->sendRaw(0, sim_->packet(c.command, 0, c.body));
    // The answer to a packet sent after it tells that it was handled.
    sim_->sendRaw(0, testConn(1));
    ASSERT_TRUE(pumpUntil([&] { return answers(0) == 1; }));
    EXPECT_EQ(gLink.record[243], c.display) << c.command << " with " << c.body.size() << " byte(s)";
  }
  EXPECT_TRUE(gLink.Connected);
}

TEST_F(Ptx2Receive, TestConnectionAnsweredOnItsOwnConnection) {
  gLink.AckPending = true;
  gLink.ExpectedAckCommand = static_cast<int16_t>(CMDE_TEST_CONN);
  sim_->sendRaw(2, testConn(3));
  EXPECT_TRUE(pumpUntil([&] { return answers(2) == 1; }));
  EXPECT_EQ(answers(0), 0u);
  EXPECT_TRUE(gLink.AckPending);  // connection 3 acknowledges nothing
  gLink.AckPending = false;
}

}  // namespace
