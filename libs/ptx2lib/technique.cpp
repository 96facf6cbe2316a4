/*
 * Loads a technique file onto one channel as a series of 32-bit words. Each line after the first
 * yields one word, taken from a caller's parameter of the same name or else from the value written
 * in the line. Before any word is sent, the version in the first line, the library's own and the
 * one the instrument reports must agree. Words go out in blocks at a running offset, which is kept
 * per channel between calls so that several techniques can be chained until one is loaded with
 * start set. Malformed lines and read failures leave as EMyException, other failures as return
 * codes.
 */
#include "libs/ptx2lib/technique.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "libs/ptx2lib/dsp_float.h"
#include "libs/ptx2lib/lib_state.h"
#include "libs/ptx2lib/ptx2lib.h"

namespace ptx2 {

// Accepts leading spaces, a sign and the hexadecimal prefixes $, 0x and x, then digits to the end
// of the text; a trailing space or a bare prefix gives no value. Only the low 32 bits are kept, so
// $FFFFFFFF is -1 and 4294967297 is 1.
std::optional<int32_t> ParseWordValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  }
  if (i >= text.size()) return std::nullopt;
  // Wider than the limit, so that one digit too many is caught by the comparison instead of
  // wrapping round.
  unsigned __int128 v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    // A hexadecimal text may use all 64 bits; a decimal one must stay a signed 64-bit number.
    const unsigned __int128 limit =
        base == 16 ? std::numeric_limits<uint64_t>::max()
                   : static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()) + 1;
    if (v > limit) return std::nullopt;
  }
  // The limit in the loop lets 2^63 through for the sake of the lowest negative number; without a
  // minus sign it is too large.
  if (base == 10 && !negative && v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return std::nullopt;
  uint64_t u = static_cast<uint64_t>(v);
  if (negative) u = ~u + 1;
  return static_cast<int32_t>(static_cast<uint32_t>(u & 0xFFFFFFFFu));
}

// Gives the single character that follows "version" and one separator: "version 5" gives "5",
// "version 10" gives "1". Without that word, index 7 is used.
std::string versionOfLine(const std::string& line1) {
  const size_t at = line1.find("version");
  const size_t pos = at == std::string::npos ? 7 : at + 8;
  if (pos >= line1.size() || line1[pos] == ' ') return "";
  return std::string(1, line1[pos]);
}

std::string TrimSpaces(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::optional<int32_t> paramWord(const ProtocolParam& p) {
  const uint8_t* v = p.Value;
  auto as = [&](auto t) {
    // Copied rather than cast, as the value bytes need not be aligned for the type.
    decltype(t) x;
    std::memcpy(&x, v, sizeof x);
    return x;
  };
  auto low32 = [](int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x)); };
  switch (p.VarType) {
    case 2:
      return low32(as(int16_t{}));
    case 3:
      return low32(as(int32_t{}));
    case 16:
      return low32(as(int8_t{}));
    case 17:
      return low32(as(uint8_t{}));
    case 18:
      return low32(as(uint16_t{}));
    case 19:
      return low32(as(uint32_t{}));
    case 20:
      return low32(as(int64_t{}));
    case 11:
      return as(int16_t{}) != 0 ? -1 : 0;
    case 4:
      return static_cast<int32_t>(EncodeDspFloat(as(float{})));
    case 5:
      return static_cast<int32_t>(EncodeDspFloat(static_cast<float>(as(double{}))));
    case 6:
      // The integer counts ten-thousandths: 15000 becomes 1.5.
      return static_cast<int32_t>(
          EncodeDspFloat(static_cast<float>(static_cast<double>(as(int64_t{})) / 10000.0)));
    default:
      // loadProtocol leaves such a parameter out, so the value in the file's line applies.
      return std::nullopt;
  }
}

int32_t lineWord(const std::string& line, const TEccParamsArrayDyn& params) {
  const size_t tab = line.find('\t');
  const size_t semi = line.find(';');
  // The first semicolon must also be the last character, so nothing may follow it and the value
  // cannot contain one.
  if (tab == std::string::npos || semi == std::string::npos || semi != line.size() - 1 ||
      semi < tab)
    throw EMyException(kBadTechniqueLine);
  const std::string value = line.substr(tab + 1, semi - tab - 1);
  if (tab > 0) {
    const std::string name = line.substr(0, tab);
    // The first parameter of that name wins, and the line's own value is then not even parsed. The
    // line's name is compared untrimmed, whereas loadProtocol trims the parameter names.
    for (const TEccParam& p : params)
      if (p.name == name) return p.value;
  }
  const auto word = ParseWordValue(value);
  if (!word) throw EMyException(kBadTechniqueLine);
  return *word;
}

