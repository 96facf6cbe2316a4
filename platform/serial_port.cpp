/*
 * Runs a serial line over QSerialPort with a receive buffer of its own. Device and settings are
 * only stored until open() applies them. Incoming bytes reach buffer_ through takeArrivals(),
 * whether the event loop signals them or a caller polls. While quiet_ is above zero, arrivals only
 * set receivePending_, and OnComm is raised afterwards from the event loop, so that no handler
 * runs inside a poll or a read.
 */
#include "platform/serial_port.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/path_bytes.h"

namespace platform {

// Numbers start at 1; a lower one gives an empty path, which open() refuses. A non-empty
// environment variable wins: 3 looks at FLUXORA_COM3 first, then gives /dev/ttyS2.
std::string ComPortDevice(int n) {
  if (n < 1) return {};
  const std::string variable = "FLUXORA_COM" + std::to_string(n);
  if (const char* named = std::getenv(variable.c_str()); named && *named) return named;
  return "/dev/ttyS" + std::to_string(n - 1);
}

SerialPort::SerialPort(QObject* parent) : QObject(parent) {
  connect(&port_, &QSerialPort::readyRead, this, &SerialPort::arrivals);
}

SerialPort::~SerialPort() {
  close();
}

void SerialPort::setCommPort(int n) {
  commPort_ = n;
  device_ = ComPortDevice(n);
}

void SerialPort::setDevice(std::string path) {
  commPort_ = 0;
  device_ = std::move(path);
}

namespace {

// The whole text must be the number: "8x", an empty text or a value too large for int fails.
bool parseNumber(std::string_view text, int& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The parts are views into `text` and live no longer than it. Empty parts are kept, so "9600,,8,1"
// still gives four.
std::vector<std::string_view> splitCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    std::string_view part =
        text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    parts.push_back(part);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

}  // namespace

// Takes baud, parity, data bits and stop bits, as in "9600,n,8,1". Nothing is stored until every
// part has passed, so a refused text leaves the former settings whole.
bool SerialPort::setSettings(std::string_view text) {
  const auto parts = splitCommas(text);
  if (parts.size() != 4 || parts[1].size() != 1) return false;
  int baud = 0, data = 0, stop = 0;
  if (!parseNumber(parts[0], baud) || baud <= 0) return false;
  if (!parseNumber(parts[2], data) || data < 5 || data > 8) return false;
  if (!parseNumber(parts[3], stop) || (stop != 1 && stop != 2)) return false;
  SerialParity parity;
  switch (std::tolower(static_cast<unsigned char>(parts[1][0]))) {
    case 'n':
      parity = SerialParity::None;
      break;
    case 'e':
      parity = SerialParity::Even;
      break;
    case 'o':
      parity = SerialParity::Odd;
      break;
    default:
      return false;
  }
  baud_ = baud;
  parity_ = parity;
  dataBits_ = data;
  stopBits_ = stop;
  return true;
}

bool SerialPort::open() {
  close();
  error_.clear();
  if (device_.empty()) {
    error_ = "No serial device chosen";
    return false;
  }
  port_.setPortName(PathText(device_));
  // Applied by the open itself: a device that cannot take them refuses to open.
  port_.setBaudRate(baud_);
  // The cast holds because the enum's values are the bit counts themselves, and setSettings() lets
  // only 5 to 8 through.
  port_.setDataBits(static_cast<QSerialPort::DataBits>(dataBits_));
  port_.setParity(parity_ == SerialParity::Even  ? QSerialPort::EvenParity
                  : parity_ == SerialParity::Odd ? QSerialPort::OddParity
                                                 : QSerialPort::NoParity);
  port_.setStopBits(stopBits_ == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
  port_.setFlowControl(QSerialPort::NoFlowControl);
  if (!port_.open(QIODevice::ReadWrite)) {
    // The message is copied before clearError(), which resets it.
    error_ = device_ + ": " + port_.errorString().toStdString();
    port_.clearError();
    return false;
  }
  buffer_.clear();
  return true;
}

void SerialPort::close() {
  if (port_.isOpen()) port_.close();
  buffer_.clear();
  receivePending_ = false;
}

bool SerialPort::isOpen() const {
  return port_.isOpen();
}

bool SerialPort::takeArrivals() {
  if (!port_.isOpen()) return false;
  const QByteArray bytes = port_.readAll();
  buffer_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  arrived_ += static_cast<std::uint64_t>(bytes.size());
  return !bytes.isEmpty();
}

// Also runs inside waitForDevice(), whose wait emits readyRead; quiet_ is what holds the event
// back there.
void SerialPort::arrivals() {
  takeArrivals();
  if (quiet_ > 0) {
    receivePending_ = true;
    return;
  }
  raiseReceiveIfDue();
}

// Counts the whole buffer, not the new bytes: with a threshold of 4, three bytes raise nothing and
// two more raise one event. A threshold of 0 or less turns the event off.
void SerialPort::raiseReceiveIfDue() {
  if (rThreshold_ > 0 && buffer_.size() >= static_cast<std::size_t>(rThreshold_)) {
    commEvent_ = kComEvReceive;
    emit OnComm();
  }
}

bool SerialPort::waitForDevice(int timeoutMs) {
  const bool ready = port_.waitForReadyRead(timeoutMs);
  // A wait that found nothing leaves a time-out error behind; it is no fault of the port.
  if (port_.error() == QSerialPort::TimeoutError) port_.clearError();
  return ready;
}

void SerialPort::pollDevice() {
  if (!port_.isOpen()) return;
  // What the device holds goes into the buffer now, not when the event loop next runs. Its
  // receive event is raised afterwards, from the event loop.
  ++quiet_;
  // A zero wait takes only what is already there, and the limit keeps a device that never pauses
  // from holding the caller.
  for (int chunk = 0; chunk < kPollChunks && waitForDevice(0); ++chunk) {
  }
  --quiet_;
  // Inside a readyRead handler the wait does not emit the signal again, so what it read is fetched
  // here.
  if (takeArrivals()) receivePending_ = true;
}

// Several polls before the event loop runs share one queued call. The threshold is tested when
// that call runs, so bytes taken meanwhile by Input() raise nothing.
void SerialPort::raisePendingReceiveLater() {
  if (!receivePending_ || quiet_ > 0) return;
  receivePending_ = false;
  if (receivePosted_) return;
  receivePosted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        receivePosted_ = false;
        raiseReceiveIfDue();
      },
      Qt::QueuedConnection);
}

int SerialPort::InBufferCount() {
  pollDevice();
  raisePendingReceiveLater();
  return static_cast<int>(buffer_.size());
}

void SerialPort::setInBufferCount(int count) {
  if (count != 0) return;
  // What the device holds is read before it is dropped, so that every byte is counted.
  pollDevice();
  if (port_.isOpen()) port_.clear(QSerialPort::Input);
  buffer_.clear();
}

std::string SerialPort::Input() {
  pollDevice();
  raisePendingReceiveLater();
  return std::exchange(buffer_, std::string());
}

void SerialPort::setClock(Clock* clock) {
  // The steady clock is stored as null, which makes read() wait on the device itself.
  clock_ = clock == &SteadyClock() ? nullptr : clock;
}

// Returns at most `count` bytes and leaves the rest buffered; with 6 of 10 there at the end of the
// wait, it returns those 6 and sets error_.
std::string SerialPort::read(std::size_t count, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs < 0 ? 0 : timeoutMs);
  // No receive event inside the read: its handler would take the bytes the read waits for.
  ++quiet_;
  pollDevice();
  if (clock_) {
    clock_->blockUntil(
        [&] {
          pollDevice();
          return buffer_.size() >= count || !port_.isOpen();
        },
        timeoutMs);
  }
  while (!clock_ && buffer_.size() < count && port_.isOpen()) {
    // Only the time left is waited for, so bytes trickling in do not extend the limit: after 300
    // of 1000 ms, 700 remain.
    const qint64 left = deadline.remainingTime();
    if (left <= 0) break;
    const bool ready = waitForDevice(static_cast<int>(left));
    if (takeArrivals()) receivePending_ = true;
    if (!ready) break;
  }
  // Must come before raisePendingReceiveLater(), which does nothing while quiet_ is above zero.
  --quiet_;
  const std::size_t n = std::min(count, buffer_.size());
  std::string out = buffer_.substr(0, n);
  buffer_.erase(0, n);
  if (n < count) error_ = "Time-out";
  // Bytes left over raise their event once the read is over.
  raisePendingReceiveLater();
  return out;
}

bool SerialPort::Output(std::string_view bytes) {
  if (!port_.isOpen()) {
    error_ = "Port not open";
    return false;
  }
  const qint64 written = port_.write(bytes.data(), static_cast<qint64>(bytes.size()));
  if (written != static_cast<qint64>(bytes.size())) {
    error_ = port_.errorString().toStdString();
    port_.clearError();
    return false;
  }
  port_.flush();
  // Counts bytes accepted for sending; some may still wait in the port's write buffer.
  sent_ += bytes.size();
  return true;
}

// True once the port's write buffer is empty, though the driver may still be sending the last
// bytes.
bool SerialPort::waitForSent(int timeoutMs) {
  if (!port_.isOpen()) return false;
  QDeadlineTimer deadline(timeoutMs < 0 ? 0 : timeoutMs);
  while (port_.bytesToWrite() > 0) {
    const qint64 left = deadline.remainingTime();
    if (left <= 0 || !port_.waitForBytesWritten(static_cast<int>(left))) return false;
  }
  return true;
}

}  // namespace platform
