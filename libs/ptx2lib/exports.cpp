// The exported entry points: guards, argument checks, the choice of link, and every failure
// turned into a code.
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

#include "libs/ptx2lib/dsp_float.h"
#include "libs/ptx2lib/firmware.h"
#include "libs/ptx2lib/lib_state.h"
#include "libs/ptx2lib/library.h"
#include "libs/ptx2lib/ptx2lib.h"
#include "libs/ptx2lib/serial_link.h"
#include "libs/ptx2lib/tcp_link.h"
#include "libs/ptx2lib/technique.h"

using namespace ptx2;

namespace ptx2 {

// An exception from resetLink ends the load before libAttach, so initialised stays false and every
// export run through guarded answers kNotInitialised.
void libraryLoad(const std::string& folder) {
  try {
    resetLink();
  } catch (...) {
    // Without its buffers the library stays loaded and uninitialised.
    gLocalInfo = TLocalInfo{};
    return;
  }
  // Only the first byte of the host's current decimal point is handed on.
  if (const lconv* lc = std::localeconv(); lc && lc->decimal_point && *lc->decimal_point)
    setLocaleDecimalSeparator(*lc->decimal_point);
  libAttach(folder);
}

// Both try blocks of load and unload keep exceptions inside the module. Here a failing Disconnect
// must not stop the clients, the port and the shared counts from being released. libDetach comes
// last.
void libraryUnload() {
  try {
    if (gLink.Connected) Disconnect();
  } catch (...) {
  }
  closeAllClients();
  gSerial.ClosePort();
  libDetach();
}

}  // namespace ptx2

namespace {

// Runs an export's body while holding its busy flag, and turns an exception into a code so that
// none crosses the exported interface. The flag is not recursive: a body that calls another export
// on the same flag gets kBusy back. That is why Ptx2_SendMsg has a flag of its own.
template <typename F>
int32_t guarded(std::atomic_flag& flag, F&& work) {
  ExportGuard guard(flag);
  if (guard.code() != 0) return guard.code();
  try {
    return work();
  } catch (const EMyException& e) {
    return e.code;
  } catch (...) {
    return kUnexpected;
  }
}

bool serialLink() {
  return gLocalInfo.LinkKind == kLinkSerial;
}

}  // namespace

// capacity goes in as the buffer size and comes back as the text length without the NUL. A
// nine-character version therefore needs at least 10 and returns 9. No guard is taken, so this
// also works while the library is not initialised.
PTX2_EXPORT uint8_t GetLibVersion(char* text, uint8_t* capacity) {
  try {
    if (!text || !capacity || *capacity == 0) return 0;
    const std::string v = ReadLibraryVersion(true);
    if (v.empty() || v.size() + 1 > *capacity) return 0;
    std::memcpy(text, v.c_str(), v.size() + 1);
    *capacity = static_cast<uint8_t>(v.size());
    return 1;
  } catch (...) {
    return 0;
  }
}

// The form of the address picks the link, and the LinkKind stored here decides which branch the
// later exports take. A serial connect leaves kind at 255.
PTX2_EXPORT int32_t Ptx2_Connect(const char* address, uint8_t length, uint8_t* kind) {
  return guarded(gExportBusy, [&]() -> int32_t {
    if (!address || !kind || length == 0) return kBadArgument;
    *kind = 255;
    const std::string text = takeText(address, length);
    if (SerialCom::IsSerialPortName(text)) {
      gLocalInfo.LinkKind = kLinkSerial;
      return gSerial.OpenPort(text) ? 0 : kConnectFailed;
    }
    gLocalInfo.LinkKind = kLinkTcp;
    // The result is ignored because an earlier connection, or the lack of one, has no bearing on
    // the new attempt.
    Disconnect();
    if (const int32_t r = Connect(text); r != 0) return r;
    const auto start = std::chrono::steady_clock::now();
    // A zero from Connect does not yet mean connected. The events handled by pumpOnce have to set
    // gLink.Connected, and the steady clock bounds the wait even if the system time is changed.
    while (!gLink.Connected && std::chrono::steady_clock::now() - start <
                                   std::chrono::milliseconds(gLink.connectWaitMs))
      pumpOnce();
    int32_t code = 0;
    if (!gLink.Connected) {
      code = kConnectFailed;
    } else if (gLink.ControllerTypeHigh || gLink.ControllerRefused) {
      // The code is picked before Disconnect, so it does not depend on what that call does to the
      // two flags. ControllerTypeHigh wins when both are set.
      code = gLink.ControllerTypeHigh ? kControllerTypeHigh : kControllerRefused;
      Disconnect();
    }
    *kind = controllerKind();
    return code;
  });
}

