#include "core/vb_text.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/app_state.h"

namespace core {

std::string VbNumberText(double value, int digits, std::string_view mark) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  if (value == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(value));
  // buf: d.ddddde+XX
  std::string mant;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p) {
    if (*p != '.') mant.push_back(*p);
  }
  int exp10 = std::atoi(p + 1);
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
    out.append(static_cast<std::size_t>(-exp10 - 1), '0');
    out += mant;
    return out;
  }
  std::size_t intDigits = static_cast<std::size_t>(exp10) + 1;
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
  if (!(value < 0) && !std::isnan(value)) text.insert(0, " ");
  return text;
}

double RoundHalfEven(double value) {
  // nearbyint follows the current rounding mode, which is round-to-nearest-even by default.
  return std::nearbyint(value);
}

}  // namespace core
