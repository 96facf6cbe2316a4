// Packet layer of the network link, and the socket events that the waits deliver.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "libs/ptx2lib/tcp_link.h"

namespace ptx2 {

// Socket events, handled by the connection code.
void clientConnected(int connection, int error);
// Both handlers run from inside pumpOnce, so in the middle of a send or an acknowledge wait; code
// that pumps must test Connected again afterwards.
void clientDisconnected(int connection);

namespace {

// Exactly eight characters with no terminating zero, so it must be copied and compared by length,
// never as a C string.
constexpr char kMarker[8] = {'P', 'T', 'X', ' ', 'C', 'm', 'd', 'e'};

// Stays within this file: socketSend throws it and SendPacket turns it into a return value of -1.
struct SocketError {};

using Clock = std::chrono::steady_clock;

long elapsedMs(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// What the socket takes of the bytes: 0 when it would block; SocketError on failure.
int socketSend(int connection, const uint8_t* data, int length) {
  Client& c = gLink.clients[connection];
  if (c.fd < 0 || c.opening) throw SocketError{};
  int n = length;
  if (gLink.sendLimit > 0 && n > gLink.sendLimit) n = gLink.sendLimit;
  const ssize_t sent = ::send(c.fd, data, static_cast<size_t>(n), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      // Makes pumpOnce poll for writability. Without it WriteReady would not be set again and
      // SendPacket would sit out its whole time-out.
      c.wantWrite = true;
      return 0;
    }
    throw SocketError{};
  }
  // Compared with the full length, not with n, so a send cut short by sendLimit also waits for the
  // next write event. With sendLimit 1000 and 4358 bytes to go, at most 1000 are taken and
  // wantWrite is set.
  if (sent < length) c.wantWrite = true;
  return static_cast<int>(sent);
}

bool hostEventsHere() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && app->thread() == QThread::currentThread();
}

}  // namespace

void resetLink() {
  // Must come before the assignment below, which overwrites the descriptors and would leave the
  // sockets open.
  closeAllClients();
  gLink = LinkState{};
  for (auto& b : gLink.rx) b.assign(kReceiveBufferSize, 0);
  for (int i = 0; i < 16; ++i) gLink.record[194 + i] = 1;
  if (const char* p = std::getenv("PTX2LIB_PORT_BASE"); p && *p) {
    const long v = std::strtol(p, nullptr, 10);
    // Three consecutive ports are needed: the highest base accepted, 65533, ends at 65535. Values
    // out of range or not numeric leave the default in place, here and for the two times below.
    if (v > 0 && v < 65534) gLink.portBase = static_cast<uint16_t>(v);
  }
  if (const char* p = std::getenv("PTX2LIB_PROTOCOL_TIMEOUT_MS"); p && *p) {
    const long v = std::strtol(p, nullptr, 10);
    if (v > 0 && v <= 20000) gLink.protocolTimeoutMs = static_cast<int>(v);
  }
  if (const char* p = std::getenv("PTX2LIB_CONNECT_WAIT_MS"); p && *p) {
    const long v = std::strtol(p, nullptr, 10);
    if (v > 0 && v <= 5000) gLink.connectWaitMs = static_cast<int>(v);
  }
}

void closeClient(int connection) {
  Client& c = gLink.clients[connection];
  if (c.fd >= 0) ::close(c.fd);
  c.fd = -1;
  c.opening = false;
  c.wantWrite = false;
  // Drops the start of an unfinished packet, which would otherwise be joined to the first bytes of
  // the next connection.
  gLink.kept[connection] = 0;
}

void closeAllClients() {
  for (int i = 0; i < 3; ++i) closeClient(i);
}

void ReverseBytes(uint8_t* field, int n) {
  if (!gLink.LittleEndianInstrument) FlipBytes(field, n);
}

void FlipBytes(uint8_t* field, int n) {
  // Fields of odd length, and those shorter than two bytes, are left as they are.
  if (n < 2 || n % 2 != 0) return;
  for (int i = 0; i < n / 2; ++i) std::swap(field[i], field[n - 1 - i]);
}

void SwapCommandBytes(uint8_t* field) {
  std::swap(field[0], field[1]);
}