// The alias binds this name to the same function body and so to the same busy flag. The parameter
// list is written out by hand, so it has to change together with that of Ptx2_Connect.
PTX2_EXPORT int32_t Ptx_Connect(const char*, uint8_t, uint8_t*)
    __attribute__((alias("Ptx2_Connect")));

// On the serial link this returns 0 whether or not a port was open. On TCP it first needs
// CheckReady to pass, and otherwise returns the code that check supplies.
PTX2_EXPORT int32_t Ptx2_Disconnect() {
  return guarded(gExportBusy, []() -> int32_t {
    if (serialLink()) {
      gSerial.ClosePort();
      return 0;
    }
    int32_t code;
    if (!CheckReady(code)) return code;
    return Disconnect();
  });
}

PTX2_EXPORT int32_t Ptx_Disconnect() __attribute__((alias("Ptx2_Disconnect")));

PTX2_EXPORT int32_t Ptx2_GetChPlugged(uint8_t* flags, uint8_t count) {
  return guarded(gExportBusy, [&]() -> int32_t {
    if (!flags || count < 1 || count > 16) return kBadArgument;
    if (serialLink()) {
      std::memset(flags, 0, count);
      // The serial link has one instrument, shown as channel 0. The other entries stay 0.
      flags[0] = gSerial.PortOpen() ? 1 : 0;
      return 0;
    }
    int32_t code;
    if (!CheckReady(code)) return code;
    // The flags are fetched into a full set of 16 because the caller's array may hold as few as
    // one.
    uint8_t all[16];
    GetPluggedFlags(all);
    std::memcpy(flags, all, count);
    return 0;
  });
}

// Channels are numbered from 0 here and from 1 in the link functions, so 15 is passed on as 16. No
// busy flag is taken, and a failure looks the same as an unplugged channel: 0.
PTX2_EXPORT uint8_t Ptx2_ChannelPlugged(uint8_t channel) {
  try {
    if (channel > 15) return 0;
    if (serialLink()) return gSerial.PortOpen() && channel == 0;
    int32_t code;
    return CheckReady(code) && IsChannelPlugged(channel + 1);
  } catch (...) {
    return 0;
  }
}

// words carries the request in and the reply out, with count updated to match. Holding
// gMessageBusy instead of gExportBusy lets exports such as Ptx2_GetData call this from inside
// their own guard.
PTX2_EXPORT int32_t Ptx2_SendMsg(uint8_t channel, int32_t* words, int32_t* count,
                                 uint32_t capacity) {
  return guarded(gMessageBusy, [&]() -> int32_t {
    if (serialLink()) {
      if (!words || !count || *count <= 0 || capacity == 0 || capacity > 1022 ||
          static_cast<uint32_t>(*count) > capacity)
        return kBadArgument;
      SerialMessage m;
      m.count = static_cast<uint16_t>(*count);
      std::memcpy(m.words, words, sizeof(int32_t) * static_cast<size_t>(*count));
      uint16_t status = 0;
      if (!gSerial.ExchangeMessage(m, status)) return kExchangeFailed;
      // A reply longer than the caller's buffer is cut: 6 words with a capacity of 4 copy 4 and
      // set count to 4.
      const uint32_t n = std::min<uint32_t>(m.count, capacity);
      std::memcpy(words, m.words, sizeof(int32_t) * n);
      *count = static_cast<int32_t>(n);
      return 0;
    }
    int32_t code;
    if (!CheckReady(code)) return code;
    if (!words || !count || *count <= 0 || capacity == 0 || capacity > 1023 ||
        static_cast<uint32_t>(*count) > capacity || channel > 15)
      return kBadArgument;
    if (!IsChannelPlugged(channel + 1)) return kChannelUnavailable;
    return SendMessage(channel + 1, reinterpret_cast<uint32_t*>(words), *count,
                       static_cast<int>(capacity));
  });
}

PTX2_EXPORT int32_t Ptx_SendMsg(uint8_t, int32_t*, int32_t*, uint32_t)
    __attribute__((alias("Ptx2_SendMsg")));

