/*
 * Loads firmware into the instruments: a binary kernel first, then a text file of hex digits, then
 * a closing message. On the serial link the frames and messages are built here, while on TCP the
 * link's upload functions do the transfer for a set of selected channels. Each stage runs only if
 * the one before it succeeded. The file paths come from gLocalInfo, which loadProgram changes for
 * the length of one load. The gauge is started for each file, and a scope object closes it on
 * return.
 */
#include "libs/ptx2lib/firmware.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "libs/ptx2lib/dsp_float.h"
#include "libs/ptx2lib/lib_state.h"
#include "libs/ptx2lib/ptx2lib.h"
#include "libs/ptx2lib/serial_link.h"
#include "libs/ptx2lib/tcp_link.h"

namespace ptx2 {
namespace {

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The dot has to follow the last slash, so "/a.b/kernel" has no extension. The comparison is
// case-sensitive: "KERNEL.BIN" does not match ".bin".
bool hasExtension(const std::string& path, const char* ext) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return path.compare(dot, std::string::npos, ext) == 0;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool readWhole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void settle(int ms) {
  if (gSettleScale > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms * gSettleScale));
}

// Closes the gauge on every way out.
struct GaugeScope {
  ~GaugeScope() { CloseUploadGauge(); }
};

// Folder of the two firmware files.
std::string firmwareFolder() {
  if (const char* d = std::getenv("PTX2LIB_FIRMWARE_DIR"); d && *d) return std::string(d) + "/";
  return gLocalInfo.libraryFolder;
}

}  // namespace

// f[0] is the frame's length in 16-bit words, itself included, hence 3. SendVMEBuffer puts the
// reply in the same frame, so the checks after it read the answer.
bool CheckKernelSerial() {
  Frame f{};
  f[0] = 3;
  f[1] = 2001;
  f[2] = 1000;
  uint16_t status = 0;
  return gSerial.SendVMEBuffer(f, status) && status == 0 && f[0] == 3 && f[2] == 10000;
}

// Both outputs are written only on success. UploadTextSerial calls this before and after its
// transfer and compares the two counters.
bool QueryLoadSerial(int32_t& counter, bool& nothingToLoad) {
  SerialMessage m;
  m.count = 1;
  m.words[0] = 4;
  uint16_t status = 0;
  if (!gSerial.ExchangeMessage(m, status) || m.count != 2 || status != 0) return false;
  counter = static_cast<int32_t>(m.words[0]);
  nothingToLoad = m.words[1] == 0;
  return true;
}

// The image is three header words followed by records, each a word n, one more word and n data
// words. A record with n = 0, or the end of the file, finishes the list. State 5 skips the upload
// and reports success; any other state except 0 is refused.
bool UploadKernelSerial(const std::string& path, bool& alreadyRunning) {
  alreadyRunning = false;
  if (!gSerial.PortOpen() || !fileExists(path) || !hasExtension(path, ".bin")) return false;
  const uint8_t state = gSerial.IdentifyInstrument();
  if (state == 5) {
    alreadyRunning = true;
    return true;
  }
  if (state != 0) return false;
  std::string bytes;
  if (!readWhole(path, bytes) || bytes.empty() || bytes.size() % 4 != 0) return false;
  std::vector<uint32_t> w(bytes.size() / 4);
  std::memcpy(w.data(), bytes.data(), bytes.size());  // little-endian words
  if (w.size() < 3) return false;
  size_t i = 3;
  while (i < w.size()) {
    const uint32_t n = w[i];
    if (n == 0) break;
    const uint64_t L = 2ull * n + 6;
    // The frame needs two words of its own plus two halves for each of the n + 2 record words. For
    // n = 100 that is 2 * 102 + 2 = 206, and the limit of 2046 allows n up to 1020. The last test
    // keeps the record inside the file.
    if (L < 2 || L > 2046 || i + n + 2 > w.size()) return false;
    Frame f{};
    f[0] = static_cast<uint16_t>(L);
    f[1] = 8001;
    for (uint32_t k = 0; k < n + 2; ++k) {
      // The low half goes first: 0x00012345 is sent as 0x2345, then 0x0001.
      f[2 + 2 * k] = w[i + k] & 0xFFFF;
      f[3 + 2 * k] = static_cast<uint16_t>(w[i + k] >> 16);
    }
    uint16_t status;
    if (!gSerial.SendVMEBuffer(f, status) || f[0] != 2) return false;
    // The gauge counts file bytes, four for each word of the record.
    StepUploadGauge(4 * (n + 2));
    i += n + 2;
  }
  Frame end{};
  end[0] = 4;
  end[1] = 8002;
  // The closing frame carries the second header word of the image, split into halves like the
  // data.
  end[2] = w[1] & 0xFFFF;
  end[3] = static_cast<uint16_t>(w[1] >> 16);
  uint16_t status;
  if (!gSerial.SendVMEBuffer(end, status) || end[0] != 2) return false;
  // The kernel gets time to start before it is asked to answer.
  settle(500);
  return CheckKernelSerial();
}

