// Device link library with the simulated spectrometer as its only back end. Transport faults
// (unplugged link, short, garbled, missing and late replies) are applied here, between the
// driver and the instrument.

#include "libs/link/link.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "sim/diode_array/spectrometer.h"

namespace {

// One state serves all handles: they share a single instrument, its output queue and the pending
// faults. The unplugged flag lasts until it is changed, while the reply and drop faults are used
// up by the transfer they hit.
struct LinkState {
  std::unique_ptr<sim::DiodeArraySpectrometer> sim;
  std::set<int32_t> open;
  int32_t nextHandle = 1;
  int32_t findCode = -70;
  bool unplugged = false;
  int shortBy = 0;
  int dropBytes = 0;
  bool garbage = false, silence = false, late = false;
  // Bytes held back by a late fault until a read comes up short.
  std::string lateReply;
  uint32_t noiseState = 12345;
  std::string info;
};

// The whole value must be a number: 512 gives 512, while 512px, an empty value or an unset
// variable gives the fallback.
int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return end && *end == 0 ? int(n) : fallback;
}

LinkState& state() {
  static LinkState s;
  // Runs on first use and again after simdaReset has emptied the state, so the environment is read
  // anew each time the instrument is built.
  if (!s.sim) {
    s.sim = std::make_unique<sim::DiodeArraySpectrometer>();
    s.sim->setPixels(envInt("FLUXORA_SIMDA_PIXELS", 1024));
    s.sim->setAutoTriggerMs(envInt("FLUXORA_SIMDA_AUTOTRIGGER_MS", -1));
    s.info = "Fluxora simulated link: diode array, " + std::to_string(s.sim->pixels()) + " pixels";
  }
  return s;
}

bool usable(int32_t handle) {
  LinkState& s = state();
  return !s.unplugged && s.open.count(handle) != 0;
}

// Applies a pending reply fault to the bytes the instrument queued since `before`.
void applyReplyFaults(size_t before) {
  LinkState& s = state();
  auto& out = s.sim->output();
  // When the write produced no reply, a pending fault stays armed for the next one.
  if (out.size() <= before) return;
  const size_t len = out.size() - before;
  // One reply takes at most one fault, tested in the order silence, short, garbage, late; others
  // that are set wait for later replies.
  if (s.silence) {
    s.silence = false;
    out.erase(out.begin() + long(before), out.end());
  } else if (s.shortBy > 0) {
    // A 10-byte reply with shortBy 3 keeps its first 7 bytes. The cut is limited to len, so bytes
    // queued by earlier writes are not touched.
    out.erase(out.end() - long(std::min<size_t>(len, size_t(s.shortBy))), out.end());
    s.shortBy = 0;
  } else if (s.garbage) {
    s.garbage = false;
    for (size_t i = before; i < out.size(); ++i) {
      // The unsigned arithmetic wraps by design, and the fixed starting state makes the noise the
      // same in every run after a reset.
      s.noiseState = s.noiseState * 1103515245u + 12345u;
      out[i] = uint8_t(s.noiseState >> 16);
    }
  } else if (s.late) {
    s.late = false;
    s.lateReply.assign(out.begin() + long(before), out.end());
    out.erase(out.begin() + long(before), out.end());
  }
}

}  // namespace