PTX2_EXPORT int32_t Ptx2_GetChannelInfos(uint8_t channel, PtxChannelInfo* info) {
  return guarded(gExportBusy, [&]() -> int32_t {
    if (!info) return kBadArgument;
    // Cleared first, so a failure at a later step leaves zeros and not the caller's old contents.
    std::memset(info, 0, sizeof *info);
    if (serialLink()) {
      if (channel != 0) return kChannelUnavailable;
      if (!gSerial.PortOpen()) return kExchangeFailed;
      info->State = gSerial.IdentifyInstrument();
      // Only state 5, which UploadKernelSerial takes as already running, is asked for more. In
      // other states the call succeeds with State alone filled in.
      if (info->State != 5) return 0;
      SerialMessage m;
      m.count = 1;
      m.words[0] = 10;
      uint16_t status = 0;
      if (!gSerial.ExchangeMessage(m, status) || m.count != 6 || status != 0)
        return kExchangeFailed;
      info->InfoByte = m.words[0] & 0xFF;
      info->InfoWord1 = static_cast<int32_t>(m.words[1]);
      info->InfoWord2 = static_cast<int32_t>(m.words[2]);
      info->InfoWord3 = static_cast<int32_t>(m.words[3]);
      return 0;
    }
    int32_t code;
    if (!CheckReady(code)) return code;
    info->State = static_cast<int16_t>(GetChannelState(channel + 1));
    if (info->State != 5) return 0;
    int32_t words[10] = {10};
    int32_t count = 1;
    // The array serves as request and reply. If another thread is inside Ptx2_SendMsg, this
    // returns kBusy and only State is set.
    const int32_t r = Ptx2_SendMsg(channel, words, &count, 10);
    if (r == 0) {
      info->InfoByte = words[0] & 0xFF;
      info->InfoWord1 = words[1];
      info->InfoWord2 = words[2];
      info->InfoWord3 = words[3];
    }
    return r;
  });
}

namespace {
// Sends a one-word request and drops the reply words. The array has room for 10 because the reply
// overwrites the request.
int32_t oneWord(uint8_t channel, int32_t word) {
  return guarded(gExportBusy, [&]() -> int32_t {
    int32_t words[10] = {word};
    int32_t count = 1;
    return Ptx2_SendMsg(channel, words, &count, 10);
  });
}

int32_t grouped(const uint8_t* selected, int32_t* results, uint8_t n, bool start) {
  return guarded(gExportBusy, [&]() -> int32_t {
    if (serialLink()) return kNotConnected;
    int32_t code;
    if (!CheckReady(code)) return code;
    if (!selected || !results || n < 1 || n > 16) return kBadArgument;
    uint8_t selection[16] = {};
    int32_t res[16] = {};
    // Only the exact value 1 selects a channel: {1, 0, 2} with n = 3 becomes {1, 0, 0}, and the
    // slots from n to 15 stay unselected.
    for (int i = 0; i < n; ++i) selection[i] = selected[i] == 1;
    code = start ? StartChannels(selection, res) : StopChannels(selection, res);
    // Copied whatever the code is, so the caller also sees the per-channel results of a group that
    // failed.
    std::copy(res, res + n, results);
    return code;
  });
}
}  // namespace

PTX2_EXPORT int32_t Ptx2_StartChannel(uint8_t channel) {
  return oneWord(channel, 6);
}
PTX2_EXPORT int32_t Ptx2_StopChannel(uint8_t channel) {
  return oneWord(channel, 7);
}

PTX2_EXPORT int32_t Ptx2_StartChannels(const uint8_t* selected, int32_t* results, uint8_t n) {
  return grouped(selected, results, n, true);
}

PTX2_EXPORT int32_t Ptx2_StopChannels(const uint8_t* selected, int32_t* results, uint8_t n) {
  return grouped(selected, results, n, false);
}