// Sends the text file as 32-bit words, eight hex digits each, after cutting its last two bytes. If
// the instrument reports nothing to load, the call succeeds without opening the file for reading.
bool UploadTextSerial(const std::string& path) {
  if (!gSerial.PortOpen() || !fileExists(path) || !hasExtension(path, ".txt")) return false;
  int32_t counter = 0;
  bool nothing = false;
  if (!QueryLoadSerial(counter, nothing)) return false;
  if (nothing) return true;
  std::string text;
  if (!readWhole(path, text) || text.size() < 2 || (text.size() - 2) % 4 != 0) return false;
  text.resize(text.size() - 2);
  if (text.compare(0, 14, "ffffffffaa9955") != 0) return false;
  const size_t m = (text.size() / 4) / 2;
  std::vector<uint32_t> words(m);
  for (size_t k = 0; k < m; ++k) {
    uint32_t v = 0;
    for (size_t c = 0; c < 8; ++c) {
      const char ch = text[8 * k + c];
      int d;
      if (ch >= '0' && ch <= '9')
        d = ch - '0';
      else if (ch >= 'a' && ch <= 'f')
        d = ch - 'a' + 10;
      else if (ch >= 'A' && ch <= 'F')
        d = ch - 'A' + 10;
      else
        return false;
      v = v << 4 | static_cast<uint32_t>(d);
    }
    // Most significant digit first, whatever byte order a network session left behind.
    words[k] = v;
  }
  size_t offset = 0;
  // The prefix check guarantees at least one word, so the first pass has something to send. For
  // 1001 words there are two messages: offset 0 with 1000 words and a count of 1003, then offset
  // 1000 with 1 word and a count of 4.
  do {
    const size_t k = std::min<size_t>(1000, m - offset);
    SerialMessage msg;
    msg.count = static_cast<uint16_t>(k + 3);
    msg.words[0] = 1;
    msg.words[1] = static_cast<uint32_t>(offset);
    msg.words[2] = static_cast<uint32_t>(k);
    std::copy(words.begin() + static_cast<long>(offset),
              words.begin() + static_cast<long>(offset + k), msg.words + 3);
    uint16_t status;
    if (!gSerial.ExchangeMessage(msg, status)) return false;
    offset += k;
    // Eight file characters make one word, so the gauge moves by 8 * k.
    StepUploadGauge(static_cast<uint32_t>(8 * k));
  } while (offset < m);
  SerialMessage endMsg;
  endMsg.count = 1;
  endMsg.words[0] = 2;
  uint16_t status = 0;
  if (!gSerial.ExchangeMessage(endMsg, status) || endMsg.count != 1 || status != 0 ||
      endMsg.words[0] != 1)
    return false;
  settle(1000);
  int32_t after = 0;
  // The upload counts as accepted only if the counter has dropped below its value from before the
  // transfer.
  return QueryLoadSerial(after, nothing) && after < counter;
}

bool LoadFirmwareSerial(const std::string& kernelPath, const std::string& textPath,
                        bool showGauge) {
  if (!gSerial.PortOpen()) return false;
  GaugeScope gauge;
  if (showGauge) ShowUploadGauge();
  StartUploadGauge(baseName(kernelPath), static_cast<uint32_t>(GetFileSizeOrZero(kernelPath)));
  bool running = false;
  if (!UploadKernelSerial(kernelPath, running)) return false;
  // A kernel that was already running ends the load here, with neither the text file nor the
  // closing message sent.
  if (running) return true;
  StartUploadGauge(baseName(textPath), static_cast<uint32_t>(GetFileSizeOrZero(textPath)));
  if (!UploadTextSerial(textPath)) return false;
  SerialMessage m;
  m.count = 1;
  m.words[0] = 23;
  uint16_t status = 0;
  // Success needs an empty reply as well as a zero status.
  return gSerial.ExchangeMessage(m, status) && m.count == 0 && status == 0;
}