namespace {

// The file's lines; a final line end adds no empty line. CR before LF is dropped.
std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EMyException(kUnexpected);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  if (in.bad()) throw EMyException(kUnexpected);
  return lines;
}

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int32_t loadProtocol(uint8_t channel, const char* path, uint8_t length, const ProtocolParam* params,
                     uint16_t count, bool reset, bool start) {
  // The bookkeeping arrays are indexed from 1, while Ptx2_SendMsg takes the channel as passed in.
  const int ch = channel + 1;
  if (length == 0 || !path) return kBadArgument;
  const std::string text = takeText(path, length);
  // Cuts the path at its first zero byte, if the given length reaches past it.
  const std::string file = text.c_str();
  if (!fileExists(file)) return kNoTechnique;
  if (!params || ch < 1 || ch > 16) return kBadArgument;
  if (reset) {
    gLocalInfo.loadedWords[ch] = 0;
    gLocalInfo.techniqueCount[ch] = 0;
  }
  TEccParamsArrayDyn list;
  for (int i = 0; i < count; ++i)
    if (const auto w = paramWord(params[i]))
      list.push_back({TrimSpaces(std::string(params[i].Name, strnlen(params[i].Name, 255))), *w});

  const std::vector<std::string> lines = readLines(file);
  std::string fileVersion = lines.empty() ? "" : versionOfLine(lines[0]);
  std::string libVersion = kTechniqueVersion;
  UseLocaleDecimalSeparator(fileVersion);
  UseLocaleDecimalSeparator(libVersion);

  // The reply comes back in the same array, hence its size.
  int32_t words[1022] = {5};
  int32_t n = 1;
  if (const int32_t r = Ptx2_SendMsg(channel, words, &n, 1); r != 0) return r;
  const double instrument = static_cast<double>(DecodeDspFloat(static_cast<uint32_t>(words[0])));
  // Only the hundreds count: a reply of 533 gives "5". A value that is not a number fails the next
  // test and gives an empty text, which is then compared like any other.
  const double hundredths = std::trunc(instrument / 100.0);
  const std::string instrumentVersion =
      std::fabs(hundredths) < 1e15 ? std::to_string(static_cast<long long>(hundredths)) : "";
  if (libVersion != instrumentVersion || libVersion != fileVersion) return kVersionMismatch;

  int32_t offset = gLocalInfo.loadedWords[ch];
  size_t next = 1;
  while (next < lines.size()) {
    int32_t block[1022] = {16};
    int values = 0;
    // Three header words precede the values, so kValuesPerBlock must not exceed 1019. Lines are
    // converted block by block, so a bad line may throw after earlier blocks have reached the
    // channel.
    while (next < lines.size() && values < kValuesPerBlock)
      block[3 + values++] = lineWord(lines[next++], list);
    block[1] = offset;
    block[2] = values;
    offset += values;
    // Tested before the block is sent, so the words on a channel stay below the limit. Returning
    // here or on a later error leaves the stored offset as it was, and the next load without reset
    // starts from there again.
    if (offset >= kChannelWordLimit) return kTooManyWords;
    int32_t c = values + 3;
    if (const int32_t r = Ptx2_SendMsg(channel, block, &c, 1022); r != 0) return r;
    if (block[0] != 0) return kTechniqueRefused;
  }
  if (start) {
    // The count includes the technique just sent, which has not been added to techniqueCount yet.
    int32_t end[1022] = {17, gLocalInfo.techniqueCount[ch] + 1};
    int32_t c = 2;
    if (const int32_t r = Ptx2_SendMsg(channel, end, &c, 1022); r != 0) return r;
    if (end[0] != 0) return kTechniqueRefused;
    // The chain is complete, so the next load starts at offset 0 even without reset.
    gLocalInfo.techniqueCount[ch] = 0;
    gLocalInfo.loadedWords[ch] = 0;
  } else {
    gLocalInfo.techniqueCount[ch] = static_cast<uint16_t>(gLocalInfo.techniqueCount[ch] + 1);
    gLocalInfo.loadedWords[ch] = offset;
  }
  return 0;
}

}  // namespace ptx2
