/*
 * Turns a "COMn" name into an open, raw serial device and carries out one request and reply at a
 * time over it. OpenPort keeps a port only when IdentifyInstrument gets an accepted answer.
 * Identification, echo and channel messages each build a Frame and pass it to SendVMEBuffer, which
 * clears old input, sends the words with a checksum, lets WaitForPTXack fill buffer_, and unpacks
 * the reply into the same Frame. System errors in the transfer travel as PortError and end as a
 * shown message and a false result.
 */
#include "libs/ptx2lib/serial_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text_codec.h"

namespace ptx2 {
namespace {

// Needs a name that IsSerialPortName accepted, since name[3] is read unchecked. An empty
// environment value counts as unset, so COM1 then gives /dev/ttyS0.
std::string deviceFor(const std::string& name) {
  const int n = name[3] - '0';
  const std::string env = "FLUXORA_COM" + std::to_string(n);
  if (const char* d = std::getenv(env.c_str()); d && *d) return d;
  return "/dev/ttyS" + std::to_string(n - 1);
}

struct PortError {
  std::string text;
};

}  // namespace

void showPortException(const std::string& text) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    QMessageBox::critical(nullptr, QString(), platform::ShownText(text));
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

bool SerialCom::IsSerialPortName(const std::string& text) {
  return text.size() == 4 && text.compare(0, 3, "COM") == 0 && text[3] >= '1' && text[3] <= '9';
}

bool SerialCom::OpenPort(const std::string& name) {
  // Checked before ClosePort, so a malformed name leaves the current port open.
  if (!IsSerialPortName(name)) return false;
  ClosePort();
  const int fd = ::open(deviceFor(name).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    ::close(fd);
    return false;
  }
  cfmakeraw(&t);
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  // CSIZE has to be cleared before CS8 is set, as it masks the old character size.
  t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~(IXON | IXANY);
  t.c_iflag |= IXOFF;
  tcsetattr(fd, TCSANOW, &t);
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIC, &lines);  // a pseudo-terminal has no lines: ignored
  // IdentifyInstrument sends through fd_, so the descriptor is stored before the instrument is
  // accepted.
  fd_ = fd;
  const uint8_t state = IdentifyInstrument();
  if (state == 0 || state == 5) return true;
  ClosePort();
  return false;
}

void SerialCom::ClosePort() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void SerialCom::ResetReceive() {
  if (fd_ >= 0) tcflush(fd_, TCIOFLUSH);
  reading_ = false;
  std::memset(buffer_, 0, sizeof buffer_);
  received_ = 0;
}

// One deadline covers all n bytes, so a slow trickle cannot extend the wait. A time-out or hang-up
// returns false, possibly with part of the data already stored.
bool SerialCom::readExact(uint8_t* to, int n) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(readTimeoutMs);
  int got = 0;
  while (got < n) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno != EINTR) throw PortError{std::strerror(errno)};
    if (r <= 0) continue;
    const ssize_t k = ::read(fd_, to + got, static_cast<size_t>(n - got));
    if (k < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      throw PortError{std::strerror(errno)};
    }
    if (k == 0) {
      if (p.revents & POLLHUP) return false;
      continue;
    }
    got += static_cast<int>(k);
  }
  return true;
}

bool SerialCom::WaitForPTXack() {
  if (reading_) return false;
  reading_ = true;
  bool ok = false;
  try {
    if (readExact(buffer_, 2)) {
      received_ += 2;
      // The first word counts itself but not the checksum, so 2 * count is also the number of
      // bytes still to come. A count of 8 leaves 16 bytes: seven words and the checksum. At 2046
      // words the buffer is full and no checksum follows, hence 4090.
      const int n = 2 * (buffer_[0] | buffer_[1] << 8);
      if (n >= 2 && n <= 4092) {
        const int rest = n == 4092 ? 4090 : n;
        ok = readExact(buffer_ + 2, rest);
        if (ok) received_ += rest;
      }
    }
  } catch (const PortError& e) {
    showPortException("Exception on WaitForPTXack(): " + e.text);
    ok = false;
  }
  reading_ = false;
  return ok;
}

