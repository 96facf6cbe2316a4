#pragma once
// The serial link to a one-channel potentiostat: frames of 16-bit little-endian words, one
// frame out and one back, each read bounded by the read time-out (3000 ms).
//
// Port "COMn" opens /dev/ttyS{n-1}, or the device that $FLUXORA_COMn names.

#include <array>
#include <cstdint>
#include <string>

namespace ptx2 {

inline constexpr int kFrameWords = 2046;
using Frame = std::array<uint16_t, kFrameWords>;

// A channel message: a count and 1022 words.
struct SerialMessage {
  uint16_t count = 0;
  uint32_t words[1022] = {};
};

class SerialCom {
 public:
  ~SerialCom() { ClosePort(); }
  static bool IsSerialPortName(const std::string& text);
  bool OpenPort(const std::string& name);
  void ClosePort();
  bool PortOpen() const { return fd_ >= 0; }
  void ResetReceive();
  uint8_t IdentifyInstrument();
  bool EchoFrame(const int16_t* words);
  bool ExchangeMessage(SerialMessage& message, uint16_t& status);
  bool SendVMEBuffer(Frame& frame, uint16_t& status);
  bool WaitForPTXack();

  int readTimeoutMs = 3000;
  // Reads from an open descriptor of the caller's (fuzzing); -1 lets go of it unclosed.
  void useDescriptor(int fd) { fd_ = fd; }

 private:
  bool readExact(uint8_t* to, int n);
  int fd_ = -1;
  uint8_t buffer_[4092] = {};
  int received_ = 0;
  bool reading_ = false;
};

inline SerialCom gSerial;

// Shows a port exception: a message box when the host has a QApplication, else a line on
// stderr.
void showPortException(const std::string& text);

}  // namespace ptx2
