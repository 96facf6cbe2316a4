// The packet layer against a loopback peer (the simulated instrument).
#include <gtest/gtest.h>

#include "ptx2_fixture.h"

namespace {

using fxtest::Ptx2Test;
using namespace ptx2;

// Takes plain integers so that expected packets can be written without casts; values above 255
// would be cut to their low byte.
std::vector<uint8_t> bytes(std::initializer_list<int> v) {
  return std::vector<uint8_t>(v.begin(), v.end());
}

TEST(Ptx2Packet, HeaderInBothByteOrders) {
  const std::vector<uint8_t> marker = {'P', 'T', 'X', ' ', 'C', 'm', 'd', 'e'};
  // The byte order is global link state read by both BuildHeader and readCommand, so each header
  // is read back before the flag changes. The marker is plain text and the same in both orders;
  // the three 16-bit fields after it are command, total length 14 and value.
  gLink.LittleEndianInstrument = false;
  std::vector<uint8_t> be = BuildHeader(CMDE_STOP, 3);
  EXPECT_EQ(std::vector<uint8_t>(be.begin(), be.begin() + 8), marker);
  EXPECT_EQ(std::vector<uint8_t>(be.begin() + 8, be.end()), bytes({0, 7, 0, 14, 0, 3}));
  EXPECT_EQ(readCommand(&be[8]), CMDE_STOP);
  gLink.LittleEndianInstrument = true;
  std::vector<uint8_t> le = BuildHeader(CMDE_STOP, 3);
  EXPECT_EQ(std::vector<uint8_t>(le.begin() + 8, le.end()), bytes({7, 0, 14, 0, 3, 0}));
  EXPECT_EQ(readCommand(&le[8]), CMDE_STOP);
  gLink.LittleEndianInstrument = false;
}

TEST(Ptx2Packet, ReverseOnlyEvenFieldsOfBigEndianInstrument) {
  struct Case {
    bool little;
    int n;
    std::vector<uint8_t> after;
  };
  // Only the first n bytes are touched: n = 2 turns 1 2 3 4 into 2 1 3 4. An odd n changes
  // nothing, even for a big-endian instrument.
  const Case cases[] = {
      {false, 4, {4, 3, 2, 1}}, {true, 4, {1, 2, 3, 4}},  {false, 1, {1, 2, 3, 4}},
      {false, 3, {1, 2, 3, 4}}, {false, 2, {2, 1, 3, 4}},
  };
  for (const auto& c : cases) {
    gLink.LittleEndianInstrument = c.little;
    std::vector<uint8_t> f = {1, 2, 3, 4};
    ReverseBytes(f.data(), c.n);
    EXPECT_EQ(f, c.after) << c.little << " " << c.n;
  }
  gLink.LittleEndianInstrument = true;
  std::vector<uint8_t> f = {1, 2, 3, 4};
  // FlipBytes ignores the byte order flag: it reverses here although ReverseBytes would leave the
  // field alone.
  FlipBytes(f.data(), 4);
  EXPECT_EQ(f, bytes({4, 3, 2, 1}));
  gLink.LittleEndianInstrument = false;
}

// Starts each test with a live connection and an empty packet list, so packet counts in the tests
// leave out the traffic of connecting.
class Ptx2Protocol : public Ptx2Test {
 protected:
  void SetUp() override {
    Ptx2Test::SetUp();
    startSim();
    ASSERT_EQ(connect(), 0);
    sim_->clearReceived();
  }
  // A packet of `length` bytes with the given command, built as the library builds one.
  std::vector<uint8_t> longPacket(uint16_t code, int length) {
    // Starts zeroed, so the value field at bytes 12 and 13 and the data from byte 14 on stay 0
    // unless a test fills them.
    std::vector<uint8_t> p(static_cast<size_t>(length), 0);
    CopyMarker(p.data());
    p[8] = 0;
    p[9] = code >> 8;
    writeField16(&p[10], static_cast<uint16_t>(length));
    return p;
  }
  void expectPending(bool pending) { EXPECT_EQ(gLink.AckPending, pending); }
};

TEST_F(Ptx2Protocol, SendTakenInPiecesCompletes) {
  // Caps each send at 1000 bytes, so 4358 bytes need at least five. The peer must still see one
  // packet.
  gLink.sendLimit = 1000;
  auto p = longPacket(CMDE_SEND_TO_KT37, 4358);
  for (int i = 14; i < 4358; ++i) p[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  EXPECT_TRUE(SendAndAwaitAck(p.data(), 4358, CMDE_SEND_TO_KT37, 0, 0));
  const auto got = sim_->packets(0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].size(), 4358u);
  // The last byte is 4357 mod 256 = 5, not the 0 the packet started with, so the end of the data
  // really arrived.
  EXPECT_EQ(got[0][4357], p[4357]);
}

// 4368 bytes is the upper limit. One byte more is refused before sending, by both functions, and
// the connection stays open because no partial packet went out.
TEST_F(Ptx2Protocol, LongestPacketSentLongerRefusedWithLinkKept) {
  auto ok = longPacket(CMDE_SEND_TO_KT37, 4368);
  EXPECT_TRUE(SendAndAwaitAck(ok.data(), 4368, CMDE_SEND_TO_KT37, 0, 0));
  auto tooLong = longPacket(CMDE_SEND_TO_KT37, 4369);
  EXPECT_FALSE(SendAndAwaitAck(tooLong.data(), 4369, CMDE_SEND_TO_KT37, 0, 0));
  EXPECT_EQ(SendPacket(tooLong.data(), 4369, 0), 0);
  EXPECT_TRUE(gLink.Connected);
  EXPECT_GE(gLink.clients[0].fd, 0);
  // The condition is never true, so this waits the full 100 ms and gives a wrongly sent packet
  // time to show up.
  pumpUntil([] { return false; }, 100);
  EXPECT_EQ(sim_->packets(0).size(), 1u);
}

// A command without an answer blocks for at least 400 ms and then costs the connection: the socket
// is closed, and later readiness checks give -1.
TEST_F(Ptx2Protocol, MissingAcknowledgeClosesCommandConnection) {
  sim_->setIgnored(7, true);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(SendCommand(CMDE_STOP, 0, 0, false));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
  EXPECT_FALSE(gLink.Connected);
  EXPECT_LT(gLink.clients[0].fd, 0);
  int32_t code;
  EXPECT_FALSE(CheckReady(code));
  EXPECT_EQ(code, -1);
}

// A pending acknowledge from an earlier command is settled before the next one is sent. As it
// never comes, the link is closed and the stop command doesn't leave.
TEST_F(Ptx2Protocol, EarlierMissingAcknowledgeFailsNextCommand) {
  gLink.AckPending = true;
  gLink.ExpectedAckCommand = static_cast<int16_t>(CMDE_SEND_TO_DSP);
  EXPECT_FALSE(SendCommand(CMDE_STOP, 0, 0, false));
  EXPECT_FALSE(gLink.Connected);
  EXPECT_TRUE(sim_->packets(0).empty());
}

TEST_F(Ptx2Protocol, StopSentSkipsCommands) {
  // With the last argument true the command fails at once, but nothing is sent and the link stays
  // up.
  EXPECT_FALSE(SendCommand(CMDE_STOP, 0, 0, true));
  EXPECT_TRUE(gLink.Connected);
  EXPECT_TRUE(sim_->packets(0).empty());
}

TEST_F(Ptx2Protocol, DisconnectWaitsForMissingAcknowledge) {
  // While an acknowledge is missing nothing is closed.
  gLink.AckPending = true;
  EXPECT_EQ(Ptx2_Disconnect(), -12);
  EXPECT_TRUE(gLink.Connected);
  // Cleared by hand, since the simulator owes no acknowledge here; the refused call left the link
  // usable.
  gLink.AckPending = false;
  EXPECT_EQ(Ptx2_Disconnect(), 0);
  EXPECT_TRUE(gLink.StopSent);
  EXPECT_EQ(Ptx2_Disconnect(), -1);
  // The inner function treats a missing link as success, while the export reports it as -1.
  EXPECT_EQ(Disconnect(), 0);              // not connected: nothing to do
  EXPECT_EQ(sim_->packets(0).size(), 1u);  // the one stopping command
}

TEST_F(Ptx2Protocol, MessagePacketAcknowledgesOnlyOnCommandConnection) {
  // Sets the waiting state directly instead of sending a command, so that only the raw packets
  // below can clear it.
  auto awaitDsp = [] {
    gLink.AckPending = true;
    gLink.ExpectedAckCommand = static_cast<int16_t>(CMDE_SEND_TO_DSP);
    gLink.ExpectedAckChannel = 0;
  };
  // The second connection may reach the simulator later than the first, and sending on it before
  // that would fail the test for the wrong reason.
  ASSERT_TRUE(pumpUntil([&] { return sim_->clientConnected(1); }));
  const auto msg = sim_->packet(25, 0, {0x00, 0x42, 'o', 'k'});
  awaitDsp();
  sim_->sendRaw(1, msg);
  // Waits the whole time because the point is that nothing changes.
  pumpUntil([&] { return false; }, 150);
  expectPending(true);
  // Connection 2 answers a message with one of its own.
  EXPECT_TRUE(pumpUntil([&] { return !sim_->packets(1).empty(); }));
  // The same bytes now clear the wait, so the connection alone makes the difference. The expected
  // command then returns to -1, meaning none.
  sim_->sendRaw(0, msg);
  EXPECT_TRUE(pumpUntil([] { return !gLink.AckPending; }));
  EXPECT_EQ(gLink.ExpectedAckCommand, -1);
  // A bare 14-byte message acknowledges nothing.
  awaitDsp();
  sim_->sendRaw(0, sim_->packet(25, 0));
  pumpUntil([&] { return false; }, 150);
  expectPending(true);
  gLink.AckPending = false;
}

TEST_F(Ptx2Protocol, AcknowledgeMustCarryAwaitedChannel) {
  struct Case {
    uint8_t awaited;
    uint16_t value;
    bool clears;
  };
  // Awaiting channel 3 accepts 3 but not 5. For 0 and 17, which lie outside channels 1 to 16, the
  // value is not compared and 5 is accepted.
  const Case cases[] = {{3, 5, false}, {3, 3, true}, {0, 5, true}, {17, 5, true}};
  for (const auto& c : cases) {
    gLink.AckPending = true;
    gLink.ExpectedAckCommand = static_cast<int16_t>(CMDE_STOP);
    gLink.ExpectedAckChannel = c.awaited;
    sim_->sendRaw(0, sim_->packet(7, c.value));
    // A clearing case returns as soon as it clears, so 2000 ms is only a ceiling; the other case
    // always uses up its 200 ms.
    pumpUntil([] { return !gLink.AckPending; }, c.clears ? 2000 : 200);
    EXPECT_EQ(!gLink.AckPending, c.clears) << int(c.awaited) << " " << c.value;
  }
  // Disconnecting is refused with -12 while an acknowledge is pending, so the flag is not left
  // set.
  gLink.AckPending = false;
}

}  // namespace
