#pragma once
// Technique files (.ecc) and loading them onto a channel.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ProtocolParam;

namespace ptx2 {

inline constexpr const char* kTechniqueVersion = "4";
inline constexpr int kValuesPerBlock = 1019;
inline constexpr int kChannelWordLimit = 16384;

struct TEccParam {
  std::string name;
  int32_t value;
};
using TEccParamsArrayDyn = std::vector<TEccParam>;

// The integer of a value text: spaces, a sign, decimal digits or hexadecimal ones after "$",
// "x", "X", "0x", "0X"; its low 32 bits. Nothing may follow.
std::optional<int32_t> ParseWordValue(const std::string& text);
// The file's version character from line 1 ("" when it is a space).
std::string versionOfLine(const std::string& line1);
// Converts a caller's value by its variant type; nothing for kinds that are not taken.
std::optional<int32_t> paramWord(const ProtocolParam& p);
std::string TrimSpaces(const std::string& s);

// One value line; the word, or -32 through EMyException.
int32_t lineWord(const std::string& line, const TEccParamsArrayDyn& params);

int32_t loadProtocol(uint8_t channel, const char* path, uint8_t length, const ProtocolParam* params,
                     uint16_t count, bool reset, bool start);

}  // namespace ptx2
