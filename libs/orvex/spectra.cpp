// Single spectra, raw converter data and the continuous converter scan.

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>

#include "libs/orvex/frame.h"

using namespace orvex;

static_assert(std::endian::native == std::endian::little,
              "the 16-bit samples are checksummed in their wire order");

namespace {

// The kind is added to a base command, 10 for spectra and 13 for converter data, so the limit
// keeps the two ranges, 10 to 12 and 13 to 15, apart.
bool validKind(int16_t kind) {
  return kind >= 0 && kind <= 2;
}

// Bytes are put together lowest first, which works at any alignment. They are widened to unsigned
// before the shift so that a top byte of 0x80 or more cannot overflow an int.
int32_t get32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}
int16_t get16(const uint8_t* p) {
  return int16_t(uint16_t(p[0] | p[1] << 8));
}

// Count 0 or below: no data ready. The count is stored and the status word read; a missing
// status word gives 0 without the link-failure bit.
int16_t nothingReady(Frame& f, int16_t count, int16_t* countOut, OrvexStatus* status) {
  *countOut = count;
  return f.receiveStatus(status) ? 1 : 0;
}

// Converter record from its count on: values, then i16 (dropped), word, ticks, second word and
// the status word.
int16_t converterReply(Frame& f, int16_t* count, int32_t* values, int16_t* word, int32_t* second,
                       double* timeMs, OrvexStatus* status) {
  int16_t n = 0;
  if (!f.receiveShort(&n)) return failed(status);
  if (n <= 0) return nothingReady(f, n, count, status);
  f.receiveWordsBounded(n, values ? int32_t(ORVEX_MAX_VALUES) : 0, values);
  // The tail is read as one block: two unused bytes, the word at 2, ticks at 4, the second word at
  // 8 and the status word at 12. The count and these fields are stored only once all 16 bytes are
  // in, though `values` may have been filled before.
  uint8_t tail[16];
  if (!f.receiveBytes(16, tail)) return failed(status);
  *word = get16(tail + 2);
  *timeMs = get32(tail + 4) * 0.064;
  *second = get32(tail + 8);
  *status = get32(tail + 12);
  *count = n;
  return 1;
}

}  // namespace

extern "C" {

int16_t SPC_GetSpec(int32_t handle, int32_t unit, int16_t kind, int16_t* count, void* values,
                    int16_t* word, int32_t* info1, int32_t* info2, int32_t* info5, double* timeMs,
                    OrvexStatus* status) {
  if (linkLost(status)) return 0;
  if (!validKind(kind)) {
    *status = kBadMode;
    return 0;
  }
  Frame f(handle);
  const uint8_t command[2] = {uint8_t(unit), uint8_t(10 + kind)};
  int16_t n = 0;
  if (!f.sendBytes(2, command) || !f.receiveShort(&n)) return failed(status);
  if (n <= 0) return nothingReady(f, n, count, status);
  f.receiveWordsBounded(n, values ? int32_t(ORVEX_MAX_VALUES) : 0, values);
  // Offsets 0 and 10 hold two-byte fields that are not handed out; the others are picked by
  // position. The status word is the last four bytes, at 22.
  uint8_t tail[26];
  if (!f.receiveBytes(26, tail)) return failed(status);
  *info1 = get32(tail + 2);
  *info2 = get32(tail + 6);
  *word = get16(tail + 12);
  *timeMs = get32(tail + 14) * 0.064;
  *info5 = get32(tail + 18);
  *status = get32(tail + 22);
  *count = n;
  return 1;
}

int16_t SPC_GetSpecEx(int32_t handle, int32_t unit, int16_t kind, OrvexSpecPara para,
                      int16_t* count, void* values, int16_t* word, OrvexSpectrumInfo* info,
                      OrvexStatus* status) {
  if (linkLost(status)) return 0;
  // Missing buffers return 1 with the reason in the status, whereas a bad kind makes SPC_GetSpec
  // return 0.
  if (!values || !info) {
    *status = kBadAddress;
    return 1;
  }
  // Integration time multiplied by SpecWord2. With 100 ms and 10 this is 1000 ms, so the loop
  // sleeps 250 ms between polls and its bound is 2000 + 4000 = 6000 ms.
  const double accumulationMs = double(para.IntegrationMs) * para.SpecWord2;
  // Zero, negative, NaN and huge products fail the comparisons and give no sleep; the upper limit
  // also keeps the wait within the 32-bit argument of sleepMs.
  const int64_t waitMs =
      accumulationMs > 0 && accumulationMs < 1e9 ? int64_t(accumulationMs) / 4 : 0;
  // The instrument gets its accumulation time four times over, and two seconds more.
  const int64_t boundMs =
      2000 + (accumulationMs > 0 && accumulationMs < 1e9 ? int64_t(4 * accumulationMs) : 0);
  const auto started = std::chrono::steady_clock::now();
  int64_t waitedMs = 0;
  *count = 0;
  for (;;) {
    const int16_t r = SPC_GetSpec(handle, unit, kind, count, values, word, &info->InfoWord1,
                                  &info->InfoWord2, &info->InfoWord5, &info->TimeMs, status);
    // The kind is checked inside SPC_GetSpec, so a bad one ends the loop here on the first pass.
    if (r != 1) return failed(status);
    if (*count != 0) return 1;
    const int64_t elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - started)
                                  .count();
    // The larger of the time slept and the time measured counts, so slow polls use up the bound
    // too. With a wait of 0 only the measured time moves on, and it alone ends the loop.
    if (std::max(waitedMs, elapsedMs) >= boundMs) return failed(status);
    sleepMs(int32_t(waitMs));
    waitedMs += waitMs;
  }
}

