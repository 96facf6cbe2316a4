/*
 * Turns the timed rows of the data table into step-generator blocks and sends them to the
 * controller, one motor after another. For each motor BuildMotorBlocks fills the shared
 * gMotorBlocks, and DownloadDataTable sends that list before the next build overwrites it; the
 * synchro events follow motor 1's blocks. The sum of the block and event bytes is then compared
 * with the one read back. The outcome reaches the poll through link flags: success raises the arm
 * flag, on which the poll enters automatic mode.
 */
#include "ucn/data_download.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/app_state.h"
#include "core/vb_text.h"
#include "platform/msgbox.h"
#include "platform/serial_port.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace ucn {

namespace {

// The installed controller's link state (the poll, the link and the download serve it alone).
UcnLinkState& link() {
  return LinkOf(Shots());
}

// A block is sent as 7 bytes, so 100 blocks and 700 bytes are the same packet; change the two
// together.
constexpr int kBlocksPerPacket = 100;
constexpr int kPacketBytes = 700;
// The byte-wise download sends the event count, one more than the rows, as a single byte: 254 rows
// give 255, the highest it can hold.
constexpr int kMaxByteWiseRows = 254;

double round(double x) {
  return core::RoundHalfEven(x);
}

// Bits 0x80 and 0x40 alternate from block to block, so the flags of block index - 1 must be set
// first. After block 1 (0x93) a row with positive steps gets 0x40 | 0x23 = 0x63; motor 1, with bit
// 0x01 cleared, gets 0x62.
void setBlockFlags(MotorBlockList& list, int index, int motor, std::int32_t s) {
  if (index < 1 || index > kMaxMotorBlocks) return;
  std::int32_t f = (index == 1 || (list[index - 1].flags & 0x80) == 0) ? 0x80 : 0x40;
  f |= s == 0 ? 0x33 : s < 0 ? 0x03 : 0x23;
  if (motor == 1) f &= ~0x01;
  list[index].flags = f;
}

void appendBytes(std::string& out, const UcnMotorBlock& b) {
  auto lo = [](std::int32_t x) { return static_cast<char>(x & 255); };
  auto hi = [](std::int32_t x) { return static_cast<char>((x >> 8) & 255); };
  out += lo(b.period);
  out += hi(b.period);
  out += lo(b.count);
  out += hi(b.count);
  out += static_cast<char>(b.flags & 255);
  // Unlike period and count, repeat goes high byte first.
  out += hi(b.repeat);
  out += lo(b.repeat);
}

std::int32_t sumOf(const std::string& bytes) {
  std::int32_t sum = 0;
  for (char c : bytes) sum += static_cast<unsigned char>(c);
  return sum;
}

int outputWaitMs() {
  return std::max<int>(1, gUcnReceiveTimeout) * 1000;
}

// Writes a packet and waits until it has left; a port that does not take it within the receive
// time-out takes the link down.
bool writePacket(const std::string& bytes) {
  if (!link().UcnConnected || !link().UcnComm || !link().UcnComm->isOpen()) return false;
  if (!link().UcnComm->Output(bytes) || !link().UcnComm->waitForSent(outputWaitMs())) {
    link().UcnConnected = core::kFalse;
    return false;
  }
  return true;
}

}  // namespace

std::int32_t TimedRowCount() {
  std::int32_t n = 0;
  for (int r = 1; r <= std::min<int>(gUcnTableRowCount, kTableRows); ++r) {
    if (UcnDataTable[r][1] > 0) ++n;
  }
  return n;
}

std::vector<std::uint8_t> SynchroEvents(bool& synchroError) {
  const int n = std::clamp<int>(gSyringeCount, 1, kMaxPositions);
  std::vector<std::uint8_t> events;
  for (int r = std::min<int>(gUcnTableRowCount, kTableRows); r >= 1; --r) {
    if (UcnDataTable[r][1] <= 0) continue;
    // The motors' steps come right after the time column, then the two synchro values, then power:
    // with n = 4 that is columns 2 to 5, 6 and 7, and 8.
    std::int32_t s1 = UcnDataTable[r][n + 2], s2 = UcnDataTable[r][n + 3];
    if (s1 != 0 && s1 != 1) {
      synchroError = true;
      s1 = 0;
    }
    if (s2 != 0 && s2 != 1) {
      synchroError = true;
      s2 = 0;
    }
    // Both bits are inverted: s1 = 1 with s2 = 0 gives 1 ^ 3 = 2, and a row with neither set gives
    // 3.
    events.push_back(static_cast<std::uint8_t>((s2 * 2 + s1) ^ 3));
  }
  return events;
}

