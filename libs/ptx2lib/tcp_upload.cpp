// File uploads over the network link: kernel and flash images through the controller board,
// firmware text to the channels in group messages.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "libs/ptx2lib/firmware.h"
#include "libs/ptx2lib/lib_state.h"
#include "libs/ptx2lib/tcp_link.h"

namespace ptx2 {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The extension of the file name, compared exactly.
bool hasExtension(const std::string& path, const char* ext) {
  // A dot in a directory name does not count: "/a.b/file" has no extension.
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return path.compare(dot, std::string::npos, ext) == 0;
}

long fileSize(std::FILE* f) {
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long>(st.st_size);
}

// Half of n rounded to the nearest integer, halves to the even one.
uint32_t halfToEven(uint32_t n) {
  // Turns a byte count into 16-bit words: 1312 gives 656, 5 gives 2 and 7 gives 4.
  uint32_t q = n / 2;
  if (n % 2 == 1 && q % 2 == 1) ++q;
  return q;
}

uint32_t roundHalfEven(double v) {
  return static_cast<uint32_t>(std::nearbyint(v));
}

bool SendTransferMark(bool after) {
  return SendCommand(after ? CMDE_MARK_AFTER : CMDE_MARK_BEFORE, 0, 0, gLink.StopSent);
}

// Builds the request that reserves (allocate 1) or releases (allocate 0) the transfer memory, in
// one of three layouts chosen by controller version. Below 800 the first channel and the kind are
// not sent at all. From 900 on the two single bytes come before the size, which moves it from
// offset 14 to 16.
std::vector<uint8_t> allocationPacket(uint8_t allocate, uint32_t size, uint8_t firstChannel,
                                      uint8_t kind) {
  const uint16_t version = controllerVersion();
  const int length = version < 800 ? 18 : 20;
  std::vector<uint8_t> p(static_cast<size_t>(length), 0);
  CopyMarker(p.data());
  // Only the high command byte is set; SendAndAwaitAck moves it for a little-endian instrument.
  p[9] = CMDE_ALLOC_MEM_KT37 >> 8;
  writeField16(&p[10], static_cast<uint16_t>(length));
  if (version < 800) {
    writeField32(&p[12], size);
    p[16] = allocate;
  } else if (version < 900) {
    writeField16(&p[12], firstChannel);
    writeField32(&p[14], size);
    p[18] = allocate;
    p[19] = kind;
  } else {
    writeField16(&p[12], firstChannel);
    writeField32(&p[16], size);
    p[14] = allocate;
    p[15] = kind;
  }
  return p;
}

void settle(int ms) {
  // A scale of zero or less skips the pause altogether.
  if (gSettleScale > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms * gSettleScale));
}

}  // namespace

bool FileByteSum(const std::string& path, uint32_t& sum) {
  sum = 0;
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  const long size = fileSize(f.get());
  if (size <= 0) return false;
  long added = 0;
  uint8_t piece[100];
  while (added < size) {
    const size_t got = std::fread(piece, 1, sizeof piece, f.get());
    // A short piece is accepted only if it ends the file exactly: 250 bytes arrive as 100, 100 and
    // 50. Otherwise the read failed or the file changed, and the test below clears the sum.
    if (got < sizeof piece && added + static_cast<long>(got) != size) break;
    for (size_t i = 0; i < got; ++i) sum += piece[i];
    added += static_cast<long>(got);
    if (got == 0) break;
  }
  if (added != size) {
    sum = 0;
    return false;
  }
  return true;
}

