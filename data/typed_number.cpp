#include "data/typed_number.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/vb_text.h"

namespace data {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// "&H..." or "&O..." after the skipped blanks; i points at the "&".
bool readRadix(std::string_view text, std::size_t i, double& value) {
  const char kind = static_cast<char>(text[i + 1] & ~0x20);
  const int radix = kind == 'H' ? 16 : 8;
  std::uint64_t v = 0;
  int digits = 0;
  for (std::size_t k = i + 2; k < text.size(); ++k) {
    const char c = text[k];
    int d = -1;
    if (isDigit(c)) d = c - '0';
    if (radix == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (radix == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0 || d >= radix) break;
    v = (v * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d)) & 0xFFFFFFFFu;
    ++digits;
  }
  const bool shortForm = radix == 16 ? digits <= 4 : v <= 0xFFFF;
  if (shortForm) {
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
  } else {
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  }
  return true;
}

}  // namespace

bool ReadTypedNumber(std::string_view text, double& value) {
  value = 0;
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i + 1 < text.size() && text[i] == '&') {
    const char kind = static_cast<char>(text[i + 1] & ~0x20);
    if (kind == 'H' || kind == 'O') return readRadix(text, i, value);
  }
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (isDigit(c)) {
      number += c;
      digits = true;
    } else if (c == '.' && !point) {
      number += c;
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return true;
  // An exponent counts only with at least one digit.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t k = i + 1;
    std::string exponent = "e";
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) exponent += text[k++];
    const std::size_t first = k;
    while (k < text.size() && isDigit(text[k])) exponent += text[k++];
    if (k > first) number += exponent;
  }
  bool rangeError = false;
  const double v = core::ParseDoubleC(number.c_str(), nullptr, &rangeError);
  if (rangeError && std::isinf(v)) return false;
  value = rangeError ? 0.0 : v;
  return true;
}

double TypedNumber(std::string_view text) {
  double v = 0;
  ReadTypedNumber(text, v);
  return v;
}

}  // namespace data