bool BuildMotorBlocks(int motor, std::int32_t& blockCount) {
  if (motor < 1 || motor > kMaxPositions) return false;
  MotorBlockList& list = gMotorBlocks;
  const int n = std::clamp<int>(gSyringeCount, 1, kMaxPositions);
  const double d = gMotorDividers[motor];
  int index = 1;
  list[1] = UcnMotorBlock{static_cast<std::int32_t>(d * 1000), 100, 0x93, 1};
  index = 2;
  for (int r = 1; r <= std::min<int>(gUcnTableRowCount, kTableRows); ++r) {
    const double t = UcnDataTable[r][1];
    if (t <= 0) continue;
    if (index > kMaxMotorBlocks) return false;
    const std::int32_t s = UcnDataTable[r][motor + 1];
    const bool powerOff = UcnDataTable[r][n + 4] == 0;
    UcnMotorBlock& b = list[index];
    b.repeat = 1;
    bool carry = false;
    double rest = 0;
    double p = 0;
    if (s == 0) {
      // A row without steps becomes m counts of period p, with m raised tenfold until p fits 16
      // bits: t * d = 2000000 starts at p = 200000 and ends as 100 counts of 20000.
      double m = 10;
      p = t * d / m;
      if (p < 1) return false;
      while (p > 65535) {
        m *= 10;
        p /= 10;
      }
      if (m <= 65535) {
        b.count = static_cast<std::int32_t>(m);
      } else {
        // m itself no longer fits 16 bits, so the count stays at 65535 and the period is derived
        // from it: t * d = 1000000000 gives 15259.
        m = 65535;
        p = t * d / 65535;
        if (p <= 65535) {
          b.count = 65535;
        } else {
          p = 65535;
          // Count and period are both at their limit, so the block is repeated and a second one
          // takes the remainder: t * d = 10000000000 gives mm = 152590, repeat 2 and rest 21520.
          const double mm = round(t * d / 65535);
          const double repeat = std::floor(mm / 65535);
          if (repeat > 65535) return false;
          b.repeat = static_cast<std::int32_t>(repeat);
          rest = mm - repeat * 65535;
          b.count = 65535;
          carry = rest > 0;
        }
      }
      b.period = static_cast<std::int32_t>(round(p));
      setBlockFlags(list, index, motor, 0);
      if (powerOff) b.flags |= 0x08;
    } else {
      const double steps = std::fabs(static_cast<double>(s));
      const double perStep = t / steps;
      // Both limits are times per step, so gSpeedMax is the lower bound and gSpeedMin the upper.
      if (perStep < gSpeedMax[motor] || perStep > gSpeedMin[motor]) return false;
      if (steps <= 65535) {
        b.count = static_cast<std::int32_t>(steps);
      } else {
        // 200000 steps give repeat 3 and rest 3395. Repeat needs no upper check, since a 32-bit
        // step number gives at most 32768.
        const double repeat = std::floor(steps / 65535);
        b.repeat = static_cast<std::int32_t>(repeat);
        rest = steps - repeat * 65535;
        b.count = 65535;
        carry = rest > 0;
      }
      p = t * d / steps;
      if (p >= 65536 || p < 1) return false;
      b.period = static_cast<std::int32_t>(round(p));
      setBlockFlags(list, index, motor, s);
    }
    if (carry) {
      // A remainder that is too short borrows steps: each one taken off count frees repeat steps,
      // so the total is kept. 131071 steps start as 2 * 65535 + 1 and can become 2 * 65533 + 5.
      for (int i = 0; i < 300 && p * d * rest < 280 && rest < 4; ++i) {
        --b.count;
        rest += b.repeat;
      }
      if (p * d * rest < 280) return false;
      ++index;
      if (index > kMaxMotorBlocks) return false;
      UcnMotorBlock& extra = list[index];
      extra.count = static_cast<std::int32_t>(rest);
      extra.period = static_cast<std::int32_t>(round(p));
      setBlockFlags(list, index, motor, s);
      extra.repeat = 1;
      if (s == 0 && powerOff) extra.flags |= 0x08;
    }
    ++index;
  }
  // Room is needed for two more entries, the end block and the terminator.
  if (index + 1 > kMaxMotorBlocks) return false;
  UcnMotorBlock& end = list[index];
  end = UcnMotorBlock{static_cast<std::int32_t>(d * 1000), 100,
                      (list[index - 1].flags & 0x80) ? 0x53 : 0x93, 1};
  if (motor == 1) end.flags &= ~0x01;
  ++index;
  list[index].flags = 0x19;  // the terminator keeps what the list holds there otherwise
  blockCount = index;
  // 3 means start block, end block and terminator alone: no row had a time above 0.
  return blockCount != 3;
}

