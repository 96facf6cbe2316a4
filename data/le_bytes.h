/*
 * Moves 16-, 32- and 64-bit values between memory and raw bytes, lowest byte first. Single floats
 * and doubles travel as bit patterns through LoadU32 and StoreU32, which settle the byte order at
 * compile time. Nothing here checks a length, so the caller must provide enough bytes.
 */
#pragma once
// Little-endian numbers in the byte layout of the binary data files, whatever the machine.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace data {

inline std::uint32_t LoadU32(const unsigned char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t v;
    // Copying instead of casting the pointer lets p have any alignment.
    std::memcpy(&v, p, 4);
    return v;
  }
  // Each byte is widened before its shift: as an int, a top byte of 0x80 or more would not fit
  // after << 24.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline float LoadF32(const unsigned char* p) {
  return std::bit_cast<float>(LoadU32(p));
}
inline double LoadF64(const unsigned char* p) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(LoadU32(p)) |
                               static_cast<std::uint64_t>(LoadU32(p + 4)) << 32);
}
inline std::int16_t LoadI16(const unsigned char* p) {
  // The bytes FE FF give 0xFFFE, which becomes -2.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

inline void StoreU32(unsigned char* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 4);
    return;
  }
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
inline void StoreF32(unsigned char* p, float v) {
  StoreU32(p, std::bit_cast<std::uint32_t>(v));
}
inline void StoreF64(unsigned char* p, double v) {
  const auto u = std::bit_cast<std::uint64_t>(v);
  // The low half goes first, as LoadF64 expects: 1.0 is stored as 00 00 00 00 00 00 F0 3F.
  StoreU32(p, static_cast<std::uint32_t>(u));
  StoreU32(p + 4, static_cast<std::uint32_t>(u >> 32));
}
inline void StoreI16(unsigned char* p, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<unsigned char>(u);
  p[1] = static_cast<unsigned char>(u >> 8);
}

// n floats from and to their file bytes: one copy where the machine's order is the files'.
inline void LoadF32s(const unsigned char* p, float* out, std::size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    // n counts floats, not bytes, and the two ranges must not overlap.
    std::memcpy(out, p, n * 4);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = LoadF32(p + 4 * i);
}
inline void StoreF32s(unsigned char* p, const float* v, std::size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, v, n * 4);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) StoreF32(p + 4 * i, v[i]);
}

inline void AppendF32(std::string& out, float v) {
  unsigned char b[4];
  StoreF32(b, v);
  // The explicit length keeps zero bytes: 1.0f appends 00 00 80 3F.
  out.append(reinterpret_cast<const char*>(b), 4);
}

}  // namespace data