int32_t loadFirmware(const uint8_t* selected, int32_t* results, uint8_t n, bool showGauge,
                     bool force) {
  // The serial link has no channel selection: selected, results and force are ignored, and any
  // failure is reported as kKernelNotRunning.
  if (gLocalInfo.LinkKind == kLinkSerial)
    return LoadFirmwareSerial(gLocalInfo.kernelPath, gLocalInfo.textPath, showGauge)
               ? 0
               : kKernelNotRunning;
  int32_t code;
  if (!CheckReady(code)) return code;
  if (!selected || !results || n < 1 || n > 16) return kBadArgument;
  uint8_t taken[16] = {};
  bool any = false;
  for (int i = 0; i < n; ++i)
    if (selected[i] == 1 && (force || GetChannelState(i + 1) != 5)) {
      taken[i] = 1;
      any = true;
    }
  // With no channel left to load, the call succeeds and does not touch results.
  if (!any) return 0;
  GaugeScope gauge;
  if (showGauge) ShowUploadGauge();
  int32_t res[16] = {};
  const std::string& kernel = gLocalInfo.kernelPath;
  StartUploadGauge(baseName(kernel), static_cast<uint32_t>(GetFileSizeOrZero(kernel)));
  // All three stages work on the same taken set and fill the same res array, which is copied out
  // below even after a failure.
  code = UploadFile(0, true, taken, res, kernel);
  if (code == 0) {
    const std::string& text = gLocalInfo.textPath;
    StartUploadGauge(baseName(text), static_cast<uint32_t>(GetFileSizeOrZero(text)));
    code = UploadChannelFirmware(text, taken, res);
  }
  if (code == 0) {
    uint32_t words[10] = {23};
    uint16_t counts[16];
    int32_t count = 1;
    code = SendGroupMessage(taken, words, counts, res, 10, count);
  }
  std::copy(res, res + n, results);
  return code;
}

int32_t loadFlash(const char* path, uint8_t length, bool showGauge) {
  if (gLocalInfo.LinkKind == kLinkSerial) return 0;
  int32_t code;
  if (!CheckReady(code)) return code;
  if (!path || length == 0) return kBadArgument;
  // takeText pads with NULs up to length; going through c_str cuts the padding off, which would
  // otherwise become part of the path.
  const std::string file = takeText(path, length).c_str();
  GaugeScope gauge;
  if (showGauge) ShowUploadGauge();
  StartUploadGauge(baseName(file), static_cast<uint32_t>(GetFileSizeOrZero(file)));
  uint8_t all[16];
  // Flash loading takes no selection, so all 16 channels are marked.
  std::memset(all, 1, sizeof all);
  int32_t res[16] = {};
  code = UploadFile(2, true, all, res, file);
  // Here kTransferFailed counts as success; other codes are passed on.
  return code == kTransferFailed ? 0 : code;
}

// Ptx2_LoadFirmware takes no paths, so they are handed over through gLocalInfo, and Restore puts
// the usual ones back on every return. Callers must not hold gExportBusy.
int32_t loadProgram(const char* name, uint8_t length, const uint8_t* selected, uint8_t n) {
  struct Restore {
    ~Restore() { resetFirmwarePaths(); }
  } restore;
  if (!name) return kBadArgument;
  const std::string file = takeText(name, length).c_str();
  // The name is a file of the firmware folder, never a path elsewhere.
  if (file.empty() || file.find('/') != std::string::npos || file.find("..") != std::string::npos)
    return kBadArgument;
  gLocalInfo.kernelPath = firmwareFolder() + file;
  gLocalInfo.textPath = firmwareFolder() + "x100_01.txt";
  int32_t res[16] = {};
  // The gauge is shown and the load is forced, so channels in state 5 are loaded too. The
  // per-channel results are dropped.
  return Ptx2_LoadFirmware(selected, res, n, 1, 1);
}

}  // namespace ptx2
