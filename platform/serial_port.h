#pragma once
// A serial port as the instrument links use it: settings chosen before the port opens, an input
// buffer whose byte count can be read and which can be emptied, a receive event raised while at
// least RThreshold bytes wait, writes that go out at once, and blocking reads with a time-out
// for the links that exchange byte by byte without letting other events run.
//
// Texts are bytes (std::string): instruments speak single-byte protocols.
//
// COM port n is the device /dev/ttyS{n-1}, unless the environment variable FLUXORA_COM{n}
// names another device (a simulator's pseudo-terminal, a USB adapter).
//
// Baud rate, parity, data and stop bits are applied when the port opens: a pseudo-terminal has
// no parity and refuses a change of it once open. A second open of a device that is already in
// use (by this or another program) is refused through its lock file.

#include <QObject>
#include <QSerialPort>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class Clock;

// The device of COM port n (1-based); empty for n < 1.
std::string ComPortDevice(int n);

// Codes of the communication event (CommEvent).
enum CommEventCode : std::int16_t {
  kComEvSend = 1,
  kComEvReceive = 2,
  kComEvCTS = 3,
  kComEvDSR = 4,
  kComEvCD = 5,
  kComEvRing = 6,
  kComEvEOF = 7,
  kComEventBreak = 1001,
  kComEventFrame = 1004,
  kComEventOverrun = 1006,
  kComEventRxOver = 1008,
  kComEventRxParity = 1009,
  kComEventTxFull = 1010,
  kComEventDCB = 1011,
};

enum class SerialParity { None, Even, Odd };

class SerialPort : public QObject {
  Q_OBJECT
 public:
  explicit SerialPort(QObject* parent = nullptr);
  ~SerialPort() override;

  // --- Settings: taken when the port opens ------------------------------------------------
  // COM port number (1 = COM1); chooses the device through ComPortDevice.
  void setCommPort(int n);
  int CommPort() const { return commPort_; }
  // A device path chosen directly (tests, a known adapter); CommPort becomes 0.
  void setDevice(std::string path);
  const std::string& device() const { return device_; }
  void setBaudRate(std::int32_t baud) { baud_ = baud; }
  std::int32_t baudRate() const { return baud_; }
  void setParity(SerialParity parity) { parity_ = parity; }
  SerialParity parity() const { return parity_; }
  void setDataBits(int bits) { dataBits_ = bits; }
  int dataBits() const { return dataBits_; }
  void setStopBits(int bits) { stopBits_ = bits; }
  int stopBits() const { return stopBits_; }
  // The settings as one text "baud,parity,data,stop", parity n, e or o: "4800,n,8,1". False,
  // settings unchanged, for a text of another form. Taken at the next open.
  bool setSettings(std::string_view text);

  // --- Opening ----------------------------------------------------------------------------
  // Opens the device with the settings; false with errorText() when it cannot (no such
  // device, in use, refused settings). Opening an open port re-opens it.
  bool open();
  void close();
  bool isOpen() const;
  // Why the last open, write or read failed.
  const std::string& errorText() const { return error_; }

  // --- Input ------------------------------------------------------------------------------
  // Bytes waiting in the input buffer: every byte that has arrived at the port, whether or not
  // the event loop has run since. Bytes it finds raise their receive event afterwards, from the
  // event loop.
  int InBufferCount();
  // 0 empties the input buffer (received bytes not yet read are dropped); other values are
  // ignored.
  void setInBufferCount(int count);
  // Every waiting byte, taken out of the buffer.
  std::string Input();
  // Receive threshold: while it is above 0, every arrival of bytes that leaves at least this
  // many waiting raises the receive event. 0: no receive event.
  std::int16_t RThreshold() const { return rThreshold_; }
  void setRThreshold(std::int16_t bytes) { rThreshold_ = bytes < 0 ? 0 : bytes; }
  // Blocks, without letting other events run, until `count` bytes wait or `timeoutMs` has
  // passed; then takes up to `count` bytes out of the buffer. Fewer bytes than asked for mean
  // a time-out; a time-out of 0 takes what has arrived. No receive event is raised inside the
  // read; bytes left over raise it afterwards, from the event loop.
  std::string read(std::size_t count, int timeoutMs);
  // The clock of the reads' time-outs; null (the default): the steady clock.
  void setClock(Clock* clock);

  // --- Output -----------------------------------------------------------------------------
  // Writes the bytes and hands them to the device at once. False when the port is not open or
  // the device refused them.
  bool Output(std::string_view bytes);
  // Waits until written bytes have left, at most `timeoutMs`.
  bool waitForSent(int timeoutMs);

  // The code of the last communication event (CommEventCode).
  std::int16_t CommEvent() const { return commEvent_; }

  // Bytes taken from the device and handed to it since the port was made: with a peer's own
  // counts they tell whether bytes are still on their way.
  std::uint64_t bytesArrived() const { return arrived_; }
  std::uint64_t bytesSent() const { return sent_; }

 signals:
  // A communication event; CommEvent() holds its code.
  void OnComm();

 private:
  // Reads at most this many chunks of the device in one poll, so that a peer that never stops
  // sending cannot hold the caller.
  static constexpr int kPollChunks = 64;

  bool takeArrivals();  // Qt's buffer into ours; true when bytes came
  void arrivals();
  void raiseReceiveIfDue();
  bool waitForDevice(int timeoutMs);
  void pollDevice();
  void raisePendingReceiveLater();

  QSerialPort port_;
  std::string buffer_;  // received bytes not yet read
  std::string device_;
  std::string error_;
  int commPort_ = 0;
  std::int32_t baud_ = 9600;
  SerialParity parity_ = SerialParity::None;
  int dataBits_ = 8;
  int stopBits_ = 1;
  std::int16_t rThreshold_ = 0;
  std::int16_t commEvent_ = 0;
  Clock* clock_ = nullptr;
  std::uint64_t arrived_ = 0;
  std::uint64_t sent_ = 0;
  int quiet_ = 0;                // inside a read or a poll: receive events wait
  bool receivePending_ = false;  // bytes came while events waited
  bool receivePosted_ = false;   // a receive event is queued
};

}  // namespace platform
