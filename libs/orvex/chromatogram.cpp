// Chromatogram recorder. The traces of the last CHR_GetChr live in buffers of the driver; the
// addresses handed out stay valid until the next CHR_GetChr.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "libs/orvex/frame.h"

using namespace orvex;

namespace {

// Recorder commands are sent and their replies read in the exact order of the protocol, since one
// value left unread would shift those after it. CHR_GetChr stores the traces in one static object,
// and CHR_GetChrTimeData and CHR_GetChrChromData later look them up there by key, without using
// the link. The remaining calls pass values straight between the caller and the instrument. Bad
// arguments and lack of memory are reported through the status, often with a return value of 1, so
// callers must check both.
constexpr int32_t kMaxTracePoints = 10000000;
// Only the first eight traces can be found by key, even when more were read.
constexpr int kAddressableTraces = 8;

// The two arrays have separate lengths: points is the announced number of ticks, while values has
// its own count in the reply. Either may be empty.
struct Trace {
  int32_t key = 0;
  int32_t points = 0;
  std::vector<int32_t> ticks;
  std::vector<int32_t> values;
};

struct Traces {
  int16_t count = 0;
  std::vector<Trace> traces;
  // One buffer serves all keys, so each successful CHR_GetChrTimeData overwrites the times handed
  // out before.
  std::vector<float> times;
};

// The object is shared by all handles and units and has no lock, so calls that use it must not
// overlap.
Traces& traces() {
  static Traces t;
  return t;
}

// Seconds to whole milliseconds, cut toward zero: 1.5 gives 1500, 0.0019 gives 1. The range tests
// come before the cast because converting NaN or an out-of-range double to an integer is
// undefined.
int32_t milli(double seconds) {
  const double x = seconds * 1000;
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return int32_t(x);
}

int16_t simple(int32_t handle, int32_t unit, int32_t command, const int32_t* words, int32_t n,
               OrvexStatus* status) {
  if (linkLost(status)) return 0;
  return runSimpleCommand(handle, unit, command, words, n, status);
}

// The smallest of the three limits is used: count is the number as announced and may be negative
// or larger than the vector. If a key occurs twice, the first trace wins.
const Trace* findTrace(int32_t key) {
  const Traces& t = traces();
  const int n = std::min<int>(std::min<int>(t.count, kAddressableTraces), int(t.traces.size()));
  for (int i = 0; i < n; ++i)
    if (t.traces[size_t(i)].key == key) return &t.traces[size_t(i)];
  return nullptr;
}

// Reads `count` words into a new array; false when the link failed, `noMemory` when the array
// could not be had.
bool readArray(Frame& f, int32_t count, std::vector<int32_t>& out, bool& noMemory) {
  // Returning true together with noMemory keeps this case apart from a link failure. The words of
  // the array stay unread.
  if (count > kMaxTracePoints) {
    noMemory = true;
    return true;
  }
  try {
    out.assign(size_t(count), 0);
  } catch (const std::bad_alloc&) {
    noMemory = true;
    return true;
  }
  return f.receiveWords(count, out.data());
}

}  // namespace

