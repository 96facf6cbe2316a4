#pragma once
// The potentiostat's own 32-bit float word (8-bit two's-complement exponent, sign, 23-bit
// fraction) and the small file and text helpers of the library.

#include <cstdint>
#include <string>

namespace ptx2 {

// In place: a word holding float32 bits becomes the instrument word, and the reverse.
void IeeeToDspFloat(uint32_t& word);
void DspToIeeeFloat(uint32_t& word);
uint32_t EncodeDspFloat(float value);
float DecodeDspFloat(uint32_t word);

// The locale's decimal separator, taken once at load (localeconv); "." until then.
void setLocaleDecimalSeparator(char sep);
char localeDecimalSeparator();
void UseLocaleDecimalSeparator(std::string& text);

// Size in bytes; 0 when missing, unreadable or of unknown size.
int32_t GetFileSizeOrZero(const std::string& path);

// "a.b.c.d" (full) or "a.b" (short) of the compiled-in version.
std::string ReadLibraryVersion(bool full = true);

}  // namespace ptx2
