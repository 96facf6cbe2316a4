/*
 * Moves little-endian fields over the device link and builds the common command exchanges from
 * them. Frame's sends and receives go through sendBytes and receiveBytes, which call the bound
 * link functions with the frame's handle and a shared timeout. A false result passes up to the
 * exchange functions at the end, which stop at the first failed transfer and report a lost link.
 * Fields must be sent and read in the instrument's order, because nothing here can find its place
 * again after a skipped byte.
 */
#include "libs/orvex/frame.h"

#include <time.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orvex {

namespace {

// nanosleep writes the unslept time back into t when a signal interrupts it, so the loop continues
// with the remainder. 1500 ms becomes 1 s and 500000000 ns.
void realSleep(int32_t ms) {
  if (ms <= 0) return;
  timespec t{ms / 1000, long(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

int64_t realNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void* realAllocate(size_t bytes) {
  return std::malloc(bytes);
}

uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// The table is created on first use, so the load-time constructor that fills it does not depend on
// the order in which static objects are set up.
LinkFunctions& link() {
  static LinkFunctions functions;
  return functions;
}

Sleeper& sleeper() {
  static Sleeper s = realSleep;
  return s;
}

void sleepMs(int32_t ms) {
  sleeper()(ms);
}

Clock& monotonicClock() {
  static Clock c = realNow;
  return c;
}

int64_t nowMs() {
  return monotonicClock()();
}

Allocator& allocator() {
  static Allocator a = realAllocate;
  return a;
}

bool Frame::sendBytes(int32_t count, const void* bytes) {
  if (count <= 0) return true;
  if (!link().write) return false;
  // Success is any nonzero value in the low 16 bits of the link's result; the result is not
  // compared with count.
  return (link().write(h_, bytes, count, kTimeoutMs) & 0xFFFF) != 0;
}

bool Frame::sendByte(int32_t value) {
  const uint8_t b = uint8_t(value);
  return sendBytes(1, &b);
}

bool Frame::sendShort(int32_t value) {
  const uint8_t b[2] = {uint8_t(value), uint8_t(uint32_t(value) >> 8)};
  return sendBytes(2, b);
}

bool Frame::sendWord(int32_t value) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(uint32_t(value) >> (8 * i));
  return sendBytes(4, b);
}

bool Frame::sendWords(int32_t count, const int32_t* words) {
  if (count <= 0) return true;
  // Serialised field by field; small lists go through a stack buffer.
  uint8_t local[256];
  uint8_t* buf = local;
  // 64 words fill the stack buffer exactly; 65 need 260 bytes and go to the heap.
  const size_t bytes = size_t(count) * 4;
  if (bytes > sizeof local) {
    buf = static_cast<uint8_t*>(std::malloc(bytes));
    if (!buf) return false;
  }
  for (int32_t i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k) buf[4 * i + k] = uint8_t(uint32_t(words[i]) >> (8 * k));
  const bool ok = sendBytes(int32_t(bytes), buf);
  if (buf != local) std::free(buf);
  return ok;
}

// A count of 0 or below sends nothing, not even the count word, so runSimpleCommand then sends
// just the unit and command bytes.
bool Frame::sendCountedWords(int32_t count, const int32_t* words) {
  if (count <= 0) return true;
  return sendWord(count) && sendWords(count, words);
}

bool Frame::sendCommand(int32_t unit, int32_t command) {
  return sendByte(unit) && sendByte(command);
}

bool Frame::receiveBytes(int32_t count, void* area) {
  if (count <= 0) return true;
  if (!link().read) return false;
  // A short read is a failure, so a caller that sees true has the whole area filled.
  return link().read(h_, area, count, kTimeoutMs) == count;
}

bool Frame::receiveShort(int16_t* value) {
  uint8_t b[2];
  if (!receiveBytes(2, b)) return false;
  *value = int16_t(uint16_t(b[0] | b[1] << 8));
  return true;
}

bool Frame::receiveShorts(int32_t count, int16_t* area) {
  if (count <= 0) return true;
  auto* bytes = reinterpret_cast<uint8_t*>(area);
  if (!receiveBytes(count * 2, bytes)) return false;
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t v = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    // The two raw bytes are replaced by the host-order value through memcpy, which needs no cast
    // of the byte pointer.
    std::memcpy(bytes + 2 * i, &v, 2);
  }
  return true;
}

bool Frame::receiveWord(int32_t* value) {
  uint8_t b[4];
  if (!receiveBytes(4, b)) return false;
  *value = int32_t(get32(b));
  return true;
}

bool Frame::receiveWords(int32_t count, int32_t* area) {
  return receiveWordsBounded(count, count, area);
}

// With count 100 and keep 64, 256 bytes are stored and 144 dropped. A negative keep stores nothing
// but still reads everything.
bool Frame::receiveWordsBounded(int32_t count, int32_t keep, void* area) {
  if (count <= 0) return true;
  const int32_t stored = std::clamp(keep, 0, count);
  auto* bytes = static_cast<uint8_t*>(area);
  if (stored > 0) {
    if (!receiveBytes(stored * 4, bytes)) return false;
    // In place: each value depends only on its own four bytes.
    for (int32_t i = 0; i < stored; ++i) {
      const uint32_t v = get32(bytes + 4 * i);
      std::memcpy(bytes + 4 * i, &v, 4);
    }
  }
  return drop(int64_t(count - stored) * 4);
}

bool Frame::receiveBytesBounded(int32_t count, int32_t keep, void* area) {
  if (count <= 0) return true;
  const int32_t stored = std::clamp(keep, 0, count);
  if (stored > 0 && !receiveBytes(stored, area)) return false;
  return drop(count - stored);
}

// Reads in pieces of at most 512 bytes: 1200 bytes go as 512, 512 and 176.
bool Frame::drop(int64_t bytes) {
  uint8_t sink[512];
  while (bytes > 0) {
    const int32_t n = int32_t(std::min<int64_t>(bytes, sizeof sink));
    if (!receiveBytes(n, sink)) return false;
    bytes -= n;
  }
  return true;
}

bool Frame::receiveStatus(OrvexStatus* status) {
  int32_t word;
  if (!receiveWord(&word)) return false;
  *status = word;
  return true;
}

// The incoming status word is not checked here; a caller that must stay silent after a lost link
// tests it first.
int16_t runSimpleCommand(int32_t handle, int32_t unit, int32_t command, const int32_t* words,
                         int32_t count, OrvexStatus* status) {
  Frame f(handle);
  if (!f.sendCommand(unit, command) || !f.sendCountedWords(count, words) ||
      !f.receiveStatus(status))
    return failed(status);
  return 1;
}

// *count receives the instrument's full count even when it exceeds capacity, so a caller must
// limit its own index to capacity.
int16_t runQueryCommand(int32_t handle, int32_t unit, int32_t command, int32_t* words,
                        int32_t capacity, int32_t* count, OrvexStatus* status) {
  Frame f(handle);
  if (!f.sendCommand(unit, command)) return failed(status);
  int32_t n = 0;
  bool ok = f.receiveWord(&n);
  if (ok && n > 0) {
    *count = n;
    ok = f.receiveWordsBounded(n, capacity, words);
  } else {
    *count = 0;
    if (capacity > 0) words[0] = 0;
  }
  if (!ok || !f.receiveStatus(status)) return failed(status);
  return 1;
}

// text needs 33 bytes. With a length other than 32, both text and *status keep what the caller had
// in them.
int16_t readVersionText(int32_t handle, int32_t unit, int32_t command, char* text,
                        OrvexStatus* status) {
  Frame f(handle);
  int16_t length = 0;
  if (!f.sendCommand(unit, command) || !f.receiveShort(&length)) return failed(status);
  if (length != 32) return 1;
  if (!f.receiveBytes(32, text)) return failed(status);
  text[32] = 0;
  if (!f.receiveStatus(status)) return failed(status);
  return 1;
}

}  // namespace orvex