bool SerialCom::SendVMEBuffer(Frame& frame, uint16_t& status) {
  const int L = frame[0];
  if (fd_ < 0 || L < 2 || L > 2046) return false;
  try {
    // Flushing drops late bytes of an earlier exchange, which would otherwise be read as this
    // reply's count.
    ResetReceive();
    if (L < 2046) {
      uint32_t sum = 0;
      for (int i = 0; i < L; ++i) sum += frame[i];
      // The checksum is the word sum modulo 65536: the identify request 2, 9033 gets 9035.
      frame[L] = static_cast<uint16_t>(sum);
    }
    uint8_t out[4092];
    const int bytes = L == 2046 ? 4092 : 2 * L + 2;
    for (int i = 0; i < bytes / 2; ++i) {
      out[2 * i] = frame[i] & 0xFF;
      out[2 * i + 1] = frame[i] >> 8;
    }
    int written = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(readTimeoutMs);
    while (written < bytes) {
      const ssize_t k = ::write(fd_, out + written, static_cast<size_t>(bytes - written));
      if (k < 0) {
        if (errno != EAGAIN && errno != EINTR) throw PortError{std::strerror(errno)};
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 10);
        continue;
      }
      written += static_cast<int>(k);
    }
  } catch (const PortError& e) {
    showPortException("Exception on SendVMEBuffer(): " + e.text);
    return false;
  }
  if (!WaitForPTXack()) return false;
  for (int i = 0; i < kFrameWords; ++i)
    frame[i] = static_cast<uint16_t>(buffer_[2 * i] | buffer_[2 * i + 1] << 8);
  status = frame[1];
  const int rl = frame[0];
  if (rl == 2046) return true;
  uint32_t sum = 0;
  for (int i = 0; i < rl; ++i) sum += frame[i];
  const bool ok = frame[rl] == static_cast<uint16_t>(sum);
  // With the checksum removed, the words past the reply's count are all zero, which EchoFrame's
  // full comparison relies on.
  frame[rl] = 0;
  return ok;
}

// Returns 4 for every failure, a value OpenPort rejects.
uint8_t SerialCom::IdentifyInstrument() {
  Frame f{};
  f[0] = 2;
  f[1] = 9033;
  uint16_t status = 0;
  if (!SendVMEBuffer(f, status) || status != 0 || f[0] != 8) return 4;
  return f[2] & 0xFF;
}

// Reads words[0] to words[2044] whatever the count, and the echo matches only if the words past
// the payload are zero.
bool SerialCom::EchoFrame(const int16_t* words) {
  if (fd_ < 0) return false;
  const int n = static_cast<uint16_t>(words[0]);
  Frame f{};
  f[0] = static_cast<uint16_t>(2 * n + 2);
  f[1] = 2058;
  for (int i = 1; i <= 2044; ++i) f[i + 1] = static_cast<uint16_t>(words[i]);
  // Tests the int because f[0] keeps only 16 bits: n = 32768 gives 65538, stored as 2.
  if (2 * n + 2 > 2046) return false;
  const Frame copy = f;
  uint16_t status;
  if (!SendVMEBuffer(f, status)) return false;
  if (f[0] != copy[0]) return false;
  for (int i = 2; i < kFrameWords; ++i)
    if (f[i] != copy[i]) return false;
  return true;
}

bool SerialCom::ExchangeMessage(SerialMessage& m, uint16_t& status) {
  if (fd_ < 0 || m.count > 1022) return false;
  Frame f{};
  f[0] = static_cast<uint16_t>(2 * m.count + 2);
  f[1] = 9200;
  for (int i = 0; i < 1022; ++i) {
    f[2 + 2 * i] = m.words[i] & 0xFFFF;
    f[3 + 2 * i] = m.words[i] >> 16;
  }
  // Cleared before sending, so a failed exchange leaves an empty message.
  m = SerialMessage{};
  if (!SendVMEBuffer(f, status)) return false;
  m.count = static_cast<uint16_t>((f[0] - 2) / 2);
  for (int i = 0; i < 1022; ++i) m.words[i] = f[2 + 2 * i] | uint32_t(f[3 + 2 * i]) << 16;
  return true;
}

}  // namespace ptx2