int16_t SPC_GetADData(int32_t handle, int32_t unit, int16_t kind, int16_t* count, int32_t* values,
                      int16_t* word, int32_t* second, double* timeMs, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  if (!validKind(kind)) {
    *status = kBadMode;
    return 0;
  }
  Frame f(handle);
  const uint8_t command[2] = {uint8_t(unit), uint8_t(13 + kind)};
  if (!f.sendBytes(2, command)) return failed(status);
  return converterReply(f, count, values, word, second, timeMs, status);
}

int16_t SPC_GetAD16Data(int32_t handle, int32_t unit, int16_t kind, int16_t* count,
                        int16_t* samples, int16_t* word, int32_t* second, double* timeMs,
                        OrvexStatus* status) {
  if (linkLost(status)) return 0;
  if (!validKind(kind)) {
    *status = kBadMode;
    return 0;
  }
  Frame f(handle);
  int16_t n = 0;
  if (!f.sendCommand(unit, 13 + kind) || !f.receiveShort(&n)) return failed(status);
  if (n <= 0) return nothingReady(f, n, count, status);
  // Samples beyond the limit are dropped at two bytes each, while `count` still reports the number
  // the instrument announced.
  const int32_t kept = std::min<int32_t>(n, ORVEX_MAX_VALUES);
  bool ok = f.receiveShorts(kept, samples) && f.drop(int64_t(n - kept) * 2);
  int16_t checksum = 0;
  if (ok) {
    *count = n;
    int32_t ticks = 0;
    ok = f.receiveShort(&checksum) && f.receiveShort(word) && f.receiveWord(&ticks);
    if (ok) *timeMs = ticks * 0.064;
    ok = ok && f.receiveWord(second) && f.receiveStatus(status);
  }
  const int32_t crc = link().crc16 ? link().crc16(samples, kept * 2) : -1;
  // The checksum arrives signed, so both sides are brought to 0 to 65535 before comparing; -2
  // would otherwise never equal 65534. This test comes before `ok`, so a mismatch returns -2 even
  // when a read has failed.
  if ((crc & 0xFFFF) != uint16_t(checksum)) return -2;
  return ok ? 1 : failed(status);
}

int16_t SPC_StartScan(int32_t handle, int32_t unit, int32_t unused, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  const int32_t words[2] = {2001, 99};
  return runSimpleCommand(handle, unit, 192, words, 2, status);
}

int16_t SPC_GetScan(int32_t handle, int32_t unused1, int32_t unused2, int16_t* count,
                    int32_t* values, int16_t* word, int32_t* second, double* timeMs,
                    OrvexStatus* status) {
  if (linkLost(status)) return 0;
  Frame f(handle);
  // Nothing is sent here: the call only reads the next record, so a scan has to be delivering
  // them.
  return converterReply(f, count, values, word, second, timeMs, status);
}

int16_t SPC_StopScan(int32_t handle, int32_t unit, int16_t* count, int32_t* values, int16_t* word,
                     int32_t* second, double* timeMs, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  Frame f(handle);
  if (!f.sendCommand(unit, 193)) return failed(status);
  // Records still on their way are read until a count of 0 or below marks the end. Each one
  // overwrites the one before, so the caller is left with the last record, or with untouched
  // outputs when none came; only the status word is always the closing one.
  for (;;) {
    int16_t n = 0;
    if (!f.receiveShort(&n)) return failed(status);
    if (n <= 0) return f.receiveStatus(status) ? 1 : 0;
    *count = n;
    uint8_t tail[16];
    if (!f.receiveWordsBounded(n, values ? int32_t(ORVEX_MAX_VALUES) : 0, values) ||
        !f.receiveBytes(16, tail))
      return failed(status);
    *word = get16(tail + 2);
    *timeMs = get32(tail + 4) * 0.064;
    *second = get32(tail + 8);
    *status = get32(tail + 12);
  }
}

int16_t SPC_ResetScan(int32_t handle, int32_t unit, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  return runSimpleCommand(handle, unit, 160, nullptr, 0, status);
}

}  // extern "C"