extern "C" {

int32_t linkOpen(const char* name) {
  // Checked on every call, so the device can be made to vanish or return between two opens.
  if (envInt("FLUXORA_SIMDA_ABSENT", 0) == 1) return -1;
  if (name == nullptr) return -1;
  LinkState& s = state();
  // Numbers only go up, so a closed handle is not given out again and stays unusable.
  const int32_t handle = s.nextHandle++;
  s.open.insert(handle);
  return handle;
}

int32_t linkClose(int32_t handle) {
  return state().open.erase(handle) ? 1 : 0;
}

int32_t linkCloseAll(void) {
  state().open.clear();
  return 1;
}

int32_t linkRead(int32_t handle, void* data, int32_t count, int32_t timeoutMs) {
  if (!usable(handle) || count <= 0 || data == nullptr) return 0;
  LinkState& s = state();
  auto& out = s.sim->output();
  // The read does not wait: it takes what is queued, up to count, and returns that number, which
  // may be 0.
  const size_t n = std::min(out.size(), size_t(count));
  std::copy_n(out.begin(), n, static_cast<uint8_t*>(data));
  out.erase(out.begin(), out.begin() + long(n));
  // With 4 bytes queued and 10 asked for, this call returns 4 and the held reply is queued for the
  // next read, where it can be mistaken for the answer to a newer command.
  if (n < size_t(count) && !s.lateReply.empty()) {
    // The time-out passed; the late reply lands afterwards.
    out.insert(out.end(), s.lateReply.begin(), s.lateReply.end());
    s.lateReply.clear();
  }
  return int32_t(n);
}

int32_t linkWrite(int32_t handle, const void* data, int32_t count, int32_t timeoutMs) {
  if (!usable(handle) || count < 0 || (count > 0 && data == nullptr)) return 0;
  LinkState& s = state();
  // Measured before the instrument runs, so that the faults change just the reply to this write.
  const size_t before = s.sim->output().size();
  size_t delivered = size_t(count);
  // Writes of one or two bytes pass whole and leave the fault pending. With dropBytes 30, a write
  // of 100 delivers the first 70, and the caller still gets 1.
  if (s.dropBytes > 0 && count > 2) {
    delivered -= std::min(delivered, size_t(s.dropBytes));
    s.dropBytes = 0;
  }
  s.sim->receive(static_cast<const uint8_t*>(data), delivered);
  applyReplyFaults(before);
  return 1;
}

int32_t linkReset(int32_t handle) {
  if (!usable(handle)) return 0;
  state().sim->resetProcessor();
  // A reply held back from before the reset must not turn up after it.
  state().lateReply.clear();
  return 1;
}

int32_t linkSetProtocol(int32_t handle) {
  if (!usable(handle)) return 0;
  state().sim->setProtocol();
  return 1;
}

int32_t linkCrc16(const void* data, int32_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  // CRC-16 with polynomial 0x1021, high bit first, start value 0xFFFF and no final inversion; the
  // text 123456789 gives 0x29B1. Null data or a count of 0 or less returns the start value, 65535.
  uint16_t crc = 0xFFFF;
  for (int32_t i = 0; p && i < count; ++i) {
    crc ^= uint16_t(p[i]) << 8;
    for (int b = 0; b < 8; ++b)
      crc = (crc & 0x8000) ? uint16_t(crc << 1 ^ 0x1021) : uint16_t(crc << 1);
  }
  return crc;
}

int32_t linkFindTpType(int32_t handle, int32_t timeoutMs, int32_t* code) {
  if (!usable(handle) || code == nullptr) return 0;
  *code = state().findCode;
  return 1;
}

const char* linkGetInfo(int32_t handle) {
  // The pointer goes into the shared state and holds until simdaSetPixels or simdaReset changes
  // the text, so callers that keep it must copy.
  return state().info.c_str();
}

void simdaReset(void) {
  LinkState& s = state();
  // Handles and their numbering are carried over the reset, so a driver with an open link goes on
  // working with a fresh instrument.
  std::set<int32_t> open = std::move(s.open);
  const int32_t next = s.nextHandle;
  s = LinkState{};
  // The assignment above leaves sim null. This call builds it again, and s stays valid because it
  // refers to the same static object.
  state();
  s.open = std::move(open);
  s.nextHandle = next;
}

void simdaSetPixels(int32_t pixels) {
  LinkState& s = state();
  s.sim->setPixels(pixels);
  // Uses the count read back from the instrument, so the text agrees with what it holds, not with
  // what was asked for.
  s.info = "Fluxora simulated link: diode array, " + std::to_string(s.sim->pixels()) + " pixels";
}

void simdaSetFindCode(int32_t code) {
  state().findCode = code;
}

// Transport faults are stored in the link state and applied by linkRead and linkWrite, the others
// are set on the instrument itself. Unknown fault codes are ignored.
void simdaFault(int32_t fault, int32_t value) {
  LinkState& s = state();
  sim::DiodeArraySpectrometer& d = *s.sim;
  switch (fault) {
    case SIMDA_UNPLUG:
      s.unplugged = value != 0;
      break;
    case SIMDA_SHORT_REPLY:
      // At least one byte is cut, so a value of 0 still arms the fault.
      s.shortBy = std::max(1, value);
      break;
    case SIMDA_GARBAGE:
      s.garbage = true;
      break;
    case SIMDA_SILENCE:
      s.silence = true;
      break;
    case SIMDA_LATE:
      s.late = true;
      break;
    case SIMDA_COUNT_EXTRA:
      // Out-of-range values are pulled to the nearest limit: 40000 becomes 30000 and -5 becomes 0.
      d.countExtra = std::clamp(value, 0, 30000);
      break;
    case SIMDA_EXTRA_BLOCK:
      d.extraBlock = std::clamp(value, 0, 30000);
      break;
    case SIMDA_HW_LENGTH:
      d.hwLength = std::clamp(value, 0, 30000);
      break;
    case SIMDA_VERSION_LENGTH:
      d.versionLength = std::clamp(value, 0, 30000);
      break;
    case SIMDA_REPEAT_251:
      d.repeat251 = std::clamp(value, 0, 1000);
      break;
    case SIMDA_SPECTRA_DELTA:
      d.spectraDelta = value;
      break;
    case SIMDA_NOT_READY:
      d.notReady = std::max(0, value);
      break;
    case SIMDA_DROP_BYTES:
      s.dropBytes = std::max(0, value);
      break;
    default:
      break;
  }
}

void simdaUseManualClock(int32_t on) {
  state().sim->useManualClock(on != 0);
}
void simdaAdvanceUs(int64_t us) {
  state().sim->advanceUs(us);
}
void simdaTrigger(void) {
  state().sim->trigger();
}
void simdaSetDecayMs(double tauMs) {
  state().sim->setDecayMs(tauMs);
}
int32_t simdaBooted(void) {
  return state().sim->booted() ? 1 : 0;
}
int32_t simdaLastBootBytes(void) {
  return int32_t(state().sim->lastBootBytes());
}
int32_t simdaCommandCount(void) {
  return int32_t(state().sim->commandLog().size());
}
int32_t simdaCommand(int32_t index) {
  const auto& log = state().sim->commandLog();
  // An index outside the log gives -1 instead of reading past its end, so a caller can also step
  // through until -1.
  return index >= 0 && size_t(index) < log.size() ? log[size_t(index)] : -1;
}
void simdaClearLog(void) {
  state().sim->clearLog();
}
int32_t simdaShutterOpen(void) {
  return state().sim->shutterOpen() ? 1 : 0;
}
int32_t simdaRecorded(void) {
  return state().sim->recorded();
}

}  // extern "C"