// Fetches a block of rows and columns. The reply holds 13 header words followed by the cells, row
// after row, and cells that did not arrive read as 0.
PTX2_EXPORT int32_t Ptx2_GetData(uint8_t channel, float* values, uint32_t capacity,
                                 PtxDataHeader* header) {
  return guarded(gExportBusy, [&]() -> int32_t {
    if (channel > 15 || !values || !header || capacity == 0) return kBadArgument;
    std::fill(values, values + capacity, 0.0f);
    std::memset(header, 0, sizeof *header);
    int32_t w[1022] = {18, 500, 0};
    int32_t count = 3;
    if (const int32_t r = Ptx2_SendMsg(channel, w, &count, 1022); r != 0) return r;
    auto u = [&](int i) { return static_cast<uint32_t>(w[i]); };
    header->Rows = u(0);
    header->Columns = u(1);
    header->HeaderWord2 = u(2);
    header->Technique = u(3);
    header->TimeBase = DecodeDspFloat(u(5));
    header->HeaderByte8 = u(8) & 0xFF;
    header->HeaderByte10 = u(10) & 0xFF;
    header->Flag1 = (u(9) & 1) ? 1 : 0;
    // Flag2 is set by any of bits 1, 2 and 5 of the word whose bit 0 gives Flag1. A word of 4
    // gives Flag1 = 0 and Flag2 = 1.
    header->Flag2 = (u(9) & 0x26) ? 1 : 0;
    header->Value6 = DecodeDspFloat(u(6));
    header->Value7 = DecodeDspFloat(u(7));
    header->Value11 = DecodeDspFloat(u(11));
    if (header->Rows == 0 || header->Columns == 0) return 0;
    // Rows and Columns are full 32-bit words from the instrument, so their product is formed in 64
    // bits to keep it from wrapping.
    const uint64_t total = uint64_t(header->Rows) * header->Columns;
    // A reply shorter than its header gives 0 cells, not a negative number.
    const int64_t available = std::max<int64_t>(0, count - 13);
    uint64_t k = 0;
    // The smallest of three limits ends the copy. With 200 rows of 6 columns, a capacity of 2000
    // and a reply of 1022 words, 1200 cells are announced but only 1009 are present, so 1009 are
    // written.
    for (; k < total && k < capacity && int64_t(k) < available; ++k) {
      const uint32_t word = u(13 + static_cast<int>(k));
      double v;
      // The first column holds whole-number counts scaled by TimeBase; with 3 columns that is k =
      // 0, 3, 6 and so on. With a TimeBase of 0 it is decoded like the other columns.
      if (k % header->Columns == 0 && header->TimeBase != 0.0f)
        v = double(word) * double(header->TimeBase);
      else
        v = DecodeDspFloat(word);
      // A double outside the float range must not reach the cast below, whose result would be
      // undefined. The header and the cells before this one are already written when the call
      // fails.
      if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return kConversionFailed;
      values[k] = static_cast<float>(v);
    }
    return 0;
  });
}

PTX2_EXPORT int32_t Ptx2_GetMessage(uint8_t channel, char* text, uint32_t* capacity) {
  return guarded(gExportBusy, [&]() -> int32_t {
    if (!text || !capacity || *capacity == 0) return 0;
    int32_t w[1022] = {24};
    int32_t count = 1;
    const int32_t r = Ptx2_SendMsg(channel, w, &count, 1022);
    // The first reply word is not text, so a reply of fewer than two words counts as an empty
    // message and may still return 0.
    if (r != 0 || count < 2) {
      *capacity = 0;
      return r;
    }
    uint32_t n = 0;
    const uint32_t limit = std::min<uint32_t>(static_cast<uint32_t>(count - 1), *capacity);
    for (; n < limit; ++n) {
      // Each word carries one character in its low byte.
      const char ch = static_cast<char>(w[1 + n] & 0xFF);
      if (ch == '\0') break;
      text[n] = ch;
    }
    text[n] = '\0';
    *capacity = n;
    return 0;
  });
}

PTX2_EXPORT uint8_t Serial_Echo(const int16_t* words) {
  // The lambda's 1 is the one success value. Guard and exception codes are negative, so a busy or
  // uninitialised library also ends up as 0.
  const int32_t r =
      guarded(gExportBusy, [&]() -> int32_t { return words && gSerial.EchoFrame(words) ? 1 : 0; });
  return r == 1;
}

PTX2_EXPORT int32_t Ptx2_LoadProtocol(uint8_t channel, const char* path, uint8_t length,
                                      const ProtocolParam* params, uint16_t count, uint8_t reset,
                                      uint8_t start) {
  return guarded(gExportBusy, [&]() -> int32_t {
    return loadProtocol(channel, path, length, params, count, reset != 0, start != 0);
  });
}

PTX2_EXPORT int32_t Ptx2_LoadFirmware(const uint8_t* selected, int32_t* results, uint8_t count,
                                      uint8_t showGauge, uint8_t force) {
  return guarded(gExportBusy, [&]() -> int32_t {
    return loadFirmware(selected, results, count, showGauge != 0, force != 0);
  });
}

PTX2_EXPORT int32_t Ptx2_LoadFlash(const char* path, uint8_t length, uint8_t showGauge) {
  return guarded(gExportBusy, [&]() -> int32_t { return loadFlash(path, length, showGauge != 0); });
}

PTX2_EXPORT int32_t Ptx_LoadProgram(const char* name, uint8_t length, const uint8_t* selected,
                                    uint8_t count, uint8_t flag) {
  // No guard is taken here because loadProgram ends in Ptx2_LoadFirmware, which takes gExportBusy
  // itself and would answer kBusy if it were already held.
  try {
    if (flag) return kUnexpected;
    return loadProgram(name, length, selected, count);
  } catch (...) {
    resetFirmwarePaths();
    return kUnexpected;
  }
}
