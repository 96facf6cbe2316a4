/*
 * Builds whole instrument files as byte strings in memory, which a test then writes to disk. The
 * Put helpers store one value at a fixed offset and lengthen the buffer with zeros when it is too
 * short, so fields may be written in any order and gaps read as zero. TramselBytes and JascoBytes
 * use them to lay out a fixture's header and data. The fixtures do not check themselves: header
 * values may contradict the data, which is how damaged files are made.
 */
#pragma once
// Small Tramsel (.trb) and Jasco (.jws) files written from their layouts, for the reader tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/le_bytes.h"

namespace fxtest {

// The buffer only grows, so a write inside it replaces four bytes and leaves the rest. The address
// is taken after the resize, which may move the storage. The cast keeps the bit pattern of
// negative values.
inline void PutI32(std::string& b, std::size_t at, std::int32_t v) {
  if (b.size() < at + 4) b.resize(at + 4, '\0');
  data::StoreU32(reinterpret_cast<unsigned char*>(&b[at]), static_cast<std::uint32_t>(v));
}
inline void PutI16(std::string& b, std::size_t at, std::int16_t v) {
  if (b.size() < at + 2) b.resize(at + 2, '\0');
  data::StoreI16(reinterpret_cast<unsigned char*>(&b[at]), v);
}
inline void PutF32(std::string& b, std::size_t at, float v) {
  if (b.size() < at + 4) b.resize(at + 4, '\0');
  data::StoreF32(reinterpret_cast<unsigned char*>(&b[at]), v);
}
inline void PutF64(std::string& b, std::size_t at, double v) {
  if (b.size() < at + 8) b.resize(at + 8, '\0');
  data::StoreF64(reinterpret_cast<unsigned char*>(&b[at]), v);
}
// Writes no terminator: a text ends at the zeros already around it. Zero bytes inside the text are
// copied too.
inline void PutText(std::string& b, std::size_t at, const std::string& text) {
  if (b.size() < at + text.size()) b.resize(at + text.size(), '\0');
  std::memcpy(&b[at], text.data(), text.size());
}

struct TramselBlock {
  std::int32_t time = 0;  // 0.1 ms
  std::int32_t integration = 1000;
  std::int32_t average = 1;
  std::vector<float> pixels;
};

// nbData counts the four-byte places of a block, of which the first five are its own header, so 10
// leaves 5 pixels.
struct TramselFixture {
  std::int16_t nbData = 10;  // 5 pixels
  float first = 400;
  float last = 404;
  std::uint8_t normalization = 3;
  std::vector<TramselBlock> blocks;
};

// Pixel k of block b holds b * 100 + k unless given.
inline TramselFixture SimpleTramsel(int blocks, std::int16_t nbData = 10) {
  TramselFixture s;
  s.nbData = nbData;
  s.last = s.first + static_cast<float>(nbData - 6);  // 1 nm per pixel
  for (int b = 1; b <= blocks; ++b) {
    TramselBlock k;
    k.time = 5000 + (b - 1) * 100;  // 10 ms apart, block 1 at 0.5 s absolute
    for (int p = 1; p <= nbData - 5; ++p) k.pixels.push_back(static_cast<float>(b * 100 + p));
    s.blocks.push_back(k);
  }
  return s;
}

// The header takes 256 bytes and each block nbData * 4. Two blocks of 10 places therefore start at
// 256 and 296, and the file ends at 336.
inline std::string TramselBytes(const TramselFixture& s) {
  std::string b(256, '\0');
  PutText(b, 0, "IP3HEADER1");
  PutText(b, 10, "Tramsel 2.1");
  b[68] = 0x22;  // low bits 2: "X-Y"
  PutI16(b, 69, s.nbData);
  PutI32(b, 71, static_cast<std::int32_t>(s.blocks.size()));
  b[100] = 0x11;  // "ORVEX12"
  PutF64(b, 101, 1.5);
  PutF64(b, 109, -0.00025);
  PutF64(b, 117, 0);
  PutF32(b, 125, s.first);
  PutF32(b, 129, s.last);
  PutI32(b, 133, 4711);
  b[151] = static_cast<char>(s.normalization);
  b[178] = 2;
  for (const TramselBlock& k : s.blocks) {
    const std::size_t at = b.size();
    // Sized from nbData, not from the pixels given, so the next block starts where the header
    // implies. nbData must be at least 5, or the fields below would lengthen the block past that
    // size.
    b.resize(at + static_cast<std::size_t>(s.nbData) * 4, '\0');
    PutI32(b, at, k.time);
    PutI32(b, at + 12, k.integration);
    PutI32(b, at + 16, k.average);
    // Pixels beyond the block's room are dropped, and those not given stay zero.
    for (std::size_t p = 0; p < k.pixels.size() && 5 + p < static_cast<std::size_t>(s.nbData); ++p)
      PutF32(b, at + 20 + 4 * p, k.pixels[p]);
  }
  return b;
}

// The defaults agree with each other: 3 points from 250 to 252 in steps of 1, and 12 bytes per
// channel for 3 floats. Nothing is derived from values, so a test that changes one field has to
// change the others itself, or gets an inconsistent file.
struct JascoFixture {
  bool layoutA = true;
  std::int32_t type = 0;
  std::int32_t points = 3;
  double startX = 250;
  double endX = 252;
  double pitch = 1;
  std::int32_t unit0 = 259, unit1 = 4097, unit2 = 8193;
  std::int32_t channelBytes = 12;
  std::int32_t trailer1 = 0, trailer2 = 0;
  std::int16_t instrumentKind = 16385;
  std::int32_t date = 0;
  std::int32_t accumulation = 3;
  std::string revision = "R2.00";
  std::vector<float> values;  // written from the data start
  std::size_t extra = 0;      // bytes after the values
};

// The second layout has its text, measurement and data areas 72 bytes further on than layout A:
// 248 becomes 320, 760 becomes 832 and 1784 becomes 1856. Offsets below 248 are common to both.
inline std::string JascoBytes(const JascoFixture& s) {
  const std::size_t start = s.layoutA ? 1784 : 1856;
  const std::size_t text = s.layoutA ? 248 : 320;
  const std::size_t measure = s.layoutA ? 760 : 832;
  std::string b(start, '\0');
  PutText(b, 0, "L~S");
  PutI32(b, 4, s.layoutA ? static_cast<std::int32_t>(0x82010001u) : 0x00010002);
  PutText(b, 32, s.revision);
  if (s.layoutA) {
    PutI32(b, 128, s.type);
  } else {
    PutI16(b, 128, static_cast<std::int16_t>(s.type));
    PutI16(b, 130, 0x7777);  // the high half is not part of the type in this layout
  }
  PutI32(b, 132, s.points);
  PutF64(b, 136, s.startX);
  PutF64(b, 144, s.endX);
  PutF64(b, 152, s.pitch);
  PutI32(b, 160, s.unit0);
  PutI32(b, 164, s.unit1);
  PutI32(b, 168, s.unit2);
  PutI32(b, 180, s.channelBytes);
  PutI32(b, 184, s.trailer1);
  PutI32(b, 188, s.trailer2);
  // Adding the zero as a char keeps it in the string. The text after it stands for leftovers in
  // the field, which a reader must cut off.
  PutText(b, text, std::string("J-815 ") + '\0' + "garbage");
  PutText(b, text + 128, "Lysozyme in buffer");
  PutI32(b, text + 384, s.date);
  PutI16(b, text + 394, s.instrumentKind);
  PutText(b, measure + 20, "1.0 nm");
  PutText(b, measure + 36, "2.0 nm");
  PutText(b, measure + 52, "Standard");
  PutText(b, measure + 68, "1 sec");
  PutText(b, measure + 84, "50 nm/min");
  PutText(b, measure + 148, "550 V");
  PutI32(b, measure + 164, s.accumulation);
  // Writes the values given, whatever points says: 4 points with 3 values make a file that ends
  // too early.
  for (std::size_t i = 0; i < s.values.size(); ++i) PutF32(b, start + 4 * i, s.values[i]);
  // Extra zeros lengthen the data and so change a channel count computed from the file's length:
  // 24 bytes of values and 36 extra make 60, or 5 channels of 12.
  b.resize(b.size() + s.extra, '\0');
  return b;
}

}  // namespace fxtest