extern "C" {

int16_t CHR_AquiStart(int32_t handle, int32_t unit, OrvexStatus* status) {
  return simple(handle, unit, 151, nullptr, 0, status);
}

int16_t CHR_AquiStop(int32_t handle, int32_t unit, OrvexStatus* status) {
  return simple(handle, unit, 152, nullptr, 0, status);
}

int16_t CHR_ResetTimer(int32_t handle, int32_t unit, OrvexStatus* status) {
  return simple(handle, unit, 146, nullptr, 0, status);
}

// The two times travel as milliseconds in words 0 and 6, the other seven words unchanged.
// CHR_GetSamplePara must use the same positions.
int16_t CHR_SetSamplePara(int32_t handle, int32_t unit, OrvexSamplePara p, OrvexStatus* status) {
  const int32_t words[9] = {milli(p.SampleTime1), p.SampleWord1, p.SampleWord2,
                            p.SampleWord3,        p.SampleWord4, p.SampleWord5,
                            milli(p.SampleTime2), p.SampleWord6, p.SampleWord7};
  return simple(handle, unit, 154, words, 9, status);
}

int16_t CHR_GetSamplePara(int32_t handle, int32_t unit, OrvexSamplePara* p, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  Frame f(handle);
  int32_t n = 0;
  // Starts at zero so that fields a shorter reply does not deliver become 0.
  int32_t w[ORVEX_SAMPLE_WORDS] = {};
  if (!f.sendCommand(unit, 155) || !f.receiveWord(&n) ||
      !f.receiveWordsBounded(n, ORVEX_SAMPLE_WORDS, w) || !f.receiveStatus(status))
    return failed(status);
  p->SampleTime1 = w[0] * 0.001;
  p->SampleWord1 = w[1];
  p->SampleWord2 = w[2];
  p->SampleWord3 = w[3];
  p->SampleWord4 = w[4];
  p->SampleWord5 = w[5];
  p->SampleTime2 = w[6] * 0.001;
  p->SampleWord6 = w[7];
  p->SampleWord7 = w[8];
  return 1;
}

int16_t CHR_SetChrPara(int32_t handle, int32_t unit, int32_t w1, int32_t w2, int32_t w3,
                       OrvexStatus* status) {
  const int32_t words[3] = {w1, w2, w3};
  return simple(handle, unit, 156, words, 3, status);
}

int16_t CHR_GetChrPara(int32_t handle, int32_t unit, int32_t* words, int16_t* traceCount,
                       OrvexStatus* status) {
  if (linkLost(status)) return 0;
  Frame f(handle);
  int32_t n = 0;
  if (!f.sendCommand(unit, 157) || !f.receiveWord(&n)) return failed(status);
  *traceCount = int16_t(uint32_t(n) / 3);
  // The trace count above assumes three words a trace, so a reply of 9 words gives 3. It is set
  // before the words arrive and is therefore changed even if this read fails.
  if (!f.receiveWordsBounded(n, words ? int32_t(ORVEX_CHR_PARA_WORDS) : 0, words) ||
      !f.receiveStatus(status))
    return failed(status);
  return 1;
}

int16_t CHR_GetChr(int32_t handle, int32_t unit, int32_t flag, int32_t* traceCount, int32_t* keys,
                   int32_t* pointCounts, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  if (!traceCount || !keys || !pointCounts) {
    *status = kBadAddress;
    return 1;
  }
  Traces& t = traces();
  // Drops the old traces before anything is sent, so addresses handed out earlier become invalid
  // even if this request fails.
  t = Traces{};
  Frame f(handle);
  int16_t n = 0;
  if (!f.sendCommand(unit, 150) || !f.sendWord(flag != 0 ? 1 : 0) || !f.receiveShort(&n))
    return failed(status);
  t.count = n;
  if (n <= 0) return f.receiveStatus(status) ? 1 : failed(status);
  // Every trace is read to stay in step; the caller's arrays get at most ORVEX_MAX_TRACES.
  const int reported = std::min<int>(n, ORVEX_MAX_TRACES);
  *traceCount = reported;
  try {
    t.traces.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    *status = kNoMemory;
    return 1;
  }
  bool lastOk = true, noMemory = false;
  // A trace arrives as key, tick count, ticks, value count, values; with two points that is key,
  // 2, t, t, 2, v, v. A tick count of 0 has no ticks after it, but the value count still follows.
  for (Trace& trace : t.traces) {
    int32_t m2 = 0;
    lastOk = f.receiveWord(&trace.key) && f.receiveWord(&trace.points);
    if (lastOk && trace.points > 0) lastOk = readArray(f, trace.points, trace.ticks, noMemory);
    if (lastOk && !noMemory) lastOk = f.receiveWord(&m2);
    if (lastOk && !noMemory && m2 > 0) lastOk = readArray(f, m2, trace.values, noMemory);
    // Leaves at once, with the rest of the reply still unread.
    if (noMemory) {
      *status = kNoMemory;
      return 1;
    }
  }
  // Copied before the link result is tested, so the caller's arrays are filled even when the call
  // then reports a failure.
  for (int i = 0; i < reported; ++i) {
    keys[i] = t.traces[size_t(i)].key;
    pointCounts[i] = t.traces[size_t(i)].points;
  }
  if (!lastOk) return failed(status);
  return f.receiveStatus(status) ? 1 : failed(status);
}

// Converts the stored ticks at 0.064 each, so 1000 ticks become 64. The result has as many entries
// as ticks were read; an unknown key gives null.
float* CHR_GetChrTimeData(int32_t key) {
  const Trace* trace = findTrace(key);
  if (!trace) return nullptr;
  std::vector<float>& times = traces().times;
  times.assign(trace->ticks.size(), 0.0f);
  for (size_t i = 0; i < trace->ticks.size(); ++i) times[i] = float(trace->ticks[i] * 0.064);
  return times.data();
}

// The pointer leads into the driver's own array: the caller must not free it, and writing through
// it changes the stored trace.
int32_t* CHR_GetChrChromData(int32_t key) {
  const Trace* trace = findTrace(key);
  return trace ? const_cast<int32_t*>(trace->values.data()) : nullptr;
}

int16_t CHR_GetSpec(int32_t handle, int32_t unit, int16_t kind, int16_t* count, void* values,
                    int32_t unused, OrvexSpectrumInfo* info, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  // The kind is added to 147 below, so only 0 to 2 are let through, giving commands 147 to 149.
  if (kind < 0 || kind > 2) {
    *status = kBadMode;
    return 0;
  }
  Frame f(handle);
  int16_t n = 0;
  if (!f.sendCommand(unit, 147 + kind) || !f.receiveShort(&n)) return failed(status);
  // Without values the reply has no header fields either; the status follows directly.
  if (n <= 0) {
    *count = 0;
    return f.receiveStatus(status) ? 1 : failed(status);
  }
  *count = n;
  int16_t skipped = 0, length = 0;
  int32_t ticks = 0;
  if (!f.receiveWordsBounded(n, values ? int32_t(ORVEX_MAX_VALUES) : 0, values) ||
      !f.receiveShort(&skipped) || !f.receiveWord(&info->InfoWord1) ||
      !f.receiveWord(&info->InfoWord2) || !f.receiveShort(&skipped) || !f.receiveShort(&skipped) ||
      !f.receiveWord(&ticks))
    return failed(status);
  info->TimeMs = ticks * 0.064;
  // The extra block has a variable length and is dropped, because the status comes right after it.
  if (!f.receiveWord(&info->InfoWord5) || !f.receiveShort(&length) || !f.drop(length) ||
      !f.receiveStatus(status))
    return failed(status);
  return 1;
}

int16_t CHR_ReadEeprom(int32_t handle, int32_t unit, char* buffer, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  Frame f(handle);
  int16_t length = 0;
  const bool ok = f.sendCommand(unit, 144) && f.receiveShort(&length);
  // Just this length is accepted. The 64 bytes are stored as they come, with no terminator added.
  if (ok && length == 64) {
    if (!f.receiveBytes(64, buffer) || !f.receiveStatus(status)) return failed(status);
    return 1;
  }
  // The text takes 26 bytes with its terminator and is also written when the command itself
  // failed.
  std::strcpy(buffer, "Error, incorrect datasize");
  if (ok && f.receiveStatus(status)) return 1;
  return failed(status);
}

int16_t CHR_WriteEeprom(int32_t handle, int32_t unit, const char* data, int16_t* done,
                        OrvexStatus* status) {
  if (linkLost(status)) return 0;
  Frame f(handle);
  int16_t ack = 0;
  if (!f.sendCommand(unit, 145) || !f.sendShort(64) || !f.sendBytes(64, data) ||
      !f.receiveShort(&ack))
    return failed(status);
  // *done is written only on an acknowledgement of 1; callers should set it to 0 beforehand to
  // tell the cases apart.
  if (ack == 1) *done = 1;
  return f.receiveStatus(status) ? 1 : failed(status);
}

int16_t CHR_GetBufferInfo(int32_t handle, int32_t unit, int32_t* info, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  if (!info) {
    *status = kBadAddress;
    return 1;
  }
  // Starts from the caller's values, so a field that T8_GetRecInfo leaves alone comes back
  // unchanged.
  OrvexRecInfo r{info[0], info[1], info[2]};
  const int16_t result = T8_GetRecInfo(handle, unit, &r, status);
  info[0] = r.Capacity;
  info[1] = r.Recorded;
  info[2] = r.RecWord3;
  return result;
}

int16_t CHR_GetChromrecVersionString(int32_t handle, int32_t unit, char* text,
                                     OrvexStatus* status) {
  if (linkLost(status)) return 0;
  if (!text) {
    *status = kBadAddress;
    return 1;
  }
  return readVersionText(handle, unit, 111, text, status);
}

int16_t CHR_GetLambdas(int32_t handle, int32_t unit, void* values, int32_t* count,
                       OrvexStatus* status) {
  if (linkLost(status)) return 0;
  if (!values) {
    *status = kBadAddress;
    return 1;
  }
  Frame f(handle);
  int32_t n = 0;
  if (!f.sendCommand(unit, 158) || !f.receiveWord(&n)) return failed(status);
  *count = n;
  // *count already holds the announced number, which can be above ORVEX_MAX_VALUES, the limit
  // passed here.
  if (!f.receiveWordsBounded(n, ORVEX_MAX_VALUES, values) || !f.receiveStatus(status))
    return failed(status);
  return 1;
}

int16_t CHR_ClearBuffers(int32_t handle, int32_t unit, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  // Clearing has no command of its own here: it is a recorder parameter set whose first member is
  // -1. Any result other than 1 is passed to failed().
  const OrvexRecPara clear{-1};
  return T8_SetRecPara(handle, unit, &clear, status) == 1 ? 1 : failed(status);
}

}  // extern "C"