void CopyMarker(uint8_t* packet) {
  std::memcpy(packet, kMarker, 8);
  packet[8] = 0;
}

// The argument count is an end index, not a length: from 8 and count 14 compare bytes 8 to 13. An
// empty range matches.
bool MatchBytes(const uint8_t* a, const uint8_t* b, int from, int count) {
  for (int i = from; i < count; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

uint16_t readField16(const uint8_t* p) {
  return gLink.LittleEndianInstrument ? static_cast<uint16_t>(p[0] | p[1] << 8)
                                      : static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t readField32(const uint8_t* p) {
  if (gLink.LittleEndianInstrument)
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

// Lays the value out low byte first, then lets ReverseBytes turn it for a big-endian instrument:
// 0x1234 becomes 34 12 and then 12 34.
void writeField16(uint8_t* p, uint16_t v) {
  p[0] = v & 0xFF;
  p[1] = v >> 8;
  ReverseBytes(p, 2);
}

void writeField32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
  ReverseBytes(p, 4);
}

// The command field runs opposite to the other fields: low byte first for a big-endian instrument,
// high byte first for a little-endian one. CMDE_MSG (0x1900) travels as 00 19 or as 19 00, and
// both read back as 0x1900.
uint16_t readCommand(const uint8_t* p) {
  return gLink.LittleEndianInstrument ? static_cast<uint16_t>(p[1] | p[0] << 8)
                                      : static_cast<uint16_t>(p[0] | p[1] << 8);
}

std::vector<uint8_t> BuildHeader(uint16_t code, uint16_t value) {
  std::vector<uint8_t> h(kHeaderSize, 0);
  // Has to precede the command bytes, because CopyMarker also clears byte 8.
  CopyMarker(h.data());
  h[8] = code & 0xFF;
  h[9] = code >> 8;
  writeField16(&h[10], kHeaderSize);
  writeField16(&h[12], value);
  if (gLink.LittleEndianInstrument) SwapCommandBytes(&h[8]);
  return h;
}

void pumpOnce(int ms) {
  const bool host = hostEventsHere();
  if (host) QCoreApplication::processEvents(QEventLoop::AllEvents);
  pollfd fds[3];
  int index[3];
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    const Client& c = gLink.clients[i];
    if (c.fd < 0) continue;
    fds[n].fd = c.fd;
    fds[n].events = static_cast<short>(c.opening || c.wantWrite ? POLLOUT : 0);
    if (!c.opening) fds[n].events |= POLLIN;
    fds[n].revents = 0;
    index[n++] = i;
  }
  if (n == 0) {
    // With no socket open the round still sleeps briefly, so that a caller looping on it does not
    // spin.
    if (!host || ms > 0) ::poll(nullptr, 0, host ? 1 : ms);
    return;
  }
  if (::poll(fds, static_cast<nfds_t>(n), ms) <= 0) return;
  for (int k = 0; k < n; ++k) {
    const int i = index[k];
    Client& c = gLink.clients[i];
    // A handler run before may have closed or replaced this socket.
    if (c.fd != fds[k].fd || fds[k].revents == 0) continue;
    if (c.opening) {
      if (!(fds[k].revents & (POLLOUT | POLLERR | POLLHUP))) continue;
      int err = 0;
      socklen_t len = sizeof err;
      // A finished non-blocking connect shows as writable whether it worked or not; SO_ERROR tells
      // which.
      if (getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      c.opening = false;
      if (err != 0) closeClient(i);
      clientConnected(i, err == 0 ? 0 : (err ? err : -1));
      continue;
    }
    if ((fds[k].revents & POLLOUT) && c.wantWrite) {
      // An idle socket is nearly always writable, so leaving this set would make each later poll
      // return at once.
      c.wantWrite = false;
      gLink.WriteReady[i] = true;
    }
    if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) {
      uint8_t probe;
      // Peeks at one byte without taking it, which tells data from an orderly close (0) and from a
      // real error, and leaves the stream whole for ReceiveSocketData.
      const ssize_t got = ::recv(c.fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
      if (got > 0)
        ReceiveSocketData(i);
      else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        clientDisconnected(i);
    }
  }
}

// Returns the bytes handed to the socket: less than length after a time-out or a lost link, 0 for
// a length outside 1 to kMaxPacket, -1 on a socket error. Callers count anything but the full
// length as failure.
int32_t SendPacket(const uint8_t* packet, int length, int connection) {
  if (length <= 0 || length > kMaxPacket) return 0;
  try {
    gLink.WriteReady[connection] = false;
    int sent = socketSend(connection, packet, length);
    if (sent < length) {
      const auto start = Clock::now();
      do {
        pumpOnce();
        if (gLink.WriteReady[connection]) {
          gLink.WriteReady[connection] = false;
          sent += socketSend(connection, packet + sent, length - sent);
        }
      } while (sent < length && elapsedMs(start) <= gLink.protocolTimeoutMs && gLink.Connected);
    }
    return sent;
  } catch (const SocketError&) {
    return -1;
  }
}

bool WaitAck(int ms) {
  // Returns true even on a link that is down, so SendAndAwaitAck ignores the result and tests
  // Connected and AckPending itself.
  if (!gLink.AckPending) return true;
  const auto start = Clock::now();
  while (gLink.AckPending && elapsedMs(start) <= ms && gLink.Connected) pumpOnce();
  return gLink.Connected && !gLink.AckPending;
}

namespace {
// Returns false so that a caller can close the link and report failure in one statement.
bool dropLink() {
  closeClient(0);
  gLink.Connected = false;
  return false;
}
}  // namespace

bool SendAndAwaitAck(uint8_t* packet, int length, uint16_t code, int connection, int channel) {
  if (!gLink.Connected) return false;
  if (length > kMaxPacket) return false;
  if (gLink.LittleEndianInstrument) {
    // Packets built by hand carry the high command byte at index 9; here it moves to index 8. A
    // header from BuildHeader is already swapped and comes out the same. Clearing byte 9 loses
    // nothing, since the command codes are multiples of 256.
    packet[8] = code >> 8;
    packet[9] = 0;
  }
  // There is a single slot for the expected acknowledge, so an earlier command has to finish
  // before this one may fill it.
  WaitAck(gLink.protocolTimeoutMs);
  if (!gLink.Connected) return false;
  if (gLink.AckPending) return dropLink();
  // Set before sending because SendPacket may pump, and the acknowledge can then arrive before it
  // returns.
  gLink.AckPending = true;
  gLink.ExpectedAckCommand = static_cast<int16_t>(code);
  gLink.ExpectedAckChannel = static_cast<uint8_t>(channel & 0xFF);
  const int32_t sent = SendPacket(packet, length, connection);
  if (!gLink.Connected) return false;
  if (sent != length) return dropLink();
  // The transfer to the channel boards gets 20 s; the protocol time-out is 20 s too unless a
  // test shortened it.
  WaitAck(gLink.protocolTimeoutMs);
  if (!gLink.Connected) return false;
  // A missing acknowledge costs the whole link, not just this command: later sends fail at their
  // first test until Connected is set again.
  if (gLink.AckPending) return dropLink();
  return true;
}

bool SendCommand(uint16_t code, uint16_t value, int connection, bool skip) {
  if (skip) return false;
  std::vector<uint8_t> h = BuildHeader(code, value);
  // The value does double duty: it is the header's last field, and its low byte is the channel
  // expected in the acknowledge.
  return SendAndAwaitAck(h.data(), kHeaderSize, code, connection, value);
}

// Leaves the expected-acknowledge fields alone, so it can be used while another command is still
// waiting for its own.
bool SendNoAck(uint8_t* packet, int length, uint16_t code, int connection) {
  if (!gLink.Connected) return false;
  if (gLink.LittleEndianInstrument) {
    packet[8] = code >> 8;
    packet[9] = 0;
  }
  const int32_t sent = SendPacket(packet, length, connection);
  if (!gLink.Connected) return false;
  if (sent != length) return dropLink();
  return true;
}

bool SendReply(uint16_t code, uint16_t value, int connection) {
  std::vector<uint8_t> h = BuildHeader(code, value);
  return SendNoAck(h.data(), kHeaderSize, code, connection);
}

}  // namespace ptx2
