#pragma once
// The call frame every instrument export follows: little-endian fields written and read one by
// one through the device link, and the caller's status word.

#include <cstddef>
#include <cstdint>

#include "libs/orvex/orvex.h"

namespace orvex {

// The device link functions the driver uses. The shared library binds the real ones at load;
// tests bind a scripted link.
struct LinkFunctions {
  int32_t (*open)(const char*) = nullptr;
  int32_t (*close)(int32_t) = nullptr;
  int32_t (*closeAll)() = nullptr;
  int32_t (*read)(int32_t, void*, int32_t, int32_t) = nullptr;
  int32_t (*write)(int32_t, const void*, int32_t, int32_t) = nullptr;
  int32_t (*reset)(int32_t) = nullptr;
  int32_t (*setProtocol)(int32_t) = nullptr;
  int32_t (*crc16)(const void*, int32_t) = nullptr;
  int32_t (*findTpType)(int32_t, int32_t, int32_t*) = nullptr;
  const char* (*getInfo)(int32_t) = nullptr;
};
LinkFunctions& link();

// Waits of the driver (boot handshake, spectrum polling); tests replace them.
using Sleeper = void (*)(int32_t ms);
Sleeper& sleeper();
void sleepMs(int32_t ms);
// Monotonic time in ms; tests replace it with a scripted clock on which the link's reads take
// time, so that no limit of the driver comes to depend on how fast a link answers.
using Clock = int64_t (*)();
Clock& monotonicClock();
int64_t nowMs();

// Working memory of the calls that need some beyond their fixed buffers; tests make it fail.
using Allocator = void* (*)(size_t bytes);
Allocator& allocator();

constexpr int32_t kTimeoutMs = 2000;
constexpr int32_t kLinkLost = 0x4000;
constexpr int32_t kBadAddress = 0x2000;
constexpr int32_t kNoMemory = 0x8000;
constexpr int32_t kBadMode = -1;

// Truncation toward zero that stays defined for values outside 32 bits, infinities and NaN.
inline int32_t truncToInt32(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return int32_t(x);
}

inline bool linkLost(const OrvexStatus* status) {
  return (*status & kLinkLost) != 0;
}

// Framing operations on one link. Each returns true when the transfer was complete.
class Frame {
 public:
  explicit Frame(int32_t handle) : h_(handle) {}

  bool sendByte(int32_t value);
  bool sendShort(int32_t value);
  bool sendWord(int32_t value);
  bool sendBytes(int32_t count, const void* bytes);
  bool sendWords(int32_t count, const int32_t* words);
  bool sendCountedWords(int32_t count, const int32_t* words);
  bool sendCommand(int32_t unit, int32_t command);  // unit byte, command byte

  bool receiveBytes(int32_t count, void* area);
  bool receiveShort(int16_t* value);
  bool receiveShorts(int32_t count, int16_t* area);
  bool receiveWord(int32_t* value);
  bool receiveWords(int32_t count, int32_t* area);
  // Reads `count` 32-bit values, keeping the first `keep` (at most) in `area` and dropping the
  // rest so that the link stays in step.
  bool receiveWordsBounded(int32_t count, int32_t keep, void* area);
  bool receiveBytesBounded(int32_t count, int32_t keep, void* area);
  bool drop(int64_t bytes);

  // Reads the closing status word into *status.
  bool receiveStatus(OrvexStatus* status);

  int32_t handle() const { return h_; }

 private:
  int32_t h_;
};

// Unit byte, command, counted words, status word. Failure: 0x4000 and 0.
int16_t runSimpleCommand(int32_t handle, int32_t unit, int32_t command, const int32_t* words,
                         int32_t count, OrvexStatus* status);
// Unit byte, command, a 32-bit reply count and that many words (at most `capacity` kept), the
// status word. A count of 0 or below, or one whose read failed, stores 0 as count and first word.
int16_t runQueryCommand(int32_t handle, int32_t unit, int32_t command, int32_t* words,
                        int32_t capacity, int32_t* count, OrvexStatus* status);

// A 16-bit length and, when it is 32, the 32 text bytes (NUL after them) and the status word;
// another length returns 1 at once.
int16_t readVersionText(int32_t handle, int32_t unit, int32_t command, char* text,
                        OrvexStatus* status);

inline int16_t failed(OrvexStatus* status) {
  *status = kLinkLost;
  return 0;
}

}  // namespace orvex