// Reserves memory on the controller board, sends the file there in blocks, then has the board pass
// it on to the selected channels. The return value covers the upload as a whole, while results
// holds a code per channel.
int32_t UploadFile(uint8_t kind, bool sumFlag, uint8_t selection[16], int32_t results[16],
                   const std::string& path) {
  gLink.UploadFailed = false;
  const uint8_t first = SelectChannels(selection, results);
  if (first == 255) return kNoChannelLeft;
  if (!fileExists(path)) return kNoFile;
  uint32_t sum = 0;
  const bool sumOk = sumFlag && FileByteSum(path, sum);
  // A sum that could not be formed does not stop the upload; it goes out as zero with its flag
  // cleared.
  if (!sumOk) sum = 0;
  if (!hasExtension(path, kind == 0 ? ".bin" : ".flash")) return kWrongFileKind;
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return kFileUnreadable;
  const long size = fileSize(f.get());
  if (size <= 0) return kFileUnreadable;
  uint8_t head[14];
  if (std::fread(head, 1, 14, f.get()) < 14) return kFileUnreadable;
  bool signature;
  if (kind == 0)
    signature = head[0] == 1 && head[1] == 0 && head[2] == 0 && head[3] == 0 && head[8] == 0 &&
                head[9] == 0 && head[10] == 0 && head[11] == 0;
  else if (gLink.LittleEndianInstrument)
    signature = head[0] == 0x7F && head[1] == 0x45 && head[2] == 0x4C && head[3] == 0x46;
  else
    signature = head[0] == 0x4A && head[1] == 0xFC;
  if (!signature) return kWrongFileKind;
  // The signature bytes belong to the image and have to be sent as well.
  std::rewind(f.get());

  std::vector<uint8_t> alloc = allocationPacket(1, static_cast<uint32_t>(size), first, kind);
  if (!SendAndAwaitAck(alloc.data(), static_cast<int>(alloc.size()), CMDE_ALLOC_MEM_KT37, 0, 0))
    gLink.UploadFailed = true;
  // Nothing was reserved, so this leaves without the release at the end.
  if (gLink.UploadFailed) return kAllocFailed;

  int32_t result = 0;
  long remaining = size;
  // 14 header bytes and 4344 data bytes.
  std::vector<uint8_t> block(4358, 0);
  while (remaining > 0 && !gLink.UploadFailed) {
    std::fill(block.begin(), block.end(), 0);
    const size_t got = std::fread(&block[14], 1, 4344, f.get());
    StepUploadGauge(static_cast<uint32_t>(got));
    remaining -= static_cast<long>(got);
    // Accepts full blocks and one short block that ends the file: 10000 bytes go as 4344, 4344 and
    // 1312. Anything else means that the file no longer matches the size announced in the
    // reservation.
    const bool consistent = (got == 4344 && remaining >= 0) || (got < 4344 && remaining == 0);
    if (!consistent) {
      result = kFileUnreadable;
      gLink.UploadFailed = true;
      break;
    }
    const uint32_t count = halfToEven(static_cast<uint32_t>(got));
    CopyMarker(block.data());
    block[9] = CMDE_SEND_TO_KT37 >> 8;
    // The last block is sent at full length too, padded with zeros; the word count in the next
    // field tells how much of it is data.
    writeField16(&block[10], 4358);
    writeField16(&block[12], static_cast<uint16_t>(count));
    if (kind == 0 && !gLink.LittleEndianInstrument)
      for (uint32_t i = 0; i < count; ++i) FlipBytes(&block[14 + 2 * i], 2);
    if (!SendAndAwaitAck(block.data(), 4358, CMDE_SEND_TO_KT37, 0, 0) || gLink.UploadFailed) {
      gLink.UploadFailed = true;
      result = kExchangeFailed;
    }
  }
  if (!gLink.UploadFailed) {
    SendTransferMark(false);
    const uint16_t version = controllerVersion();
    const bool v8 = version >= 800 && version < 900;
    // Versions 800 to 899 take the sum at offset 30; the others have two zero bytes there and the
    // sum at 32.
    std::vector<uint8_t> dsp(v8 ? 34 : 36, 0);
    CopyMarker(dsp.data());
    dsp[9] = CMDE_SEND_TO_DSP >> 8;
    writeField16(&dsp[10], static_cast<uint16_t>(dsp.size()));
    std::memcpy(&dsp[12], selection, 16);
    dsp[28] = kind;
    dsp[29] = sumOk ? 1 : 0;
    writeField32(&dsp[v8 ? 30 : 32], sum);
    if (!SendAndAwaitAck(dsp.data(), static_cast<int>(dsp.size()), CMDE_SEND_TO_DSP, 0, 0) ||
        gLink.UploadFailed) {
      gLink.UploadFailed = true;
      result = kTransferFailed;
    } else {
      if (kind != 2) {
        SendCommand(CMDE_GET_CHANNELS_LOAD, 0, 0, gLink.StopSent);
        // The image has been transferred by now, so a channel in state 0 or 4 gets its own code
        // while the upload still returns 0.
        for (int i = 0; i < 16; ++i)
          if (selection[i] && (channelStateOf(i + 1) == 0 || channelStateOf(i + 1) == 4))
            results[i] = kKernelNotRunning;
      }
      SendTransferMark(true);
    }
  }
  if (gLink.UploadFailed) {
    // If an exchange failed, the link is already down and this returns without sending. After a
    // file read that did not add up, the link still stands and the memory is given back.
    std::vector<uint8_t> release = allocationPacket(0, static_cast<uint32_t>(size), first, kind);
    SendAndAwaitAck(release.data(), static_cast<int>(release.size()), CMDE_ALLOC_MEM_KT37, 0, 0);
  }
  return result;
}

