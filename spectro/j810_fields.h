#pragma once
// Decoding of the J-810's measurement and meter records: comma-separated hexadecimal fields, the
// instrument's offset of 32768, and the CD value of a CD and a DC reading.

#include <cstdint>
#include <optional>
#include <string_view>

namespace spectro {

// Field n (1-based) of a comma-separated record body read as an unsigned hexadecimal number
// ("8000" gives 32768, "FFFF" 65535); nothing when the body has fewer than n fields or the
// field is not one to eight hexadecimal digits.
std::optional<std::uint32_t> ReadJ810HexField(std::string_view text, int n);

// The same as a 32-bit float, 0 when the field is absent or unreadable.
float GetJ810HexField(std::string_view text, int n);

// v less 32768.
float RemoveJ810Offset(float v);

// cd / dc x 1000 / CDGain (gScanSettings), less the CD zero of channel set 1
// (gChannelReferences); 0 when dc is 0, or when no sensitivity code has been read yet.
double ComputeJ810CD(float cd, float dc);

}  // namespace spectro