void DownloadDataTable() {
  MotorBlockList& list = gMotorBlocks;
  list.fill(UcnMotorBlock{});
  link().UcnDownloadError = core::kFalse;
  // Clearing the request keeps the poll from repeating a failed download on its next tick.
  auto fail = [] {
    link().UcnArmAfterDownload = core::kFalse;
    link().UcnDownloadError = core::kTrue;
    link().UcnDownloadRequest = core::kFalse;
  };
  const bool packets = gUcnFirmwareVersion >= 12;
  const std::int32_t rows = TimedRowCount();
  if (!packets && rows > kMaxByteWiseRows) {
    platform::MsgBox("This UCN (version " + std::to_string(gUcnFirmwareVersion) +
                     ") takes at most " + std::to_string(kMaxByteWiseRows) +
                     " timed rows; the sequence has " + std::to_string(rows) + ".");
    fail();
    return;
  }
  bool synchroError = false;
  const std::vector<std::uint8_t> events = SynchroEvents(synchroError);
  const std::int32_t eventCount = static_cast<std::int32_t>(events.size()) + 1;

  for (int k = 1; k <= std::clamp<int>(gSyringeCount, 1, kMaxPositions); ++k) {
    std::int32_t count = 0;
    if (!BuildMotorBlocks(k, count)) {
      platform::MsgBox("Calculation Error Mot: " + std::to_string(k));
      fail();
      return;
    }
    SendUcnCommand(6);
    SendUcnCommand(link().MotorBits[k]);
    SendUcnCommand(count & 255);
    SendUcnCommand(count >> 8);
    std::int32_t sum = 0;
    if (!packets) {
      for (int i = 1; i <= count; ++i) {
        std::string bytes;
        appendBytes(bytes, list[i]);
        for (char c : bytes) {
          SendUcnCommand(static_cast<unsigned char>(c));
          sum += static_cast<unsigned char>(c);
        }
      }
      if (k == 1) {
        SendUcnCommand(eventCount);
        sum += eventCount;
        SendUcnCommand(0);
        for (std::uint8_t e : events) {
          SendUcnCommand(e);
          sum += e;
        }
      }
    } else {
      for (int first = 1; first <= count; first += kBlocksPerPacket) {
        std::string packet;
        for (int i = first; i < first + kBlocksPerPacket && i <= count; ++i)
          appendBytes(packet, list[i]);
        sum += sumOf(packet);
        writePacket(packet);
        // A reply is read just between block packets: 250 blocks go as 100, 100 and 50 with two
        // reads, 200 blocks with one. For the events below, a full last packet is followed by a
        // read too.
        if (first + kBlocksPerPacket <= count) {
          std::int32_t ack = 0;
          ReadUcnByte(ack);
        }
      }
      if (k == 1) {
        SendUcnCommand(eventCount >> 8);
        SendUcnCommand(eventCount & 255);
        sum += (eventCount >> 8) + (eventCount & 255);
        const std::string bytes(events.begin(), events.end());
        sum += sumOf(bytes);
        for (std::size_t from = 0; from < bytes.size(); from += kPacketBytes) {
          const std::string packet = bytes.substr(from, kPacketBytes);
          writePacket(packet);
          if (packet.size() == static_cast<std::size_t>(kPacketBytes)) {
            std::int32_t ack = 0;
            ReadUcnByte(ack);
          }
        }
      }
    }
    // No byte can have the value -1; left untouched, hi and lo make -257, which matches no sum.
    std::int32_t hi = -1, lo = -1, e = -1;
    SendUcnByte(100);
    ReadUcnByteEcho(hi);
    ReadUcnByteEcho(lo);
    ReadUcnByte(e);
    // Tested ahead of the sum, so a bad synchro value is reported even when the sum differs too.
    if (k == 1 && synchroError) {
      platform::MsgBox("Synchro Error ");
      fail();
      return;
    }
    // The low 16 bits are compared: a sum of 70000 must come back as 4464, hi 17 and lo 112. A
    // packet that timed out is caught here through UcnConnected.
    if (!link().UcnConnected || (sum & 0xFFFF) != hi * 256 + lo || e != 100) {
      fail();
      return;
    }
  }
  link().UcnDownloadRequest = core::kFalse;
  link().UcnArmAfterDownload = core::kTrue;
}

}  // namespace ucn