int32_t UploadChannelFirmware(const std::string& path, const uint8_t selectionIn[16],
                              int32_t results[16]) {
  uint8_t selection[16];
  // Channels are dropped from the selection along the way; the copy keeps the caller's array
  // unchanged.
  std::memcpy(selection, selectionIn, 16);
  if (SelectChannels(selection, results) == 255) return kNoChannelLeft;
  if (!fileExists(path)) return kNoTextFile;
  int32_t before[16], after[16];
  uint8_t secondIsZero[16];
  // These words are the baseline for the comparison after the upload.
  if (const int32_t r = QueryChannelWords(selection, results, before, secondIsZero); r != 0)
    return r;
  bool any = false;
  for (int i = 0; i < 16; ++i) {
    // These channels are left out without an error code; if none remain, the call succeeds without
    // opening the file.
    if (secondIsZero[i]) selection[i] = 0;
    any = any || selection[i];
  }
  if (!any) return 0;
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return kTextUnreadable;
  const long size = fileSize(f.get());
  if (size <= 0) return kTextUnreadable;
  char head[14];
  if (std::fread(head, 1, 14, f.get()) < 14) return kTextUnreadable;
  if (!hasExtension(path, ".txt") || size % 2 != 0 || std::memcmp(head, "ffffffffaa9955", 14) != 0)
    return kTextInvalid;
  if (size > 200000) return kTextInvalid;
  std::rewind(f.get());
  // The last two bytes of the file are not converted: 1002 bytes give 1000 digits, 500 bytes and
  // 125 words.
  std::string text(static_cast<size_t>(size - 2), '\0');
  if (std::fread(text.data(), 1, text.size(), f.get()) < text.size()) return kTextUnreadable;
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const int hi = hex(text[i]), lo = hex(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  // The loop above stops at the first character that is not a hex digit, which leaves fewer bytes
  // than the text calls for.
  if (bytes.size() * 2 != text.size()) return kTextInvalid;
  const uint32_t w = static_cast<uint32_t>((bytes.size() + 3) / 4);
  // Zeros fill the last word: 501 bytes become 126 words. The first byte of each four ends up in
  // the top bits.
  bytes.resize(w * 4, 0);
  std::vector<uint32_t> words(w);
  for (uint32_t i = 0; i < w; ++i)
    words[i] = uint32_t(bytes[4 * i]) << 24 | uint32_t(bytes[4 * i + 1]) << 16 |
               uint32_t(bytes[4 * i + 2]) << 8 | bytes[4 * i + 3];

  uint16_t replyCounts[16];
  uint32_t offset = 0;
  do {
    // 1300 words go out as 512, 512 and 276, at offsets 0, 512 and 1024.
    const uint32_t n = std::min<uint32_t>(512, w - offset);
    uint32_t msg[522] = {1, offset, n};
    std::copy(words.begin() + offset, words.begin() + offset + n, msg + 3);
    int32_t count = static_cast<int32_t>(n + 3);
    const int32_t r = SendGroupMessage(selection, msg, replyCounts, results, 522, count);
    offset += n;
    // The gauge counts characters of text, not words: with 1300 words from 10400 characters, a
    // block of 512 adds 4096.
    StepUploadGauge(roundHalfEven(double(n) * double(size - 2) / double(w)));
    if (r != 0) return r;
  } while (offset < w);

  SendTransferMark(false);
  uint32_t end[522] = {2};
  int32_t count = 1;
  // The reply replaces the message in end and count, and is read from there below.
  int32_t result = SendGroupMessage(selection, end, replyCounts, results, 522, count);
  if (result == 0) {
    int pos = 0;
    for (int i = 0; i < 16; ++i) {
      if (selection[i] && results[i] == 0) {
        const bool confirmed = replyCounts[i] == 1 && pos < count && end[pos] == 1;
        if (!confirmed) results[i] = kTextNotConfirmed;
      }
      // The replies lie back to back in channel order, so the position moves on for channels that
      // are not checked too. With counts 1, 0, 1 the third channel's word is at index 1.
      pos += replyCounts[i];
    }
    // A channel that did not confirm keeps its code: it is not asked again.
    for (int i = 0; i < 16; ++i)
      if (results[i] != 0) selection[i] = 0;
    settle(1000);
    uint8_t unused[16];
    result = QueryChannelWords(selection, results, after, unused);
    if (result == 0)
      for (int i = 0; i < 16; ++i)
        if (selection[i] && results[i] == 0 && (after[i] < before[i] || after[i] == 0))
          results[i] = kTextNotConfirmed;
  }
  // Closes the mark set before the end message, whatever the result. An error in the block loop
  // returns before either mark is sent.
  SendTransferMark(true);
  return result;
}

}  // namespace ptx2
