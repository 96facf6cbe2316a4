// Links, boot download with its start-up handshake, and instrument discovery by probe program.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "libs/orvex/frame.h"
#include "libs/orvex/tables.h"

namespace orvex {

namespace {

// Starting an instrument means sending it a list of boot files over the link and then waiting in a
// handshake until it reports ready. The two SPC_InitSpecPipe variants share that path and differ
// in when they reset the processor. SPC_FindInstrument takes another path: it asks the link what
// is attached, sends a probe program if told to, and turns the block that comes back into texts
// and a boot file list. Entries of the link() table are tested before use, so a missing one is
// skipped or gives 0.
constexpr int32_t kChunk = 32767;
constexpr int kMaxPath = 512;
constexpr int32_t kHandshakeWaitMs = 3000;
// Waits for an instrument that says it is still starting: three of them (9 s), however long its
// reads take, and no more, so that a caller's window is not held without end.
constexpr int kMaxStartingWaits = 3;

// Our built-in boot block, sent when the link asks for it before the probe program.
constexpr uint8_t kBuiltInBoot[90] = {
    'F', 'X', 'B', 'O', 'O', 'T', 0, 1, 0, 90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,  0, 0,
    0,   0,   0,   0,   0,   0,   0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,  0, 0,
    0,   0,   0,   0,   0,   0,   0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,  0, 0,
    0,   0,   0,   0,   0,   0,   0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 'E', 'B'};

// Full path of a name relative to the current folder; empty when it cannot be resolved.
std::string fullPath(const std::string& name) {
  // realpath may write up to PATH_MAX bytes, so the buffer has that size although longer results
  // than kMaxPath are refused below.
  char resolved[PATH_MAX];
  // realpath succeeds only for a path that exists, so a missing file already ends here with an
  // empty string.
  if (name.empty() || !realpath(name.c_str(), resolved)) return {};
  if (std::strlen(resolved) > size_t(kMaxPath)) return {};
  return resolved;
}

// Gives -1 both for a name that cannot be resolved and for a failed open. The caller owns the
// descriptor and must close it.
int openReadOnly(const std::string& name) {
  const std::string path = fullPath(name);
  if (path.empty()) return -1;
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// Size of a file in bytes; 0 when it cannot be opened.
int64_t fileSize(const std::string& name) {
  const int fd = openReadOnly(name);
  if (fd < 0) return 0;
  struct stat st {};
  const int64_t size = fstat(fd, &st) == 0 ? int64_t(st.st_size) : 0;
  ::close(fd);
  return size;
}

// Streams the file in blocks of up to kChunk bytes: 70000 bytes on disk normally go out as 32767,
// 32767 and 4466. An empty file counts as sent, with *sent at 0. The buffer is released with
// std::free, so allocator() has to supply memory that free accepts.
bool sendBootFile(int32_t handle, const std::string& name, int64_t* sent) {
  auto* block = static_cast<uint8_t*>(allocator()(kChunk));
  if (!block) return false;
  *sent = 0;
  const int fd = openReadOnly(name);
  bool ok = fd >= 0;
  while (ok) {
    const ssize_t n = ::read(fd, block, kChunk);
    if (n <= 0) break;
    // Only the low 16 bits say whether the block was written; a result of 0x10000 therefore counts
    // as a failure.
    if (!link().write || (link().write(handle, block, int32_t(n), kTimeoutMs) & 0xFFFF) == 0) {
      ok = false;
      break;
    }
    *sent += n;
  }
  if (fd >= 0) ::close(fd);
  std::free(block);
  return ok;
}

void resetLink(int32_t handle) {
  if (link().reset) link().reset(handle);
}

// The names lie in a table of fixed-width slots: with nameWidth 16, name 2 starts at byte 32. A
// name may fill its slot without a terminator, hence strnlen. With repeatLast set, {a, b} becomes
// {a, b, b}, so b is sent once as an ordinary file and once as the last one.
std::vector<std::string> bootList(int16_t fileCount, int16_t nameWidth, const char* names,
                                  int32_t repeatLast) {
  std::vector<std::string> list;
  for (int i = 0; i < fileCount && names && nameWidth > 0; ++i) {
    const char* slot = names + size_t(i) * size_t(nameWidth);
    list.emplace_back(slot, strnlen(slot, size_t(nameWidth)));
  }
  if (repeatLast != 0 && !list.empty()) list.push_back(list.back());
  return list;
}

// The last file gets the protocol switch and its size word; only its sending decides.
bool sendLastFile(int32_t handle, const std::string& name) {
  // The size is needed before the data because its word goes out first. A file that cannot be
  // opened is announced as 0, and sendBootFile then returns false.
  const int64_t size = fileSize(name);
  if (link().setProtocol) link().setProtocol(handle);
  Frame(handle).sendShort(int32_t(size & 0xFFFF));
  int64_t sent = 0;
  return sendBootFile(handle, name, &sent);
}

// Code 250 with its value word ends the start-up, 251 asks for more time, anything else fails.
// Replies of 251, 251, 250 cost two pauses (6 s) and return 1; a fourth 251 returns 0.
int16_t handshake(int32_t handle) {
  Frame f(handle);
  f.sendShort(251);
  if (!f.sendShort(0)) return 0;
  for (int waits = 0;;) {
    int16_t code = 0, value = 0;
    if (!f.receiveShort(&code)) return 0;
    if (code == 250) return f.receiveShort(&value) ? 1 : 0;
    if (code != 251) return 0;
    // The instrument is still starting: acknowledge and wait.
    if (waits++ == kMaxStartingWaits) return 0;
    // The value is not used, but it must be read so that the next receiveShort finds a code.
    const bool ok = f.receiveShort(&value) && f.sendShort(252);
    sleepMs(kHandshakeWaitMs);
    if (!ok) return 0;
  }
}

// Cuts the text to size - 1 characters and always terminates it.
void copyText(char* dst, size_t size, const std::string& text) {
  std::snprintf(dst, size, "%s", text.c_str());
}

}  // namespace

}  // namespace orvex

using namespace orvex;

extern "C" {

int32_t OpenInterface(const char* linkName) {
  // A null name is treated as "", which the link library takes as the simulated spectrometer.
  return link().open ? link().open(linkName ? linkName : "") : 0;
}

int32_t CloseInterface(int32_t handle) {
  return link().close ? link().close(handle) : 0;
}

int32_t CloseAllInterfaces(void) {
  return link().closeAll ? link().closeAll() : 0;
}

int32_t SPC_ResetTransputer(int32_t handle) {
  return link().reset ? link().reset(handle) : 0;
}

// Resets before each of the first resetCount files: a count of 1 resets before file 0 only.
// Results of the earlier files are ignored, while a failure of the last one stops the start-up
// before the handshake.
int16_t SPC_InitSpecPipe(int32_t handle, int16_t doIt, int32_t repeatLast, int16_t resetCount,
                         int16_t fileCount, int16_t nameWidth, const char* names) {
  if (doIt == 0) return 0;
  const std::vector<std::string> list = bootList(fileCount, nameWidth, names, repeatLast);
  for (size_t i = 0; i < list.size(); ++i) {
    if (int(i) < resetCount) resetLink(handle);
    if (i + 1 == list.size()) {
      if (!sendLastFile(handle, list[i])) return 0;
    } else {
      int64_t sent = 0;
      sendBootFile(handle, list[i], &sent);
    }
  }
  return handshake(handle);
}

// Here the file names decide about resets: one comes before the first file, and one before and
// after each file whose name contains SUBRESET in any case. For subreset.btl, pxb4.btl, x.btl the
// order is reset, subreset, reset, pxb4, x, handshake.
int16_t SPC_InitSpecPipeExt(int32_t handle, int16_t doIt, int32_t repeatLast, int16_t fileCount,
                            int16_t nameWidth, const char* names) {
  if (doIt == 0) return 0;
  const std::vector<std::string> list = bootList(fileCount, nameWidth, names, repeatLast);
  for (size_t i = 0; i < list.size(); ++i) {
    std::string upper = list[i];
    // toupper is undefined for negative values, so the character is made unsigned first.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const bool subreset = upper.find("SUBRESET") != std::string::npos;
    if (i == 0 || subreset) resetLink(handle);
    if (i + 1 == list.size()) {
      if (!sendLastFile(handle, list[i])) return 0;
    } else {
      int64_t sent = 0;
      sendBootFile(handle, list[i], &sent);
    }
    if (subreset) resetLink(handle);
  }
  return handshake(handle);
}

// Returns 1 also when no probe was asked for; Probed is then 0, and IdentText and BootFiles hold
// only asterisks without a terminator. 0 means that the probe program was not found, -1 a null
// argument or a failed exchange.
int32_t SPC_FindInstrument(int32_t handle, int32_t unused, InstrumentProbe* probe) {
  if (!probe) return -1;
  probe->Probed = probe->ExtendedBoot = probe->InterfaceKind = 0;
  std::memset(probe->IdentText, '*', sizeof probe->IdentText);
  std::memset(probe->BootFiles, '*', sizeof probe->BootFiles);
  const char* info = link().getInfo ? link().getInfo(handle) : nullptr;
  copyText(probe->LinkText, sizeof probe->LinkText, info ? info : "");

  Frame f(handle);
  int32_t code = 0;
  resetLink(handle);
  if (link().findTpType) link().findTpType(handle, kTimeoutMs, &code);
  // The link wants the boot block first, so it is sent after a fresh reset and the question is
  // asked again; only the second answer can then lead to the probe.
  if (code == -60) {
    probe->ExtendedBoot = 1;
    probe->InterfaceKind = 4;
    resetLink(handle);
    f.sendBytes(sizeof kBuiltInBoot, kBuiltInBoot);
    if (link().findTpType) link().findTpType(handle, kTimeoutMs, &code);
  }
  if (code != -70) return 1;
  probe->Probed = 1;
  resetLink(handle);
  // The reset above leaves the processor waiting for a boot program again, so the boot block has
  // to be repeated before the probe.
  if (probe->ExtendedBoot == 1) f.sendBytes(sizeof kBuiltInBoot, kBuiltInBoot);

  const int fd = openReadOnly("eepinfo.btl");
  if (fd < 0) {
    std::string path = fullPath(".");
    path = (path.empty() ? std::string(".") : path) + "/eepinfo.btl";
    std::fprintf(stderr,
                 "Error: Bootable program %s\nnot found,unable to detect hardware information\n",
                 path.c_str());
    return 0;
  }
  uint8_t program[4096];
  const ssize_t n = ::read(fd, program, sizeof program);
  ::close(fd);
  int32_t total = 0;
  if (n < 0 || !f.sendBytes(int32_t(n), program) || !f.sendByte(1) || !f.receiveWord(&total) ||
      total <= 0)
    return -1;

  uint8_t block[kProbeBlockSize] = {};
  bool pixelMark = false, coefficientMark = false, rangeMark = false;
  // Blocks that set no mark are skipped. A block that sets some mark but has no accepted pixel
  // count leads to -1 on the next turn, so marks never add up over several blocks: one block must
  // pass all three tests.
  for (;;) {
    if (pixelMark) break;
    if (coefficientMark || rangeMark) return -1;
    int32_t length = 0;
    if (!f.receiveWord(&length)) return -1;
    // Clearing first keeps bytes of an earlier, longer block out of the decoding.
    std::memset(block, 0, sizeof block);
    if (!f.receiveBytesBounded(length, kProbeBlockSize, block)) return -1;
    const ProbeBlock b = decodeProbeBlock(block);
    if (acceptedPixelCount(b.pixelCount)) pixelMark = true;
    if (b.c[0] + b.c[1] + b.c[2] != 0) coefficientMark = true;
    if (b.minUs < b.maxUs) rangeMark = true;
  }
  if (!(pixelMark && coefficientMark && rangeMark)) return -1;

  const ProbeBlock b = decodeProbeBlock(block);
  const std::string family = familyText(b.detectorType);
  const std::string converter = converterSuffix(b.converterKind);
  copyText(probe->TypeText, sizeof probe->TypeText, family + converter);
  std::snprintf(probe->Description, sizeof probe->Description, "%s%s %s %i Pixel", family.c_str(),
                converter.c_str(), moduleText(b.detectorType).c_str(), int(b.pixelCount));
  std::memset(probe->IdentText, 0, sizeof probe->IdentText);
  std::memcpy(probe->IdentText, block + 64, strnlen(reinterpret_cast<char*>(block + 64), 195));
  copyText(probe->ExtraText, sizeof probe->ExtraText, "unknown");
  if (b.detectorType > 4) {
    copyText(probe->BootFiles, sizeof probe->BootFiles, "not available");
  } else {
    // The name joins the family, the first two characters of the converter text and ".btl". With
    // an extended boot, the two helper files come first in the comma-separated list.
    const std::string prefix = probe->ExtendedBoot == 1 ? "subreset.btl,pxb4.btl," : "";
    copyText(probe->BootFiles, sizeof probe->BootFiles,
             prefix + family + converter.substr(0, 2) + ".btl");
  }
  return 1;
}

}  // extern "C"
