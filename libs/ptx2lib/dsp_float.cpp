/*
 * Converts between float32 bits and the instrument's word using integer operations on exponent,
 * sign and fraction, and adds helpers for decimal separators, file sizes and the version text.
 * EncodeDspFloat and DecodeDspFloat wrap the two in-place converters for float values. The decimal
 * separator is the only state shared between calls.
 */
#include "libs/ptx2lib/dsp_float.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <bit>

#include "libs/ptx2lib/lib_state.h"

namespace ptx2 {
namespace {
char gDecimalSeparator = '.';
}

void IeeeToDspFloat(uint32_t& word) {
  const uint32_t s = word >> 31;
  const uint32_t e = (word >> 23) & 0xFF;
  const uint32_t m = word & 0x7FFFFF;
  int32_t E;
  uint32_t S, F;
  if (e == 0) {
    // Zeros and denormals of either sign become the single zero word 0x80000000.
    E = -128, S = 0, F = 0;
  } else if (e == 255) {
    // Infinities and NaNs become the end of the range for their sign: 0x7F7FFFFF or 0x7F800000.
    E = 127;
    S = s;
    F = s ? 0 : 0x7FFFFF;
  } else if (s == 0) {
    E = static_cast<int32_t>(e) - 127, S = 0, F = m;
  } else if (m == 0) {
    // A negative power of two takes an exponent one lower with fraction 0: -1.0 becomes
    // 0xFF800000.
    E = static_cast<int32_t>(e) - 128, S = 1, F = 0;
  } else {
    E = static_cast<int32_t>(e) - 127, S = 1, F = (0x800000 - m) & 0x7FFFFF;
  }
  word = (static_cast<uint32_t>(E) & 0xFF) << 24 | S << 23 | F;
}

void DspToIeeeFloat(uint32_t& word) {
  const uint32_t E = word >> 24;
  const uint32_t S = (word >> 23) & 1;
  const uint32_t F = word & 0x7FFFFF;
  uint32_t e, s, m;
  // Exponent 0x81 would give a float32 exponent field of 0, so it is read as zero too.
  if (E == 0x80 || E == 0x81) {
    e = 0, s = 0, m = 0;
  } else if (E == 0x7F && S == 1 && F == 0) {
    e = 255, s = 1, m = 0;
  } else if (S == 0) {
    e = (E + 127) & 0xFF, s = 0, m = F;
  } else if (F == 0) {
    e = (E + 128) & 0xFF, s = 1, m = 0;
  } else {
    e = (E + 127) & 0xFF, s = 1, m = 0x800000 - F;
  }
  word = s << 31 | e << 23 | m;
}

uint32_t EncodeDspFloat(float value) {
  uint32_t w = std::bit_cast<uint32_t>(value);
  IeeeToDspFloat(w);
  return w;
}

float DecodeDspFloat(uint32_t word) {
  DspToIeeeFloat(word);
  return std::bit_cast<float>(word);
}

void setLocaleDecimalSeparator(char sep) {
  gDecimalSeparator = sep ? sep : '.';
}
char localeDecimalSeparator() {
  return gDecimalSeparator;
}

void UseLocaleDecimalSeparator(std::string& text) {
  for (char& c : text)
    if (c == ',' || c == '.') c = gDecimalSeparator;
}

int32_t GetFileSizeOrZero(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  int32_t size = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= INT32_MAX)
    size = static_cast<int32_t>(st.st_size);
  ::close(fd);
  return size;
}

std::string ReadLibraryVersion(bool full) {
  if (full) return kVersionText;
  const std::string v = kVersionText;
  const auto second = v.find('.', v.find('.') + 1);
  return v.substr(0, second);
}

}  // namespace ptx2
