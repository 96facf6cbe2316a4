/*
 * Turns numbers into text and back without depending on the process locale. Writing starts in
 * ScientificDigits, which yields rounded digits and a power of ten; VbNumberText lays these out in
 * plain or exponent form, and the other text functions only choose the precision, the mark or the
 * leading blank. Reading goes through ParseDoubleC, which adds the handling of white space, sign
 * and range that from_chars leaves to its caller.
 */
#include "core/vb_text.h"

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app_state.h"

namespace core {

void ScientificDigits(double value, int decimals, std::string& digits, int& exp10) {
  char buf[64];
  // to_chars writes "d.ddde-XX" with "." whatever the locale.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                           decimals);
  digits.clear();
  exp10 = 0;
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p) {
    if (*p != '.') digits.push_back(*p);
  }
  if (p < res.ptr) {
    ++p;
    bool neg = *p == '-';
    // from_chars does not accept a leading "+", so the sign is stepped over here and applied to
    // the exponent afterwards.
    if (*p == '+' || *p == '-') ++p;
    std::from_chars(p, res.ptr, exp10);
    if (neg) exp10 = -exp10;
  }
}

namespace {

// Whether the number [p, stop) that a double cannot hold lies beyond its range (else it is too
// small for it): the decimal magnitude of its first significant digit, with its exponent, tells.
bool overflows(const char* p, const char* stop) {
  long long intDigits = 0, leadingZeros = 0;
  bool point = false, significant = false;
  for (; p < stop && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      point = true;
    } else if (*p != '0' || significant) {
      significant = true;
      if (!point) ++intDigits;
    } else if (point) {
      ++leadingZeros;
    }
  }
  long long exponent = 0;
  if (p < stop) {
    ++p;
    const bool down = p < stop && *p == '-';
    if (p < stop && (*p == '-' || *p == '+')) ++p;
    // Far beyond either end of the range a larger exponent changes nothing.
    for (; p < stop; ++p) exponent = std::min(exponent * 10 + (*p - '0'), 1000000000LL);
    if (down) exponent = -exponent;
  }
  // For "1e400" this is 1 + 400, above 0, so the number is too large; for "0.001e-400" it is -2 -
  // 400, so it is too small. A mantissa of zeros only never counts as overflow.
  return significant && (intDigits > 0 ? intDigits : -leadingZeros) + exponent > 0;
}

}  // namespace

double ParseDoubleC(const char* begin, const char** end, bool* rangeError) {
  if (rangeError) *rangeError = false;
  const char* p = begin;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') {
    neg = *p == '-';
    ++p;
  }
  double v = 0;
  // from_chars takes no sign of its own before a number once "-" is consumed here.
  auto res = *p == '-' ? std::from_chars_result{p, std::errc::invalid_argument}
                       : std::from_chars(p, p + std::strlen(p), v, std::chars_format::general);
  if (res.ec == std::errc::invalid_argument) {
    // Back to begin rather than p: skipped white space and a sign without a number after it count
    // as not read.
    if (end) *end = begin;
    return 0;
  }
  if (end) *end = res.ptr;
  if (res.ec == std::errc::result_out_of_range) {
    if (rangeError) *rangeError = true;
    // from_chars leaves v untouched when the number is out of range, so the result is chosen here;
    // the sign follows below.
    v = overflows(p, res.ptr) ? HUGE_VAL : 0.0;
  }
  return neg ? -v : v;
}

std::string VbNumberText(double value, int digits, std::string_view mark) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  if (value == 0) return "0";
  std::string mant;
  int exp10 = 0;
  // The digits are rounded before the form is chosen, so a carry counts: 9999999.6 at 7 digits
  // becomes 1.000000 x 10^7 and is written "1E+07", not "10000000".
  ScientificDigits(value, digits - 1, mant, exp10);
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();

  std::string out = value < 0 ? "-" : "";
  if (exp10 < -4 || exp10 >= digits) {
    out += mant[0];
    if (mant.size() > 1) {
      out += mark;
      out += mant.substr(1);
    }
    char e[16];
    std::snprintf(e, sizeof e, "E%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
    out += e;
    return out;
  }
  if (exp10 < 0) {
    out += "0";
    out += mark;
    // 0.00123 has the digits "123" and exponent -3, so two zeros go between the mark and the
    // digits.
    out.append(static_cast<std::size_t>(-exp10 - 1), '0');
    out += mant;
    return out;
  }
  std::size_t intDigits = static_cast<std::size_t>(exp10) + 1;
  // Trailing zeros were dropped from the digits, so a whole number gets them back: 1200 arrives as
  // "12" with four integer places. 12.5 arrives as "125" with two and is split by the mark
  // instead.
  if (mant.size() <= intDigits) {
    out += mant;
    out.append(intDigits - mant.size(), '0');
  } else {
    out += mant.substr(0, intDigits);
    out += mark;
    out += mant.substr(intDigits);
  }
  return out;
}

std::string VbDoubleText(double v) {
  return VbNumberText(v, 15, gDecimalSeparator);
}
std::string VbSingleText(float v) {
  return VbNumberText(v, 7, gDecimalSeparator);
}
std::string VbDoubleTextDot(double v) {
  return VbNumberText(v, 15, ".");
}
std::string VbSingleTextDot(float v) {
  return VbNumberText(v, 7, ".");
}

std::string VbStrText(double value, int digits) {
  std::string text = VbNumberText(value, digits, ".");
  if (text.rfind("0.", 0) == 0) {
    text.erase(0, 1);
  } else if (text.rfind("-0.", 0) == 0) {
    text.erase(1, 1);
  }
  // NaN compares false with everything, so it needs its own test to stay without the blank. Zero
  // does get one.
  if (!(value < 0) && !std::isnan(value)) text.insert(0, " ");
  return text;
}

double RoundHalfEven(double value) {
  // nearbyint follows the current rounding mode, which is round-to-nearest-even by default.
  return std::nearbyint(value);
}

}  // namespace core
